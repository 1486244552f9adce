#pragma once

#include "export/core/ISymbolExporter.h"
#include "export/kicad/KicadSymbolText.h"
#include "utils/FileIdentity.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

namespace Corvane {

class KicadLibraryCopy;
class KicadSymbolLibraryReader;

// The KiCad symbol library writer: writes symbols into one ".kicad_sym" file (file version
// 20211014, or the version of the library it merges into). An existing library is merged:
// the user's symbols and other top-level entries the run does not replace are carried over
// exactly as they stand and in their order, a replaced symbol takes the place of the old one,
// and new symbols follow in input order. A symbol that extends another always comes after
// it, as KiCad reads them. The text of one symbol is KicadSymbolText's.
//
// Warnings go to the log; diagnostics() holds the reason of a refused or failed export and is
// empty after a successful one. One call at a time per object.
class ExporterSymbol : public ISymbolExporter
{
public:
    ExporterSymbol() = default;
    ~ExporterSymbol() override = default;

    bool isDirectoryOutput() const override { return false; }
    QString fileExtension() const override { return QStringLiteral(".kicad_sym"); }
    QStringList diagnostics() const override { return m_diagnostics; }

    // Writes the block of one symbol, without the library's header and closing line.
    bool exportSymbol(const SymbolIr &symbol, const QString &filePath) override;

    // Creates outputPath, or merges into the library there. A symbol whose name the library
    // already holds is skipped when appendMode is set and updateMode is not, and replaced
    // otherwise. When every symbol is skipped the file is left untouched. A library that
    // cannot be read as one is refused and left as it is.
    bool exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                             const QString &outputPath, bool appendMode, bool updateMode,
                             const QString &libraryDescription) override;
    // The same, one symbol at a time: a new library holds one symbol in memory at a time; a
    // merge makes each symbol twice (once for the names that decide what the library keeps).
    bool exportSymbolLibraryFrom(qsizetype count,
                                 const std::function<SymbolIr(qsizetype)> &symbolAt,
                                 const QString &libraryName, const QString &outputPath,
                                 bool appendMode, bool updateMode,
                                 const QString &libraryDescription) override;

    // The library to merge the run's symbols into when it stands elsewhere than the output
    // path: it is only read, and the merged library is written at the output path (which
    // should hold nothing). `index` is that library as already read (null: read here); it is
    // used only while it still describes the file. `copy`, when valid, is the copy of its lists
    // made by the same read (KicadLibraryCopy): the merged library is finished in it as far
    // as it keeps those lists as they stand, and the library itself is read only for the rest.
    // An empty path: merge into the library at the output path, if any.
    void setMergeSource(const QString &path,
                        std::shared_ptr<const KicadSymbolLibraryReader> index = {},
                        std::shared_ptr<KicadLibraryCopy> copy = {});

    // The file the last export wrote, as it wrote it: its size (-1 when it wrote none), the
    // hash of its bytes (ContentHash) and its identity once complete, so that it need not be
    // read again to be told apart from another.
    struct WrittenFile
    {
        qint64 size = -1;
        quint64 hash = 0;
        FileIdentity identity;
    };
    WrittenFile writtenFile() const { return m_written; }

    // The three header lines, with the version of the library being written.
    QString generateHeader() const;
    // Those a merge into a library of the version read (its "(version ...)"; empty when none)
    // writes.
    static QString mergedHeader(const QString &version);

    // The block of one symbol (see KicadSymbolText).
    QString generateSymbolContent(const SymbolIr &symbol, const QString &libraryName);

private:
    // One top-level entry of a merged library: a symbol of the run (run), a symbol of the
    // existing file (symbol) or another list of it (other); the others are -1.
    struct Entry
    {
        QString name;   // a symbol's name; empty for another list
        QString parent; // the symbol it extends, if any
        qsizetype run = -1;
        qsizetype symbol = -1;
        qsizetype other = -1;
    };
    static QList<Entry> mergedEntries(const KicadSymbolLibraryReader &reader,
                                      const QHash<QString, qsizetype> &existing,
                                      const QHash<QString, QList<qsizetype>> &exportList,
                                      const QStringList &exportOrder,
                                      const QStringList &sortedExportNames);
    // The entries with every parent before the symbols that extend it, each other entry
    // keeping its place.
    static QList<Entry> parentsFirst(const QList<Entry> &entries);
    // How many of `entries`, from the first, are the file's top-level lists in their order,
    // each carried whole (no unit of it in `removed`).
    static qsizetype listsKeptInOrder(const KicadSymbolLibraryReader &reader,
                                      const QList<Entry> &entries, const QSet<QString> &removed);

    struct SymbolSource
    {
        qsizetype count = 0;
        const std::function<SymbolIr(qsizetype)> &symbolAt;
    };
    bool createLibrary(const SymbolSource &source, const QString &libraryName,
                       const QString &outputPath);
    // Merges the run's symbols into the library at `existingPath`, written to outputPath
    // (which may be the same path).
    bool mergeLibrary(const SymbolSource &source, const QString &libraryName,
                      const QString &existingPath, const QString &outputPath, bool appendMode,
                      bool updateMode);
    // A symbol KiCad could not load (no name) or that holds a number that is not finite.
    static bool writable(const SymbolIr &symbol);
    // Always false: logs the reason the symbol is not writable and keeps it in diagnostics().
    bool refuseUnwritable(const SymbolIr &symbol);
    bool writeLibrary(const QString &outputPath, const QString &content);
    // Writes the library piece by piece as `pieces` hands them to its argument, so that a
    // library of thousands of symbols is never held as one text; the file replaces the old
    // one only once every piece is written, and not at all when `pieces` returns false.
    using PieceSink = std::function<void(const QByteArray &)>;
    bool writeLibrary(const QString &outputPath,
                      const std::function<bool(const PieceSink &)> &pieces);
    bool refuse(const QString &reason);

    KicadSymbolText m_text;
    QString m_mergeSource;
    std::shared_ptr<const KicadSymbolLibraryReader> m_mergeIndex;
    std::shared_ptr<KicadLibraryCopy> m_mergeCopy;
    QString m_libraryVersion; // of the library being written; empty: the default
    QStringList m_diagnostics;
    WrittenFile m_written;
};

} // namespace Corvane

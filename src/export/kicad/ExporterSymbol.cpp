#include "export/kicad/ExporterSymbol.h"

#include "export/core/IrNumberCheck.h"
#include "export/core/NotRegularFileText.h"
#include "export/kicad/KicadLibraryCopy.h"
#include "export/kicad/KicadSymbolLibraryReader.h"
#include "utils/CheckedFileWrite.h"
#include "utils/ContentHash.h"
#include "utils/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace Corvane {

namespace {

const QString kDefaultVersion = QStringLiteral("20211014");
const QString kGenerator = QStringLiteral("Corvane");

bool isDigits(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// Whether `name` is one of the unit blocks of the symbol `parent`: parent_<unit>_<style>.
bool isUnitOf(const QString &name, const QString &parent)
{
    if (name.size() <= parent.size() + 1 || !name.startsWith(parent) ||
        name.at(parent.size()) != QLatin1Char('_'))
        return false;
    const QStringView suffix = QStringView(name).mid(parent.size() + 1);
    const qsizetype separator = suffix.indexOf(QLatin1Char('_'));
    return separator > 0 && isDigits(suffix.left(separator)) && isDigits(suffix.mid(separator + 1));
}

QString nativeSymbolPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

bool ExporterSymbol::refuse(const QString &reason)
{
    m_diagnostics.append(reason);
    return false;
}

QString ExporterSymbol::generateHeader() const
{
    return QStringLiteral("(kicad_symbol_lib\n  (version %1)\n  (generator %2)\n")
        .arg(m_libraryVersion.isEmpty() ? kDefaultVersion : m_libraryVersion, kGenerator);
}

QString ExporterSymbol::mergedHeader(const QString &version)
{
    ExporterSymbol writer;
    writer.m_libraryVersion = isDigits(version) ? version : kDefaultVersion;
    return writer.generateHeader();
}

QString ExporterSymbol::generateSymbolContent(const SymbolIr &symbol, const QString &libraryName)
{
    return m_text.generateSymbolContent(symbol, libraryName);
}

bool ExporterSymbol::exportSymbol(const SymbolIr &symbol, const QString &filePath)
{
    m_diagnostics.clear();
    m_written = WrittenFile();
    if (!writable(symbol))
        return refuseUnwritable(symbol);
    if (!writeLibrary(filePath, generateSymbolContent(symbol, QString())))
        return false;
    qDebug() << "Symbol exported to:" << nativeSymbolPath(filePath);
    return true;
}

bool ExporterSymbol::exportSymbolLibrary(const QList<SymbolIr> &symbols, const QString &libraryName,
                                         const QString &outputPath, bool appendMode,
                                         bool updateMode, const QString &libraryDescription)
{
    return exportSymbolLibraryFrom(
        symbols.size(), [&symbols](qsizetype i) { return symbols.at(i); }, libraryName, outputPath,
        appendMode, updateMode, libraryDescription);
}

bool ExporterSymbol::exportSymbolLibraryFrom(qsizetype count,
                                             const std::function<SymbolIr(qsizetype)> &symbolAt,
                                             const QString &libraryName, const QString &outputPath,
                                             bool appendMode, bool updateMode,
                                             const QString &libraryDescription)
{
    qDebug() << "=== Export Symbol Library ===";
    qDebug() << "Library name:" << libraryName;
    qDebug() << "Output path:" << nativeSymbolPath(outputPath);
    qDebug() << "Symbol count:" << count;
    qDebug() << "Append mode:" << appendMode;
    qDebug() << "Update mode:" << updateMode;
    qDebug() << "Library description:" << libraryDescription;
    m_diagnostics.clear();
    m_written = WrittenFile();
    m_libraryVersion.clear();

    const SymbolSource source{count, symbolAt};
    const QString existingPath = m_mergeSource.isEmpty() ? outputPath : m_mergeSource;
    if (!QFileInfo::exists(existingPath))
        return createLibrary(source, libraryName, outputPath);
    return mergeLibrary(source, libraryName, existingPath, outputPath, appendMode, updateMode);
}

void ExporterSymbol::setMergeSource(const QString &path,
                                    std::shared_ptr<const KicadSymbolLibraryReader> index,
                                    std::shared_ptr<KicadLibraryCopy> copy)
{
    m_mergeSource = path;
    m_mergeIndex = path.isEmpty() ? nullptr : std::move(index);
    m_mergeCopy = m_mergeIndex ? std::move(copy) : nullptr;
}

bool ExporterSymbol::writable(const SymbolIr &symbol)
{
    return !KicadSymbolText::libraryName(symbol).trimmed().isEmpty() &&
           firstNonFiniteValue(symbol).isEmpty();
}

bool ExporterSymbol::refuseUnwritable(const SymbolIr &symbol)
{
    // A number that is not finite would be written as "nan" or "inf".
    const QString refusal = nonFiniteSymbolRefusal(QStringLiteral("KiCad"), symbol);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        return refuse(refusal);
    }
    // KiCad cannot load a symbol without a name.
    qWarning() << "Invalid symbol name:" << symbol.name;
    return refuse(QStringLiteral("Invalid symbol name: \"%1\"").arg(symbol.name));
}

bool ExporterSymbol::createLibrary(const SymbolSource &source, const QString &libraryName,
                                   const QString &outputPath)
{
    qDebug() << "Creating new symbol library...";
    // Symbols are made, written and dropped one at a time; a symbol that cannot be written
    // cancels the file, so nothing reaches the disk.
    const bool written = writeLibrary(outputPath, [&](const PieceSink &write) {
        write(generateHeader().toUtf8());
        // Symbols keep their input order; equal names are all written.
        for (qsizetype i = 0; i < source.count; ++i) {
            const SymbolIr symbol = source.symbolAt(i);
            if (!writable(symbol))
                return refuseUnwritable(symbol);
            write(generateSymbolContent(symbol, libraryName).toUtf8());
        }
        write(QByteArrayLiteral(")\n"));
        return true;
    });
    if (!written)
        return false;
    qDebug() << "Symbol library created successfully:" << nativeSymbolPath(outputPath);
    return true;
}

bool ExporterSymbol::mergeLibrary(const SymbolSource &source, const QString &libraryName,
                                  const QString &existingPath, const QString &outputPath,
                                  bool appendMode, bool updateMode)
{
    // The names come first, from one pass over the symbols: they decide which of the
    // library's symbols stay. An unnamed symbol is refused before the disk is touched.
    QStringList names;
    names.reserve(source.count);
    for (qsizetype i = 0; i < source.count; ++i) {
        const SymbolIr symbol = source.symbolAt(i);
        names.append(KicadSymbolText::libraryName(symbol));
        if (!writable(symbol))
            return refuseUnwritable(symbol);
    }

    qDebug() << "Existing library found, reading content...";
    // The library is read in one pass for its index (or the index given is used while it
    // still describes the file); the blocks that stay are copied from the file as they stand.
    // A FIFO or a device in its place is refused without a wait.
    QFile file;
    const RegularFileRead opened =
        RegularFileRead::open(existingPath, std::numeric_limits<qint64>::max(), &file,
                              RegularFileRead::Links::Follow, QIODevice::Unbuffered);
    if (opened.outcome == RegularFileRead::Outcome::NotRegularFile)
        return refuse(NotRegularFileText::text(nativeSymbolPath(existingPath), opened));
    if (!opened.ok()) {
        if (existingPath != outputPath && opened.outcome == RegularFileRead::Outcome::Missing) {
            qWarning() << "Existing symbol library disappeared, creating a new one:"
                       << nativeSymbolPath(existingPath);
            return createLibrary(source, libraryName, outputPath);
        }
        const QString reason = opened.outcome == RegularFileRead::Outcome::Missing
                                   ? qt_error_string(ENOENT)
                                   : opened.reason;
        qWarning() << "Failed to open existing library for reading:"
                   << nativeSymbolPath(existingPath) << reason;
        return refuse(CheckedFileWrite::withReason(
            QStringLiteral("Failed to open existing library for reading: %1")
                .arg(nativeSymbolPath(existingPath)),
            reason));
    }
    std::shared_ptr<const KicadSymbolLibraryReader> index = m_mergeIndex;
    if (!index || !index->describes(file)) {
        auto read = std::make_shared<KicadSymbolLibraryReader>();
        read->read(file);
        index = std::move(read);
    }
    const KicadSymbolLibraryReader &reader = *index;
    if (!reader.error().isEmpty()) {
        qWarning() << "Existing library cannot be read, leaving it unchanged:"
                   << nativeSymbolPath(existingPath) << reader.error();
        return refuse(QStringLiteral("Existing symbol library cannot be read: %1 (%2)")
                          .arg(nativeSymbolPath(existingPath), reader.error()));
    }
    qDebug() << "Read" << file.size() << "bytes from existing library";

    if (reader.isEmpty()) {
        qDebug() << "Existing library is empty, writing a new one";
        return createLibrary(source, libraryName, outputPath);
    }

    if (isDigits(reader.version())) {
        m_libraryVersion = reader.version();
        qDebug() << "Detected existing library version:" << m_libraryVersion;
    } else {
        m_libraryVersion = kDefaultVersion;
        qDebug() << "Could not detect version, using default:" << m_libraryVersion;
    }

    // Top-level symbols by name; a later block of the same name replaces an earlier one.
    QHash<QString, qsizetype> existing;
    const QList<KicadSymbolLibraryReader::Symbol> &symbols = reader.symbols();
    for (qsizetype i = 0; i < symbols.size(); ++i)
        existing.insert(symbols.at(i).block.name, i);
    const QStringList subSymbolNames = reader.subSymbolNames();
    qDebug() << "Existing symbols count:" << existing.size();

    QHash<QString, QList<qsizetype>> exportList; // the run's symbols by name, in input order
    QStringList exportOrder;                     // their names, each once, in input order
    int overwritten = 0;
    int appended = 0;
    int skipped = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (existing.contains(name)) {
            if (appendMode && !updateMode) {
                ++skipped;
                continue;
            }
            ++overwritten;
        } else {
            ++appended;
        }
        if (!exportList.contains(name))
            exportOrder.append(name);
        exportList[name].append(i);
    }
    qDebug().nospace() << "Symbols to export: " << (overwritten + appended)
                       << " (Overwrite: " << overwritten << ", Append: " << appended
                       << ", Skip: " << skipped << ")";
    if (exportList.isEmpty()) {
        qDebug() << "No symbols to export, skipping";
        if (existingPath == outputPath)
            return true;
        // The library stays as it is: the output gets it unchanged.
        return writeLibrary(outputPath, [&](const PieceSink &write) {
            return KicadSymbolLibraryReader::copySpans(
                file, {KicadSymbolLibraryReader::Span{0, file.size(), {}}}, false,
                [&write](const QByteArray &piece) {
                    write(piece);
                    return true;
                });
        });
    }

    // The unit blocks of a replaced symbol go with it; an unrelated symbol whose name merely
    // starts the same way (R1_X for R1) stays.
    QStringList sortedExportNames = exportOrder;
    sortedExportNames.sort();
    QSet<QString> deleted;
    for (const QString &parent : std::as_const(sortedExportNames)) {
        for (const QString &unit : subSymbolNames) {
            if (isUnitOf(unit, parent))
                deleted.insert(unit);
        }
    }

    // What the library holds, in the order of the file: a replaced symbol where the old one
    // stood, the user's other symbols and entries as they are, new symbols after them.
    const QList<Entry> entries =
        mergedEntries(reader, existing, exportList, exportOrder, sortedExportNames);

    bool readable = true;
    // The library from its `first` entry on, after the header.
    const auto writeFrom = [&](qsizetype first, const PieceSink &write) {
        // The blocks that stay are gathered until a new one comes, so that a run of blocks
        // that stand together in the file is copied in one piece.
        QList<KicadSymbolLibraryReader::Span> carried;
        const auto flush = [&] {
            if (carried.isEmpty())
                return true;
            readable = KicadSymbolLibraryReader::copySpans(
                file, carried, reader.hasCarriageReturns(), [&write](const QByteArray &piece) {
                    write(piece);
                    return true;
                });
            carried.clear();
            return readable;
        };
        for (qsizetype e = first; e < entries.size(); ++e) {
            const Entry &entry = entries.at(e);
            if (entry.run >= 0) {
                if (!flush())
                    return false;
                write(generateSymbolContent(source.symbolAt(entry.run), libraryName).toUtf8());
            } else if (entry.symbol >= 0) {
                carried += reader.blockSpans(symbols.at(entry.symbol), deleted);
            } else {
                carried += reader.blockSpans(reader.otherEntries().at(entry.other));
            }
        }
        if (!flush())
            return false;
        write(QByteArrayLiteral(")\n"));
        return true;
    };
    // The copy made as the index was read holds the header and the file's lists in their
    // order: the entries that keep them so stay in it, and only the rest is written (and read
    // from the library).
    std::shared_ptr<KicadLibraryCopy> copy = std::exchange(m_mergeCopy, nullptr);
    bool written = false;
    bool finishedInCopy = false;
    if (copy && copy->isValid() && index == m_mergeIndex &&
        copy->listCount() == symbols.size() + reader.otherEntries().size() &&
        copy->header() == generateHeader().toUtf8()) {
        const qsizetype kept = listsKeptInOrder(reader, entries, deleted);
        qint64 size = 0;
        quint64 hash = 0;
        QString reason;
        finishedInCopy = copy->finishAs(
            outputPath, kept, [&](const PieceSink &write) { return writeFrom(kept, write); }, &size,
            &hash, &reason);
        if (finishedInCopy) {
            qDebug() << "Merged library finished in the copy read with its index, after" << kept
                     << "of" << copy->listCount() << "lists";
            m_written = WrittenFile{size, hash, FileIdentity::of(outputPath)};
            written = true;
        } else if (readable) {
            qWarning() << "The copy of the library read with its index cannot be used:" << reason;
        }
    }
    if (!finishedInCopy && readable) {
        written = writeLibrary(outputPath, [&](const PieceSink &write) {
            write(generateHeader().toUtf8());
            return writeFrom(0, write);
        });
    }
    if (!readable) {
        qWarning() << "Failed to read existing library:" << nativeSymbolPath(existingPath)
                   << file.errorString();
        return refuse(QStringLiteral("Failed to read existing library: %1 (%2)")
                          .arg(nativeSymbolPath(existingPath), file.errorString()));
    }
    if (!written)
        return false;
    qDebug() << "Symbol library exported successfully:" << nativeSymbolPath(outputPath);
    return true;
}

QList<ExporterSymbol::Entry>
ExporterSymbol::mergedEntries(const KicadSymbolLibraryReader &reader,
                              const QHash<QString, qsizetype> &existing,
                              const QHash<QString, QList<qsizetype>> &exportList,
                              const QStringList &exportOrder, const QStringList &sortedExportNames)
{
    const QList<KicadSymbolLibraryReader::Symbol> &symbols = reader.symbols();
    const QList<KicadSymbolLibraryReader::Block> &others = reader.otherEntries();
    QList<Entry> entries;
    entries.reserve(symbols.size() + others.size() + exportOrder.size());
    const auto addRun = [&](const QString &name) {
        for (const qsizetype i : exportList.value(name)) {
            Entry entry;
            entry.name = name;
            entry.run = i;
            entries.append(entry);
        }
    };
    // The file's top-level entries in their order: symbols and other lists interleaved.
    qsizetype nextOther = 0;
    for (qsizetype s = 0; s <= symbols.size(); ++s) {
        const qsizetype begin = s < symbols.size() ? symbols.at(s).block.begin : -1;
        while (nextOther < others.size() && (begin < 0 || others.at(nextOther).begin < begin)) {
            Entry entry;
            entry.other = nextOther++;
            entries.append(entry);
        }
        if (s == symbols.size())
            break;
        const KicadSymbolLibraryReader::Symbol &symbol = symbols.at(s);
        const QString &name = symbol.block.name;
        if (existing.value(name) != s)
            continue; // an earlier block of a name the file repeats
        if (exportList.contains(name)) {
            addRun(name);
            continue;
        }
        const auto owner =
            std::find_if(sortedExportNames.cbegin(), sortedExportNames.cend(),
                         [&name](const QString &parent) { return isUnitOf(name, parent); });
        if (owner != sortedExportNames.cend()) {
            qDebug() << "Skipping orphaned sub-symbol (top-level):" << name << *owner;
            continue;
        }
        Entry entry;
        entry.name = name;
        entry.parent = symbol.extends;
        entry.symbol = s;
        entries.append(entry);
    }
    for (const QString &name : exportOrder) {
        if (!existing.contains(name))
            addRun(name);
    }
    return parentsFirst(entries);
}

qsizetype ExporterSymbol::listsKeptInOrder(const KicadSymbolLibraryReader &reader,
                                           const QList<Entry> &entries,
                                           const QSet<QString> &removed)
{
    const QList<KicadSymbolLibraryReader::Symbol> &symbols = reader.symbols();
    const QList<KicadSymbolLibraryReader::Block> &others = reader.otherEntries();
    qsizetype symbol = 0;
    qsizetype other = 0;
    qsizetype kept = 0;
    for (const Entry &entry : entries) {
        // The file's next list: a symbol or another list, whichever begins first.
        const bool nextIsSymbol =
            symbol < symbols.size() &&
            (other >= others.size() || symbols.at(symbol).block.begin < others.at(other).begin);
        if (nextIsSymbol) {
            const QList<KicadSymbolLibraryReader::Block> &units = symbols.at(symbol).subSymbols;
            const bool whole = std::none_of(units.cbegin(), units.cend(), [&](const auto &unit) {
                return removed.contains(unit.name);
            });
            if (entry.symbol != symbol || !whole)
                break;
            ++symbol;
        } else {
            if (other >= others.size() || entry.other != other)
                break;
            ++other;
        }
        ++kept;
    }
    return kept;
}

QList<ExporterSymbol::Entry> ExporterSymbol::parentsFirst(const QList<Entry> &entries)
{
    // KiCad reads a derived symbol only after the symbol it extends. Each entry keeps its place
    // unless its parent comes later in the library: it then follows its parent at once (with
    // the entries that wait for it in turn). A parent the library does not hold, or a circle of
    // parents, cannot be mended here: those entries keep their place or come last.
    QSet<QString> held;
    for (const Entry &entry : entries) {
        if (!entry.name.isEmpty())
            held.insert(entry.name);
    }
    QList<Entry> ordered;
    ordered.reserve(entries.size());
    QSet<QString> written;
    QHash<QString, QList<qsizetype>> waiting; // entries by the parent they wait for
    QList<bool> placed(entries.size(), false);
    std::function<void(qsizetype)> place = [&](qsizetype i) {
        placed[i] = true;
        ordered.append(entries.at(i));
        const QString &name = entries.at(i).name;
        if (name.isEmpty())
            return;
        written.insert(name);
        const QList<qsizetype> children = waiting.take(name);
        for (const qsizetype child : children)
            place(child);
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &parent = entries.at(i).parent;
        if (!parent.isEmpty() && parent != entries.at(i).name && held.contains(parent) &&
            !written.contains(parent)) {
            waiting[parent].append(i);
            continue;
        }
        place(i);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!placed.at(i))
            ordered.append(entries.at(i));
    }
    return ordered;
}

bool ExporterSymbol::writeLibrary(const QString &outputPath, const QString &content)
{
    return writeLibrary(outputPath, [&content](const PieceSink &write) {
        write(content.toUtf8());
        return true;
    });
}

bool ExporterSymbol::writeLibrary(const QString &outputPath,
                                  const std::function<bool(const PieceSink &)> &pieces)
{
    // Replaces the file only once all of it is written: a failed write keeps the old library.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        const QString reason = CheckedFileWrite::whyNotOpened(file);
        qWarning() << "Failed to open file for writing:" << nativeSymbolPath(outputPath) << reason;
        return refuse(QStringLiteral("Failed to open file for writing: %1 (%2)")
                          .arg(nativeSymbolPath(outputPath), reason));
    }
    bool failed = false;
    // The bytes are hashed as they are written: the commit that puts the file in place then
    // need not read it again.
    ContentHash content;
    qint64 size = 0;
    const bool complete = pieces([&](const QByteArray &bytes) {
        if (failed)
            return;
        failed = !CheckedFileWrite::writeAll(file, bytes);
        content.addData(bytes);
        size += bytes.size();
    });
    if (!complete) {
        file.cancelWriting(); // the reason is in the diagnostics already
        return false;
    }
    QString reason;
    if (failed) {
        reason = CheckedFileWrite::reasonOf(file);
        file.cancelWriting();
        file.commit();
    }
    if (failed || !CheckedFileWrite::commit(file, &reason)) {
        qWarning() << "Failed to write file:" << nativeSymbolPath(outputPath) << reason;
        return refuse(QStringLiteral("Failed to write file: %1 (%2)")
                          .arg(nativeSymbolPath(outputPath), reason));
    }
    m_written = WrittenFile{size, content.result(), FileIdentity::of(outputPath)};
    return true;
}

} // namespace Corvane

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryFile>
#include <QtGlobal>

#include <memory>

namespace Corvane {

// One 128-byte directory entry of a compound document, field for field as in the file.
struct OleDirectoryEntry
{
    char16_t name[32] = {};   // UTF-16, zero-filled
    quint16 nameLength = 0;   // bytes, terminating NUL included
    quint8 objectType = 0;    // 0 free, 1 storage, 2 stream, 5 root
    quint8 colour = 1;        // 0 red, 1 black
    qint32 leftSibling = -1;  // NOSTREAM when none
    qint32 rightSibling = -1; // NOSTREAM when none
    qint32 child = -1;        // NOSTREAM when none
    quint32 stateBits = 0;
    quint64 creationTime = 0;
    quint64 modifiedTime = 0;
    quint32 startingSector = 0;
    quint64 streamSize = 0;
};

// A storage or stream of the tree; the root has the empty path.
struct OleTreeNode
{
    QString name;
    QString path; // storages: "" for the root, "name" below it, "parent/name" deeper down
    int entryIndex = 0;
    QList<int> children; // node indices in the order added
};

struct OlePendingStream
{
    int parentNode = 0; // index of the storage's node
    QString name;
    qsizetype size = 0;
    // A place taken in the pending list: its index; a stream added at a place: that place,
    // its bytes held in `bytes`; a stream spilled to a temporary file: -1.
    int place = -1;
    QByteArray bytes;
};

// Writes a compound document (major version 3: 512-byte sectors, 64-byte mini sectors, mini
// stream cutoff 4096 bytes). Storages and streams are collected in memory; saveToFile lays
// the whole file out once and replaces the target in one atomic step. Knows nothing of the
// formats stored inside: paths, entry names and bytes only.
//
// Usage: initialize(), add storages (a storage before anything inside it) and streams,
// check errorString(), saveToFile(). The first refused add is kept as the error; a save with
// an error stored writes nothing. Not copyable, one thread.
//
// The streams are laid out in the order they are added, and the storages' entries in theirs. A
// stream whose bytes are known only once later ones are written (a header that lists every
// part that follows it) goes to a place taken for it beforehand: takeStreamPlace() marks the
// spot in the order, addStream(place, ...) adds the streams there, in the order they come, any
// time before the save; they wait in memory, not in the temporary files.
class OLECompoundWriter
{
public:
    static constexpr quint32 kFreeSect = 0xFFFFFFFFu;
    static constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
    static constexpr quint32 kFatSect = 0xFFFFFFFDu;
    static constexpr quint32 kDifSect = 0xFFFFFFFCu;
    static constexpr quint32 kNoStream = 0xFFFFFFFFu;
    static constexpr int kSectorSize = 512;
    static constexpr int kMiniSectorSize = 64;
    static constexpr int kMiniStreamCutoff = 4096;

    OLECompoundWriter() = default;
    OLECompoundWriter(const OLECompoundWriter &) = delete;
    OLECompoundWriter &operator=(const OLECompoundWriter &) = delete;

    // Starts an empty document holding only the root; may be called again to start over.
    bool initialize();

    bool addStorage(const QString &parentPath, const QString &name);
    bool addStorage(const QString &name) { return addStorage(QString(), name); }
    bool addStream(const QString &parentPath, const QString &name, const QByteArray &bytes);
    bool addStream(const QString &name, const QByteArray &bytes)
    {
        return addStream(QString(), name, bytes);
    }
    // A place in the order of the streams, after every stream added so far.
    int takeStreamPlace();
    bool addStream(int place, const QString &parentPath, const QString &name,
                   const QByteArray &bytes);

    // The first structure error; empty when none.
    QString errorString() const { return m_error; }
    // Why the last saveToFile failed to write (open, write or commit); empty after a success.
    QString saveErrorString() const { return m_saveError; }

    bool saveToFile(const QString &path);

    // Stores the text unless an error is stored already (the first error wins).
    void recordError(const QString &text);

    // Sibling order of entry names: shorter first, then code unit by code unit upper-cased.
    static int compareOleEntryNames(const QString &a, const QString &b);
    static bool isValidOleEntryName(const QString &name);

private:
    bool addStreamEntry(int place, const QString &parentPath, const QString &name,
                        const QByteArray &bytes);
    int addDirectoryEntry(const QString &name, quint8 type);
    void buildLayout();
    void buildSiblingTree(int nodeIndex);
    QByteArray buildHeaderSector() const;
    static QByteArray serializeDirectoryEntry(const OleDirectoryEntry &entry);
    static void appendChain(QList<quint32> &table, quint32 first, qsizetype count);

    bool m_initialized = false;
    bool m_laidOut = false;
    QString m_error;
    QString m_saveError;
    QList<OleDirectoryEntry> m_entries;
    QList<OleTreeNode> m_nodes;
    QHash<QString, int> m_pathIndex;
    // Digests of the case-folded paths taken, so that a library of thousands of parts keeps a
    // few bytes a path.
    QSet<QByteArray> m_foldedPaths;
    QList<OlePendingStream> m_pending;       // streams and places, in the order added
    QList<QList<OlePendingStream>> m_places; // the streams added at each place
    QList<OlePendingStream> m_layout;        // the streams in file order, once laid out
    // The bytes of the streams wait in temporary files, in the order they were added and padded
    // to whole sectors (mini sectors for the small ones), so a large library is not held in
    // memory: the data sectors in file order, then the mini stream, the last data stream.
    std::unique_ptr<QTemporaryFile> m_dataSpill;
    std::unique_ptr<QTemporaryFile> m_miniSpill;
    qsizetype m_dataSectorCount = 0;
    qsizetype m_miniStreamSize = 0;
    QList<QByteArray> m_difatSectors;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    // Layout figures: FAT, DIFAT, directory and mini FAT sector counts.
    quint32 m_fatSectors = 0;
    quint32 m_difatSectorCount = 0;
    quint32 m_directorySectors = 0;
    quint32 m_miniFatSectors = 0;
};

} // namespace Corvane

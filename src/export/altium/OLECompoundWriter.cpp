/*
 * Collects storages and streams and writes them as one compound document of 512-byte sectors. A
 * caller runs initialize(), adds each storage before what goes inside it, adds streams, then calls
 * saveToFile(), which lays the document out once and closes it to further additions. Stream bytes
 * wait in two temporary files, one for large and one for small streams, except those added at a
 * reserved place, which stay in memory. buildLayout() turns sizes into sector chains and directory
 * entries, and saveToFile() must then write the parts in exactly the order those chains assume.
 * The first refused addition is remembered and blocks saving until initialize() runs again.
 */
#include "export/altium/OLECompoundWriter.h"
#include "core/i18n/WriterMessages.h"
#include "utils/CheckedFileWrite.h"
#include "utils/FolderMaker.h"
#include "utils/UnshownText.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace Corvane {

namespace {

// The header's table of FAT sector numbers starts at 0x4C, so 109 four-byte entries end exactly at
// byte 512.
constexpr int kHeaderDifatEntries = 109;
// One less than the 128 numbers a sector holds, because the last four bytes, at offset 508, link
// to the next DIFAT sector.
constexpr int kDifatEntriesPerSector = 127;
constexpr int kEntriesPerSector = OLECompoundWriter::kSectorSize / 4;
constexpr int kDirectoryEntrySize = 128;
// In UTF-16 units; the entry's name field has 32, and the last is kept for the terminating zero.
constexpr int kMaxNameLength = 31;

void putUInt16(char *at, quint16 value)
{
    qToLittleEndian(value, at);
}

void putUInt32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

void putUInt64(char *at, quint64 value)
{
    qToLittleEndian(value, at);
}

// The values as consecutive little-endian 32-bit numbers, the same on a host of either byte order.
QByteArray tableBytes(const QList<quint32> &values)
{
    QByteArray bytes(values.size() * 4, '\0');
    for (qsizetype i = 0; i < values.size(); ++i)
        putUInt32(bytes.data() + i * 4, values.at(i));
    return bytes;
}

qsizetype sectorsFor(qsizetype bytes, qsizetype size);

// Appends the bytes and the zeros that fill their last sector of `unit` bytes to the spill file,
// opened on first use.
bool spill(std::unique_ptr<QTemporaryFile> &file, const QByteArray &bytes, qsizetype unit)
{
    // The file is put back to null when it cannot be opened, so a later call tries again rather
    // than writing to a closed file.
    if (!file) {
        file = std::make_unique<QTemporaryFile>();
        if (!file->open()) {
            file.reset();
            return false;
        }
    }
    // Padding here makes the spill file an exact image of its sectors, so saveToFile() can copy
    // several streams in one run. For 5000 bytes and a unit of 512, sectorsFor() gives 10, so 5120
    // - 5000 = 120 zeros follow.
    const qsizetype padding = sectorsFor(bytes.size(), unit) * unit - bytes.size();
    return file->write(bytes) == bytes.size() &&
           (padding == 0 || file->write(QByteArray(padding, '\0')) == padding);
}

// Rounds up: 512 bytes take one sector of 512, 513 take two, and 0 bytes take none.
qsizetype sectorsFor(qsizetype bytes, qsizetype size)
{
    return (bytes + size - 1) / size;
}

// The key of a path among those taken: a digest of its case-folded form.
QByteArray foldedPathKey(const QString &path)
{
    // Paths that differ only in case give the same key, so the second one is refused as a
    // duplicate. The key has a fixed 16 bytes however deep the path is.
    return QCryptographicHash::hash(path.toCaseFolded().toUtf8(), QCryptographicHash::Md5);
}

// A red-black tree of the children of one storage. Children are inserted in sorted order,
// each as the right child of the right-most node, then the classic fix-up runs.
class SiblingTree
{
public:
    // Links are indexes into m_nodes, with -1 for none. Indexes survive the list growing, where
    // pointers would not.
    struct Node
    {
        int left = -1;
        int right = -1;
        int parent = -1;
        bool red = true;
    };

    // The caller inserts in sorted order, so the index of a node is also the rank of its child;
    // buildSiblingTree() relies on this to map nodes back to entries. Rotations change links and
    // never move a node within m_nodes.
    void insertRightmost()
    {
        const int index = static_cast<int>(m_nodes.size());
        m_nodes.append(Node());
        if (m_root < 0) {
            m_root = index;
        } else {
            int last = m_root;
            while (m_nodes[last].right >= 0)
                last = m_nodes[last].right;
            m_nodes[last].right = index;
            m_nodes[index].parent = last;
        }
        fixUp(index);
        // fixUp() may leave the root red after recolouring upwards, and the root has to be black
        // before the next insertion.
        m_nodes[m_root].red = false;
    }

    int root() const { return m_root; }
    const Node &node(int i) const { return m_nodes.at(i); }

private:
    // A missing node counts as black, which lets fixUp() ask about an absent parent or uncle
    // without a separate check.
    bool isRed(int i) const { return i >= 0 && m_nodes[i].red; }

    // Lifts x's right child y into x's place and makes x its left child. y's former left subtree
    // lies between the two in order, so it becomes x's right subtree. replaceChild() has to run
    // before x's parent is overwritten, since it reads that link.
    void rotateLeft(int x)
    {
        const int y = m_nodes[x].right;
        m_nodes[x].right = m_nodes[y].left;
        if (m_nodes[y].left >= 0)
            m_nodes[m_nodes[y].left].parent = x;
        replaceChild(x, y);
        m_nodes[y].left = x;
        m_nodes[x].parent = y;
    }

    void rotateRight(int x)
    {
        const int y = m_nodes[x].left;
        m_nodes[x].left = m_nodes[y].right;
        if (m_nodes[y].right >= 0)
            m_nodes[m_nodes[y].right].parent = x;
        replaceChild(x, y);
        m_nodes[y].right = x;
        m_nodes[x].parent = y;
    }

    // Puts y where x hangs from x's parent.
    void replaceChild(int x, int y)
    {
        const int parent = m_nodes[x].parent;
        m_nodes[y].parent = parent;
        if (parent < 0)
            m_root = y;
        else if (m_nodes[parent].left == x)
            m_nodes[parent].left = y;
        else
            m_nodes[parent].right = y;
    }

    // Removes a red node under a red parent. With a red uncle it recolours and carries on from the
    // grandparent; otherwise one or two rotations settle it. Nodes 0, 1, 2 in turn: 2 hangs red
    // under red 1 with no uncle, so 1 turns black, 0 red, and rotating left at 0 makes 1 the root.
    // Node 3 then finds uncle 0 red: 0 and 2 turn black, 1 red, and the caller blackens the root.
    void fixUp(int z)
    {
        while (isRed(m_nodes[z].parent)) {
            int parent = m_nodes[z].parent;
            const int grand = m_nodes[parent].parent;
            if (grand < 0)
                break;
            const bool parentIsLeft = m_nodes[grand].left == parent;
            const int uncle = parentIsLeft ? m_nodes[grand].right : m_nodes[grand].left;
            if (isRed(uncle)) {
                m_nodes[parent].red = false;
                m_nodes[uncle].red = false;
                m_nodes[grand].red = true;
                z = grand;
                continue;
            }
            if (parentIsLeft) {
                // An inner grandchild is first turned into an outer one, because a single rotation
                // at the grandparent would leave the two red nodes adjacent. The old parent
                // becomes z, so parent is read again.
                if (m_nodes[parent].right == z) {
                    rotateLeft(parent);
                    z = parent;
                    parent = m_nodes[z].parent;
                }
                m_nodes[parent].red = false;
                m_nodes[grand].red = true;
                rotateRight(grand);
            } else {
                if (m_nodes[parent].left == z) {
                    rotateRight(parent);
                    z = parent;
                    parent = m_nodes[z].parent;
                }
                m_nodes[parent].red = false;
                m_nodes[grand].red = true;
                rotateLeft(grand);
            }
        }
    }

    QList<Node> m_nodes;
    int m_root = -1;
};

} // namespace

bool OLECompoundWriter::isValidOleEntryName(const QString &name)
{
    // The length counts UTF-16 units, so a character outside the basic plane takes two. A slash
    // must be refused in any case, because paths are joined with it and would otherwise be
    // ambiguous.
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == QChar(0))
            return false;
    }
    return true;
}

// The order the format requires among siblings: shorter names first, then unit by unit in upper
// case. "Z" comes before "AA" although A precedes Z. A plain alphabetical sort would give a tree
// in which readers searching by name miss entries. Names differing only in case compare equal.
int OLECompoundWriter::compareOleEntryNames(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t ca = a.at(i).toUpper().unicode();
        const char16_t cb = b.at(i).toUpper().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// Drops everything from an earlier document, including its spill files and recorded error, so the
// object can be used again. m_initialized is set last, so a failure on the way leaves additions
// and saving refused.
bool OLECompoundWriter::initialize()
{
    m_initialized = false;
    m_laidOut = false;
    m_error.clear();
    m_saveError.clear();
    m_entries.clear();
    m_nodes.clear();
    m_pathIndex.clear();
    m_foldedPaths.clear();
    m_pending.clear();
    m_places.clear();
    m_layout.clear();
    m_dataSpill.reset();
    m_miniSpill.reset();
    m_dataSectorCount = m_miniStreamSize = 0;
    m_difatSectors.clear();
    m_fat.clear();
    m_miniFat.clear();
    m_fatSectors = m_difatSectorCount = m_directorySectors = m_miniFatSectors = 0;

    // The root has to be entry 0: buildLayout() stores the mini stream's start and size there.
    if (addDirectoryEntry(CORVANE_FOR_DATA(QStringLiteral("Root Entry")), 5) != 0)
        return false;
    OleTreeNode root;
    root.name = CORVANE_FOR_DATA(QStringLiteral("Root Entry"));
    root.entryIndex = 0;
    m_nodes.append(root);
    // The empty path stands for the root, so an empty parentPath in the add methods places an item
    // at the top level.
    m_pathIndex.insert(QString(), 0);
    m_initialized = true;
    return true;
}

void OLECompoundWriter::recordError(const QString &text)
{
    // Keeps the first error, since later ones are often its consequences, such as streams refused
    // because their storage was.
    if (m_error.isEmpty())
        m_error = text;
}

// The parent must already be known, so storages are added from the top down. All checks come
// before the first change, so a refused call leaves the tables as they were, apart from the
// recorded error that blocks saving.
bool OLECompoundWriter::addStorage(const QString &parentPath, const QString &name)
{
    if (!m_initialized || m_laidOut || !isValidOleEntryName(name) ||
        !m_pathIndex.contains(parentPath)) {
        recordError(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "无法创建存储: %1/%2"))
                        .arg(parentPath, name));
        return false;
    }
    const QString path = parentPath.isEmpty() ? name : parentPath + u'/' + name;
    const QByteArray folded = foldedPathKey(path);
    if (m_foldedPaths.contains(folded)) {
        recordError(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "存储路径重复: %1"))
                        .arg(path));
        return false;
    }
    OleTreeNode node;
    node.name = name;
    node.path = path;
    node.entryIndex = addDirectoryEntry(name, 1);
    const int nodeIndex = static_cast<int>(m_nodes.size());
    const int parentNode = m_pathIndex.value(parentPath);
    m_nodes.append(node);
    m_pathIndex.insert(path, nodeIndex);
    // Storages and streams share this set, so a stream cannot take a storage's path or the
    // reverse.
    m_foldedPaths.insert(folded);
    m_nodes[parentNode].children.append(nodeIndex);
    return true;
}

bool OLECompoundWriter::addStream(const QString &parentPath, const QString &name,
                                  const QByteArray &bytes)
{
    return addStreamEntry(-1, parentPath, name, bytes);
}

// Reserves a position in the file's stream order for streams whose content comes later. The marker
// goes into m_pending among the ordinary streams, and what is added under the returned number
// collects in m_places. A place can take several streams, kept in the order they were added, or
// none, and then leaves no trace in the file.
int OLECompoundWriter::takeStreamPlace()
{
    OlePendingStream place;
    place.place = static_cast<int>(m_places.size());
    m_places.append(QList<OlePendingStream>());
    m_pending.append(place);
    return place.place;
}

bool OLECompoundWriter::addStream(int place, const QString &parentPath, const QString &name,
                                  const QByteArray &bytes)
{
    if (place < 0 || place >= m_places.size()) {
        recordError(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "无法写入流: %1/%2"))
                        .arg(parentPath, name));
        return false;
    }
    return addStreamEntry(place, parentPath, name, bytes);
}

// Both addStream() forms end here; a place of -1 means the stream follows those added so far.
// Stream paths do not go into m_pathIndex, so a stream cannot serve as a parent.
bool OLECompoundWriter::addStreamEntry(int place, const QString &parentPath, const QString &name,
                                       const QByteArray &bytes)
{
    if (!m_initialized || m_laidOut || !isValidOleEntryName(name) ||
        !m_pathIndex.contains(parentPath)) {
        recordError(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "无法写入流: %1/%2"))
                        .arg(parentPath, name));
        return false;
    }
    const QString path = parentPath.isEmpty() ? name : parentPath + u'/' + name;
    const QByteArray folded = foldedPathKey(path);
    if (m_foldedPaths.contains(folded)) {
        recordError(
            AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "流路径重复: %1")).arg(path));
        return false;
    }
    OlePendingStream stream{m_pathIndex.value(parentPath), name, bytes.size(), place, {}};
    if (place >= 0) {
        // Held in memory because the spill files are filled in order of arrival, which for a place
        // is not the file order.
        stream.bytes = bytes;
        m_places[place].append(stream);
    } else {
        // An empty stream reaches neither spill file; it gets a directory entry and no sectors.
        const bool large = bytes.size() >= kMiniStreamCutoff;
        if (!bytes.isEmpty() && !spill(large ? m_dataSpill : m_miniSpill, bytes,
                                       large ? kSectorSize : kMiniSectorSize)) {
            recordError(AltiumMessages::text(QT_TRANSLATE_NOOP("AltiumMessages", "无法暂存流: %1"))
                            .arg(path));
            return false;
        }
        m_pending.append(stream);
    }
    // Taken only once the bytes are stored, so a failed spill does not mark the path as used.
    m_foldedPaths.insert(folded);
    return true;
}

int OLECompoundWriter::addDirectoryEntry(const QString &name, quint8 type)
{
    OleDirectoryEntry entry;
    const qsizetype length = std::min<qsizetype>(name.size(), kMaxNameLength);
    for (qsizetype i = 0; i < length; ++i)
        entry.name[i] = name.at(i).unicode();
    // Counted in bytes with the terminating zero: "Root Entry" has 10 units, so (10 + 1) * 2 = 22.
    entry.nameLength = static_cast<quint16>((length + 1) * 2);
    entry.objectType = type;
    entry.colour = 1;
    // buildLayout() replaces this for streams that have bytes, and for the root when there is a
    // mini stream.
    entry.startingSector = type == 1 ? 0 : kEndOfChain;
    m_entries.append(entry);
    return static_cast<int>(m_entries.size() - 1);
}

// Appends a chain of `count` consecutive sectors, each entry naming the next sector and the last
// ending the chain. With first 5 and count 3 it appends 6, 7 and the end mark. The links are right
// only if the table's next position stands for sector `first`. A count of 0 appends nothing.
void OLECompoundWriter::appendChain(QList<quint32> &table, quint32 first, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        table.append(i + 1 < count ? first + static_cast<quint32>(i) + 1 : kEndOfChain);
}

// Fixes every sector number before a byte is written. Data sectors are numbered from 0 at first,
// because the tables placed before them have sizes that depend on how much data there is; once
// those are known, the data numbers are shifted. It empties m_pending and m_places, so
// saveToFile() runs it once per document.
void OLECompoundWriter::buildLayout()
{
    // Data-sector chains, relative to the first data sector until the counts are known.
    QList<quint32> dataFat;
    const auto appendData = [&](qsizetype size) {
        const auto first = static_cast<quint32>(m_dataSectorCount);
        const qsizetype count = sectorsFor(size, kSectorSize);
        m_dataSectorCount += count;
        appendChain(dataFat, first, count);
        return first;
    };

    // The streams in file order: those added at a place where the place was taken.
    for (OlePendingStream &pending : m_pending) {
        if (pending.place < 0) // a stream, not a place
            m_layout.append(std::move(pending));
        else
            m_layout.append(std::move(m_places[pending.place]));
    }
    m_pending.clear();
    m_places.clear();

    for (const OlePendingStream &stream : std::as_const(m_layout)) {
        const int entryIndex = addDirectoryEntry(stream.name, 2);
        OleDirectoryEntry &entry = m_entries[entryIndex];
        const qsizetype n = stream.size;
        entry.streamSize = static_cast<quint64>(n);
        if (n == 0) {
            entry.startingSector = kEndOfChain;
        } else if (n >= kMiniStreamCutoff) {
            entry.startingSector = appendData(n);
        } else {
            // Small streams are numbered in 64-byte mini sectors within the mini stream, so these
            // starts and the mini FAT need no shift later.
            const auto first = static_cast<quint32>(m_miniStreamSize / kMiniSectorSize);
            const qsizetype count = sectorsFor(n, kMiniSectorSize);
            m_miniStreamSize += count * kMiniSectorSize;
            appendChain(m_miniFat, first, count);
            entry.startingSector = first;
        }
        OleTreeNode node;
        node.name = stream.name;
        node.entryIndex = entryIndex;
        const int parentNode = stream.parentNode;
        m_nodes.append(node);
        m_nodes[parentNode].children.append(static_cast<int>(m_nodes.size() - 1));
    }

    // The mini stream is itself stored in ordinary sectors, after the last large stream, and can
    // be chained only when its full size is known. saveToFile() writes the data in the same order.
    if (m_miniStreamSize > 0) {
        m_entries[0].startingSector = appendData(m_miniStreamSize);
        m_entries[0].streamSize = static_cast<quint64>(m_miniStreamSize);
    }

    buildSiblingTree(0);

    m_directorySectors =
        static_cast<quint32>(sectorsFor(m_entries.size() * kDirectoryEntrySize, kSectorSize));
    // A directory sector holds four entries, and the unused ones are written as free: six entries
    // need two sectors, so two free ones are added.
    while (m_entries.size() < qsizetype(m_directorySectors) * 4) {
        OleDirectoryEntry free;
        free.colour = 0;
        free.nameLength = 0;
        m_entries.append(free);
    }

    if (!m_miniFat.isEmpty()) {
        while (m_miniFat.size() % kEntriesPerSector != 0)
            m_miniFat.append(kFreeSect);
    }
    m_miniFatSectors = static_cast<quint32>(m_miniFat.size() / kEntriesPerSector);

    const qint64 dataCount = m_dataSectorCount;
    qint64 f = 0;
    qint64 x = 0;
    qint64 previousA = -1;
    // The FAT also covers its own sectors and those of the DIFAT, so its size depends on itself;
    // the loop repeats until nothing changes. With 126 data, one directory and one mini FAT
    // sector, the first pass counts 128 and asks for one FAT sector. The second counts 129 and
    // asks for two, and the third counts 130, still two, and stops.
    for (int pass = 0; pass < 32; ++pass) {
        const qint64 total = x + m_directorySectors + dataCount + f + m_miniFatSectors;
        const qint64 a = sectorsFor(total, kEntriesPerSector) * kEntriesPerSector;
        const qint64 f2 = a / kEntriesPerSector;
        // The header lists the first 109 FAT sectors; from the 110th on, DIFAT sectors are needed,
        // one for each further 127 or part of them.
        const qint64 x2 = f2 > kHeaderDifatEntries
                              ? sectorsFor(f2 - kHeaderDifatEntries, kDifatEntriesPerSector)
                              : 0;
        if (f2 == f && x2 == x && a == previousA)
            break;
        f = f2;
        x = x2;
        previousA = a;
    }
    m_fatSectors = static_cast<quint32>(f);
    m_difatSectorCount = static_cast<quint32>(x);

    // The number of sectors before the first data sector. An entry's position in m_fat is its
    // sector's number, so the tables must be appended in the order saveToFile() writes them: FAT,
    // DIFAT, directory, mini FAT, data.
    const quint32 base = m_fatSectors + m_difatSectorCount + m_directorySectors + m_miniFatSectors;
    m_fat.clear();
    m_fat.reserve(qsizetype(m_fatSectors) * kEntriesPerSector);
    for (quint32 i = 0; i < m_fatSectors; ++i)
        m_fat.append(kFatSect);
    for (quint32 i = 0; i < m_difatSectorCount; ++i)
        m_fat.append(kDifSect);
    appendChain(m_fat, m_fatSectors + m_difatSectorCount, m_directorySectors);
    appendChain(m_fat, m_fatSectors + m_difatSectorCount + m_directorySectors, m_miniFatSectors);
    // End marks are copied unshifted; adding base would turn them into other numbers.
    for (const quint32 value : std::as_const(dataFat))
        m_fat.append(value == kEndOfChain ? kEndOfChain : value + base);
    while (m_fat.size() < qsizetype(m_fatSectors) * kEntriesPerSector)
        m_fat.append(kFreeSect);

    // Without a mini stream the root keeps its end-of-chain start, which must not be shifted.
    if (m_entries[0].streamSize != 0)
        m_entries[0].startingSector += base;
    for (qsizetype i = 1; i < m_entries.size(); ++i) {
        OleDirectoryEntry &entry = m_entries[i];
        // Streams below the cutoff are skipped because their starts count mini sectors. Shifting
        // them would point past their data.
        if (entry.objectType == 2 && entry.streamSize >= quint64(kMiniStreamCutoff) &&
            entry.startingSector != kEndOfChain)
            entry.startingSector += base;
    }

    m_difatSectors.clear();
    for (quint32 s = 1; s <= m_difatSectorCount; ++s) {
        QByteArray sector(kSectorSize, '\xFF');
        // FAT sectors are numbered from 0, so each entry is simply the next number: the first
        // DIFAT sector starts at 109, the second at 109 + 127 = 236.
        const quint32 firstFat = kHeaderDifatEntries + kDifatEntriesPerSector * (s - 1);
        for (int k = 0; k < kDifatEntriesPerSector && firstFat + k < m_fatSectors; ++k)
            putUInt32(sector.data() + k * 4, firstFat + k);
        // s counts from 1, so this sector is number m_fatSectors + s - 1 and the next one is
        // m_fatSectors + s.
        putUInt32(sector.data() + 508, s < m_difatSectorCount ? m_fatSectors + s : kEndOfChain);
        m_difatSectors.append(sector);
    }
}

// Links the children of one storage into a balanced search tree and goes on into each child
// storage, so the recursion is as deep as the storages are nested. Every node must exist
// beforehand, which is why buildLayout() calls it after adding all streams. Siblings and child are
// given as directory entry indexes, which differ from node and tree indexes.
void OLECompoundWriter::buildSiblingTree(int nodeIndex)
{
    QList<int> children = m_nodes.at(nodeIndex).children;
    if (children.isEmpty())
        return;
    std::sort(children.begin(), children.end(), [this](int a, int b) {
        return compareOleEntryNames(m_nodes.at(a).name, m_nodes.at(b).name) < 0;
    });
    SiblingTree tree;
    for (qsizetype i = 0; i < children.size(); ++i)
        tree.insertRightmost();
    const auto entryOf = [&](int treeIndex) {
        // -1 marks a missing link and becomes 0xFFFFFFFF when the entry is serialized.
        return treeIndex < 0 ? qint32(-1) : m_nodes.at(children.at(treeIndex)).entryIndex;
    };
    for (qsizetype i = 0; i < children.size(); ++i) {
        const SiblingTree::Node &treeNode = tree.node(static_cast<int>(i));
        OleDirectoryEntry &entry = m_entries[m_nodes.at(children.at(i)).entryIndex];
        entry.leftSibling = entryOf(treeNode.left);
        entry.rightSibling = entryOf(treeNode.right);
        entry.colour = treeNode.red ? 0 : 1;
    }
    m_entries[m_nodes.at(nodeIndex).entryIndex].child = entryOf(tree.root());
    for (const int child : std::as_const(children)) {
        if (m_entries.at(m_nodes.at(child).entryIndex).objectType == 1)
            buildSiblingTree(child);
    }
}

// Sector numbers leave the header out, so sector 0 is the one right after it and the FAT starts at
// 0. The other starts follow from adding up the table sizes in file order, as in buildLayout().
QByteArray OLECompoundWriter::buildHeaderSector() const
{
    QByteArray header(kSectorSize, '\0');
    char *d = header.data();
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, reinterpret_cast<unsigned char *>(d));
    putUInt16(d + 0x18, 0x003E);
    putUInt16(d + 0x1A, 0x0003);
    putUInt16(d + 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two, 2^9 = 512 here and 2^6 = 64 for mini sectors
    // below, so they must change together with kSectorSize and kMiniSectorSize.
    putUInt16(d + 0x1E, 0x0009);
    putUInt16(d + 0x20, 0x0006);
    putUInt32(d + 0x2C, m_fatSectors);
    putUInt32(d + 0x30, m_fatSectors + m_difatSectorCount);
    putUInt32(d + 0x38, kMiniStreamCutoff);
    putUInt32(d + 0x3C, m_miniFatSectors > 0
                            ? m_fatSectors + m_difatSectorCount + m_directorySectors
                            : kEndOfChain);
    putUInt32(d + 0x40, m_miniFatSectors);
    putUInt32(d + 0x44, m_difatSectorCount > 0 ? m_fatSectors : kEndOfChain);
    putUInt32(d + 0x48, m_difatSectorCount);
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        putUInt32(d + 0x4C + i * 4, i < m_fatSectors ? i : kFreeSect);
    return header;
}

// Writes each field at its fixed offset in little-endian order. Bytes not set here, such as the
// class id from 0x50 to 0x5F, stay zero.
QByteArray OLECompoundWriter::serializeDirectoryEntry(const OleDirectoryEntry &entry)
{
    QByteArray bytes(kDirectoryEntrySize, '\0');
    char *d = bytes.data();
    for (int i = 0; i < 32; ++i)
        putUInt16(d + i * 2, entry.name[i]);
    putUInt16(d + 0x40, entry.nameLength);
    d[0x42] = static_cast<char>(entry.objectType);
    d[0x43] = static_cast<char>(entry.colour);
    putUInt32(d + 0x44, static_cast<quint32>(entry.leftSibling));
    putUInt32(d + 0x48, static_cast<quint32>(entry.rightSibling));
    putUInt32(d + 0x4C, static_cast<quint32>(entry.child));
    putUInt32(d + 0x60, entry.stateBits);
    putUInt64(d + 0x64, entry.creationTime);
    putUInt64(d + 0x6C, entry.modifiedTime);
    putUInt32(d + 0x74, entry.startingSector);
    putUInt64(d + 0x78, entry.streamSize);
    return bytes;
}

// Writes through a QSaveFile, so an existing file at `path` is replaced only by a successful
// commit and survives a failure on the way. It can be called again for another path: the layout is
// kept and the spill files are read from their start each time. m_saveError describes the latest
// save, while m_error lasts until initialize().
bool OLECompoundWriter::saveToFile(const QString &path)
{
    m_saveError.clear();
    if (!m_initialized) {
        qWarning() << "OLECompoundWriter::saveToFile: Not initialized";
        m_saveError = QStringLiteral("Not initialized");
        return false;
    }
    if (!m_error.isEmpty()) {
        qWarning().noquote() << "OLECompoundWriter::saveToFile: Aborted due to structure error:"
                             << m_error;
        m_saveError = m_error;
        return false;
    }
    if (!m_laidOut) {
        buildLayout();
        m_laidOut = true;
    }
    qDebug().noquote() << "OLECompoundWriter::saveToFile: Writing to" << path
                       << "streams:" << m_layout.size() << "directory:" << m_entries.size()
                       << "fat:" << m_fat.size();

    const QFileInfo info(path);
    const QDir directory = info.absoluteDir();
    if (!directory.exists()) {
        qDebug().noquote() << "OLECompoundWriter::saveToFile: Creating parent directory:"
                           << directory.absolutePath();
        if (!FolderMaker::make(directory.absolutePath(), &m_saveError)) {
            qWarning().noquote() << "OLECompoundWriter::saveToFile: Cannot create the folder"
                                 << directory.absolutePath() << m_saveError;
            return false;
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_saveError = CheckedFileWrite::whyNotOpened(file);
        qWarning().noquote() << "OLECompoundWriter::saveToFile: Failed to open file:" << path
                             << "error:" << file.errorString() << "exists:" << info.exists()
                             << "isDir:" << info.isDir();
        return false;
    }
    // Each part goes through here, so a failed write records its reason and cancels the whole
    // file.
    const auto put = [&](const char *data, qint64 size) {
        if (CheckedFileWrite::writeAll(file, QByteArrayView(data, size)))
            return true;
        m_saveError = CheckedFileWrite::reasonOf(file);
        qWarning().noquote() << "OLECompoundWriter::saveToFile: Short write:" << path
                             << m_saveError;
        file.cancelWriting();
        return false;
    };

    const QByteArray header = buildHeaderSector();
    if (!put(header.constData(), header.size()))
        return false;
    const QByteArray fat = tableBytes(m_fat);
    // m_fat was filled up to whole sectors, so the last step of this loop does not read past its
    // end.
    for (qsizetype offset = 0; offset < fat.size(); offset += kSectorSize) {
        if (!put(fat.constData() + offset, kSectorSize))
            return false;
    }
    for (const QByteArray &sector : std::as_const(m_difatSectors)) {
        if (!put(sector.constData(), sector.size()))
            return false;
    }
    QByteArray directoryBytes;
    directoryBytes.reserve(m_entries.size() * kDirectoryEntrySize);
    for (const OleDirectoryEntry &entry : std::as_const(m_entries))
        directoryBytes.append(serializeDirectoryEntry(entry));
    if (!put(directoryBytes.constData(), directoryBytes.size()))
        return false;
    if (!m_miniFat.isEmpty()) {
        const QByteArray miniFat = tableBytes(m_miniFat);
        if (!put(miniFat.constData(), miniFat.size()))
            return false;
    }
    // `count` bytes of a spill file, from where the last copy ended.
    const auto copy = [&](QTemporaryFile *spilled, qint64 count) {
        // With a count of 0 nothing is read, so a missing spill file is no error when no bytes are
        // due from it. A file that ends early gives an empty chunk and fails the save instead of
        // looping. Chunks of at most 1 MiB bound the memory used.
        while (count > 0) {
            const QByteArray chunk =
                spilled ? spilled->read(std::min<qint64>(count, 1024 * 1024)) : QByteArray();
            if (chunk.isEmpty()) {
                m_saveError = spilled ? spilled->errorString() : QStringLiteral("Missing data");
                file.cancelWriting();
                return false;
            }
            if (!put(chunk.constData(), chunk.size()))
                return false;
            count -= chunk.size();
        }
        return true;
    };
    for (QTemporaryFile *spilled : {m_dataSpill.get(), m_miniSpill.get()}) {
        // Adding streams leaves the position at the end of the file, as does an earlier save, so
        // copying has to start by going back to 0.
        if (spilled && (!spilled->flush() || !spilled->seek(0))) {
            m_saveError = spilled->errorString();
            file.cancelWriting();
            return false;
        }
    }
    static const QByteArray zeros(kSectorSize, '\0');
    // The streams of one kind (large or small) in file order, each padded to whole sectors of
    // `unit` bytes: the spilled ones copied in runs, those held from a place between them.
    const auto copyStreams = [&](QTemporaryFile *spilled, bool large, qsizetype unit) {
        // Adds up the padded sizes of spilled streams until a held one interrupts them. If spilled
        // streams of 5000 and 4096 bytes come before a held one, 5120 + 4096 = 9216 bytes are
        // copied at once, then the held bytes and their padding. This works because the spill file
        // has the same order and padding as the layout.
        qint64 run = 0;
        for (const OlePendingStream &stream : std::as_const(m_layout)) {
            if (stream.size == 0 || (stream.size >= kMiniStreamCutoff) != large)
                continue;
            const qsizetype padded = sectorsFor(stream.size, unit) * unit;
            if (stream.place < 0) {
                run += padded;
                continue;
            }
            if (!copy(spilled, run) || !put(stream.bytes.constData(), stream.size) ||
                !put(zeros.constData(), padded - stream.size))
                return false;
            run = 0;
        }
        // Copies the spilled streams that follow the last held one, or all of them when none is
        // held.
        return copy(spilled, run);
    };
    if (!copyStreams(m_dataSpill.get(), true, kSectorSize))
        return false;
    if (m_miniStreamSize > 0) {
        if (!copyStreams(m_miniSpill.get(), false, kMiniSectorSize))
            return false;
        // The mini stream ends on a mini sector and must also fill its last ordinary sector: three
        // mini sectors are 192 bytes, so 320 zeros follow.
        const qsizetype padding =
            sectorsFor(m_miniStreamSize, kSectorSize) * kSectorSize - m_miniStreamSize;
        if (!put(zeros.constData(), padding))
            return false;
    }
    QString reason;
    if (!CheckedFileWrite::commit(file, &reason)) {
        m_saveError = reason;
        qWarning().noquote() << "OLECompoundWriter::saveToFile: Commit failed:" << path << reason;
        return false;
    }
    return true;
}

} // namespace Corvane

#include "support/BenchmarkRuns.h"
#include "support/ChildProcess.h"
#include "support/KicadLibraryTemplate.h"
#include "support/SmallFileSystem.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

// What one part costs a run of the program when the library it goes into is large, in what the
// kernel counts rather than in time (bench_OnePartIntoLibrary measures the times): the bytes the
// run reads through system calls ("rchar" of the child process), and which entries of the
// library it lists or reads (their access times). Work that grows with the library on disk is a
// fault; these bounds keep it from coming back unseen.
//
// The libraries lie on the file systems that keep change times and that users' libraries lie on
// most (tmpfs, ext4), where a replaced library folder is described by when it was seen rather
// than by a walk: the temporary folder where it is of that type, else a file system of the
// program's own (a tmpfs; an ext4 image, which only root mounts).

namespace {

const QString kLibrary = QStringLiteral("Big");
constexpr int kFirstPartNumber = 8000000;
// The KiCad library is made of the program's own output for a few parts, repeated under new
// part numbers (of as many digits) up to a symbol library of some megabytes: a fourfold read
// of it stands far above what a run reads besides.
constexpr int kTemplateParts = 8;
constexpr int kFirstCopyNumber = 9000000;
constexpr int kKicadParts = 1500;
constexpr qint64 kKicadSymbolBytesAtLeast = 4 << 20;
// A run reads the symbol library once (its index, the merge copy and the fingerprint of what the
// commit replaces come from that one read); a little more for the slack of its pieces.
constexpr double kKicadReadBound = 1.3;
// The LibrePCB library is converted by the program: a folder per element, about four per part.
constexpr int kLibrePcbParts = 60;
// A replaced library is described by the names in its root, and the mode its files share by the
// first 32 files it lists (sharedFileMode): the run lists its root, the output folder and the
// folders of those files, never all of them (the library has more than four times as many), and
// reads none of its files.
constexpr int kLibrePcbFoldersListedBound = 40;
// The entries a run that adds one footprint reads of the footprint folder's listings: a sample
// of 32 files (sharedFileMode) and its "." and "..", with room for another look of that size.
constexpr qint64 kFootprintEntriesListedBound = 2 * (32 + 2);
// Parts cached after the library's: the first the format takes is the one converted.
constexpr int kSpareParts = 20;
// The access time every entry of a library gets before the measured run.
constexpr time_t kAgedAccess = 1;

struct Entry
{
    QString path;
    bool folder = false;
    qint64 bytes = 0;
    bool accessed = false; // since its access time was aged
};

using Entries = QHash<QPair<quint64, quint64>, Entry>; // by device and inode

// Every entry at and below `path`, without following links. Each is looked at before a folder
// is listed, so that the walk itself sets no access time it reports.
void walk(const QString &path, Entries *entries)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return;
    Entry entry{path, S_ISDIR(info.st_mode), qint64(info.st_size),
                info.st_atim.tv_sec != kAgedAccess || info.st_atim.tv_nsec != 0};
    entries->insert({quint64(info.st_dev), quint64(info.st_ino)}, entry);
    if (!entry.folder)
        return;
    DIR *folder = ::opendir(name.constData());
    if (folder == nullptr)
        return;
    QStringList names;
    while (const dirent *item = ::readdir(folder)) {
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names << QFile::decodeName(item->d_name);
    }
    ::closedir(folder);
    for (const QString &child : std::as_const(names))
        walk(path + QLatin1Char('/') + child, entries);
}

// Ages the access time of every entry below `path` and waits until the file system's clock has
// passed the change time that gave them, as it has for a library saved before a run; the
// entries, by identity. False when the clock does not move on.
bool settle(const QString &path, Entries *entries)
{
    walk(path, entries);
    QString last;
    for (const Entry &entry : std::as_const(*entries)) {
        const timespec times[2] = {{kAgedAccess, 0}, {0, UTIME_OMIT}};
        if (::utimensat(AT_FDCWD, QFile::encodeName(entry.path).constData(), times,
                        AT_SYMLINK_NOFOLLOW) == 0)
            last = entry.path;
    }
    return !last.isEmpty() && QTest::qWaitFor([&last] { return changeTimeHasPassed(last); });
}

// The entries of `before` that a run listed or read: found again below `roots` (where the run
// may have moved them) with an access time set since.
QList<Entry> accessedSince(const Entries &before, const QStringList &roots)
{
    Entries after;
    for (const QString &root : roots)
        walk(root, &after);
    QList<Entry> accessed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key()) && it->accessed)
            accessed << Entry{it->path, it->folder, it->bytes, true};
    }
    return accessed;
}

QStringList pathsOf(const QList<Entry> &entries, bool folders)
{
    QStringList paths;
    for (const Entry &entry : entries) {
        if (entry.folder == folders)
            paths << entry.path;
    }
    paths.sort();
    return paths;
}

// Whether `folder` lies on a file system of `type` (a statfs magic number).
bool isOnFileSystem(const QString &folder, long type)
{
    struct statfs fileSystem
    {
    };
    return ::statfs(QFile::encodeName(folder).constData(), &fileSystem) == 0 &&
           long(fileSystem.f_type) == type;
}

// Why the folder cannot hold the libraries of these tests; empty when it can.
QString unfitFileSystem(const QString &folder)
{
    // A file read after its access time was aged shows the read.
    const QString probe = folder + QStringLiteral("/access-time-probe");
    if (!writeFile(probe, "probe"))
        return QStringLiteral("%1 cannot be written").arg(folder);
    const timespec times[2] = {{kAgedAccess, 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, QFile::encodeName(probe).constData(), times, 0);
    readFile(probe);
    Entries entries;
    walk(probe, &entries);
    QFile::remove(probe);
    if (entries.size() != 1 || !entries.cbegin()->accessed)
        return QStringLiteral("the file system of %1 keeps no access times (noatime)").arg(folder);
    return QString();
}

} // namespace

// The libraries' small file systems of the program's own.
CORVANE_TEST_SMALL_FILE_SYSTEMS()

// A folder of a file system type that the libraries lie on, or why there is none.
struct LibraryPlace
{
    QString root;  // the folder of the libraries and the runs' homes
    QString unfit; // why no test can run on this type here
    // Only root can mount one here (an ext4 image): root's run checks it.
    bool onlyForRoot = false;
};

class TestOnePartIntoLargeLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kicadSymbolLibraryIsReadOnce();
    void replacedLibrePcbLibraryIsNotWalked_data();
    void replacedLibrePcbLibraryIsNotWalked();

private:
    // Where libraries lie on a file system of `type`: below the temporary folder where it is
    // one, else on a file system of the program's own made by `mount`.
    LibraryPlace placeOn(const QString &name, long type,
                         const std::function<std::unique_ptr<SmallFileSystem>()> &mount,
                         bool accountCan);
    // A fresh folder `name` below `root`: a run's home, its output below it.
    static QString freshHome(const QString &root, const QString &name);
    RunFigures convert(const QString &home, const QStringList &arguments) const;
    RunFigures convertOne(const QString &home, const QString &part, const QString &target) const;
    bool convertBatch(const QString &home, const QStringList &parts, const QString &target) const;

    QTemporaryDir m_work;
    std::vector<std::unique_ptr<SmallFileSystem>> m_disks;
    QMap<QString, LibraryPlace> m_places; // by file system type
    QString m_cache;                      // the parts' cache
    QStringList m_parts;
};

void TestOnePartIntoLargeLibrary::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Of a tmpfs only what is written takes memory; the ext4 image holds the LibrePCB library.
    m_places.insert(QStringLiteral("tmpfs"),
                    placeOn(
                        QStringLiteral("tmpfs"), TMPFS_MAGIC,
                        [] { return std::make_unique<SmallFileSystem>(1 << 20); }, true));
    m_places.insert(
        QStringLiteral("ext4"),
        placeOn(
            QStringLiteral("ext4"), EXT4_SUPER_MAGIC,
            [] { return std::make_unique<SmallFileSystem>(64 << 10, SmallFileSystem::Kind::Ext4); },
            false));
    m_cache = m_work.filePath(QStringLiteral("cache"));
    const int count = std::max(kTemplateParts, kLibrePcbParts) + kSpareParts;
    m_parts = storeCachedParts(m_cache, count, kFirstPartNumber);
    QCOMPARE(m_parts.size(), count);
}

LibraryPlace
TestOnePartIntoLargeLibrary::placeOn(const QString &name, long type,
                                     const std::function<std::unique_ptr<SmallFileSystem>()> &mount,
                                     bool accountCan)
{
    LibraryPlace place;
    if (isOnFileSystem(m_work.path(), type)) {
        place.root = m_work.filePath(name);
        QDir().mkpath(place.root);
    } else if (!SmallFileSystem::available() || (!accountCan && ::geteuid() != 0)) {
        place.onlyForRoot = SmallFileSystem::available();
        place.unfit = QStringLiteral("the temporary folder %1 is not on %2 (%3)")
                          .arg(m_work.path(), name,
                               place.onlyForRoot ? QStringLiteral("only root mounts an image of it")
                                                 : SmallFileSystem::unavailableReason());
        return place;
    } else {
        m_disks.push_back(mount());
        if (!m_disks.back()->isMounted()) {
            place.unfit =
                QStringLiteral("no %1 can be mounted: %2").arg(name, m_disks.back()->error());
            return place;
        }
        place.root = m_disks.back()->path();
    }
    place.unfit = unfitFileSystem(place.root);
    return place;
}

QString TestOnePartIntoLargeLibrary::freshHome(const QString &root, const QString &name)
{
    const QString home = root + QLatin1Char('/') + name;
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    return home;
}

RunFigures TestOnePartIntoLargeLibrary::convert(const QString &home,
                                                const QStringList &arguments) const
{
    return runProgram(QStringList{QStringLiteral("convert")} + arguments +
                          QStringList{QStringLiteral("-o"), home + QStringLiteral("/out"),
                                      QStringLiteral("--lib-name"), kLibrary,
                                      QStringLiteral("--cache-dir"), m_cache},
                      home, home + QStringLiteral(".log"));
}

RunFigures TestOnePartIntoLargeLibrary::convertOne(const QString &home, const QString &part,
                                                   const QString &target) const
{
    return convert(home, {QStringLiteral("component"), QStringLiteral("-c"), part,
                          QStringLiteral("--target-format"), target});
}

bool TestOnePartIntoLargeLibrary::convertBatch(const QString &home, const QStringList &parts,
                                               const QString &target) const
{
    const QString list = home + QStringLiteral("/parts.txt");
    if (!writeFile(list, parts.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return false;
    // A part the format refuses fails alone (exit 1); the others make the library.
    const RunFigures run = convert(home, {QStringLiteral("batch"), QStringLiteral("-i"), list,
                                          QStringLiteral("--target-format"), target});
    return run.exitCode == 0 || run.exitCode == 1;
}

// One new part into a KiCad library of a symbol library of megabytes and a footprint folder of
// a file per part: the run reads the symbol library once and no footprint of the library, and
// of the footprint folder's listing no more than the sample of files whose mode the new one
// takes (counted by a preloaded library as the run reads them). What it reads is the same on
// every file system: the test takes the tmpfs, or else ext4.
void TestOnePartIntoLargeLibrary::kicadSymbolLibraryIsReadOnce()
{
    LibraryPlace place = m_places.value(QStringLiteral("tmpfs"));
    if (!place.unfit.isEmpty() && m_places.value(QStringLiteral("ext4")).unfit.isEmpty())
        place = m_places.value(QStringLiteral("ext4"));
    if (!place.unfit.isEmpty())
        CORVANE_SKIP_OUTSIDE_CI(place.unfit);
    const QString templateHome = freshHome(place.root, QStringLiteral("kicad-template"));
    const QStringList seeds = m_parts.mid(0, kTemplateParts);
    QVERIFY(convertBatch(templateHome, seeds, QStringLiteral("kicad")));
    KicadLibraryTemplate library;
    QVERIFY(library.read(templateHome + QStringLiteral("/out"), kLibrary, seeds));
    const QString part = m_parts.at(kTemplateParts);

    // What the run reads besides the library: the same part into an empty folder.
    const QString aloneHome = freshHome(place.root, QStringLiteral("kicad-alone"));
    const RunFigures alone = convertOne(aloneHome, part, QStringLiteral("kicad"));
    QVERIFY2(alone.ok, qPrintable(readFile(aloneHome + QStringLiteral(".log"))));

    const QString home = freshHome(place.root, QStringLiteral("kicad-large"));
    const QString output = home + QStringLiteral("/out");
    const qint64 symbolBytes = library.write(output, kLibrary, kKicadParts, kFirstCopyNumber);
    QVERIFY2(symbolBytes >= kKicadSymbolBytesAtLeast, qPrintable(QString::number(symbolBytes)));
    Entries before;
    QVERIFY(settle(output, &before));
    // The entries the run reads of the footprint folder's listings, counted as it reads them.
    const QString pretty = output + QLatin1Char('/') + kLibrary + QStringLiteral(".pretty");
    const QString counts = home + QStringLiteral(".listings");
    const QString preload = preloadable(QStringLiteral(CORVANE_LISTING_COUNT));
    const QString refusal = preloadRefusal(preload);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    const int footprints =
        int(QDir(pretty).entryList({QStringLiteral("*.kicad_mod")}, QDir::Files).size());
    qputenv("LD_PRELOAD", QFile::encodeName(preload));
    qputenv("CORVANE_TEST_COUNT_LISTING_OF", QFile::encodeName(pretty));
    qputenv("CORVANE_TEST_LISTING_COUNT_FILE", QFile::encodeName(counts));
    const RunFigures over = convertOne(home, part, QStringLiteral("kicad"));
    for (const char *name :
         {"LD_PRELOAD", "CORVANE_TEST_COUNT_LISTING_OF", "CORVANE_TEST_LISTING_COUNT_FILE"})
        qunsetenv(name);
    QVERIFY2(over.ok, qPrintable(readFile(home + QStringLiteral(".log"))));

    const double ratio = double(over.readBytes - alone.readBytes) / double(symbolBytes);
    qInfo("symbol library of %lld bytes; the run read %lld bytes, the same run into an empty "
          "folder %lld: %.2f times the library",
          symbolBytes, over.readBytes, alone.readBytes, ratio);
    QVERIFY2(ratio <= kKicadReadBound,
             qPrintable(QStringLiteral("read %1 times the symbol library (bound %2)")
                            .arg(ratio, 0, 'f', 2)
                            .arg(kKicadReadBound)));
    // Of the library's files only the symbol library was read (its backup holds it now).
    const QList<Entry> accessed = accessedSince(before, {home});
    const QStringList read = pathsOf(accessed, false);
    qInfo("the run listed %lld of the library's folders and read %lld of its files",
          qint64(pathsOf(accessed, true).size()), qint64(read.size()));
    QVERIFY2(read.size() == 1 && read.first().endsWith(kLibrary + QStringLiteral(".kicad_sym")),
             qPrintable(read.join('\n')));
    // The mode of the new footprint comes from a sample of the library's files: the footprint
    // folder's listings are read no further than that sample, never whole. Under the
    // sanitizer's launcher, which preloads its runtime alone, nothing is counted.
    if (qEnvironmentVariableIsSet("CORVANE_TEST_OWN_PRELOAD")) {
        qInfo("the listings are not counted: the program runs with the sanitizer's preload alone");
        return;
    }
    QVERIFY2(QFileInfo::exists(counts), "no listing of the footprint folder was counted");
    qint64 listed = 0;
    const QList<QByteArray> lines = readFile(counts).split('\n');
    for (const QByteArray &line : lines)
        listed += line.toLongLong();
    qInfo("the run read %lld entries of the listings of a footprint folder of %d files", listed,
          footprints);
    QVERIFY2(footprints >= kKicadParts, qPrintable(QString::number(footprints)));
    QVERIFY2(
        listed <= kFootprintEntriesListedBound,
        qPrintable(
            QStringLiteral("%1 entries read of %2 listings").arg(listed).arg(lines.size() - 1)));
}

// One part over a LibrePCB library (a folder of a few hundred folders) that the run replaces
// whole: the old library is described without a walk and moves aside by a rename; the run lists
// a handful of its folders and reads none of its files. On each file system that keeps change
// times, as it describes them by their own.
void TestOnePartIntoLargeLibrary::replacedLibrePcbLibraryIsNotWalked_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("tmpfs") << QStringLiteral("tmpfs");
    QTest::newRow("ext4") << QStringLiteral("ext4");
}

void TestOnePartIntoLargeLibrary::replacedLibrePcbLibraryIsNotWalked()
{
    QFETCH(QString, fileSystem);
    const LibraryPlace place = m_places.value(fileSystem);
    if (place.onlyForRoot)
        QSKIP(qPrintable(place.unfit));
    if (!place.unfit.isEmpty())
        CORVANE_SKIP_OUTSIDE_CI(place.unfit);
    const QString home = freshHome(place.root, QStringLiteral("librepcb-large"));
    QVERIFY(convertBatch(home, m_parts.mid(0, kLibrePcbParts), QStringLiteral("librepcb")));
    // The first part after the library's that the format takes, into an empty folder: what the
    // run reads besides the library.
    QString part;
    RunFigures alone;
    for (qsizetype i = kLibrePcbParts; i < m_parts.size() && part.isEmpty(); ++i) {
        const QString aloneHome = freshHome(place.root, QStringLiteral("librepcb-alone"));
        alone = convertOne(aloneHome, m_parts.at(i), QStringLiteral("librepcb"));
        if (alone.ok)
            part = m_parts.at(i);
    }
    QVERIFY2(!part.isEmpty(), "no spare part converts into LibrePCB");

    const QString output = home + QStringLiteral("/out");
    Entries before;
    QVERIFY(settle(output, &before));
    qint64 libraryBytes = 0;
    int folders = 0;
    for (const Entry &entry : before) {
        libraryBytes += entry.folder ? 0 : entry.bytes;
        folders += entry.folder ? 1 : 0;
    }
    QVERIFY2(folders >= 4 * kLibrePcbFoldersListedBound, qPrintable(QString::number(folders)));
    const RunFigures over = convertOne(home, part, QStringLiteral("librepcb"));
    QVERIFY2(over.ok, qPrintable(readFile(home + QStringLiteral(".log"))));

    // Wherever the old library went (its backup), what of it the run touched.
    const QList<Entry> accessed = accessedSince(before, {home});
    const QStringList listed = pathsOf(accessed, true);
    const QStringList read = pathsOf(accessed, false);
    qInfo("library of %d folders and %lld bytes in files; the run listed %lld of its folders, "
          "read %lld of its files, and read %lld bytes more than into an empty folder",
          folders, libraryBytes, qint64(listed.size()), qint64(read.size()),
          over.readBytes - alone.readBytes);
    QVERIFY2(listed.size() <= kLibrePcbFoldersListedBound, qPrintable(listed.join('\n')));
    QVERIFY2(read.isEmpty(), qPrintable(read.join('\n')));
    QVERIFY2(over.readBytes - alone.readBytes < libraryBytes / 4,
             qPrintable(QStringLiteral("%1 bytes more than into an empty folder")
                            .arg(over.readBytes - alone.readBytes)));
}

CORVANE_TEST_GUILESS_MAIN(TestOnePartIntoLargeLibrary)

#include "tst_OnePartIntoLargeLibrary.moc"

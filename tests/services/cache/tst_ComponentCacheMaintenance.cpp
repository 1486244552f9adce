/*
 * Checks that a component cache on disk is trimmed to its size limit, cleared and listed without
 * touching files it does not own. init() points a new service at a sandbox root; the tests then
 * plant files of chosen size and age beside those the service saves itself. Results are read from
 * the service's signals, from the trash and from the tree left on disk. Ownership ties the cases
 * together: a part folder belongs to the cache through its component.json, so trimming and
 * clearing must never leave cached data without it. After a clear, saves are refused until
 * clearInvalidateAll() is called.
 */
#include "model/ComponentData.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheMaintenance.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Disk limits are given to the service in whole MiB, so the tests size their files against this to
// land exactly on a limit or one byte past it.
const qint64 kMiB = 1048576;

// Returns the size carried by the newest signal, or -1 when none came, so that a missing report
// cannot pass for a reported size of 0.
qint64 lastSize(const QSignalSpy &spy)
{
    return spy.isEmpty() ? -1 : spy.last().first().toLongLong();
}

} // namespace

class TestComponentCacheMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the cache service of another.
    void init();
    void trimTrashesOldestOwnedFilesFirst();
    void trimStopsAtTheLimit();
    void trimIsThrottled();
    void trimKeepsRetainedParts();
    void trimTakesAPartFolderAsAUnit_data();
    void trimTakesAPartFolderAsAUnit();
    void leftoverCadFileIsNoCacheHit();
    void clearAllTrashesOnlyOwnedEntries();
    void clearAllReportsEachFailure();
    void clearKeepsAFolderWithAStuckFileItsOwn_data();
    void clearKeepsAFolderWithAStuckFileItsOwn();
    void cachedComponentIds();

private:
    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
};

void TestComponentCacheMaintenance::init()
{
    m_root = makeSandbox("maintenance") + "/cache";
    m_cache = makeCacheService(m_root);
    // Forced trims, and the one made by setDiskCacheLimit(), run regardless of this interval.
    m_cache->setTrimInterval(24 * 3600 * 1000); // no unforced trims unless a test asks
}

// Five datasheets of 300 KiB make 1500 KiB plus metadata against a limit of 1024 KiB. Dropping one
// leaves 1200 KiB, still over; dropping the second leaves 900 KiB, so exactly the two oldest must
// go.
void TestComponentCacheMaintenance::trimTrashesOldestOwnedFilesFirst()
{
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("C300%1").arg(i);
        QVERIFY(writeOwnedComponent(m_root, id));
        // Rewrites the same bytes only to set the age: at 1 hour the metadata is newer than every
        // datasheet, which are 19 (C3001) down to 15 (C3005) hours old.
        QVERIFY(writeAged(m_root + "/" + id + "/component.json",
                          readBytes(m_root + "/" + id + "/component.json"), 1));
        QVERIFY(
            writeAged(m_root + "/" + id + "/datasheet.pdf", QByteArray(300 * 1024, 'p'), 20 - i));
    }
    // Neither models nor foreign files count or go, however old and large.
    QVERIFY(writeAged(m_root + "/model3d/big.step", QByteArray(2 * kMiB, 's'), 100));
    QVERIFY(writeAged(m_root + "/photos/big.jpg", QByteArray(2 * kMiB, 'j'), 100));
    // Maps each path below the root to its content; it serves both to recognise the trashed files
    // by their bytes and to build the tree expected afterwards.
    const auto before = snapshotTree(m_root);
    qint64 metadataBytes = 0;
    for (int i = 1; i <= 5; ++i)
        metadataBytes += QFileInfo(m_root + QStringLiteral("/C300%1/component.json").arg(i)).size();

    QSignalSpy size(m_cache.get(), &ComponentCacheService::cacheSizeChanged);
    m_cache->setDiskCacheLimit(0); // stored as 1 MiB, trimmed at once
    QCOMPARE(size.size(), 1);
    // Three datasheets remain, while the metadata of all five parts still counts. The two foreign
    // files of 2 MiB would show up here if they were included.
    QCOMPARE(lastSize(size), 3 * 300 * 1024 + metadataBytes);

    const QStringList trashed{"C3001/datasheet.pdf", "C3002/datasheet.pdf"};
    for (const QString &entry : trashed)
        QVERIFY2(isInTrash(m_root + "/" + entry, before.value(entry)), qPrintable(entry));
    auto expected = before;
    for (const QString &entry : trashed)
        expected.remove(entry);
    // Comparing the whole tree also catches a file that was removed, added or changed without
    // being expected.
    QCOMPARE(snapshotTree(m_root), expected);
}

void TestComponentCacheMaintenance::trimStopsAtTheLimit()
{
    QVERIFY(writeOwnedComponent(m_root, "C3001"));
    const qint64 metadata = QFileInfo(m_root + "/C3001/component.json").size();
    QVERIFY(writeAged(m_root + "/C3001/symbol.json", QByteArray(10, 's'), 30));
    // The datasheet fills what metadata and symbol leave free: metadata + 10 + (1 MiB - metadata -
    // 10) is exactly 1 MiB.
    QVERIFY(writeAged(m_root + "/C3001/datasheet.pdf", QByteArray(kMiB - metadata - 10, 'p'), 20));
    QSignalSpy size(m_cache.get(), &ComponentCacheService::cacheSizeChanged);

    m_cache->setDiskCacheLimit(1); // exactly at the limit: nothing goes
    QCOMPARE(lastSize(size), kMiB);
    QVERIFY(QFileInfo::exists(m_root + "/C3001/symbol.json"));

    QVERIFY(writeAged(m_root + "/C3001/datasheet.pdf", QByteArray(kMiB - metadata - 9, 'p'), 20));
    m_cache->trimDiskCache(true); // one byte over: only the oldest file goes
    // The total was 1 MiB + 1; taking the 10 bytes of symbol.json leaves 1 MiB - 9, which is under
    // the limit, so the trim stops there.
    QCOMPARE(lastSize(size), kMiB - 9);
    QVERIFY(isInTrash(m_root + "/C3001/symbol.json"));
    QVERIFY(QFileInfo::exists(m_root + "/C3001/datasheet.pdf"));
    QVERIFY(QFileInfo::exists(m_root + "/C3001/component.json"));
}

// Retained parts are skipped by a trim but their bytes still count towards the limit, so other
// parts may have to go in their place. Retains are counted per part.
void TestComponentCacheMaintenance::trimKeepsRetainedParts()
{
    // Parts of 400 KiB each, part i dated 20 - i hours back (the lower, the older).
    const auto writePart = [this](int i) {
        const QString id = QStringLiteral("C300%1").arg(i);
        return writeOwnedComponent(m_root, id) &&
               writeAged(m_root + "/" + id + "/component.json",
                         readBytes(m_root + "/" + id + "/component.json"), 20 - i) &&
               writeAged(m_root + "/" + id + "/datasheet.pdf", QByteArray(400 * 1024, 'p'), 20 - i);
    };
    const auto present = [this](int i) {
        return QFileInfo::exists(m_root + QStringLiteral("/C300%1/datasheet.pdf").arg(i));
    };
    for (int i = 1; i <= 5; ++i)
        QVERIFY(writePart(i));

    // A running conversion needs the two oldest parts: they stay whole, the others go oldest
    // first until the limit (1 MiB) is reached.
    m_cache->retainComponents({"c3001", "C3002"});
    m_cache->setDiskCacheLimit(0);
    // C3001 was retained as "c3001", so the match must ignore case.
    QVERIFY(present(1) && QFileInfo::exists(m_root + "/C3001/component.json"));
    QVERIFY(present(2) && QFileInfo::exists(m_root + "/C3002/component.json"));
    // The two retained parts take 800 KiB plus metadata. Any third part would bring that to 1200
    // KiB, over the 1024 KiB limit, so all three others have to go, even the newest.
    QVERIFY(!present(3) && !present(4) && !present(5));

    // Each retain is undone by one release; a released part is an ordinary entry again.
    m_cache->retainComponents({"C3001"});
    // C3001 has now been retained twice and released once, so it is still held; C3002 has no
    // retain left.
    m_cache->releaseComponents({"C3001", "C3002"});
    QVERIFY(writePart(6));
    m_cache->trimDiskCache(true);
    // Parts 1, 2 and 6 make 1200 KiB, so one must go. Part 1 is the oldest but still retained,
    // which makes part 2 the next in line.
    QVERIFY(present(1) && !present(2) && present(6));
    m_cache->releaseComponents({"C3001"});
    QVERIFY(writePart(7));
    m_cache->trimDiskCache(true);
    // With its last retain gone, part 1 is the oldest ordinary entry among 1, 6 and 7, and
    // removing it alone gets below the limit.
    QVERIFY(!present(1) && present(6) && present(7));
}

// A trim that runs reports the cache size once, even if it removes nothing, so the number of size
// signals tells how many trims really ran.
void TestComponentCacheMaintenance::trimIsThrottled()
{
    QSignalSpy size(m_cache.get(), &ComponentCacheService::cacheSizeChanged);
    // Even the first unforced trim of a new service waits for the interval; it does not run just
    // because none has run before.
    m_cache->trimDiskCache(false);
    m_cache->saveCadData("C2040", cadResultBytes(), 0); // asks for an unforced trim too
    QCOMPARE(size.size(), 0);
    m_cache->trimDiskCache(true);
    QCOMPARE(size.size(), 1);
    m_cache->trimDiskCache(false);
    QCOMPARE(size.size(), 1);

    m_cache->setTrimInterval(0);
    m_cache->saveCadData("C2040", cadResultBytes(), 0);
    QCOMPARE(size.size(), 2);
    // Saving only CAD data also writes the part's component.json, so both files are in the total.
    QCOMPARE(lastSize(size), QFileInfo(m_root + "/C2040/cad_data.json").size() +
                                 QFileInfo(m_root + "/C2040/component.json").size());
}

// otherBytes is how far the cache is still over its limit once C3001's CAD file has gone.
void TestComponentCacheMaintenance::trimTakesAPartFolderAsAUnit_data()
{
    QTest::addColumn<qint64>("otherBytes");
    QTest::addColumn<bool>("folderGoes");
    // C3001's metadata is the oldest file. Over the limit by its CAD file alone: that goes,
    // the metadata stays. Over by more: the metadata and the emptied folder follow.
    QTest::addRow("CAD file only") << qint64(0) << false;
    // A single byte too many is enough: the metadata goes next, and the folder with it, since
    // nothing else is inside.
    QTest::addRow("whole folder") << qint64(1) << true;
}

// Plain oldest-first order would take C3001's metadata (50 hours) before its CAD file (10 hours)
// and leave a folder the cache no longer recognises as its own. The metadata must therefore
// outlast the other files of its folder.
void TestComponentCacheMaintenance::trimTakesAPartFolderAsAUnit()
{
    QFETCH(qint64, otherBytes);
    QFETCH(bool, folderGoes);
    QVERIFY(writeOwnedComponent(m_root, "C3001"));
    QVERIFY(writeAged(m_root + "/C3001/component.json", readBytes(m_root + "/C3001/component.json"),
                      50));
    QVERIFY(writeAged(m_root + "/C3001/cad_data.json", cadResultBytesOf("C3001"), 10));
    QVERIFY(writeOwnedComponent(m_root, "C3002"));
    const qint64 other = QFileInfo(m_root + "/C3002/component.json").size();
    // Brings the total over the limit by exactly C3001's CAD file, plus otherBytes.
    QVERIFY(writeBytes(
        m_root + "/C3002/datasheet.pdf",
        QByteArray(kMiB - other - QFileInfo(m_root + "/C3001/component.json").size() + otherBytes,
                   'p')));

    m_cache->setDiskCacheLimit(1);
    // The total before the trim is 1 MiB + the CAD file + otherBytes. Without the CAD file it is 1
    // MiB + otherBytes: at the limit in the first row, one byte over in the second.
    QVERIFY(isInTrash(m_root + "/C3001/cad_data.json"));
    QCOMPARE(isInTrash(m_root + "/C3001/component.json"), folderGoes);
    QCOMPARE(QFileInfo::exists(m_root + "/C3001"), !folderGoes);
    QCOMPARE(m_cache->cachedComponentIds(),
             folderGoes ? QStringList{"C3002"} : QStringList({"C3001", "C3002"}));
    QVERIFY(QFileInfo::exists(m_root + "/C3002/datasheet.pdf"));
    // Holds in both rows: a folder left with metadata only must not count as a hit either.
    QVERIFY(!m_cache->hasSymbolFootprintCache("C3001"));
    QVERIFY(m_cache->loadCadData("C3001").isEmpty());

    // The part can be cached again, and the check agrees with the load.
    m_cache->saveCadData("C3001", cadResultBytesOf("C3001"), 0);
    // In the first row this save puts the total over the limit again. The file survives because
    // the trim the save asks for is held back by the long interval set in init().
    QCOMPARE(m_cache->loadCadData("C3001"), cadResultBytesOf("C3001"));
    QVERIFY(m_cache->hasSymbolFootprintCache("C3001"));
}

void TestComponentCacheMaintenance::leftoverCadFileIsNoCacheHit()
{
    // A folder without metadata is no folder of the cache's (an older version's trim left such
    // folders behind): its CAD file is neither reported nor loaded.
    QVERIFY(writeBytes(m_root + "/C3001/cad_data.json", cadResultBytesOf("C3001")));
    QVERIFY(!m_cache->hasSymbolFootprintCache("C3001"));
    QVERIFY(m_cache->loadCadData("C3001").isEmpty());
    // A refused load leaves the file where it is, as the folder is not the cache's to clean up.
    QVERIFY(QFileInfo::exists(m_root + "/C3001/cad_data.json"));
}

void TestComponentCacheMaintenance::clearAllTrashesOnlyOwnedEntries()
{
    m_cache->saveCadData("C3001", cadResultBytesOf("C3001"), 0);
    m_cache->savePreviewImage("C3001", pngBytes(), 0, 0);
    m_cache->saveCadData("C3002", cadResultBytesOf("C3002"), 0);
    QVERIFY(writeBytes(m_root + "/C3002/.keep", "hidden"));
    // C3003 looks like a part, with its id in component.json and a CAD file beside it, but lacks
    // the owner stamp, so the clear must leave both files alone.
    QVERIFY(writeJson(m_root + "/C3003/component.json", {{"lcscId", "C3003"}}));
    QVERIFY(writeBytes(m_root + "/C3003/cad_data.json", cadResultBytesOf("C3003")));
    QVERIFY(writeBytes(m_root + "/photos/cat.jpg", "meow"));
    m_cache->saveModel3D("a", objBytes(), "obj", 0);
    m_cache->saveModel3D("b", stepBytes(), "step", 0);
    QVERIFY(writeBytes(m_root + "/model3d/readme.txt", "kept"));
    const auto before = snapshotTree(m_root);
    const quint64 generation = m_cache->cacheGeneration();

    QSignalSpy memory(m_cache.get(), &ComponentCacheService::memoryCacheSizeChanged);
    QSignalSpy size(m_cache.get(), &ComponentCacheService::cacheSizeChanged);
    QSignalSpy warnings(m_cache.get(), &ComponentCacheService::cacheMaintenanceWarning);
    m_cache->clearAllCache();

    QCOMPARE(m_cache->cacheGeneration(), generation + 1);
    QCOMPARE(warnings.size(), 0);
    QCOMPARE(memory.size(), 1);
    QCOMPARE(lastSize(memory), 0);
    QCOMPARE(size.size(), 1);
    QCOMPARE(lastSize(size), 0);

    // The models go with their digest records.
    const QStringList trashed{
        "C3001/component.json", "C3001/cad_data.json", "C3001/preview_0.jpg",
        "C3002/component.json", "C3002/cad_data.json", "model3d/a.obj",
        "model3d/a.obj.digest", "model3d/b.step",      "model3d/b.step.digest"};
    for (const QString &entry : trashed)
        QVERIFY2(isInTrash(m_root + "/" + entry, before.value(entry)), qPrintable(entry));
    // The folder itself is moved to the trash once it is empty, not deleted outright.
    QVERIFY(isInTrash(m_root + "/C3001"));
    auto expected = before;
    for (const QString &entry : trashed)
        expected.remove(entry);
    expected.remove("C3001/"); // emptied, so it went too
    // C3002 still holds ".keep": it stays the cache's own, with a bare owner stamp in place of
    // its metadata, so that the part can be cached again.
    const QByteArray stamp = readBytes(m_root + "/C3002/component.json");
    // The stamp is copied from disk into the expected tree, so the comparison below says nothing
    // about its content; the two checks after it do.
    expected.insert("C3002/component.json", stamp);
    QCOMPARE(snapshotTree(m_root), expected);
    QVERIFY(CacheSafety::isOwnedComponentDir(m_root, m_root + "/C3002"));
    QVERIFY(!stamp.contains("name"));
    QVERIFY(m_cache->loadCadData("C3002").isEmpty());

    // Everything stays invalidated until the next request starts.
    m_cache->saveCadData("C3004", cadResultBytesOf("C3004"), m_cache->cacheGeneration());
    // The save carries the current generation and is still dropped: a matching generation alone
    // does not lift the invalidation.
    QVERIFY(!QFileInfo::exists(m_root + "/C3004"));
    m_cache->clearInvalidateAll();
    m_cache->saveCadData("C3004", cadResultBytesOf("C3004"), m_cache->cacheGeneration());
    QVERIFY(QFileInfo::exists(m_root + "/C3004/cad_data.json"));
    m_cache->saveCadData("C3002", cadResultBytesOf("C3002"), m_cache->cacheGeneration());
    QCOMPARE(m_cache->loadCadData("C3002"), cadResultBytesOf("C3002"));
}

// A file that cannot be trashed gives one warning with the text the trash function set. It keeps
// its own folder in place but does not stop the clear from going on to other parts.
void TestComponentCacheMaintenance::clearAllReportsEachFailure()
{
    m_cache->saveCadData("C3001", cadResultBytesOf("C3001"), 0);
    m_cache->saveCadData("C3002", cadResultBytesOf("C3002"), 0);
    const QString stuck = m_root + "/C3001/cad_data.json";
    // Stands in for the system trash: it fails for the one path and sets the error text, and moves
    // everything else to the real trash.
    const TrashFunction trash = [stuck](const QString &path, QString *error) {
        if (path == stuck) {
            *error = QStringLiteral("stuck: ") + path;
            return false;
        }
        return QFile::moveToTrash(path);
    };
    QSignalSpy warnings(m_cache.get(), &ComponentCacheService::cacheMaintenanceWarning);
    QSignalSpy size(m_cache.get(), &ComponentCacheService::cacheSizeChanged);
    // Works on the same service with its own trash function, so the signals still come from
    // m_cache, where the spies listen.
    ComponentCacheMaintenance(m_cache.get(), trash).clearAll();

    // The folder that had to stay because of the stuck file adds no second warning.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first().toString(), "stuck: " + stuck);
    QCOMPARE(lastSize(size), 0);
    QVERIFY(QFileInfo::exists(stuck));
    QVERIFY(QFileInfo::exists(m_root + "/C3001")); // kept because of the stuck file
    QVERIFY(!QFileInfo::exists(m_root + "/C3002"));
}

// The rows place the stuck file on either side of component.json by name, so that the outcome
// cannot depend on whether the metadata was already handled when the failure came.
void TestComponentCacheMaintenance::clearKeepsAFolderWithAStuckFileItsOwn_data()
{
    QTest::addColumn<QString>("stuck");
    QTest::newRow("sorted before the metadata") << QStringLiteral("cad_data.json");
    QTest::newRow("sorted after the metadata") << QStringLiteral("preview_2.jpg");
    QTest::newRow("the datasheet") << QStringLiteral("datasheet.pdf");
}

// A clear that cannot move one file of a part tells it, and leaves the folder the cache's own
// (a bare stamp, no data, in place of its metadata), whichever file it is: the part is cached
// again as ever.
void TestComponentCacheMaintenance::clearKeepsAFolderWithAStuckFileItsOwn()
{
    QFETCH(QString, stuck);
    ComponentData data;
    data.name = QStringLiteral("Part C3001");
    QVERIFY(m_cache->saveComponentMetadata("C3001", data, 0, true, cadResultBytesOf("C3001")));
    m_cache->savePreviewImage("C3001", pngBytes(), 2, 0);
    m_cache->saveDatasheet("C3001", pdfBytes(), "pdf", 0);
    const QString dir = m_root + "/C3001";
    const QString stuckPath = dir + "/" + stuck;
    // Makes sure the row names a file the saves above really wrote; otherwise the trash function
    // would never fail.
    QVERIFY(QFileInfo::exists(stuckPath));
    const TrashFunction trash = [stuckPath](const QString &path, QString *error) {
        if (path == stuckPath) {
            *error = QStringLiteral("stuck: ") + path;
            return false;
        }
        return QFile::moveToTrash(path);
    };
    QSignalSpy warnings(m_cache.get(), &ComponentCacheService::cacheMaintenanceWarning);
    ComponentCacheMaintenance(m_cache.get(), trash).clearAll();

    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().first().toString(), "stuck: " + stuckPath);
    QVERIFY(QFileInfo::exists(stuckPath));
    QVERIFY(CacheSafety::isOwnedComponentDir(m_root, dir));
    QVERIFY(!readBytes(dir + "/component.json").contains("Part C3001"));
    // Hidden entries are listed too, so that a temporary file left from writing the stamp would be
    // noticed.
    QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected{QStringLiteral("component.json"), stuck};
    expected.sort();
    QCOMPARE(left, expected);

    m_cache->clearInvalidateAll();
    // A new name, so that the metadata read back can only come from this second save.
    data.name = QStringLiteral("Part C3001 again");
    QVERIFY(m_cache->saveComponentMetadata("C3001", data, 0, true, cadResultBytesOf("C3001")));
    QCOMPARE(m_cache->loadCadData("C3001"), cadResultBytesOf("C3001"));
    QCOMPARE(m_cache->loadMetadata("C3001").value("name").toString(),
             QStringLiteral("Part C3001 again"));
}

// The id list is stricter than the entry count: a folder can be owned and counted without being
// offered as a cached part.
void TestComponentCacheMaintenance::cachedComponentIds()
{
    QVERIFY(writeOwnedComponent(m_root, "C2040"));
    // Folder name and metadata disagree about the id.
    QVERIFY(writeOwnedComponent(m_root, "C2041", ownedMetadata("C2042")));
    QVERIFY(writeOwnedComponent(
        m_root, "C2043",
        ownedMetadata("C2043", {{"model3duuid", "m"}, {"model3dTranslation", QJsonArray{1}}})));
    QVERIFY(writeOwnedComponent(m_root, "c2044", ownedMetadata("C2044")));
    QVERIFY(writeOwnedComponent(m_root, "C2044"));
    QVERIFY(writeOwnedComponent(m_root, "C0603"));
    QVERIFY(writeJson(m_root + "/C2045/component.json", {{"lcscId", "C2045"}}));
    QVERIFY(QDir().mkpath(m_root + "/notes"));

    QStringList ids = m_cache->cachedComponentIds();
    ids.sort();
    // C2044 appears once although a folder "c2044" carries the same id. Left out are C2041
    // (metadata of another id), C2043 (a model3dTranslation of one element), C0603, C2045 (no
    // owner stamp) and the plain folder "notes".
    QCOMPARE(ids, QStringList({"C2040", "C2044"}));
    QCOMPARE(m_cache->diskCacheEntryCount(), 5); // owned folders, package code included

    m_cache->saveModel3D("a", objBytes(), "obj", 0);
    // A model counts as one entry; the digest record saved beside it is not counted separately.
    QCOMPARE(m_cache->diskCacheEntryCount(), 6);
}

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file, and it
// must come after that class.
CORVANE_TEST_GUILESS_MAIN(TestComponentCacheMaintenance)
#include "tst_ComponentCacheMaintenance.moc"

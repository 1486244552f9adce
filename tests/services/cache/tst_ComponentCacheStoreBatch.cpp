/*
 * Exercises a batch that stages component and 3D model saves in a folder under the cache root and
 * moves them into place on commit. Each test builds a cache service on its own sandbox root, opens
 * a batch on that service, saves into it, and then checks the result through the service's loaders
 * and directly on disk. A commit happens on an explicit call, when the batch reaches its capacity,
 * or when it is destroyed, so several tests keep the batch in an inner scope and look at the disk
 * afterwards. The last test reaches the batch through the service's asynchronous saves instead.
 */
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "support/CacheTestSupport.h"
#include "support/PoolBlocker.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Sets only the id, name and package; whatever else turns up in stored metadata must come from an
// earlier save. An empty package is passed where a test needs a save that leaves that field open.
ComponentData partData(const QString &id, const QString &name,
                       const QString &package = QStringLiteral("R0402"))
{
    ComponentData data;
    data.lcscId = id;
    data.name = name;
    data.package = package;
    return data;
}

// The first argument of each signal is the part's id. The ids are listed in the order of emission
// and repeats are kept, so one comparison covers the order and the number of reports.
QStringList savedIds(const QSignalSpy &spy)
{
    QStringList ids;
    for (const QList<QVariant> &arguments : spy)
        ids << arguments.first().toString();
    return ids;
}

QString stagingArea(const QString &root)
{
    return QDir(root).filePath(ComponentCacheStoreBatch::stagingFolderName());
}

// Hidden entries count as well, so a dot-named leftover would show. A missing staging area also
// gives an empty list, which is why tests that need the area itself gone ask QFileInfo::exists.
QStringList stagedEntries(const QString &root)
{
    return QDir(stagingArea(root))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestComponentCacheStoreBatch : public QObject
{
    Q_OBJECT

private slots:
    void partsAppearWholeOnlyOnceCommitted();
    void commitsWhenFullAndWhenGone();
    void folderOfThePart_data();
    void folderOfThePart();
    void folderNamedInLowerCaseMeanwhileIsUsed();
    void staleWritesAreDropped_data();
    void staleWritesAreDropped();
    void clearOrTrimOfAKnownPartBeforeTheCommit_data();
    void clearOrTrimOfAKnownPartBeforeTheCommit();
    void samePartTwiceKeepsBothSaves();
    void leftOverStagingOfAGoneProcessIsRemoved();
    void queuedSavesAreStoredTogether();
};

// Nothing of a staged part is visible or reported before the commit; afterwards the new part's
// folder is there whole and stamped, an existing part keeps its other metadata, the model is in
// place and the staging area is empty.
void TestComponentCacheStoreBatch::partsAppearWholeOnlyOnceCommitted()
{
    const QString root = makeSandbox("batch-commit") + "/cache";
    auto cache = makeCacheService(root);
    // C2002 starts with a datasheet, which partData never sets. Finding it again after the commit
    // shows that the metadata was merged and not replaced.
    QVERIFY(writeOwnedComponent(root, "C2002",
                                ownedMetadata("C2002", {{"datasheet", "https://x/d.pdf"}})));
    QSignalSpy saved(cache.get(), &ComponentCacheService::cacheSaved);
    const QByteArray cad1 = cadResultBytesOf("C2001");
    const QByteArray cad2 = cadResultBytesOf("C2002");

    // The capacity of 100 is far above the two parts saved here, so nothing is committed by count
    // and the staged state can be inspected.
    ComponentCacheStoreBatch batch(*cache, 100);
    QVERIFY(batch.saveComponent("C2001", partData("C2001", "New part"), 0, true, cad1));
    QVERIFY(batch.saveComponent("C2002", partData("C2002", "Known part"), 0, true, cad2));
    QVERIFY(batch.saveModel3D("m1", objBytes(), "obj", 0));
    // Only parts are counted: two parts and one model give 2.
    QCOMPARE(batch.stagedParts(), 2);
    QVERIFY(!QFileInfo::exists(root + "/C2001"));
    // C2002 already has a folder, so its existence proves nothing; the missing CAD data shows that
    // staging did not write into it.
    QVERIFY(cache->loadCadData("C2002").isEmpty());
    QVERIFY(cache->loadModel3D("m1", "obj").isEmpty());
    QCOMPARE(saved.size(), 0);

    // The ids come back in the order of the saves, whether the part was new or already had a
    // folder.
    QCOMPARE(batch.commit(), QStringList({"C2001", "C2002"}));
    QCOMPARE(savedIds(saved), QStringList({"C2001", "C2002"}));
    QCOMPARE(batch.stagedParts(), 0);
    QVERIFY(CacheSafety::isOwnedComponentDir(root, root + "/C2001"));
    QCOMPARE(cache->loadCadData("C2001"), cad1);
    QCOMPARE(cache->loadCadData("C2002"), cad2);
    QCOMPARE(cache->loadMetadata("C2001").value("name").toString(), QStringLiteral("New part"));
    const QJsonObject known = cache->loadMetadata("C2002");
    QCOMPARE(known.value("name").toString(), QStringLiteral("Known part"));
    QCOMPARE(known.value("datasheet").toString(), QStringLiteral("https://x/d.pdf"));
    QCOMPARE(cache->loadComponentData("C2001")->name, QStringLiteral("New part"));
    QCOMPARE(cache->loadModel3D("m1", "obj"), objBytes());
    QVERIFY(!QFileInfo::exists(stagingArea(root))); // gone once empty
    // No temporary file is left beside the stored ones.
    QCOMPARE(QDir(root + "/C2002").entryList(QDir::Files | QDir::Hidden),
             QStringList({"cad_data.json", "component.json"}));
    // The first commit emptied the batch, so a second one has nothing to store and reports no part
    // twice.
    QCOMPARE(batch.commit(), QStringList());
}

// With a capacity of 2, the first save only stages, the second triggers the commit from within
// saveComponent, and the third waits until the batch goes out of scope.
void TestComponentCacheStoreBatch::commitsWhenFullAndWhenGone()
{
    const QString root = makeSandbox("batch-full") + "/cache";
    auto cache = makeCacheService(root);
    QSignalSpy saved(cache.get(), &ComponentCacheService::cacheSaved);
    {
        ComponentCacheStoreBatch batch(*cache, 2);
        QVERIFY(batch.saveComponent("C2001", partData("C2001", "a"), 0, true,
                                    cadResultBytesOf("C2001")));
        QCOMPARE(saved.size(), 0);
        QVERIFY(batch.saveComponent("C2002", partData("C2002", "b"), 0, true,
                                    cadResultBytesOf("C2002")));
        QCOMPARE(savedIds(saved), QStringList({"C2001", "C2002"}));
        QVERIFY(batch.saveComponent("C2003", partData("C2003", "c"), 0, true,
                                    cadResultBytesOf("C2003")));
        // The count starts again after the automatic commit: C2003 is one of two, so still only
        // the first two parts have been reported.
        QCOMPARE(saved.size(), 2);
    }
    QCOMPARE(savedIds(saved), QStringList({"C2001", "C2002", "C2003"}));
    QCOMPARE(cache->loadCadData("C2003"), cadResultBytesOf("C2003"));
}

// The folder column selects the setup made before the batch opens. The stored column is the
// expected result of the save itself, and also decides whether the commit lists the part and
// whether its CAD data can be loaded.
void TestComponentCacheStoreBatch::folderOfThePart_data()
{
    QTest::addColumn<QString>("folder"); // what stands where the part's folder goes
    QTest::addColumn<bool>("stored");
    QTest::addRow("missing") << "" << true;
    QTest::addRow("empty folder left behind") << "empty" << true;
    QTest::addRow("the cache's own, named in lower case") << "lower" << true;
    QTest::addRow("stranger's file in the folder") << "file" << false;
    QTest::addRow("link to a folder") << "link" << false;
}

// A folder without owner stamp blocks nothing when it is empty; one holding a stranger's files,
// or a link, is left as it is.
void TestComponentCacheStoreBatch::folderOfThePart()
{
    QFETCH(QString, folder);
    QFETCH(bool, stored);
    const QString sandbox = makeSandbox("batch-folder-" + folder);
    const QString root = sandbox + "/cache";
    auto cache = makeCacheService(root);
    if (folder == "empty")
        QVERIFY(QDir().mkpath(root + "/C2007"));
    if (folder == "lower")
        QVERIFY(writeOwnedComponent(root, "c2007", ownedMetadata("C2007")));
    if (folder == "file")
        QVERIFY(writeBytes(root + "/C2007/notes.txt", "kept"));
    if (folder == "link") {
        // The link's target lies beside the cache root, not in it, so the snapshot of the root
        // does not cover it and it gets a check of its own at the end.
        QVERIFY(QDir().mkpath(sandbox + "/elsewhere"));
        QVERIFY(QFile::link(sandbox + "/elsewhere", root + "/C2007"));
    }
    // Taken after the setup and before the batch exists, so a later match means a refused save
    // left neither a change nor a staging folder behind.
    const auto before = snapshotTree(root);
    {
        ComponentCacheStoreBatch batch(*cache);
        // A folder that cannot be used is refused at the save, where the caller sees false, and
        // not first at the commit.
        QCOMPARE(batch.saveComponent("C2007", partData("C2007", "x"), 0, true,
                                     cadResultBytesOf("C2007")),
                 stored);
        QCOMPARE(batch.commit(), stored ? QStringList({"C2007"}) : QStringList());
    }
    QCOMPARE(cache->loadCadData("C2007"), stored ? cadResultBytesOf("C2007") : QByteArray());
    QVERIFY(!QFileInfo::exists(stagingArea(root))); // gone once empty
    if (folder == "lower") {
        // Stored in the folder that was there, not in a second one.
        QCOMPARE(readBytes(root + "/c2007/cad_data.json"), cadResultBytesOf("C2007"));
        // The pattern matches the upper-case and the lower-case name, so a second folder beside
        // c2007 would appear in the list.
        QCOMPARE(QDir(root).entryList({"*2007"}, QDir::Dirs), QStringList({"c2007"}));
    }
    if (!stored) {
        QCOMPARE(snapshotTree(root), before);
        // Nothing may have been written through the link. In the row with the stranger's file this
        // folder was never made, and isEmpty holds for a missing folder too.
        QVERIFY(QDir(sandbox + "/elsewhere").isEmpty());
    }
}

// Another writer makes the part's folder, named in lower case, after the batch has staged other
// parts: the part goes into that folder, never into a second one beside it.
void TestComponentCacheStoreBatch::folderNamedInLowerCaseMeanwhileIsUsed()
{
    const QString root = makeSandbox("batch-folder-meanwhile") + "/cache";
    auto cache = makeCacheService(root);
    ComponentCacheStoreBatch batch(*cache, 10);
    // This save comes before c2007 exists, so whatever the batch learned about the root's folders
    // by now is out of date at the next save.
    QVERIFY(
        batch.saveComponent("C2008", partData("C2008", "x"), 0, true, cadResultBytesOf("C2008")));
    QVERIFY(writeOwnedComponent(root, "c2007", ownedMetadata("C2007")));
    QVERIFY(
        batch.saveComponent("C2007", partData("C2007", "x"), 0, true, cadResultBytesOf("C2007")));
    // The part is reported under the id it was saved with, C2007, although its folder is named
    // c2007.
    QCOMPARE(batch.commit(), QStringList({"C2008", "C2007"}));
    QCOMPARE(readBytes(root + "/c2007/cad_data.json"), cadResultBytesOf("C2007"));
    QCOMPARE(QDir(root).entryList({"*2007"}, QDir::Dirs), QStringList({"c2007"}));
}

void TestComponentCacheStoreBatch::staleWritesAreDropped_data()
{
    QTest::addColumn<QString>("when");
    QTest::addRow("older generation at the save") << "save";
    QTest::addRow("cache cleared before the commit") << "commit";
}

void TestComponentCacheStoreBatch::staleWritesAreDropped()
{
    QFETCH(QString, when);
    const QString root = makeSandbox("batch-stale-" + when) + "/cache";
    auto cache = makeCacheService(root);
    QSignalSpy saved(cache.get(), &ComponentCacheService::cacheSaved);
    // Read before anything is cleared, so this number is the older one as soon as a clear has
    // taken place.
    const quint64 generation = cache->cacheGeneration();
    {
        ComponentCacheStoreBatch batch(*cache);
        if (when == "save") {
            // Clearing the memory cache is enough to outdate the number: both saves that carry it
            // are refused at once and nothing is staged.
            cache->clearMemoryCache();
            QVERIFY(!batch.saveComponent("C2001", partData("C2001", "x"), generation, true,
                                         cadResultBytesOf("C2001")));
            QVERIFY(!batch.saveModel3D("m1", objBytes(), "obj", generation));
        } else {
            // The number is still current here, so both saves are accepted. The clear comes
            // afterwards, and the commit must notice it and drop the part and the model.
            QVERIFY(batch.saveComponent("C2001", partData("C2001", "x"), generation, true,
                                        cadResultBytesOf("C2001")));
            QVERIFY(batch.saveModel3D("m1", objBytes(), "obj", generation));
            cache->clearAllCache();
        }
        QCOMPARE(batch.commit(), QStringList());
    }
    QCOMPARE(saved.size(), 0);
    QVERIFY(!QFileInfo::exists(root + "/C2001"));
    QVERIFY(!QFileInfo::exists(root + "/model3d/m1.obj"));
    QVERIFY(!QFileInfo::exists(stagingArea(root))); // gone once empty
    // Only the model folder's own stamp file may remain, so neither the dropped model nor a
    // temporary file of it is left.
    QCOMPARE(QDir(root + "/model3d").entryList(QDir::Files | QDir::Hidden),
             QStringList({".corvane-model3d.json"}));
}

void TestComponentCacheStoreBatch::clearOrTrimOfAKnownPartBeforeTheCommit_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addRow("cache cleared") << "clear";
    QTest::addRow("part trimmed away") << "trim";
}

// A part the cache holds is saved again in an open batch, and the cache is cleared, or the part
// trimmed away, before the commit. The part's folder stays the cache's own all along; the
// commit then drops the stale save or puts the part in place whole, and the part can be cached
// again by every writer.
void TestComponentCacheStoreBatch::clearOrTrimOfAKnownPartBeforeTheCommit()
{
    QFETCH(QString, meanwhile);
    const QString root = makeSandbox("batch-known-" + meanwhile) + "/cache";
    auto cache = makeCacheService(root);
    cache->setTrimInterval(24 * 3600 * 1000); // only the forced trim below
    const QString id = QStringLiteral("C2001");
    const QString folder = root + "/C2001";
    // Stored through the service and not the batch, so the part has a stamped folder with CAD data
    // before the batch opens.
    QVERIFY(cache->saveComponentMetadata(id, partData(id, "Old"), 0, true, cadResultBytesOf(id)));
    const qint64 mebibyte = 1048576;
    if (meanwhile == "trim") {
        // The part's files are the oldest, and the newer part alone is over the limit.
        for (const QString name : {"component.json", "cad_data.json"})
            QVERIFY(writeAged(folder + "/" + name, readBytes(folder + "/" + name), 50));
        // With its metadata beside 1048576 bytes of PDF, C2002 exceeds the limit set below by
        // itself, so trimming reaches the older C2001 first.
        QVERIFY(writeOwnedComponent(root, "C2002"));
        QVERIFY(writeBytes(root + "/C2002/datasheet.pdf", QByteArray(mebibyte, 'p')));
    }

    QStringList committed;
    {
        ComponentCacheStoreBatch batch(*cache, 10);
        // Carries the current generation, which separates the two rows: a clear makes this save
        // stale, whereas a trim does not and the commit still stores it.
        QVERIFY(batch.saveComponent(id, partData(id, "New"), cache->cacheGeneration(), true,
                                    cadResultBytesOf(id)));
        if (meanwhile == "clear")
            cache->clearAllCache();
        else
            cache->setDiskCacheLimit(1); // trimmed at once
        // The old CAD data must really be gone before the commit, or the later checks could be met
        // by the first save's files.
        QVERIFY(isInTrash(folder + "/cad_data.json"));
        // Checked between the removal and the commit: the folder has to keep its stamp in that
        // gap, because a folder with files but no stamp is refused, as folderOfThePart shows.
        QVERIFY(CacheSafety::isOwnedComponentDir(root, folder));
        committed = batch.commit();
    }
    QVERIFY(!QFileInfo::exists(stagingArea(root)));
    QVERIFY(CacheSafety::isOwnedComponentDir(root, folder));
    if (meanwhile == "clear") {
        QCOMPARE(committed, QStringList());
        // Cleared: only the owner stamp is left.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"component.json"}));
        // The stamp carries no name, so neither the cleared "Old" nor the dropped "New" has
        // survived in it.
        QVERIFY(!QJsonDocument::fromJson(readBytes(folder + "/component.json"))
                     .object()
                     .contains("name"));
        cache->clearInvalidateAll();
    } else {
        QCOMPARE(committed, QStringList({id}));
        QCOMPARE(cache->loadComponentData(id)->name, QStringLiteral("New"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"cad_data.json", "component.json"}));
    }

    // The preview is saved before the metadata and loaded last, so the metadata save in between
    // must leave it alone.
    cache->savePreviewImage(id, pngBytes(), 0, 0);
    QVERIFY(cache->saveComponentMetadata(id, partData(id, "Again"), 0, true, cadResultBytesOf(id)));
    QCOMPARE(cache->loadComponentData(id)->name, QStringLiteral("Again"));
    QCOMPARE(cache->loadCadData(id), cadResultBytesOf(id));
    QCOMPARE(cache->loadPreviewImage(id, 0), pngBytes());
}

// The second save of a part merges into what the first stored, as two saves one after the
// other do.
void TestComponentCacheStoreBatch::samePartTwiceKeepsBothSaves()
{
    const QString root = makeSandbox("batch-twice") + "/cache";
    auto cache = makeCacheService(root);
    ComponentCacheStoreBatch batch(*cache);
    QVERIFY(batch.saveComponent("C2001", partData("C2001", "First", "SOT-23"), 0, true,
                                cadResultBytesOf("C2001")));
    // Brings a new name but an empty package and no CAD bytes. The name replaces "First", while
    // SOT-23 and the CAD data of the first save stay.
    QVERIFY(batch.saveComponent("C2001", partData("C2001", "Second", ""), 0, false));
    // Two saves of one part make one entry in the result.
    QCOMPARE(batch.commit(), QStringList({"C2001"}));
    const QJsonObject metadata = cache->loadMetadata("C2001");
    QCOMPARE(metadata.value("name").toString(), QStringLiteral("Second"));
    QCOMPARE(metadata.value("package").toString(), QStringLiteral("SOT-23"));
    QCOMPARE(cache->loadCadData("C2001"), cadResultBytesOf("C2001"));
}

// What a killed process staged goes with the next batch; a live process's staging stays.
void TestComponentCacheStoreBatch::leftOverStagingOfAGoneProcessIsRemoved()
{
    const QString root = makeSandbox("batch-leftover") + "/cache";
    auto cache = makeCacheService(root);
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    QVERIFY(gone.waitForStarted(30000));
    // Read while the process object still has it, since QProcess reports 0 once the process has
    // ended. Waiting for the end then makes this the id of a process that no longer runs.
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished(30000));
    // A staging entry is named after the process id, the part and a number: process 4711 would
    // give 4711-C2005-1. The leading id tells whether the owner still runs.
    const QString goneEntry = QStringLiteral("%1-C2005-1").arg(gonePid);
    const QString liveEntry = QStringLiteral("%1-C2006-1").arg(QCoreApplication::applicationPid());
    QVERIFY(
        writeJson(stagingArea(root) + "/" + goneEntry + "/component.json", ownedMetadata("C2005")));
    QVERIFY(writeBytes(stagingArea(root) + "/" + goneEntry + "/cad_data.json", cadResultBytes()));
    QVERIFY(
        writeJson(stagingArea(root) + "/" + liveEntry + "/component.json", ownedMetadata("C2006")));

    // Creating the batch is enough to remove the leftovers; no save or commit is needed.
    ComponentCacheStoreBatch batch(*cache);
    QCOMPARE(stagedEntries(root), QStringList({liveEntry}));
    // The leftover held both metadata and CAD data, yet it is discarded and not put in place as a
    // part.
    QVERIFY(!QFileInfo::exists(root + "/C2005"));
    QVERIFY(cache->loadCadData("C2005").isEmpty());
}

// Saves queued while the pool is busy are stored by one batch, each reported once, in order.
void TestComponentCacheStoreBatch::queuedSavesAreStoredTogether()
{
    const QString root = makeSandbox("batch-queued") + "/cache";
    auto cache = makeCacheService(root);
    QSignalSpy saved(cache.get(), &ComponentCacheService::cacheSaved);
    QStringList ids;
    QStringList renamed;
    int stagedAtFirstRename = -1;
    // The hook is static and its lambda refers to locals of this test, so it must be taken out
    // again before the function returns.
    ComponentCacheStoreBatch::setRenameHook([&](const QString &path) {
        if (renamed.isEmpty())
            stagedAtFirstRename = int(stagedEntries(root).size());
        renamed << QFileInfo(path).fileName();
    });
    {
        // Holds the pool while the six saves, C5000 to C5005, are queued. Leaving the scope lets
        // them run.
        PoolBlocker blocker;
        for (int i = 0; i < 6; ++i) {
            const QString id = QStringLiteral("C%1").arg(5000 + i);
            ids << id;
            cache->saveComponentMetadataAsync(id, partData(id, id), 0, true, cadResultBytesOf(id));
        }
    }
    // The worker fills the lists through the hook, so they are read, and the hook removed, only
    // after the pending saves are done.
    cache->waitForPendingSaves();
    ComponentCacheStoreBatch::setRenameHook({});
    QCOMPARE(savedIds(saved), ids);
    QCOMPARE(renamed, ids); // each new part's folder, renamed whole
    // All six were still staged when the first folder was about to be moved, so one batch held
    // them all. The initial -1 would remain if the hook never ran.
    QCOMPARE(stagedAtFirstRename, 6);
    for (const QString &id : std::as_const(ids))
        QCOMPARE(cache->loadCadData(id), cadResultBytesOf(id));
}

CORVANE_TEST_GUILESS_MAIN(TestComponentCacheStoreBatch)
#include "tst_ComponentCacheStoreBatch.moc"

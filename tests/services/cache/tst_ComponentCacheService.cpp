/*
 * Exercises ComponentCacheService on real folders: choosing, claiming and migrating a root, the
 * path helpers, the save and load calls, and their behaviour under clears, queued saves and
 * parallel use. Tests mostly build a sandbox, root a service in it, act, and compare a whole
 * snapshotTree with an earlier one, so that a stray file fails as surely as a wrong value. Save
 * calls carry a cache generation: a number from before a clear makes the service drop the write,
 * while 0 asks for no check against earlier clears. SignalLog records what the service emits, from
 * pool threads too. Where timing matters, PoolBlocker holds queued saves back and a sync hook
 * holds a writer inside its disk sync, so the order of events is forced and not left to chance.
 */
#include "core/config/ConfigService.h"
#include "core/logging/LogTypes.h"
#include "services/cache/CacheSafety.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/StagedCacheFile.h"
#include "support/CacheTestSupport.h"
#include "support/PoolBlocker.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <thread>
#include <vector>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Bytes that are not a JSON object give an empty object and no error, so a bad file shows up as a
// failed comparison of the values read from it.
QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Sets no model and no preview images, which the merge test relies on: passing an empty name as
// well makes a save in which those fields have nothing new to say.
ComponentData catalogueData(const QString &id, const QString &name)
{
    ComponentData data;
    data.lcscId = id;
    data.name = name;
    data.manufacturer = QStringLiteral("Maker");
    return data;
}

// Signals of the cache, recorded from whichever thread emits them.
struct SignalLog
{
    // The service is the context object, so the connections end with the service and not with the
    // log. The lambdas hold this, so the log has to be alive for every signal emitted; tests that
    // queue saves call waitForPendingSaves() before they read it.
    explicit SignalLog(ComponentCacheService *service)
    {
        // A direct connection runs the lambda in the emitting thread before the emit returns.
        // Entries therefore stand in the order of emission and need no event loop; an automatic
        // connection would queue signals from pool threads until this thread ran its loop.
        QObject::connect(
            service, &ComponentCacheService::cacheSaved, service,
            [this](const QString &id) { add("saved " + id); }, Qt::DirectConnection);
        QObject::connect(
            service, &ComponentCacheService::memoryCacheSizeChanged, service,
            [this](qint64 size) { add("memory " + QString::number(size)); }, Qt::DirectConnection);
        QObject::connect(
            service, &ComponentCacheService::cacheMaintenanceWarning, service,
            [this](const QString &text) { add("warning " + text); }, Qt::DirectConnection);
    }
    void add(const QString &entry)
    {
        QMutexLocker locker(&mutex);
        entries.append(entry);
    }
    // Returns a copy taken under the lock, so a caller can compare it at leisure while other
    // threads go on adding.
    QStringList all() const
    {
        QMutexLocker locker(&mutex);
        return entries;
    }
    // Mutable because all() is const and still has to lock it.
    mutable QMutex mutex;
    QStringList entries;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner ending in _data once for
// each row of it. The class has no fields, so whatever tests share lies outside it: the current
// folder, the thread pool, the sync hook and the process-wide instance.
class TestComponentCacheService : public QObject
{
    Q_OBJECT

private slots:
    void claimsNewDirectory();
    void refusesDirectory_data();
    void refusesDirectory();
    void settingSameRootAgainOnlyHeals();
    void failureAfterClaimStillEndsOldWrites();
    void migratesToNewRoot();
    void failedMigrationKeepsOldRoot();
    void withoutRootNothingTouchesTheDisk();
    void componentFolder_data();
    void componentFolder();
    void refusesForeignOrLinkedFolder();
    void firstFileStampsTheFolder();
    void modelPath_data();
    void modelPath();
    void datasheetPath_data();
    void datasheetPath();
    void writers_data();
    void writers();
    void datasheetKeepsOneFile();
    void metadataSaveMergesAndSignals();
    void queuedSaveDroppedAfterMemoryClear();
    void metadataSaveThatWritesNothingFails_data();
    void metadataSaveThatWritesNothingFails();
    void cadFileAndMetadataLandTogether();
    void destructorWaitsForQueuedSaves();
    void concurrentUseKeepsEveryEntryWhole();
    void readersDoNotWaitForAWritersDiskSync_data();
    void readersDoNotWaitForAWritersDiskSync();
    void diskLimitAndGeneration();
    void processWideInstance();
};

// The service starts at generation 1 without a root. Setting the first root moves it to 2 and
// announces an empty memory cache once, so work started before the root was set counts as old.
void TestComponentCacheService::claimsNewDirectory()
{
    // Two levels are named below the sandbox, so the service has to make the parent folder as well
    // as the root.
    const QString root = makeSandbox("svc-claim") + "/nested/cache";
    ComponentCacheService service;
    QCOMPARE(service.cacheGeneration(), quint64(1));
    QSignalSpy memory(&service, &ComponentCacheService::memoryCacheSizeChanged);
    QString error;
    QVERIFY2(service.setCacheDirectory(root, false, &error), qPrintable(error));
    QCOMPARE(service.cacheDirectory(), CacheSafety::normalizePath(root));
    QCOMPARE(service.cacheGeneration(), quint64(2));
    QCOMPARE(memory.size(), 1);
    QCOMPARE(memory.first().first().toLongLong(), 0);
    QCOMPARE(readBytes(root + "/.corvane-cache.json"), markerBytes("root"));
    QCOMPARE(readBytes(root + "/model3d/.corvane-model3d.json"), markerBytes("model3d"));
    // The three entries are the root marker, the model folder and the marker inside it; anything
    // else left by the claim would raise the count.
    QCOMPARE(snapshotTree(root).size(), 3);
}

void TestComponentCacheService::refusesDirectory_data()
{
    // The kind selects a path in refusesDirectory(), and the error is the exact text expected both
    // in the out-parameter and in the warning signal.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addRow("foreign folder")
        << "foreign" << QStringLiteral("缓存目录必须为空，或已经包含 Corvane 所有权标记");
    // Its only content is a .git folder, so an emptiness check that skipped hidden names would
    // wrongly claim it.
    QTest::addRow("hidden files only")
        << "hidden" << QStringLiteral("缓存目录必须为空，或已经包含 Corvane 所有权标记");
    QTest::addRow("file-system root")
        << "root" << QStringLiteral("不能选择文件系统根目录或用户主目录");
    QTest::addRow("home") << "home" << QStringLiteral("不能选择文件系统根目录或用户主目录");
    QTest::addRow("relative") << "relative" << QStringLiteral("缓存目录必须使用绝对路径");
    // The link is a parent of the chosen path and the last component does not exist, so looking at
    // the final folder alone would not find it.
    QTest::addRow("below a link") << "link" << QStringLiteral("缓存目录不能包含符号链接路径分量");
    QTest::addRow("empty") << "empty" << QStringLiteral("缓存目录不能为空");
}

// Starts from a service that already has a root and asks for migration, the call with the most to
// undo. A refusal must leave the root, the generation and the disk as they were.
void TestComponentCacheService::refusesDirectory()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    const QString sandbox = makeSandbox("svc-refuse");
    const QString current = sandbox + "/current";
    auto service = makeCacheService(current);
    QVERIFY(writeBytes(sandbox + "/foreign/report.txt", "mine"));
    QVERIFY(writeBytes(sandbox + "/hidden/.git/config", "mine"));
    QVERIFY(QDir().mkpath(sandbox + "/real"));
    QVERIFY(QFile::link(sandbox + "/real", sandbox + "/link"));
    // A kind without an entry here would yield an empty string and silently run as the "empty"
    // case, so each row above needs its key in this map.
    const QMap<QString, QString> paths{{"foreign", sandbox + "/foreign"},
                                       {"hidden", sandbox + "/hidden"},
                                       {"root", "/"},
                                       {"home", QDir::homePath()},
                                       {"relative", "cache"},
                                       {"link", sandbox + "/link/cache"},
                                       {"empty", ""}};
    const auto before = snapshotTree(sandbox);
    // Home is compared by the names directly inside it, hidden ones included, which is enough to
    // notice a marker or a model folder made there.
    const auto homeBefore = QDir::home().entryList(QDir::AllEntries | QDir::Hidden);
    const quint64 generation = service->cacheGeneration();
    SignalLog signalLog(service.get());

    QString message;
    QVERIFY(!service->setCacheDirectory(paths.value(kind), true, &message));
    QCOMPARE(message, error);
    // Compares the whole log: the warning comes exactly once, and no memory signal suggests that
    // the cache was reset.
    QCOMPARE(signalLog.all(), QStringList{"warning " + error});
    QCOMPARE(service->cacheDirectory(), CacheSafety::normalizePath(current));
    QCOMPARE(service->cacheGeneration(), generation);
    QCOMPARE(snapshotTree(sandbox), before);
    QCOMPARE(QDir::home().entryList(QDir::AllEntries | QDir::Hidden), homeBefore);
}

// Setting the root in use again is neither a switch nor a scan. It must not end running writes,
// emit signals or touch files, even with a damaged entry lying in the folder.
void TestComponentCacheService::settingSameRootAgainOnlyHeals()
{
    const QString root = makeSandbox("svc-same") + "/cache";
    auto service = makeCacheService(root);
    QJsonObject metadata = ownedMetadata("C2040");
    // Without cachedAt the entry is incomplete but still owned, so healing leaves a visible trace:
    // the key comes back.
    metadata.remove("cachedAt");
    QVERIFY(writeOwnedComponent(root, "C2040", metadata));
    QVERIFY(writeBytes(root + "/C2040/preview_0.jpg", "not an image"));
    SignalLog signalLog(service.get());
    const quint64 generation = service->cacheGeneration();
    LogCollector log;
    const auto before = snapshotTree(root);
    // The trailing slash is there on purpose: paths have to be compared after normalizing, or the
    // same folder would count as a new root and raise the generation.
    QVERIFY(service->setCacheDirectory(root + "/", false, nullptr));
    QCOMPARE(service->cacheGeneration(), generation);
    QVERIFY(signalLog.all().isEmpty());
    QVERIFY(log.contains("Cache directory set to: " + CacheSafety::normalizePath(root)));
    QCOMPARE(snapshotTree(root), before);
    // The entry is healed by the first load that reads it, its broken preview trashed when read.
    QVERIFY(service->loadComponentData("C2040"));
    QVERIFY(QJsonDocument::fromJson(readBytes(root + "/C2040/component.json"))
                .object()
                .contains("cachedAt"));
    QVERIFY(service->loadPreviewImage("C2040", 0).isEmpty());
    QVERIFY(isInTrash(root + "/C2040/preview_0.jpg", "not an image"));
}

// A switch can fail after the new root was accepted. The old root then stays in use, but the
// generation has already moved from captured to captured + 1, so writes started before the attempt
// are dropped even though their folder never changed.
void TestComponentCacheService::failureAfterClaimStillEndsOldWrites()
{
    const QString sandbox = makeSandbox("svc-late-failure");
    auto service = makeCacheService(sandbox + "/old");
    const quint64 captured = service->cacheGeneration();
    // The new root can be claimed, but its model folder cannot be made.
    QVERIFY(writeBytes(sandbox + "/new/model3d", "a file in the way"));
    QVERIFY(makeOwnedRoot(sandbox + "/new", false));
    QString error;
    QVERIFY(!service->setCacheDirectory(sandbox + "/new", false, &error));
    // The text in brackets is the system's own reason for the failed folder creation, appended to
    // the service's message.
    QCOMPARE(error, QStringLiteral("无法创建三维模型缓存目录：%1 (Not a directory)")
                        .arg(sandbox + "/new/model3d"));
    QCOMPARE(service->cacheDirectory(), sandbox + "/old");
    QCOMPARE(service->cacheGeneration(), captured + 1);
    service->saveCadData("C2040", cadResultBytes(), captured);
    // Checks the part's folder and not just the CAD file: a write with an old generation must not
    // even create or stamp the folder.
    QVERIFY(!QFileInfo::exists(sandbox + "/old/C2040"));
    // The same save with the current number succeeds, which proves that the drop came from the
    // generation and that the old root is still usable.
    service->saveCadData("C2040", cadResultBytes(), service->cacheGeneration());
    QCOMPARE(readBytes(sandbox + "/old/C2040/cad_data.json"), cadResultBytes());
}

// Stores one CAD answer, one metadata entry and one model, then moves them. All three must load
// from the new root, and the old root must keep only its markers and the empty model folder.
void TestComponentCacheService::migratesToNewRoot()
{
    const QString sandbox = makeSandbox("svc-migrate");
    auto service = makeCacheService(sandbox + "/old");
    service->saveCadData("C2040", cadResultBytes(), 0);
    service->saveComponentMetadata("C2040", catalogueData("C2040", "RP2040"), 0, false);
    service->saveModel3D("abc", stepBytes(), "step", 0);
    QString error;
    QVERIFY2(service->setCacheDirectory(sandbox + "/new", true, &error), qPrintable(error));
    QCOMPARE(service->cacheDirectory(), sandbox + "/new");
    // Asks with a lower-case id for an entry saved as C2040, so lookup after the move must ignore
    // case as well.
    QCOMPARE(service->loadCadData("c2040"), cadResultBytes());
    QCOMPARE(service->loadComponentData("C2040")->name, QStringLiteral("RP2040"));
    QCOMPARE(service->loadModel3D("abc", "step"), stepBytes());
    QCOMPARE(snapshotTree(sandbox + "/old").keys(),
             QStringList({".corvane-cache.json", "model3d/", "model3d/.corvane-model3d.json"}));
    // The model's size and digest moved with it: another file in its place is still refused.
    const QByteArray otherStep = QByteArray(stepBytes()).replace("DATA;", "DATA;\n#1=X();");
    QVERIFY(writeBytes(sandbox + "/new/model3d/abc.step", otherStep));
    QVERIFY(service->loadModel3D("abc", "step").isEmpty());
}

// Both roots hold C2040/component.json, which makes the migration collide. It must be all or
// nothing: the old root also has a CAD file with no counterpart in the new one, and finding it
// there afterwards would reveal a half-done move.
void TestComponentCacheService::failedMigrationKeepsOldRoot()
{
    const QString sandbox = makeSandbox("svc-migrate-fail");
    auto service = makeCacheService(sandbox + "/old");
    service->saveCadData("C2040", cadResultBytes(), 0);
    service->saveComponentMetadata("C2040", catalogueData("C2040", "Old"), 0, false);
    {
        // The second service lives only in this block, so it is gone before the first one tries to
        // move into its root.
        auto other = makeCacheService(sandbox + "/new");
        other->saveComponentMetadata("C2040", catalogueData("C2040", "New"), 0, false);
    }
    const auto oldBefore = snapshotTree(sandbox + "/old");
    const auto newBefore = snapshotTree(sandbox + "/new");
    SignalLog signalLog(service.get());
    QString error;
    QVERIFY(!service->setCacheDirectory(sandbox + "/new", true, &error));
    QCOMPARE(error, QStringLiteral("缓存迁移目标已存在同名文件：%1")
                        .arg(sandbox + "/new/C2040/component.json"));
    QCOMPARE(signalLog.all(), QStringList{"warning " + error});
    QCOMPARE(service->cacheDirectory(), sandbox + "/old");
    QCOMPARE(snapshotTree(sandbox + "/old"), oldBefore);
    QCOMPARE(snapshotTree(sandbox + "/new"), newBefore);
    // The two entries differ in name, so this shows that the service still reads its old root and
    // did not pick up the target's entry.
    QCOMPARE(service->loadComponentData("C2040")->name, QStringLiteral("Old"));
}

// Each public path, save, load and upkeep call is tried on a service with no root. Paths and loads
// must come back empty, and saves, healing, trimming and clearing must do nothing.
void TestComponentCacheService::withoutRootNothingTouchesTheDisk()
{
    // The working folder looks like a cache; a service without root must not take it for one.
    const QString work = makeSandbox("svc-no-root");
    QVERIFY(makeOwnedRoot(work));
    QVERIFY(writeOwnedComponent(work, "C2040"));
    QVERIFY(writeBytes(work + "/C2040/cad_data.json", "[]"));
    QVERIFY(writeBytes(work + "/C2040/preview_0.jpg", "broken"));
    QVERIFY(writeBytes(work + "/model3d/a.obj", objBytes()));
    // The current folder belongs to the whole process, so it is remembered here and put back
    // before the final comparison.
    const QString previous = QDir::currentPath();
    // A file name joined to an empty folder resolves against the current folder. Making the seeded
    // folder current turns such a slip into a visible hit on a cache that looks genuine.
    QVERIFY(QDir::setCurrent(work));
    const auto before = snapshotTree(work);

    ComponentCacheService service;
    QVERIFY(service.cacheDirectory().isEmpty());
    QVERIFY(service.componentCacheDir("C2040").isEmpty());
    QVERIFY(service.ensureComponentDir("C2041").isEmpty());
    QVERIFY(service.ensureModel3DDir().isEmpty());
    QVERIFY(service.metadataPath("C2040").isEmpty());
    QVERIFY(service.model3DPath("a", "obj").isEmpty());
    QVERIFY(service.previewImagePath("C2040", 0).isEmpty());
    QVERIFY(service.datasheetPath("C2040", "pdf", true).isEmpty());
    // The saves use C2041, which the seeded folder lacks, so a stray write would appear as a new
    // folder. The loads further down use C2040, which is there to be found by mistake.
    service.saveCadData("C2041", cadResultBytesOf("C2041"), 0);
    service.saveMetadata("C2041", ownedMetadata("C2041"));
    service.saveComponentMetadata("C2041", catalogueData("C2041", "x"), 0, true);
    service.savePreviewImage("C2041", pngBytes(), 0, 0);
    service.saveDatasheet("C2041", pdfBytes(), "pdf", 0);
    service.saveModel3D("b", objBytes(), "obj", 0);
    QVERIFY(service.loadCadData("C2040").isEmpty());
    QVERIFY(service.loadPreviewImage("C2040", 0).isEmpty());
    QVERIFY(service.loadModel3D("a", "obj").isEmpty());
    QVERIFY(service.loadComponentData("C2040").isNull());
    QVERIFY(service.cachedComponentIds().isEmpty());
    QCOMPARE(service.diskCacheEntryCount(), 0);
    // These calls would find work here if they took the folder for a cache: a broken preview to
    // trash, entries to trim and a tree to clear.
    service.runSelfHealing();
    service.trimDiskCache(true);
    service.setDiskCacheLimit(1);
    service.clearAllCache();

    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(snapshotTree(work), before);
}

void TestComponentCacheService::componentFolder_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder"); // relative to the root; empty: no path
    QTest::addRow("upper case") << "C2040"
                                << "C2040";
    QTest::addRow("lower case") << "c2040"
                                << "C2040";
    // An existing folder keeps its spelling: with c2041 on disk, the id C2041 maps to it, and no
    // second folder differing only in case is made. With no folder there, the id is put in
    // capitals, as in the row above.
    QTest::addRow("existing lower-case folder") << "C2041"
                                                << "c2041";
    // C0603 has the letter and four digits of a valid id but starts with a zero, and it gets no
    // folder. C204 in the next row is refused with three digits.
    QTest::addRow("package code") << "C0603"
                                  << "";
    QTest::addRow("too short") << "C204"
                               << "";
    QTest::addRow("padded") << " C2040"
                            << "";
    // The text begins with a valid id, so the check has to cover the whole string; accepting the
    // start alone would let the rest climb out of the part's folder.
    QTest::addRow("path steps") << "C2040/../x"
                                << "";
}

// An empty folder column marks an id that must be refused. Those rows check the warning and the
// empty paths and stop; the others go on to save a file and derive further paths, which must all
// lie in the same folder.
void TestComponentCacheService::componentFolder()
{
    QFETCH(QString, id);
    QFETCH(QString, folder);
    const QString root = makeSandbox("svc-folder") + "/cache";
    auto service = makeCacheService(root);
    // Made for every row, but only the row with the id C2041 maps to it.
    QVERIFY(QDir().mkpath(root + "/c2041"));
    // ignoreMessage() does more than hide the text: Qt Test fails the test if the announced
    // warning does not arrive. It has to be set before the call, and the quotes around the id are
    // part of the expected message.
    if (folder.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("componentCacheDir: invalid lcscId, "
                                                      "rejecting: \"" +
                                                      id + "\""));
    const QString expected = folder.isEmpty() ? QString() : root + "/" + folder;
    QCOMPARE(service->componentCacheDir(id), expected);
    if (folder.isEmpty()) {
        // The path helper goes through the same id check and warns again, so a second expectation
        // is needed for this call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid lcscId"));
        QVERIFY(service->datasheetPath(id, "pdf", false).isEmpty());
        return;
    }
    service->saveCadData(id, cadResultBytes(), 0);
    QCOMPARE(readBytes(expected + "/cad_data.json"), cadResultBytes());
    QCOMPARE(service->datasheetPath(id, "html", true), expected + "/datasheet.html");
    QCOMPARE(service->previewImagePath(id, 2), expected + "/preview_2.jpg");
}

// Four folders stand where part folders would go. The empty one may be claimed; the one with a
// file, the one with just a hidden file and the link must be left alone, although the link's
// target is itself empty and would pass if it were followed.
void TestComponentCacheService::refusesForeignOrLinkedFolder()
{
    const QString sandbox = makeSandbox("svc-foreign-folder");
    const QString root = sandbox + "/cache";
    auto service = makeCacheService(root);
    QVERIFY(QDir().mkpath(root + "/C2040")); // empty: claimed
    QVERIFY(writeBytes(root + "/C2041/mine.txt", "x"));
    QVERIFY(writeBytes(root + "/C2042/.hidden", "x"));
    QVERIFY(QDir().mkpath(sandbox + "/outside"));
    QVERIFY(QFile::link(sandbox + "/outside", root + "/C2043"));
    const auto before = snapshotTree(sandbox);

    // Stamped as a new folder is, before anything goes in: a file written into it unstamped
    // would make it a stranger's folder, refused from then on.
    QCOMPARE(service->ensureComponentDir("C2040"), root + "/C2040");
    QVERIFY(CacheSafety::isOwnedComponentDir(root, root + "/C2040"));
    for (const QString id : {"C2041", "C2042", "C2043"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("ensureComponentDir: refusing to reuse non-empty unowned "
                                        "directory: \"" +
                                        root + "/" + id + "\""));
        service->saveCadData(id, cadResultBytes(), 0);
    }
    // The expected tree is the old one plus a single stamp file. This one comparison covers the
    // three refused saves and also the folder outside the cache that the link points to.
    auto expected = before;
    expected.insert("cache/C2040/component.json", readBytes(root + "/C2040/component.json"));
    QCOMPARE(snapshotTree(sandbox), expected);
    // The claimed folder must go on accepting files: a preview first, then metadata with a CAD
    // answer, and the second save must not lose the first.
    service->savePreviewImage("C2040", pngBytes(), 0, 0);
    QVERIFY(service->saveComponentMetadata("C2040", catalogueData("C2040", "RP2040"), 0, true,
                                           cadResultBytes()));
    QCOMPARE(service->loadPreviewImage("C2040", 0), pngBytes());
}

// Whichever file comes first, the folder gets a component.json naming its owner. The later
// metadata save has to fill in that stamp, not refuse the folder as foreign or count a second
// entry.
void TestComponentCacheService::firstFileStampsTheFolder()
{
    const QString root = makeSandbox("svc-first-file") + "/cache";
    auto service = makeCacheService(root);
    // The CAD answer usually lands before the queued metadata save has run.
    service->saveCadData("c2040", cadResultBytes(), 0);
    const QJsonObject stamp = readObject(root + "/C2040/component.json");
    QCOMPARE(stamp.value("cacheOwner").toString(), QStringLiteral("Corvane"));
    QCOMPARE(stamp.value("cacheEntryVersion").toInt(), 1);
    // The save used c2040, and the stamp records the id in capitals.
    QCOMPARE(stamp.value("lcscId").toString(), QStringLiteral("C2040"));
    QCOMPARE(service->loadCadData("C2040"), cadResultBytes());

    service->saveComponentMetadataAsync("C2040", catalogueData("C2040", "RP2040"), 0, true);
    // The save runs on the thread pool, so without this wait the checks below could read the bare
    // stamp.
    service->waitForPendingSaves();
    QCOMPARE(service->loadComponentData("C2040")->name, QStringLiteral("RP2040"));
    QCOMPARE(service->cachedComponentIds(), QStringList{"C2040"});
    QCOMPARE(service->diskCacheEntryCount(), 1);
}

void TestComponentCacheService::modelPath_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("name"); // empty: no path
    // The extension is put in lower case while the uuid keeps its case: abc-1_X with STEP gives
    // abc-1_X.step.
    QTest::addRow("step in capitals") << "abc-1_X"
                                      << "STEP"
                                      << "abc-1_X.step";
    QTest::addRow("obj") << "0f9e"
                         << "obj"
                         << "0f9e.obj";
    QTest::addRow("dot in uuid") << "a.b"
                                 << "obj"
                                 << "";
    QTest::addRow("slash in uuid") << "../a"
                                   << "obj"
                                   << "";
    // In a regular expression, $ also matches just before a final line feed, so a pattern closed
    // with it would let this uuid through. The row demands a match of the whole string.
    QTest::addRow("line feed in uuid") << "abc\n"
                                       << "obj"
                                       << "";
    QTest::addRow("empty extension") << "abc"
                                     << ""
                                     << "";
    QTest::addRow("dotted extension") << "abc"
                                      << "o.bj"
                                      << "";
    QTest::addRow("empty uuid") << ""
                                << "obj"
                                << "";
}

// A row with an empty name must produce both the warning and an empty path, since a caller would
// otherwise join an unchecked uuid into a file name.
void TestComponentCacheService::modelPath()
{
    QFETCH(QString, uuid);
    QFETCH(QString, extension);
    QFETCH(QString, name);
    const QString root = makeSandbox("svc-model-path") + "/cache";
    auto service = makeCacheService(root);
    if (name.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^model3DPath: invalid uuid or extension"));
    QCOMPARE(service->model3DPath(uuid, extension),
             name.isEmpty() ? QString() : root + "/model3d/" + name);
}

// Without exact, a file already on disk beats the requested format unless the requested one is
// there too. With exact, the answer follows the request whatever exists, and no format at all
// means pdf.
void TestComponentCacheService::datasheetPath_data()
{
    QTest::addColumn<QString>("existing"); // "", "pdf", "html", "both"
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("expected");
    QTest::addRow("pdf, none there") << ""
                                     << "pdf" << false << "pdf";
    QTest::addRow("pdf, only html there") << "html"
                                          << "pdf" << false << "html";
    QTest::addRow("pdf exact, only html there") << "html"
                                                << "pdf" << true << "pdf";
    QTest::addRow("html, only pdf there") << "pdf"
                                          << "html" << false << "pdf";
    QTest::addRow("html, both there") << "both"
                                      << "html" << false << "html";
    // The long form gets the same fallback as "pdf": only the HTML file is there, so its path is
    // returned.
    QTest::addRow("mime type of pdf") << "html"
                                      << "application/pdf" << false << "html";
    QTest::addRow("no format, only html") << "html"
                                          << "" << false << "html";
    QTest::addRow("no format, none there") << ""
                                           << "" << false << "pdf";
    // Compare with "no format, only html" above: the same disk content gives html there and pdf
    // here, because exact ignores what exists.
    QTest::addRow("no format exact") << "html"
                                     << "" << true << "pdf";
}

// The files are put in place directly and the folder has no component.json, so the path is worked
// out without asking who owns the folder.
void TestComponentCacheService::datasheetPath()
{
    QFETCH(QString, existing);
    QFETCH(QString, format);
    QFETCH(bool, exact);
    QFETCH(QString, expected);
    const QString root = makeSandbox("svc-datasheet-path") + "/cache";
    auto service = makeCacheService(root);
    if (existing == "pdf" || existing == "both")
        QVERIFY(writeBytes(root + "/C2040/datasheet.pdf", pdfBytes()));
    if (existing == "html" || existing == "both")
        QVERIFY(writeBytes(root + "/C2040/datasheet.html", htmlBytes()));
    QCOMPARE(service->datasheetPath("C2040", format, exact), root + "/C2040/datasheet." + expected);
}

// Crosses five kinds of file with the situations a write can meet, giving 24 rows: four situations
// for each kind, plus invalid content for the four kinds saved from raw bytes.
void TestComponentCacheService::writers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("stored");
    for (const QString kind : {"cad", "preview", "datasheet", "model", "metadata"}) {
        // The named byte array keeps the characters alive for the constData() pointers passed to
        // addRow() below.
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s current", k.constData()) << kind << "current" << true;
        // After clearAllCache() all parts count as invalidated. Generation 0 skips that check as
        // well as the generation comparison, so the write is stored.
        QTest::addRow("%s unchecked after clear", k.constData())
            << kind << "zero after clear" << true;
        QTest::addRow("%s previous generation", k.constData()) << kind << "previous" << false;
        // Models belong to no part: only their generation counts.
        QTest::addRow("%s everything invalidated", k.constData())
            << kind << "invalidated" << (kind == "model");
        // Metadata is built from a ComponentData and not from raw bytes, so there is no content to
        // spoil.
        if (kind != "metadata")
            QTest::addRow("%s invalid content", k.constData())
                << kind << "invalid content" << false;
    }
}

// Brings the cache into the row's situation, makes one write and looks for its file. The three
// clearing situations differ in which number the write carries: 0, the one from before the clear,
// or the one from after it.
void TestComponentCacheService::writers()
{
    QFETCH(QString, kind);
    QFETCH(QString, situation);
    QFETCH(bool, stored);
    const QString root = makeSandbox("svc-writers") + "/cache";
    auto service = makeCacheService(root);
    quint64 generation = service->cacheGeneration();
    if (situation == "zero after clear") {
        service->clearAllCache();
        generation = 0;
    } else if (situation == "previous") {
        // Clearing just the memory cache is enough to raise the generation, so the number taken
        // above is now one behind.
        service->clearMemoryCache();
    } else if (situation == "invalidated") {
        service->clearAllCache();
        // Taking the number again after the clear rules out a generation mismatch; only the
        // invalidation can still stop the write.
        generation = service->cacheGeneration();
    }
    const bool invalid = situation == "invalid content";

    QString file;
    if (kind == "cad") {
        // "[1]" is well-formed JSON and still refused, so a check that merely parsed the bytes
        // would not pass this row.
        service->saveCadData("C2040", invalid ? QByteArray("[1]") : cadResultBytes(), generation);
        file = root + "/C2040/cad_data.json";
    } else if (kind == "preview") {
        service->savePreviewImage("C2040", invalid ? htmlBytes() : pngBytes(), 1, generation);
        file = root + "/C2040/preview_1.jpg";
    } else if (kind == "datasheet") {
        service->saveDatasheet("C2040", invalid ? QByteArray("plain") : pdfBytes(), "pdf",
                               generation);
        file = root + "/C2040/datasheet.pdf";
    } else if (kind == "model") {
        // The bad content is a valid OBJ model saved under the step extension: content and
        // extension have to agree.
        service->saveModel3D("abc", invalid ? objBytes() : stepBytes(), "step", generation);
        file = root + "/model3d/abc.step";
    } else {
        service->saveComponentMetadata("C2040", catalogueData("C2040", "x"), generation, false);
        file = root + "/C2040/component.json";
    }
    QCOMPARE(QFileInfo::exists(file), stored);
    // A dropped write must leave no trace at all, not even an empty or stamped part folder. Only
    // the entries of a fresh root may remain.
    if (!stored)
        QCOMPARE(snapshotTree(root).keys(),
                 QStringList({".corvane-cache.json", "model3d/", "model3d/.corvane-model3d.json"}));
}

// The bytes decide how a datasheet is stored, not the announced format, and a part keeps one
// datasheet. Storing the other kind moves the previous file to the trash.
void TestComponentCacheService::datasheetKeepsOneFile()
{
    const QString root = makeSandbox("svc-datasheet") + "/cache";
    auto service = makeCacheService(root);
    service->saveDatasheet("C2040", pdfBytes(), "PDF", 0);
    QCOMPARE(readBytes(root + "/C2040/datasheet.pdf"), pdfBytes());
    // An HTML page announced as PDF is stored as HTML; the PDF goes to the trash.
    service->saveDatasheet("C2040", htmlBytes(), "pdf", 0);
    QCOMPARE(readBytes(root + "/C2040/datasheet.html"), htmlBytes());
    QVERIFY(!QFileInfo::exists(root + "/C2040/datasheet.pdf"));
    QVERIFY(isInTrash(root + "/C2040/datasheet.pdf", pdfBytes()));
    // And back.
    service->saveDatasheet("C2040", pdfBytes(), "pdf", 0);
    QVERIFY(isInTrash(root + "/C2040/datasheet.html", htmlBytes()));
    const auto before = snapshotTree(root);
    // Neither save changes anything: the HTML page is dropped under this format name although
    // "pdf" let it in above, and the other bytes are neither PDF nor HTML. The stored PDF
    // therefore stays and is what loads.
    service->saveDatasheet("C2040", htmlBytes(), "application/pdf", 0);
    service->saveDatasheet("C2040", QByteArray("neither"), "html", 0);
    QCOMPARE(snapshotTree(root), before);
    QCOMPARE(service->loadDatasheet("C2040"), pdfBytes());
}

// Three saves of one part show how stored and new metadata combine. The fourth argument decides
// about the model: false keeps the stored model keys when the new data has none, and true removes
// them.
void TestComponentCacheService::metadataSaveMergesAndSignals()
{
    const QString root = makeSandbox("svc-metadata") + "/cache";
    auto service = makeCacheService(root);
    SignalLog signalLog(service.get());

    ComponentData withModel = catalogueData("c2040", "RP2040");
    withModel.previewImages = {"//img.example.com/1.jpg"};
    auto model = QSharedPointer<Model3DData>::create();
    model->uuid = "m-1";
    withModel.setModel3DData(model);
    service->saveComponentMetadataAsync("c2040", withModel, 0, true);
    service->waitForPendingSaves();
    const QJsonObject first = readObject(root + "/C2040/component.json");
    // A metadata save stores the id as the caller wrote it, while the folder name is in capitals.
    QCOMPARE(first.value("lcscId").toString(), QStringLiteral("c2040"));
    QCOMPARE(first.value("cacheOwner").toString(), QStringLiteral("Corvane"));
    QCOMPARE(first.value("model3duuid").toString(), QStringLiteral("m-1"));
    // Exactly two signals arrive, the new memory size first and the saved id last. The size must
    // not be 0, since the part has just entered the memory cache.
    QCOMPARE(signalLog.all().size(), 2);
    QVERIFY(signalLog.all().at(0).startsWith("memory "));
    QVERIFY(signalLog.all().at(0) != "memory 0");
    QCOMPARE(signalLog.all().at(1), QStringLiteral("saved c2040"));

    // Catalogue data with empty fields keeps stored values and the model.
    service->saveComponentMetadata("C2040", catalogueData("C2040", ""), 0, false);
    QJsonObject second = readObject(root + "/C2040/component.json");
    QCOMPARE(second.value("name").toString(), QStringLiteral("RP2040"));
    QCOMPARE(second.value("previewImages").toArray().size(), 1);
    QCOMPARE(second.value("model3duuid").toString(), QStringLiteral("m-1"));
    // A CAD answer without a model is the whole truth: the model keys go.
    service->saveComponentMetadata("C2040", catalogueData("C2040", "RP2040 B"), 0, true);
    second = readObject(root + "/C2040/component.json");
    QCOMPARE(second.value("name").toString(), QStringLiteral("RP2040 B"));
    for (const char *key : {"model3duuid", "model3dName", "model3dTranslation", "model3dRotation"})
        QVERIFY2(!second.contains(key), key);
    // The saves used both c2040 and C2040, and they must still amount to one entry.
    QCOMPARE(service->cachedComponentIds(), QStringList{"C2040"});
}

// A save that is queued but not yet run must not bring a part back after the memory cache was
// cleared. Passing generation 0 does not exempt it, unlike a direct save made after the clear.
void TestComponentCacheService::queuedSaveDroppedAfterMemoryClear()
{
    const QString root = makeSandbox("svc-stale-save") + "/cache";
    auto service = makeCacheService(root);
    SignalLog signalLog(service.get());
    LogCollector log;
    {
        // Keeps the pool busy so that the save is still waiting when the clear happens. The end of
        // the block lets it run, and only then is there something to wait for.
        PoolBlocker blocker;
        service->saveComponentMetadataAsync("C2040", catalogueData("C2040", "x"), 0, false);
        service->clearMemoryCache();
    }
    service->waitForPendingSaves();
    QVERIFY(!QFileInfo::exists(root + "/C2040"));
    // The clear's own signal is the only one; a dropped save reports neither a size nor a saved
    // id.
    QCOMPARE(signalLog.all(), QStringList{"memory 0"});
    QVERIFY(log.contains("Cleared memory cache"));
}

void TestComponentCacheService::metadataSaveThatWritesNothingFails_data()
{
    QTest::addColumn<QString>("blocker"); // what stands in the part's folder
    // The first row fails on ownership, because the folder has content and no stamp. The second
    // fails on the target itself, because a folder occupies the name of the file to be written.
    QTest::addRow("stranger's file in the folder") << "notes.txt";
    QTest::addRow("folder where the metadata goes") << "component.json/";
}

void TestComponentCacheService::metadataSaveThatWritesNothingFails()
{
    QFETCH(QString, blocker);
    const QString root = makeSandbox("svc-failed-save") + "/cache";
    auto service = makeCacheService(root);
    // A trailing slash in the row asks for a folder in the way, anything else for a file.
    if (blocker.endsWith('/'))
        QVERIFY(QDir().mkpath(root + "/C2040/" + blocker));
    else
        QVERIFY(writeBytes(root + "/C2040/" + blocker, "kept"));
    const auto before = snapshotTree(root);
    SignalLog signalLog(service.get());

    // Tries each of the three ways to save metadata. The direct calls report failure by returning
    // false; the queued one has no result here, so the empty signal log has to show it.
    QVERIFY(!service->saveComponentMetadata("C2040", catalogueData("C2040", "RP2040"), 0, false));
    QVERIFY(!service->saveMetadata("C2040", ownedMetadata("C2040")));
    service->saveComponentMetadataAsync("C2040", catalogueData("C2040", "RP2040"), 0, false);
    service->waitForPendingSaves();
    // Nothing claims a save, and the memory index does not pretend to hold the part.
    QCOMPARE(signalLog.all(), QStringList());
    QVERIFY(service->loadComponentData("C2040").isNull());
    QCOMPARE(snapshotTree(root), before);
}

// A CAD answer handed over with metadata is written with it or not at all. This is checked for a
// save dropped by a clear, one that succeeds and one refused because of a foreign file.
void TestComponentCacheService::cadFileAndMetadataLandTogether()
{
    const QString root = makeSandbox("svc-together") + "/cache";
    auto service = makeCacheService(root);
    {
        // A clear while the save waits drops both writes: no CAD file without its name.
        PoolBlocker blocker;
        service->saveComponentMetadataAsync("C2040", catalogueData("C2040", "RP2040"), 0, true,
                                            cadResultBytes());
        service->clearMemoryCache();
    }
    service->waitForPendingSaves();
    QVERIFY(!QFileInfo::exists(root + "/C2040"));

    // The same call with no clear in between stores both, so the drop above was caused by the
    // clear and not by the arguments.
    service->saveComponentMetadataAsync("C2040", catalogueData("C2040", "RP2040"), 0, true,
                                        cadResultBytes());
    service->waitForPendingSaves();
    QCOMPARE(service->loadCadData("C2040"), cadResultBytes());
    QCOMPARE(service->loadComponentData("C2040")->name, QStringLiteral("RP2040"));

    // Metadata refused: the CAD file is not written either.
    QVERIFY(writeBytes(root + "/C2041/notes.txt", "kept"));
    QVERIFY(!service->saveComponentMetadata("C2041", catalogueData("C2041", "x"), 0, true,
                                            cadResultBytes()));
    QVERIFY(!QFileInfo::exists(root + "/C2041/cad_data.json"));
}

// Writers, trims, clears and readers at once, on threads of their own, for a fixed number of
// rounds (a few seconds; longer under the sanitizers, which is where this test earns its keep).
void TestComponentCacheService::concurrentUseKeepsEveryEntryWhole()
{
    const QString root = makeSandbox("svc-stress") + "/cache";
    auto service = makeCacheService(root);
    service->setTrimInterval(0);
    ComponentCacheService *cache = service.get();
    const QByteArray image = pngBytes();
    const QByteArray pdf = pdfBytes();
    constexpr int kParts = 12;
    constexpr int kRounds = 60;
    // Gives C4000 to C4011 for the twelve parts.
    const auto idOf = [](int i) { return QStringLiteral("C%1").arg(4000 + i); };
    // The threads read it with value(), which is const and neither inserts nor detaches, so it
    // needs no lock as long as nothing writes to it after this loop.
    QHash<QString, QByteArray> cads; // each part's own answer; only read by the threads
    for (int i = 0; i < kParts; ++i)
        cads.insert(idOf(i), cadResultBytesOf(idOf(i)));
    const auto nameOf = [](const QString &id) { return QStringLiteral("Part ") + id; };
    // A failed QCOMPARE would only return from the thread's lambda, so the threads count bad reads
    // here and the main thread checks the total after joining them.
    std::atomic<int> torn{0};

    std::vector<std::thread> threads;
    for (int writer = 0; writer < 3; ++writer) {
        threads.emplace_back([&, writer] {
            for (int round = 0; round < kRounds; ++round) {
                // Each writer has four parts of its own: writer 1 gets indexes 1, 4, 7 and 10,
                // then starts over. Two writers therefore never save the same part, and the
                // contention comes from the trims, the clears and the readers.
                const QString id = idOf((round * 3 + writer) % kParts);
                cache->clearInvalidateAll(); // what a new request does after a clear
                // Not enough by itself: revalidating one part does not lift an invalidation of
                // everything, which is why the call before it is needed.
                cache->revalidateComponent(id);
                const ComponentData data = catalogueData(id, nameOf(id));
                // Rounds 0, 10, 20 and so on take the queued path, so pool threads write alongside
                // these threads.
                if (round % 10 == 0)
                    cache->saveComponentMetadataAsync(id, data, 0, true, cads.value(id));
                else
                    cache->saveComponentMetadata(id, data, 0, true, cads.value(id));
                cache->savePreviewImage(id, image, round % 3, 0);
                cache->saveDatasheet(id, pdf, QStringLiteral("pdf"), 0);
            }
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round)
            cache->setDiskCacheLimit(round % 2 ? 1 : 5120); // each call trims at once
    });
    threads.emplace_back([&] {
        // Ten rounds, alternating between clearing memory only (even) and clearing everything
        // (odd), each followed by healing while files are being written.
        for (int round = 0; round < kRounds / 6; ++round) {
            if (round % 2)
                cache->clearAllCache();
            else
                cache->clearMemoryCache();
            cache->runSelfHealing();
        }
    });
    for (int reader = 0; reader < 2; ++reader) {
        threads.emplace_back([&] {
            for (int round = 0; round < 2 * kRounds; ++round) {
                const QString id = idOf(round % kParts);
                const QByteArray loadedCad = cache->loadCadData(id);
                const QSharedPointer<ComponentData> data = cache->loadComponentData(id);
                const QByteArray preview = cache->loadPreviewImage(id, round % 3);
                // Nothing loaded is a fair answer, since a part may be cleared, trimmed or not yet
                // saved. A missing name passes too, because a preview or datasheet can stamp a
                // folder before its metadata arrives. Only content that is present and wrong
                // counts as torn.
                if ((!loadedCad.isEmpty() && loadedCad != cads.value(id)) ||
                    (data && !data->name.isEmpty() && data->name != nameOf(id)) ||
                    (!preview.isEmpty() && preview != image))
                    ++torn;
                // The results are ignored; the calls are here to scan the cache while it changes.
                cache->hasSymbolFootprintCache(id);
                cache->cachedComponentIds();
            }
        });
    }
    // Join first and wait for queued saves second: while a writer still runs, it could queue
    // another one after the wait.
    for (std::thread &thread : threads)
        thread.join();
    cache->waitForPendingSaves();
    QCOMPARE(torn.load(), 0);

    // Quiet again: the quick check agrees with the load, and every part can be cached again.
    cache->setDiskCacheLimit(5120);
    // The clearing thread ends with clearAllCache(), which can leave all parts invalidated.
    cache->clearInvalidateAll();
    for (int i = 0; i < kParts; ++i) {
        const QString id = idOf(i);
        // Which parts survived depends on the timing, so the two answers are only required to
        // agree with each other.
        QCOMPARE(cache->hasSymbolFootprintCache(id), !cache->loadCadData(id).isEmpty());
        cache->revalidateComponent(id);
        QVERIFY2(cache->saveComponentMetadata(id, catalogueData(id, nameOf(id)), 0, true,
                                              cads.value(id)),
                 qPrintable(id));
        QCOMPARE(cache->loadCadData(id), cads.value(id));
        QCOMPARE(cache->loadComponentData(id)->name, nameOf(id));
    }
    // No temporary or lock file was left behind: the only hidden files are the two markers.
    const QStringList entries = snapshotTree(root).keys();
    for (const QString &entry : entries) {
        // Folder entries end in a slash and give an empty file name, so they pass the check for
        // hidden names.
        const QString name = QFileInfo(entry).fileName();
        QVERIFY2(!name.startsWith('.') || name == ".corvane-cache.json" ||
                     name == ".corvane-model3d.json",
                 qPrintable(entry));
    }
}

void TestComponentCacheService::readersDoNotWaitForAWritersDiskSync_data()
{
    // The file is the one whose sync is held. A save with a CAD answer writes more than one file,
    // so the hook needs the name to stop at the right one.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("file");
    QTest::addRow("preview image") << "preview"
                                   << "preview_1.jpg";
    QTest::addRow("datasheet") << "datasheet"
                               << "datasheet.pdf";
    QTest::addRow("metadata with CAD answer") << "metadata"
                                              << "component.json";
}

// A writer held inside the disk sync of its new file keeps no lock that a reader needs: the
// reads of the part answer from the old files meanwhile, and the write lands whole once the
// sync returns.
void TestComponentCacheService::readersDoNotWaitForAWritersDiskSync()
{
    QFETCH(QString, writer);
    QFETCH(QString, file);
    const QString root = makeSandbox("svc-sync") + "/cache";
    auto service = makeCacheService(root);
    ComponentCacheService *cache = service.get();
    const QString id = QStringLiteral("C2040");
    const QByteArray cad = cadResultBytes();
    // Done before the hook is installed, so it is not held. It gives the readers old content to
    // find, and it means component.json already exists in the metadata row.
    QVERIFY(cache->saveComponentMetadata(id, catalogueData(id, "Old name"), 0, true, cad));
    const QString target = QDir(cache->componentCacheDir(id)).filePath(file);

    // Both start empty: inSync tells the main thread that the writer has arrived, and release
    // keeps the writer there until a permit is given.
    QSemaphore inSync;
    QSemaphore release;
    std::atomic<bool> targetExistedInSync{false};
    // The hook is set for the whole class and refers to local variables, so it has to be removed
    // on each way out of this test.
    StagedCacheFile::setSyncHook([&](const QString &path) {
        if (QFileInfo(path).fileName() != file)
            return;
        // Stored before inSync is released, so the main thread reads a settled value after
        // acquiring it.
        targetExistedInSync = QFileInfo::exists(path);
        inSync.release();
        release.acquire();
    });
    std::thread writing([&] {
        if (writer == "preview")
            cache->savePreviewImage(id, pngBytes(), 1, 0);
        else if (writer == "datasheet")
            cache->saveDatasheet(id, pdfBytes(), QStringLiteral("pdf"), 0);
        else
            cache->saveComponentMetadata(id, catalogueData(id, "New name"), 0, true, cad);
    });
    // Releases the writer however this test ends, so that no thread is left blocked.
    auto finish = qScopeGuard([&] {
        release.release();
        writing.join();
        StagedCacheFile::setSyncHook({});
    });
    // Waits up to 30 seconds for the writer to reach the sync. If it never does, the guard above
    // provides a permit and joins the thread before the test returns.
    QVERIFY(inSync.tryAcquire(1, 30000));

    QSemaphore readsDone;
    bool hasCad = false;
    QByteArray loadedCad;
    QString name;
    // The reader writes to plain variables; they may be read only after the join below.
    std::thread reading([&] {
        hasCad = cache->hasSymbolFootprintCache(id);
        loadedCad = cache->loadCadData(id);
        const QSharedPointer<ComponentData> data = cache->loadComponentData(id);
        name = data ? data->name : QString();
        readsDone.release();
    });
    // Only a failure guard: the reads need nothing of the held writer and finish at once.
    const bool readWithoutWaiting = readsDone.tryAcquire(1, 30000);
    // Proves that the reads happened during the sync: no permit had been given, and the target had
    // neither appeared nor vanished since the hook saw it.
    const bool writerStillHeld =
        release.available() == 0 && QFileInfo::exists(target) == targetExistedInSync.load();
    // From here the clean-up is done by hand. Leaving the guard active would join the writing
    // thread a second time, which throws.
    finish.dismiss();
    // The writer is let go before the reader is joined, so a reader stuck behind it also finishes,
    // and the test fails with a message where it would otherwise hang.
    release.release();
    writing.join();
    reading.join();
    StagedCacheFile::setSyncHook({});

    // The checks wait until both threads are joined, because a failing one returns at once, and
    // destroying a thread that is still joinable ends the program.
    QVERIFY2(readWithoutWaiting, "a read waited for the writer's disk sync");
    QVERIFY(writerStillHeld);
    QVERIFY(hasCad);
    QCOMPARE(loadedCad, cad);
    QCOMPARE(name, QStringLiteral("Old name"));
    // The new file is synced before its name appears.
    if (writer != "metadata")
        QVERIFY(!targetExistedInSync);

    QVERIFY(QFileInfo::exists(target));
    if (writer == "preview")
        QCOMPARE(cache->loadPreviewImage(id, 1), pngBytes());
    else if (writer == "datasheet")
        QCOMPARE(cache->loadDatasheet(id), pdfBytes());
    else
        QCOMPARE(cache->loadComponentData(id)->name, QStringLiteral("New name"));
    QCOMPARE(cache->loadCadData(id), cad);
}

// Queues twenty saves, C3000 to C3019, and destroys the service while they are pending. All twenty
// files must exist afterwards, so destruction may neither drop a save nor leave one running on a
// dead object.
void TestComponentCacheService::destructorWaitsForQueuedSaves()
{
    const QString root = makeSandbox("svc-destructor") + "/cache";
    auto service = makeCacheService(root);
    const int parts = 20;
    {
        PoolBlocker blocker;
        for (int i = 0; i < parts; ++i) {
            const QString id = QStringLiteral("C%1").arg(3000 + i);
            service->saveComponentMetadataAsync(id, catalogueData(id, "x"), 0, false);
        }
        // The pool has to be freed first: the destructor waits for saves that cannot start while
        // the blocker holds the threads.
        blocker.release();
        service.reset(); // must not return before the queued saves are done
    }
    for (int i = 0; i < parts; ++i)
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/C%1/component.json").arg(3000 + i)));
}

// Covers the lower bound of the disk limit, then how clears, revalidation and the generation
// number act on each other.
void TestComponentCacheService::diskLimitAndGeneration()
{
    const QString root = makeSandbox("svc-limit") + "/cache";
    auto service = makeCacheService(root);
    LogCollector log;
    service->setDiskCacheLimit(0);
    QCOMPARE(service->diskCacheLimit(), 1);
    // The log names the value that was asked for, 0, while the limit in force is raised to 1.
    QVERIFY(log.contains("Disk cache limit set to: 0 MB"));
    service->setDiskCacheLimit(-5);
    QCOMPARE(service->diskCacheLimit(), 1);

    const quint64 generation = service->cacheGeneration();
    service->clearAllCache();
    QCOMPARE(service->cacheGeneration(), generation + 1);
    QVERIFY(service->isComponentInvalidated("C1"));
    // A single part cannot be exempted after everything was invalidated; only clearInvalidateAll()
    // lifts that.
    service->revalidateComponent("C1");
    QVERIFY(service->isComponentInvalidated("C1"));
    service->clearInvalidateAll();
    QVERIFY(!service->isComponentInvalidated("C1"));
    service->clearMemoryCache();
    // Two in total, one for each clear. Revalidating and lifting the invalidation in between left
    // the number alone, so neither of them ends running writes.
    QCOMPARE(service->cacheGeneration(), generation + 2);
}

void TestComponentCacheService::processWideInstance()
{
    ComponentCacheService *cache = ComponentCacheService::instance();
    QCOMPARE(ComponentCacheService::instance(), cache);
    // Created with the default folder, claimed and healed.
    QCOMPARE(cache->cacheDirectory(), CacheSafety::normalizePath(ConfigService::defaultCacheDir()));
    QVERIFY(CacheSafety::isOwnedCacheRoot(cache->cacheDirectory()));
    // Only a lower bound, since the instance is shared by the process and its number depends on
    // what was done with it before.
    QVERIFY(cache->cacheGeneration() >= 1);
}

// The class is declared in a .cpp file, so its moc output is included after this line, where the
// class is already complete.
CORVANE_TEST_GUILESS_MAIN(TestComponentCacheService)
#include "tst_ComponentCacheService.moc"

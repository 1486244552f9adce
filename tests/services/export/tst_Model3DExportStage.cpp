/*
 * Runs the export stages for 3D models, datasheets and preview images against a loopback HTTPS
 * server and temporary output folders, then checks what they leave on disk and what they report
 * for their items. Most tests take one path: build parts from saved answers, set the stage's
 * options directly, let runStage fill a StageRecord, then compare the record and the folder. The
 * server, its cache and the configuration are shared by the whole class, so init and cleanup
 * bracket every test. Routes have to be set before a stage starts, because the download is
 * requested while it runs. The cancel test drives start and cancel itself, since it has to act in
 * the middle of a run.
 */
#include "services/export/Model3DExportStage.h"
#include "services/export/commit/CommitPaths.h"

#include "core/config/ConfigService.h"
#include "export/core/Exporter3DModel.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/DatasheetExportStage.h"
#include "services/export/PreviewImagesExportStage.h"

#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

using PartMap = QMap<QString, QSharedPointer<ComponentData>>;

// Builds on the saved answer of C2040 whatever the id, so parts made here differ in id and model,
// not in footprint or symbol. The id should equal the key the part gets in the PartMap, as in all
// the callers here.
QSharedPointer<ComponentData> withModel(const QString &id, const QString &name, const QString &uuid)
{
    auto data = savedComponent(QStringLiteral("C2040"));
    data->lcscId = id;
    // A fresh model replaces the saved one, so nothing but the name and uuid given here is set; a
    // test that needs a placement sets the translation itself.
    auto model = QSharedPointer<Model3DData>::create();
    model->name = name;
    // The uuid is the last part of the download path: a model with uuid "abc" is requested at
    // /3dmodel/abc, the route the tests set.
    model->uuid = uuid;
    data->model3DData = model;
    return data;
}

// Gives empty bytes for a file that cannot be opened, so a missing file and an empty one look
// alike; comparisons with non-empty content, or the WRL check, fail in both cases.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwriting is on by default, and tests of the other case turn it off afterwards. In these tests
// format 0 selects no model file, 1 gives a .wrl, and 3 asks for both .wrl and .step.
ExportOptions optionsFor(const QString &output, int format)
{
    ExportOptions options;
    options.outputPath = output;
    // The library name becomes the prefix of the output folders, so the paths checked below start
    // with Lib.3dmodels, Lib.datasheet or Lib.preview.
    options.libName = QStringLiteral("Lib");
    options.exportModel3D = true;
    options.exportModel3DFormat = format;
    options.overwriteExistingFiles = true;
    return options;
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once, then init and cleanup around every
// test function and every data row. A slot ending in _data supplies the rows for the slot named
// before that ending.
class TestModel3DExportStage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stemsAreUniqueIgnoringCase_data();
    void stemsAreUniqueIgnoringCase();
    void malformedPreloadedObjIsReplacedByADownload();
    void existingFilesWithoutOverwrite_data();
    void existingFilesWithoutOverwrite();
    void manifestWithoutOverwriteStillAddsNewFiles();
    void fileOfNoPartReplacedIsToldWithItsBackup();
    void noFormatSkipsEveryItem();
    void manifestDescribesTheRun();
    void failedCommitHasAText();
    void runWithoutAModelLeavesTheFolderAsItWas_data();
    void runWithoutAModelLeavesTheFolderAsItWas();
    void lateStagingFileIsRemovedAfterCancel();
    void directDatasheetGoesToTheDatasheetFolder();
    void datasheetExtensionIsPdfOrHtml();
    void previewImagesAreCommittedAsPng();

private:
    // Has to stay declared before m_server: members are initialised in declaration order, and the
    // reference below is taken from this object.
    ServiceTestEnvironment m_env;
    LoopbackHttpsServer &m_server = m_env.server();
};

void TestModel3DExportStage::initTestCase()
{
    QString error;
    // A failure here makes Qt Test skip the test functions, so none of them runs without its
    // server.
    QVERIFY2(m_env.start(&error), qPrintable(error));
}

void TestModel3DExportStage::init()
{
    // The configuration service is a singleton, so a value set elsewhere would carry over; weak
    // network support is switched off again before every test and row.
    ConfigService::instance()->setWeakNetworkSupport(false);
    QString error;
    QVERIFY2(m_env.beginTest(&error), qPrintable(error));
}

void TestModel3DExportStage::cleanup()
{
    m_env.endTest();
}

// Pairs model names with the file stems expected for them, in the order of the parts. The first
// part keeps its cleaned name and later clashes count up from _2.
void TestModel3DExportStage::stemsAreUniqueIgnoringCase_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("stems");
    QTest::addRow("same name") << QStringList{"SOT-23", "SOT-23", "SOT-23"}
                               << QStringList{"SOT-23", "SOT-23_2", "SOT-23_3"};
    // Names that differ in case alone would be one file on a file system that ignores case, so the
    // second gets a suffix, yet both keep their own spelling.
    QTest::addRow("letter case") << QStringList{"sot-23", "SOT-23"}
                                 << QStringList{"sot-23", "SOT-23_2"};
    // Slash and colon each become an underscore while dots stay: "../a:b" gives ".._a_b" and "a/b"
    // gives "a_b". The results differ, so neither needs a suffix, and neither can leave the model
    // folder.
    QTest::addRow("unsafe name") << QStringList{"../a:b", "a/b"} << QStringList{".._a_b", "a_b"};
}

void TestModel3DExportStage::stemsAreUniqueIgnoringCase()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, stems);
    PartMap parts;
    QStringList ids;
    // Ids run C1000, C1001 and so on, in the order of the names. That order matters, because it
    // decides which part keeps the plain stem.
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QStringLiteral("C%1").arg(1000 + i);
        ids << id;
        parts.insert(id, withModel(id, names.at(i), "abc"));
    }
    // Computed from ids and parts alone, without a stage object or any file on disk. All parts
    // share the uuid "abc", so the suffix appears even where the models are the same.
    const QHash<QString, QString> result = Model3DExportStage::computeModelStems(ids, parts);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(result.value(ids.at(i)), stems.at(i));

    // Without a model name the footprint's name, without both the part number.
    auto bare = savedComponent("C2040");
    // Takes away the model but leaves the footprint's name, the second choice for a stem.
    bare->model3DData.reset();
    auto nameless = savedComponent("C2040");
    nameless->model3DData.reset();
    // With neither a model nor a footprint name left, the stem comes from the id in the list, here
    // C9, although the part was built from C2040's answer.
    nameless->footprintData->info.name.clear();
    const QHash<QString, QString> fallback = Model3DExportStage::computeModelStems(
        {"C2040", "C9"}, PartMap{{"C2040", bare}, {"C9", nameless}});
    QCOMPARE(fallback.value("C2040"), bare->footprintData->info.name);
    QCOMPARE(fallback.value("C9"), QStringLiteral("C9"));
}

// Model data that comes with the part is used only if it parses; otherwise the stage downloads the
// model by its uuid, converts it and caches the download.
void TestModel3DExportStage::malformedPreloadedObjIsReplacedByADownload()
{
    const QString uuid = QStringLiteral("e80246a9471445bfb635be848806a22e");
    m_server.setRoute("/3dmodel/" + uuid, HttpResponse::text(200, savedAnswer("C6186.obj")));
    auto part = withModel("C6186", "SOT-223-4P", uuid);
    // An OBJ vertex needs three coordinates and this one has two, and the second line is no OBJ
    // statement, so no model can be made from it.
    part->model3DObjData = "v 1 2\nbroken";
    QTemporaryDir output;
    Model3DExportStage stage;
    stage.m_options = optionsFor(output.path(), 1);
    StageRecord record;
    runStage(stage, record, {"C6186"}, {{"C6186", part}});
    QCOMPARE(record.success, 1);
    // One request shows that the preloaded bytes were turned down and that the download was not
    // repeated.
    QCOMPARE(m_server.requestCount("/3dmodel/" + uuid), 1);
    QVERIFY(
        Exporter3DModel::isValidWrlData(readAll(output.filePath("Lib.3dmodels/SOT-223-4P.wrl"))));
    // The cache holds the OBJ as the server sent it, neither the broken preloaded text nor the
    // converted WRL.
    QCOMPARE(m_env.cache()->loadModel3D(uuid, "obj"), savedAnswer("C6186.obj"));
}

// With overwriting off, the outcome depends on how many of the wanted files are there: all of them
// means skipped, some of them means failed.
void TestModel3DExportStage::existingFilesWithoutOverwrite_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addRow("both exist") << QStringList{"M.wrl", "M.step"} << int(ExportItemState::Skipped)
                                << "3D model file already exists";
    QTest::addRow("one exists") << QStringList{"M.wrl"} << int(ExportItemState::Failed)
                                << "3D model output partially exists and overwrite is disabled";
    // A manifest changes nothing: the file that is there is not replaced.
    QTest::addRow("manifest and one missing")
        << QStringList{"M.wrl", "manifest.json"} << int(ExportItemState::Failed)
        << "3D model output partially exists and overwrite is disabled";
}

void TestModel3DExportStage::existingFilesWithoutOverwrite()
{
    QFETCH(QStringList, existing);
    QFETCH(int, status);
    QFETCH(QString, text);
    QTemporaryDir output;
    for (const QString &file : existing)
        QVERIFY(writeBytes(output.filePath("Lib.3dmodels/" + file), "old"));
    // Taken before the stage runs, so that the tree can be compared byte for byte afterwards.
    const QMap<QString, QByteArray> before = snapshotTree(output.path());
    Model3DExportStage stage;
    // Format 3 wants M.wrl and M.step, which is why M.wrl alone counts as a partial output.
    stage.m_options = optionsFor(output.path(), 3);
    stage.m_options.overwriteExistingFiles = false;
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
    QCOMPARE(record.itemStatus.value("C2040"), status);
    QCOMPARE(record.itemErrors.value("C2040"), text);
    if (existing.contains("manifest.json"))
        QCOMPARE(snapshotTree(output.path()), before);
    // The existing files decide the outcome before any download, so even the failing rows send no
    // request.
    QCOMPARE(m_server.requestCount("/3dmodel/abc"), 0);
}

// Without overwriting, a model whose files are not there yet is written beside the folder's
// manifest: a new file replaces nothing. What is there, the manifest too, stays as it was.
void TestModel3DExportStage::manifestWithoutOverwriteStillAddsNewFiles()
{
    m_server.setRoute("/3dmodel/abc", HttpResponse::text(200, savedAnswer("C1027.obj")));
    QTemporaryDir output;
    const QStringList existing{"Other.wrl", "Other.step", "manifest.json"};
    for (const QString &file : existing)
        QVERIFY(writeBytes(output.filePath("Lib.3dmodels/" + file), "old"));
    Model3DExportStage stage;
    // Format 1 wants M.wrl alone. No file of that name exists, so this is neither the skipped nor
    // the partial case, although the folder is not empty.
    stage.m_options = optionsFor(output.path(), 1);
    stage.m_options.overwriteExistingFiles = false;
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
    QCOMPARE(record.itemStatus.value("C2040"), int(ExportItemState::Success));
    QCOMPARE(record.success, 1);
    QVERIFY(Exporter3DModel::isValidWrlData(readAll(output.filePath("Lib.3dmodels/M.wrl"))));
    for (const QString &file : existing)
        QCOMPARE(readAll(output.filePath("Lib.3dmodels/" + file)), QByteArray("old"));
    // Sorting by name without ignoring case puts capitals first, hence manifest.json at the end.
    // The exact list also shows that no M.step or second manifest was added.
    QCOMPARE(QDir(output.filePath("Lib.3dmodels")).entryList(QDir::Files, QDir::Name),
             (QStringList{"M.wrl", "Other.step", "Other.wrl", "manifest.json"}));
}

// Committed part by part (no library beside it), a model file of the name that belongs to no
// part is replaced and told with the file its bytes were kept as; a file the manifest gives to
// a part, replaced alike, is that part's and is not told.
void TestModel3DExportStage::fileOfNoPartReplacedIsToldWithItsBackup()
{
    m_server.setRoute("/3dmodel/abc", HttpResponse::text(200, savedAnswer("C1027.obj")));
    m_server.setRoute("/3dmodel/def", HttpResponse::text(200, savedAnswer("C1027.obj")));
    QTemporaryDir output;
    const QString folder = output.filePath("Lib.3dmodels/");
    QVERIFY(writeBytes(folder + "M.wrl", "made by hand"));
    QVERIFY(writeBytes(folder + "N.wrl", "an older model of C8545"));
    // Gives N.wrl to C8545 and leaves M.wrl unnamed, which is the one difference the stage has to
    // tell the two existing files apart by.
    const QJsonObject manifest{
        {"components", QJsonArray{QJsonObject{{"componentId", "C8545"},
                                              {"files", QJsonObject{{"wrl", "N.wrl"}}}}}}};
    QVERIFY(writeBytes(folder + "manifest.json", QJsonDocument(manifest).toJson()));
    Model3DExportStage stage;
    stage.m_options = optionsFor(output.path(), 1);
    StageRecord record;
    runStage(
        stage, record, {"C2040", "C8545"},
        {{"C2040", withModel("C2040", "M", "abc")}, {"C8545", withModel("C8545", "N", "def")}});
    QCOMPARE(record.success, 2);
    QVERIFY(Exporter3DModel::isValidWrlData(readAll(folder + "M.wrl")));
    const QStringList notices = stage.progress().notices;
    // Both files are replaced, but one notice is expected: M.wrl has no owner in the manifest,
    // while N.wrl belongs to the part that replaces it.
    QCOMPARE(notices.size(), 1);
    // Anchored at both ends, so the whole wording is checked; the one group captures the backup's
    // path, which is not known beforehand.
    const QRegularExpression said(
        "^C2040: replaced the 3D model M\\.wrl of the library, which belongs to no part; the "
        "earlier file is kept for three days in (.+) \\(or until three newer backups of the "
        "library are made\\)$");
    const QRegularExpressionMatch match = said.match(notices.value(0));
    QVERIFY2(match.hasMatch(), qPrintable(notices.value(0)));
    // Follows the path out of the notice itself, so a message naming a wrong or missing file fails
    // even if a backup exists elsewhere.
    QCOMPARE(readAll(match.captured(1)), QByteArray("made by hand"));
}

// Format 0 leaves nothing to write even though the part has a model: the item is skipped with a
// text, not failed.
void TestModel3DExportStage::noFormatSkipsEveryItem()
{
    QTemporaryDir output;
    Model3DExportStage stage;
    stage.m_options = optionsFor(output.path(), 0);
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
    QCOMPARE(record.skipped, 1);
    QCOMPARE(record.itemErrors.value("C2040"), QStringLiteral("No 3D model or format selected"));
    // Nothing was written, so no model folder is left either.
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.3dmodels")));

    // An empty run writes nothing at all.
    Model3DExportStage empty;
    // Files are selected this time, so it is the empty list of parts that leaves the run without
    // work; it still has to finish.
    empty.m_options = optionsFor(output.path(), 3);
    StageRecord none;
    runStage(empty, none, {}, {});
    QCOMPARE(none.success, 0);
}

// The manifest lists skipped parts along with exported ones, in the order of the run, with the
// placement converted to millimetres.
void TestModel3DExportStage::manifestDescribesTheRun()
{
    m_server.setRoute("/3dmodel/abc", HttpResponse::text(200, savedAnswer("C1027.obj")));
    auto placed = withModel("C2040", "M", "abc");
    // Set in units of 0.254 mm: 10 becomes 2.54 and -5 becomes -1.27 in the manifest's
    // translationMm.
    placed->model3DData->translation = Vector3D{10, -5, 0};
    QTemporaryDir output;
    Model3DExportStage stage;
    stage.m_options = optionsFor(output.path(), 1);
    StageRecord record;
    auto modelless = withModel("C9", "", "");
    // The footprint carries a model of its own, so it is emptied as well; otherwise C9 would still
    // have model data from C2040's saved answer.
    modelless->footprintData->model_3d = Model3DData();
    runStage(stage, record, {"C2040", "C9"}, {{"C2040", placed}, {"C9", modelless}});
    const QJsonObject manifest =
        QJsonDocument::fromJson(readAll(output.filePath("Lib.3dmodels/manifest.json"))).object();
    const QJsonArray components = manifest.value("components").toArray();
    QCOMPARE(components.size(), 2);
    const QJsonObject first = components.at(0).toObject();
    const QJsonObject translation =
        first.value("model").toObject().value("translationMm").toObject();
    QCOMPARE(translation.value("x").toDouble(), 2.54);
    QCOMPARE(translation.value("y").toDouble(), -1.27);
    QCOMPARE(translation.value("z").toDouble(), 0.0);
    // Compares the whole object, so an entry for a STEP file that was not asked for would fail
    // here.
    QCOMPARE(first.value("files").toObject(), QJsonObject({{"wrl", "M.wrl"}}));
    QVERIFY(!first.contains("diagnostic"));
    const QJsonObject second = components.at(1).toObject();
    QVERIFY(!second.contains("model")); // C9's model has neither uuid nor name
    QCOMPARE(second.value("status").toString(), QStringLiteral("skipped"));
    QCOMPARE(second.value("diagnostic").toString(),
             QStringLiteral("No 3D model or format selected"));
}

// The download succeeds and only the commit fails, so the item's text has to come from the commit
// step.
void TestModel3DExportStage::failedCommitHasAText()
{
    m_server.setRoute("/3dmodel/abc", HttpResponse::text(200, savedAnswer("C1027.obj")));
    QTemporaryDir output;
    // A file where the backup sets go: no transaction can start, so nothing is committed.
    QVERIFY(writeBytes(output.filePath("backups"), "x"));
    // Points the backup root at a regular file. Creating a folder beneath it fails with the system
    // error for a path component that is not a directory.
    CommitPaths::setBackupRootForTesting(output.filePath("backups"));
    Model3DExportStage stage;
    stage.m_options = optionsFor(output.path(), 1);
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
    QCOMPARE(record.itemStatus.value("C2040"), int(ExportItemState::Failed));
    CommitPaths::setBackupRootForTesting(QString());
    // With the commit's reason in the system's words.
    const QString error = record.itemErrors.value("C2040");
    // Checks the two ends and leaves the middle open, as it may hold a path that changes with
    // every temporary folder. The ending is the Unix text of that error.
    QVERIFY2(error.startsWith(QStringLiteral("Failed to commit 3D model files: ")) &&
                 error.endsWith(QStringLiteral(": Not a directory")),
             qPrintable(error));
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.3dmodels/M.wrl")));
}

// Rows list what the model folder holds beforehand: an empty list means there is no folder, and an
// empty name means a folder without files.
void TestModel3DExportStage::runWithoutAModelLeavesTheFolderAsItWas_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addRow("no folder") << QStringList();
    QTest::addRow("empty folder") << QStringList{""};
    QTest::addRow("folder of an earlier run") << QStringList{"Other.wrl", "manifest.json"};
}

// A run whose models all fail writes nothing: no folder is left that was not there, and the
// manifest of the files that are there stays.
void TestModel3DExportStage::runWithoutAModelLeavesTheFolderAsItWas()
{
    QFETCH(QStringList, before);
    // The 404 makes the only model fail after the stage has started its work, so anything it
    // prepared in the folder has to be taken back.
    m_server.setRoute("/3dmodel/abc", HttpResponse::text(404));
    QTemporaryDir output;
    const QString folder = output.filePath("Lib.3dmodels");
    QHash<QString, QByteArray> kept;
    for (const QString &name : before) {
        // Comes before the check for an empty name, so that the "empty folder" row still creates
        // the folder.
        QVERIFY(QDir().mkpath(folder));
        if (name.isEmpty())
            continue;
        kept.insert(name, "kept " + name.toUtf8());
        QVERIFY(writeBytes(QDir(folder).filePath(name), kept.value(name)));
    }
    // Both passes use the same output folder, so the second one also shows that the first left it
    // unchanged.
    for (const bool overwrite : {false, true}) {
        Model3DExportStage stage;
        stage.m_options = optionsFor(output.path(), 1);
        stage.m_options.overwriteExistingFiles = overwrite;
        StageRecord record;
        runStage(stage, record, {"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
        QCOMPARE(record.itemStatus.value("C2040"), int(ExportItemState::Failed));
        // The folder must exist afterwards exactly if it did before: an empty one is not removed
        // and a missing one is not left behind.
        QCOMPARE(QFileInfo::exists(folder), !before.isEmpty());
        // Hidden entries are included so that a leftover .tmp staging folder would show up in the
        // comparison.
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(QSet<QString>(entries.cbegin(), entries.cend()),
                 QSet<QString>(kept.keyBegin(), kept.keyEnd()));
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            QCOMPARE(readAll(QDir(folder).filePath(it.key())), it.value());
    }
}

// Cancels while a download is under way: the worker's late result must leave no file or folder
// behind, although it arrives after the stage has been told to stop.
void TestModel3DExportStage::lateStagingFileIsRemovedAfterCancel()
{
    // Answered only once the stage is cancelled, however slow the machine.
    m_server.setRoute("/3dmodel/abc",
                      HttpResponse::text(200, savedAnswer("C1027.obj")).heldUntilReleased());
    QTemporaryDir output;
    auto stage = std::make_unique<Model3DExportStage>();
    stage->m_options = optionsFor(output.path(), 1);
    StageRecord record;
    // Connected before start, so that no signal of the run is missed. The run is driven by hand
    // here because the test has to act before it ends.
    recordStage(*stage, record);
    stage->start({"C2040"}, {{"C2040", withModel("C2040", "M", "abc")}});
    // Waits until the request has reached the server; cancelling earlier could stop the stage
    // before any worker was downloading.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/3dmodel/abc"), 1, 30000);
    stage->cancel();
    // Released after cancel, never before: this order makes the answer reach a stage that is
    // already cancelled.
    m_server.releaseHeld("/3dmodel/abc");
    // The worker finishes its download and writes its staging file after the rollback.
    QTRY_VERIFY_WITH_TIMEOUT(record.done, 60000);
    // Waited for separately from the done signal, since the folder can be judged only once no
    // worker may still write to it.
    QTRY_VERIFY_WITH_TIMEOUT(!stage->isRunning(), 30000);
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.3dmodels/.tmp")) ||
            QDir(output.filePath("Lib.3dmodels/.tmp")).isEmpty());
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.3dmodels/M.wrl")));
    QVERIFY(!QFileInfo::exists(output.filePath("Lib.3dmodels/manifest.json")));
    // The folder the stage made for the model goes with it.
    QStringList left;
    // Collects every remaining path, hidden ones too, purely for the failure message of the check
    // below.
    for (QDirIterator it(output.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        left << it.next();
    QVERIFY2(!QFileInfo::exists(output.filePath("Lib.3dmodels")), qPrintable(left.join(", ")));
}

void TestModel3DExportStage::directDatasheetGoesToTheDatasheetFolder()
{
    QTemporaryDir output;
    // A file where the staging folder goes: no staging path, the worker writes directly.
    QVERIFY(writeBytes(output.filePath("Lib.datasheet/.tmp"), "x"));
    auto part = savedComponent("C2040");
    // The bytes come with the part, so the stage has the datasheet at hand and the test sets no
    // route for it.
    part->datasheetData = pdfBytes();
    part->datasheetFormat = "pdf";
    DatasheetExportStage stage;
    stage.m_options = optionsFor(output.path(), 0);
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", part}});
    QCOMPARE(record.success, 1);
    QCOMPARE(readAll(output.filePath("Lib.datasheet/C2040.pdf")), pdfBytes());
    QVERIFY(!QFileInfo::exists(output.filePath("C2040.pdf")));
}

void TestModel3DExportStage::datasheetExtensionIsPdfOrHtml()
{
    QTemporaryDir output;
    auto html = savedComponent("C2040");
    html->datasheetData = htmlBytes();
    html->datasheetFormat = "html";
    auto odd = savedComponent("C8545");
    odd->datasheetData = pdfBytes();
    // A format with path separators must not become part of the file name: the expected result is
    // C8545.pdf inside the datasheet folder.
    odd->datasheetFormat = "../../evil";
    DatasheetExportStage stage;
    stage.m_options = optionsFor(output.path(), 0);
    StageRecord record;
    runStage(stage, record, {"C2040", "C8545"}, {{"C2040", html}, {"C8545", odd}});
    QCOMPARE(record.success, 2);
    // Lists the names in full, so an extra file or another extension fails; the HTML part keeps
    // .html next to the PDF one.
    QCOMPARE(QDir(output.filePath("Lib.datasheet")).entryList(QDir::Files),
             (QStringList{"C2040.html", "C8545.pdf"}));
}

void TestModel3DExportStage::previewImagesAreCommittedAsPng()
{
    QTemporaryDir output;
    auto part = savedComponent("C2040");
    // Two JPEGs go in and two PNGs are expected, numbered from 1 in the file names, so the stage
    // has to convert the images and not just copy them.
    part->previewImageData = {testJpeg(1), testJpeg(2)};
    PreviewImagesExportStage stage;
    stage.m_options = optionsFor(output.path(), 0);
    StageRecord record;
    runStage(stage, record, {"C2040"}, {{"C2040", part}});
    QCOMPARE(record.success, 1);
    const QDir folder(output.filePath("Lib.preview"));
    QCOMPARE(folder.entryList(QDir::Files),
             (QStringList{"C2040_preview_1.png", "C2040_preview_2.png"}));
    for (const QString &name : folder.entryList(QDir::Files)) {
        QImage image;
        // Decodes the file, because a JPEG copied under a .png name would pass the check of names
        // above.
        QVERIFY(image.load(folder.filePath(name), "PNG"));
    }
    // Checked on its own, since the listing above holds plain visible files and would not show a
    // hidden staging folder.
    QVERIFY(!QFileInfo::exists(folder.filePath(".tmp")));
}

CORVANE_TEST_MAIN(TestModel3DExportStage)
#include "tst_Model3DExportStage.moc"

/*
 * Checks how a component's 3D model is prepared for a footprint export: which STEP is attached,
 * how its offset and height are worked out, and when the cache or the network is used. The tests
 * build small STEP, OBJ and CAD texts, pass them through Prep::prepare and read the result from
 * the footprint's model_3d. The last test runs a whole export stage and compares its file with one
 * written directly from a prepared footprint. The network client and the cache directory are
 * process-wide settings, so a test that swaps the client must put the shared one back.
 */
#include "export/core/ExporterFactory.h"
#include "export/core/FootprintIrBuilder.h"
#include "services/cache/ComponentCacheService.h"
#include "services/export/FootprintExportStage.h"
#include "services/export/FootprintModel3DPreparation.h"
#include "services/export/TempFileManager.h"
#include "services/export/commit/CommitPaths.h"
#include "support/CacheTestSupport.h"
#include "support/ExportTestSupport.h"
#include "support/FakeNetworkClient.h"
#include "support/ServiceTestData.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace Corvane;
using Prep = FootprintModel3DPreparation;

namespace {

// The STEP text of the example: two vertices at (0,0,0) and (4,2,1), and a point no vertex
// refers to.
QByteArray exampleStep(double lowestZ = 0.0)
{
    // The two used points differ in spacing, number style and letter case, so the parser has to
    // accept both forms. The unused point at 100 exposes a parser that counts every point: the x
    // centre would become 50 instead of 2.
    return QStringLiteral("ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n"
                          "#10=CARTESIAN_POINT('',(0.,0.,%1));\n"
                          "#11 = CARTESIAN_POINT ( 'NONE', ( 4.0, 2.0, 1.0 ) ) ;\n"
                          "#12=CARTESIAN_POINT('',(100.,100.,100.));\n"
                          "#20=VERTEX_POINT('',#10);\n#21=vertex_point('',#11);\n"
                          "ENDSEC;\nEND-ISO-10303-21;\n")
        .arg(lowestZ, 0, 'f', 1)
        .toLatin1();
}

// An OBJ whose lowest vertex is at `bottomMm` millimetres (OBJ units are 2.54 mm).
QByteArray objWithBottom(double bottomMm)
{
    // The other two vertices sit at z 5, so the first one is the lowest only while its written
    // value stays below 5. The largest input here, 1.2, is written as 3.048.
    return QStringLiteral("v 0 0 %1\nv 1 0 5\nv 0 1 5\nf 1 2 3\n")
        .arg(bottomMm * 2.54, 0, 'f', 6)
        .toLatin1();
}

// The two inputs of one prepare call. The footprint's model_3d starts without STEP data, so a STEP
// found there afterwards was put there by prepare.
struct Case
{
    FootprintData footprint;
    QSharedPointer<ComponentData> data;
};

Case makeCase(const QString &uuid, const QByteArray &step, const QByteArray &obj,
              const QString &type = QStringLiteral("smd"))
{
    Case c;
    c.footprint.info.type = type;
    c.data = QSharedPointer<ComponentData>::create();
    c.data->lcscId = QStringLiteral("C1");
    auto model = QSharedPointer<Model3DData>::create();
    model->uuid = uuid;
    model->name = QStringLiteral("Body");
    model->step = step;
    model->raw_obj = QString::fromLatin1(obj);
    c.data->model3DData = model;
    return c;
}

// A raw CAD answer whose footprint holds a 3D outline node of the uuid at height z.
QByteArray outlineCad(const QString &uuid, const QJsonValue &z)
{
    // z is a QJsonValue because the tests pass it both as a string ("1.5") and as a number (2).
    const QJsonObject attrs{{"uuid", uuid}, {"c_etype", "outline3D"}, {"z", z}};
    const QString node =
        "SVGNODE~" +
        QString::fromUtf8(
            QJsonDocument(QJsonObject{{"attrs", attrs}}).toJson(QJsonDocument::Compact));
    // An unrelated track comes first, so the outline has to be searched for among the shapes
    // rather than taken from the first entry.
    const QJsonObject data{{"shape", QJsonArray{"TRACK~1~3~~0 0 1 1~gge1~0", node}}};
    return QJsonDocument(QJsonObject{{"packageDetail", QJsonObject{{"dataStr", data}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class TestFootprintModel3DPreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stepCentre();
    void offsets_data();
    void offsets();
    void smdHeightFromTheOutline();
    void throughHoleKeepsItsTranslation();
    void componentUuidWins();
    void noUuidChangesNothing();
    void malformedCachedStepIsDownloadedOnce();
    void kicadFootprintCarriesThePreparedOffset();

private:
    // Shared by the tests and registered by raw pointer, so it must stay alive until
    // cleanupTestCase unregisters it. Its call list carries over from test to test.
    Test::FakeNetworkClient m_network;
};

void TestFootprintModel3DPreparation::initTestCase()
{
    // The only scripted answer is a failure, so a test that passes has found its model data
    // without a download, unless it installs a client of its own.
    m_network.script({Test::FakeNetworkClient::failure("offline", 404)});
    Prep::setNetworkClientForTesting(&m_network);
    QVERIFY(
        ComponentCacheService::instance()->setCacheDirectory(Test::makeSandbox("cache"), false));
}

void TestFootprintModel3DPreparation::cleanupTestCase()
{
    Prep::setNetworkClientForTesting(nullptr);
}

void TestFootprintModel3DPreparation::stepCentre()
{
    // Starting at 9, a value no check expects, shows that each output is really written.
    double x = 9;
    double y = 9;
    double z = 9;
    QVERIFY(Prep::stepGeometryCenter(exampleStep(), &x, &y, &z));
    QCOMPARE(x, 2.0);
    QCOMPARE(y, 1.0);
    // x and y are midpoints, but z is the lowest vertex: the vertices lie at z 0 and 1, and the
    // result is 0, not 0.5.
    QCOMPARE(z, 0.0);
    // A point that no vertex refers to gives no geometry, so the call reports failure, as it does
    // for empty input.
    QVERIFY(!Prep::stepGeometryCenter("ISO-10303-21;\n#1=CARTESIAN_POINT('',(1.,2.,3.));\n", &x, &y,
                                      &z));
    QVERIFY(!Prep::stepGeometryCenter(QByteArray(), &x, &y, &z));
}

void TestFootprintModel3DPreparation::offsets_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<QByteArray>("obj");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");

    // x and y are the negated centre (2, 1). With an OBJ, z is its lowest height, capped at 0;
    // without one, z is the negated lowest STEP vertex. Each row has its own uuid, so a model
    // cached under one uuid cannot serve another row.
    QTest::addRow("the example") << "u1" << exampleStep() << objWithBottom(-0.5) << -2.0 << -1.0
                                 << -0.5;
    QTest::addRow("no OBJ, centre at 0")
        << "u2" << exampleStep() << QByteArray() << -2.0 << -1.0 << 0.0;
    QTest::addRow("no OBJ, lowest vertex at 3")
        << "u3" << exampleStep(3.0) << QByteArray() << -2.0 << -1.0 << -1.0;
    QTest::addRow("OBJ above 0 counts as 0")
        << "u4" << exampleStep() << objWithBottom(1.2) << -2.0 << -1.0 << 0.0;
}

void TestFootprintModel3DPreparation::offsets()
{
    QFETCH(QString, uuid);
    QFETCH(QByteArray, step);
    QFETCH(QByteArray, obj);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);

    Case c = makeCase(uuid, step, obj);
    Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
    const Model3DData &model = c.footprint.model_3d;
    QCOMPARE(model.uuid, uuid);
    QCOMPARE(model.step, step);
    QCOMPARE(model.step_offset_mm.x, x);
    QCOMPARE(model.step_offset_mm.y, y);
    // "lowest vertex at 3": the centre z (1, the lowest of 3 and 1) lifts by -1.
    QCOMPARE(model.step_offset_mm.z, z);
    QVERIFY(model.raw_obj.isEmpty()); // the OBJ found here never goes into the record
}

void TestFootprintModel3DPreparation::smdHeightFromTheOutline()
{
    double elevation = 0;
    QVERIFY(Prep::outline3DElevation(outlineCad("u5", "1.5"), "u5", &elevation));
    // Outline heights are scaled by 0.254: 1.5 gives 0.381, and 2 gives 0.508 below.
    QCOMPARE(elevation, 0.381);
    QVERIFY(Prep::outline3DElevation(outlineCad("other", 2), "u5", &elevation)); // by c_etype
    QCOMPARE(elevation, 0.508);
    QVERIFY(!Prep::outline3DElevation(outlineCad("u5", "high"), "u5", &elevation));
    QVERIFY(!Prep::outline3DElevation("not json", "u5", &elevation));

    Case c = makeCase("u5", exampleStep(), objWithBottom(0.0));
    c.data->cadDataJson = outlineCad("u5", "1.5");
    Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
    // The expected height is built from 0.38, not from the 0.381 read above, and comes to about
    // -1.496. The negative sign and the division by 0.254 take it back to the outline's scale.
    QCOMPARE(c.footprint.model_3d.translation.z, -(0.38 - 0.000001) / 0.254);
}

void TestFootprintModel3DPreparation::throughHoleKeepsItsTranslation()
{
    Case c = makeCase("u6", exampleStep(), objWithBottom(0.0), "tht");
    // The same outline would replace this value on an smd footprint. Here 7 must survive while the
    // STEP is still attached.
    c.footprint.model_3d.translation.z = 7;
    c.data->cadDataJson = outlineCad("u6", "1.5");
    Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
    QCOMPARE(c.footprint.model_3d.translation.z, 7.0);
    QCOMPARE(c.footprint.model_3d.step, exampleStep());
}

void TestFootprintModel3DPreparation::componentUuidWins()
{
    Case c = makeCase("u7", exampleStep(), objWithBottom(0.0));
    // A uuid already on the footprint is replaced by the one in the component's model record, and
    // the name comes from there too.
    c.footprint.model_3d.uuid = "footprint-uuid";
    Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
    QCOMPARE(c.footprint.model_3d.uuid, QString("u7"));
    QCOMPARE(c.footprint.model_3d.name, QString("Body"));
}

void TestFootprintModel3DPreparation::noUuidChangesNothing()
{
    Case c = makeCase(QString(), exampleStep(), objWithBottom(0.0));
    c.footprint.model_3d.translation.z = 3;
    // Calls recorded by earlier tests would make the emptiness check below fail.
    m_network.clearCalls();
    Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
    QVERIFY(c.footprint.model_3d.step.isEmpty());
    QCOMPARE(c.footprint.model_3d.translation.z, 3.0);
    QVERIFY(m_network.calls().isEmpty());
}

void TestFootprintModel3DPreparation::malformedCachedStepIsDownloadedOnce()
{
    // A malformed STEP file in the cache, and a malformed STEP in the component's own record:
    // each is dropped and the model is downloaded, once.
    ComponentCacheService *cache = ComponentCacheService::instance();
    QVERIFY(!cache->ensureModel3DDir().isEmpty());
    const QString cached = cache->model3DPath("u8", "step");
    for (const QByteArray &own : {QByteArray(), QByteArray("HEADER; not a STEP file")}) {
        // Written anew in each round, because the first round leaves a good model in the cache.
        QVERIFY(Test::writeBytes(cached, "this is not a STEP file"));
        Test::FakeNetworkClient network;
        network.script({Test::FakeNetworkClient::answer(exampleStep())});
        Prep::setNetworkClientForTesting(&network);
        Case c = makeCase("u8", own, objWithBottom(0.0));
        // The warning is expected only when the component's own record holds a bad STEP. It has to
        // be announced before prepare runs, and Qt Test fails the test if it never appears.
        if (!own.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("Ignoring malformed cached STEP for \"C1\" uuid \"u8\""));
        Prep::prepare(c.footprint, c.data, "C1", 0, RunStop::make());
        // Restored before the checks, since a failing QCOMPARE returns at once and would leave the
        // registered pointer aimed at a destroyed local client.
        Prep::setNetworkClientForTesting(&m_network);
        QCOMPARE(network.calls().size(), 1);
        QVERIFY(network.calls().first().url.path().endsWith("/u8"));
        QCOMPARE(c.footprint.model_3d.step, exampleStep());
        QCOMPARE(Test::readBytes(cached), exampleStep()); // the cache holds the good model now
    }
}

void TestFootprintModel3DPreparation::kicadFootprintCarriesThePreparedOffset()
{
    const QString id = "C6186";
    QSharedPointer<ComponentData> part = Test::savedComponent(id);
    QVERIFY(part && part->model3DData && !part->model3DData->uuid.isEmpty());
    const QString uuid = part->model3DData->uuid;
    // Works on a copy, so the OBJ data is set on this object and not on the one savedComponent
    // returned.
    auto withObj = QSharedPointer<ComponentData>::create(*part);
    withObj->model3DObjData = Test::savedAnswer("C6186.obj");
    ComponentCacheService *cache = ComponentCacheService::instance();
    // With the STEP already in the cache under the part's uuid, the stage can take its offset from
    // known geometry: centre (2, 1), hence the -2.0 checked below.
    QVERIFY(Test::writeBytes(cache->model3DPath(uuid, "step"), exampleStep()));

    QTemporaryDir dir;
    CommitPaths::setBackupRootForTesting(dir.filePath("backups"));
    ExportOptions options;
    options.outputPath = dir.filePath("out");
    options.libName = "Lib";
    options.exportSymbol = false;
    options.exportModel3D = true;
    options.exportModel3DFormat = 2; // STEP references carry the STEP offset
    Test::StageRecord record;
    {
        FootprintExportStage stage;
        stage.m_options = options;
        // Attached before start, so that the record cannot miss the stage's result. The wait below
        // keeps the event loop running for up to 120 seconds.
        Test::recordStage(stage, record);
        stage.start({id}, {{id, withObj}});
        QTRY_VERIFY_WITH_TIMEOUT(record.done, 120000);
    }
    CommitPaths::setBackupRootForTesting(QString());
    QCOMPARE(record.success, 1);

    // The same footprint prepared here and written by the KiCad writer.
    FootprintData prepared = *withObj->footprintData;
    // Prepares a copy, because the unprepared footprintData is needed again for the plain export
    // at the end.
    Prep::prepare(prepared, withObj, id, 0, RunStop::make());
    QCOMPARE(prepared.model_3d.step_offset_mm.x, -2.0);
    auto exporter = createFootprintExporter(0);
    QVERIFY(exporter->exportFootprintLibrary({buildFootprintIr(prepared)}, "Lib",
                                             dir.filePath("direct.pretty"), false, true, QString(),
                                             QString(), false, dir.filePath("out")));
    // The name comes from the direct export and is then looked up in the stage's output, so both
    // must name the file alike as well as match byte for byte.
    const QString file = QDir(dir.filePath("direct.pretty")).entryList({"*.kicad_mod"}).value(0);
    const QByteArray written = Test::readFile(dir.filePath("out/Lib.pretty/" + file));
    QCOMPARE(written, Test::readFile(dir.filePath("direct.pretty/" + file)));
    // Without the preparation the model would sit elsewhere.
    auto plain = createFootprintExporter(0);
    QVERIFY(plain->exportFootprintLibrary({buildFootprintIr(*withObj->footprintData)}, "Lib",
                                          dir.filePath("plain.pretty"), false, true, QString(),
                                          QString(), false, dir.filePath("out")));
    // Guards the equality above: if the offset never reached the file, all three exports would
    // match and that check would prove nothing.
    QVERIFY(written != Test::readFile(dir.filePath("plain.pretty/" + file)));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output is included below, after the class it
// describes.
CORVANE_TEST_GUILESS_MAIN(TestFootprintModel3DPreparation)

#include "tst_FootprintModel3DPreparation.moc"

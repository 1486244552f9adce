#include "core/logging/LogTypes.h"
#include "services/cache/ComponentCacheReadCoordinator.h"
#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

class TestComponentCacheReadCoordinator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void brokenCadAnswerGoesToTrashOnRead();
    void foreignFilesStayWhereTheyAre();
    void previewImages();
    void componentFromMetadata();
    void rejectsBroken3DReference_data();
    void rejectsBroken3DReference();
    void datasheetFollowsRememberedFormat();
    void modelsAreCheckedOnReadAndCopy();
    void memoryHitDoesNotMakeCadData();

private:
    QString m_root;
    std::unique_ptr<ComponentCacheService> m_cache;
};

void TestComponentCacheReadCoordinator::init()
{
    m_root = makeSandbox("read") + "/cache";
    m_cache = makeCacheService(m_root);
    QVERIFY(writeOwnedComponent(m_root, "C2040"));
}

void TestComponentCacheReadCoordinator::brokenCadAnswerGoesToTrashOnRead()
{
    QVERIFY(writeBytes(m_root + "/C2040/cad_data.json", "[1, 2]"));
    // Only looked at, never moved, by the quick check.
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    QVERIFY(QFileInfo::exists(m_root + "/C2040/cad_data.json"));
    const auto before = snapshotTree(m_root);
    QVERIFY(m_cache->loadCadData("c2040").isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/cad_data.json", "[1, 2]"));
    auto expected = before;
    expected.remove("C2040/cad_data.json");
    QCOMPARE(snapshotTree(m_root), expected);

    m_cache->saveCadData("C2040", cadResultBytes(), 0);
    QVERIFY(m_cache->hasSymbolFootprintCache("c2040"));
    QCOMPARE(m_cache->loadCadData("C2040"), cadResultBytes());
}

void TestComponentCacheReadCoordinator::foreignFilesStayWhereTheyAre()
{
    // A folder without owner stamp: its files are neither read nor moved.
    QVERIFY(writeJson(m_root + "/C2041/component.json", {{"lcscId", "C2041"}, {"name", "x"}}));
    QVERIFY(writeBytes(m_root + "/C2041/cad_data.json", "[]"));
    QVERIFY(writeBytes(m_root + "/C2041/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(m_root + "/C2041/datasheet.pdf", "broken"));
    const auto before = snapshotTree(m_root);
    QVERIFY(m_cache->loadCadData("C2041").isEmpty());
    QVERIFY(m_cache->loadPreviewImage("C2041", 0).isEmpty());
    QVERIFY(m_cache->loadDatasheet("C2041").isEmpty());
    QCOMPARE(snapshotTree(m_root), before);
}

void TestComponentCacheReadCoordinator::previewImages()
{
    QVERIFY(writeBytes(m_root + "/C2040/preview_0.jpg", pngBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/preview_1.jpg", htmlBytes()));
    QVERIFY(writeBytes(m_root + "/C2040/preview_3.jpg", pngBytes()));
    QCOMPARE(m_cache->loadPreviewImage("C2040", 0), pngBytes());
    QVERIFY(m_cache->loadPreviewImage("C2040", 1).isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/preview_1.jpg", htmlBytes()));
    const auto before = snapshotTree(m_root);
    QVERIFY(m_cache->loadPreviewImage("C2040", 3).isEmpty());
    QVERIFY(m_cache->loadPreviewImage("C2040", -1).isEmpty());
    QCOMPARE(snapshotTree(m_root), before);
}

void TestComponentCacheReadCoordinator::componentFromMetadata()
{
    QVERIFY(writeOwnedComponent(
        m_root, "C2040",
        ownedMetadata("C2040", {{"manufacturer", "Maker"},
                                {"prefix", 7},
                                {"previewImages", QJsonArray{"//img.example.com/a.jpg", "  ",
                                                             "//img.example.com/a.jpg"}},
                                {"model3duuid", "m-1"},
                                {"model3dName", "Body"},
                                {"model3dTranslation", QJsonObject{{"x", 1.5}}}})));
    const QSharedPointer<ComponentData> data = m_cache->loadComponentData("c2040");
    QVERIFY(data);
    QCOMPARE(data->lcscId, QStringLiteral("c2040"));
    QCOMPARE(data->name, QStringLiteral("Part C2040"));
    QCOMPARE(data->manufacturer, QStringLiteral("Maker"));
    QCOMPARE(data->prefix, QString()); // not a string
    QCOMPARE(data->datasheetFormat, QString());
    QCOMPARE(data->previewImages,
             QStringList({"https://img.example.com/a.jpg", "https://img.example.com/a.jpg"}));
    QVERIFY(data->model3DData);
    QCOMPARE(data->model3DData->uuid, QStringLiteral("m-1"));
    QCOMPARE(data->model3DData->name, QStringLiteral("Body"));
    QCOMPARE(data->model3DData->translation.x, 1.5);
    QVERIFY(data->symbolData.isNull());
    QCOMPARE(m_cache->loadMetadata("C2040").value("manufacturer").toString(),
             QStringLiteral("Maker"));

    QVERIFY(m_cache->loadComponentData("C2041").isNull());
}

void TestComponentCacheReadCoordinator::rejectsBroken3DReference_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<bool>("warned");
    QTest::addRow("translation as text")
        << QJsonObject{{"model3duuid", "m"}, {"model3dTranslation", "1,2,3"}} << true;
    QTest::addRow("empty uuid") << QJsonObject{{"model3duuid", ""}} << true;
    QTest::addRow("rotation with text coordinate")
        << QJsonObject{{"model3duuid", "m"}, {"model3dRotation", QJsonObject{{"z", "90"}}}} << true;
}

void TestComponentCacheReadCoordinator::rejectsBroken3DReference()
{
    QFETCH(QJsonObject, extra);
    QFETCH(bool, warned);
    QVERIFY(writeOwnedComponent(m_root, "C2040", ownedMetadata("C2040", extra)));
    LogCollector log;
    QVERIFY(m_cache->loadComponentData("C2040").isNull());
    QCOMPARE(log.messages(int(LogLevel::Warn))
                 .contains("Rejected component cache with invalid 3D metadata: C2040"),
             warned);
    // Reading the object itself without the check refuses a coordinate that is no number.
    QJsonObject notFinite = ownedMetadata("C2040", {{"model3duuid", "m"}});
    notFinite.insert("model3dRotation", QJsonObject{{"z", "x"}});
    QVERIFY(readCachedComponentMetadata("C2040", notFinite).isNull());
}

void TestComponentCacheReadCoordinator::datasheetFollowsRememberedFormat()
{
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.html", htmlBytes()));
    QCOMPARE(m_cache->loadDatasheet("C2040"), htmlBytes()); // no format stored: the one there
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.pdf", pdfBytes()));
    QCOMPARE(m_cache->loadDatasheet("C2040"), pdfBytes()); // pdf first
    QVERIFY(writeOwnedComponent(m_root, "C2040",
                                ownedMetadata("C2040", {{"datasheetFormat", "html"}})));
    QCOMPARE(m_cache->loadDatasheet("C2040"), htmlBytes());
    QVERIFY(writeBytes(m_root + "/C2040/datasheet.html", pdfBytes()));
    QVERIFY(m_cache->loadDatasheet("C2040").isEmpty());
    QVERIFY(isInTrash(m_root + "/C2040/datasheet.html", pdfBytes()));
}

void TestComponentCacheReadCoordinator::modelsAreCheckedOnReadAndCopy()
{
    m_cache->saveModel3D("good", objBytes(), "obj", 0);
    QVERIFY(writeBytes(m_root + "/model3d/bad.step", "not a step file"));
    const QString out = makeSandbox("read-export");
    QVERIFY(writeBytes(out + "/models/good.obj", "old export"));

    LogCollector log;
    QVERIFY(m_cache->copyModel3DToFile("good", "OBJ", out + "/models/good.obj"));
    QCOMPARE(readBytes(out + "/models/good.obj"), objBytes());
    QVERIFY(m_cache->copyModel3DToFile("good", "obj", out + "/new/deeper/good.obj"));
    QCOMPARE(readBytes(out + "/new/deeper/good.obj"), objBytes());

    QVERIFY(!m_cache->copyModel3DToFile("bad", "step", out + "/bad.step"));
    QVERIFY(!QFileInfo::exists(out + "/bad.step"));
    QVERIFY(isInTrash(m_root + "/model3d/bad.step", "not a step file"));
    QVERIFY(log.contains("copyModel3DToFile: Failed to copy " + m_root + "/model3d/bad.step -> " +
                         out + "/bad.step"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^model3DPath: invalid uuid"));
    QVERIFY(!m_cache->copyModel3DToFile("../good", "obj", out + "/x.obj"));
    QVERIFY(log.contains("copyModel3DToFile: Source file does not exist: "));
    QVERIFY(!m_cache->copyModel3DToFile("missing", "obj", out + "/x.obj"));
    QVERIFY(!QFileInfo::exists(out + "/x.obj"));

    QCOMPARE(m_cache->loadModel3D("good", "obj"), objBytes());
    QVERIFY(writeBytes(m_root + "/model3d/broken.wrl", "#VRML V2.0 utf8"));
    QVERIFY(m_cache->loadModel3D("broken", "wrl").isEmpty());
    QVERIFY(isInTrash(m_root + "/model3d/broken.wrl", "#VRML V2.0 utf8"));
}

void TestComponentCacheReadCoordinator::memoryHitDoesNotMakeCadData()
{
    ComponentData data;
    data.name = "RP2040";
    m_cache->saveComponentMetadata("C2040", data, 0, false);
    LogCollector log;
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2040"));
    QVERIFY(log.contains("hasSymbolFootprintCache: memory hit for C2040, cad_data.json exists: 0"));
    QVERIFY(!m_cache->hasSymbolFootprintCache("C2041"));
    QVERIFY(log.contains("hasSymbolFootprintCache: no cad_data.json for C2041"));
}

CORVANE_TEST_GUILESS_MAIN(TestComponentCacheReadCoordinator)
#include "tst_ComponentCacheReadCoordinator.moc"

/*
 * Exports one saved component's debug data into a temporary folder and checks which files come
 * out, then checks that unusable input is refused with a warning and leaves nothing on disk. The
 * files follow from what the component holds, so one component is exported bare and then again
 * with more data.
 */
#include "services/export/DebugExportHelper.h"
#include "support/ExportTestSupport.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

class TestDebugExportHelper : public QObject
{
    Q_OBJECT

private slots:
    void writesWhatIsPresent();
    void refusesWhatCannotBeAFolder();
};

void TestDebugExportHelper::writesWhatIsPresent()
{
    QTemporaryDir dir;
    auto part = Test::savedComponent("C2040");
    QVERIFY(part);
    // Resetting and clearing happen on a copy, so the saved component itself keeps its footprint,
    // CAD data and previews.
    auto bare = QSharedPointer<ComponentData>::create(*part);
    bare->footprintData.reset();
    bare->cadDataJson.clear();
    bare->previewImages.clear();
    QVERIFY(
        DebugExportHelper::exportComponentDebugData("C2040", bare, dir.path(), RunStop::make()));
    const QString folder = dir.filePath("debug/C2040");
    // Sorting by name fixes the order the list is compared in, and Hidden makes a leftover dot
    // file fail the check too.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"component_info.json", "symbol.json"}));
    const QJsonObject info =
        QJsonDocument::fromJson(Test::readFile(folder + "/component_info.json")).object();
    QCOMPARE(info.value("lcscId").toString(), QString("C2040"));
    QVERIFY(!info.contains("previewImages"));

    // The second export goes into the same folder: component_info.json is written anew, now with
    // previewImages, and cad_raw.json joins it.
    bare->previewImages = {"https://example.invalid/a.jpg"};
    bare->cadDataJson = "{}";
    QVERIFY(
        DebugExportHelper::exportComponentDebugData("C2040", bare, dir.path(), RunStop::make()));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"cad_raw.json", "component_info.json", "symbol.json"}));
    QCOMPARE(QJsonDocument::fromJson(Test::readFile(folder + "/component_info.json"))
                 .object()
                 .value("previewImages")
                 .toArray()
                 .size(),
             1);
}

void TestDebugExportHelper::refusesWhatCannotBeAFolder()
{
    QTemporaryDir dir;
    auto part = Test::savedComponent("C2040");
    // The expected warning has to be announced before the call, and the test fails if it never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("data is null"));
    QVERIFY(!DebugExportHelper::exportComponentDebugData("C2040", {}, dir.path(), RunStop::make()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid part number"));
    QVERIFY(!DebugExportHelper::exportComponentDebugData("../C2040", part, dir.path(),
                                                         RunStop::make()));
    QVERIFY(!QFileInfo::exists(dir.filePath("debug")));
}

CORVANE_TEST_GUILESS_MAIN(TestDebugExportHelper)

#include "tst_DebugExportHelper.moc"

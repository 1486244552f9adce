/*
 * Runs export messages through exportMessageText under one interface language per row and compares
 * the text that comes back. The data slot supplies language, message and expected text; the test
 * slot loads that language's catalogue from the resources, installs it, makes the call and takes
 * it out again. The catalogue must be installed before the call, because the result depends on the
 * one active at that moment.
 */
#include "viewmodels/ExportMessageText.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

using namespace Corvane;

// The export's own reasons are shown in the interface language, in both catalogues; other texts
// are shown as they came.
class TestExportMessageText : public QObject
{
    Q_OBJECT

private slots:
    void shownInTheLanguage_data();
    void shownInTheLanguage();
};

void TestExportMessageText::shownInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // Carries three values, the library name, the folder and the process number, which the Chinese
    // sentence has to bring back in its own places.
    const QString lock = QStringLiteral("Library \"Lib\" in /data/out is being written by another "
                                        "conversion (process 4711); nothing was changed. Run "
                                        "again when it has finished.");
    QTest::addRow("missing data, English") << "en"
                                           << "Component preload data missing"
                                           << "Component data could not be read";
    QTest::addRow("missing data, Chinese") << "zh_CN"
                                           << "Component preload data missing"
                                           << "未能读取元器件数据";
    // This message is Chinese at its source, so here the English catalogue has to change it, while
    // the Chinese row below gets it back unchanged.
    QTest::addRow("LibrePCB model, English") << "en"
                                             << "LibrePCB 库缺少 STEP 3D 模型"
                                             << "The LibrePCB library lacks the STEP 3D model";
    QTest::addRow("LibrePCB model, Chinese") << "zh_CN"
                                             << "LibrePCB 库缺少 STEP 3D 模型"
                                             << "LibrePCB 库缺少 STEP 3D 模型";
    QTest::addRow("PcbLib model, Chinese") << "zh_CN"
                                           << "STEP 3D model was not embedded in PcbLib"
                                           << "STEP 3D 模型未嵌入 PcbLib";
    QTest::addRow("locked library, English")
        << "en" << lock
        << "Library \"Lib\" in /data/out is being written by another conversion (process 4711); "
           "nothing was changed. Run again when it has finished.";
    QTest::addRow("locked library, Chinese") << "zh_CN" << lock
                                             << "库“Lib”（/data/out）正在被另一个转换写入（进程 "
                                                "4711）；未做任何更改。请在它完成后重试。";
    // The process part is optional: with it cut out, the message must still be recognised and the
    // translation must drop its bracket too.
    QTest::addRow("locked library without process, Chinese")
        << "zh_CN" << QString(lock).remove(" (process 4711)")
        << "库“Lib”（/data/out）正在被另一个转换写入；未做任何更改。请在它完成后重试。";
    QTest::addRow("part not found, English") << "en"
                                             << "No result"
                                             << "Component not found (404)";
    // The explanation goes in front and the original host message stays behind the colon, so the
    // detail is not lost.
    QTest::addRow("network, Chinese")
        << "zh_CN"
        << "Host easyeda.invalid not found"
        << "网络错误，无法连接到服务，请检查网络后重试：Host easyeda.invalid not found";
    // The markup comes back as it is, neither escaped nor stripped.
    QTest::addRow("outside text") << "en"
                                  << "HTTP 500: <b>Internal</b>"
                                  << "HTTP 500: <b>Internal</b>";
    QTest::addRow("empty") << "zh_CN"
                           << ""
                           << "";
}

void TestExportMessageText::shownInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QCOMPARE(exportMessageText(message), expected);
    // Taken out while the translator still exists, so the next row starts with its own catalogue
    // alone.
    QCoreApplication::removeTranslator(&translator);
}

CORVANE_TEST_MAIN(TestExportMessageText)

#include "tst_ExportMessageText.moc"

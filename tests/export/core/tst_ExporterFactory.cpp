#include "export/core/ExporterFactory.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

class TestExporterFactory : public QObject
{
    Q_OBJECT

private slots:
    void exportersByTarget_data();
    void exportersByTarget();
    void kicadExporters();
    void everyCallMakesANewExporter();
};

void TestExporterFactory::exportersByTarget_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("footprint");
    QTest::addColumn<bool>("symbol");
    QTest::addRow("kicad") << 0 << true << true;
    // Every target has a symbol writer, and all but OrCAD Capture (symbols only) a footprint
    // writer; combined writers serve both sides with one object.
    const char *others[] = {"altium", "xpedition", "allegro", "pads",     "eagle",
                            "pcad",   "cadstar",   "orcad",   "librepcb", "horizon"};
    for (int target = 1; target <= 10; ++target)
        QTest::addRow("%s", others[target - 1])
            << target << (target != int(TargetFormat::Orcad)) << true;
    QTest::addRow("-1") << -1 << false << false;
    QTest::addRow("11") << 11 << false << false;
}

void TestExporterFactory::exportersByTarget()
{
    QFETCH(int, target);
    QFETCH(bool, footprint);
    QFETCH(bool, symbol);
    QCOMPARE(createFootprintExporter(target) != nullptr, footprint);
    QCOMPARE(createSymbolExporter(target) != nullptr, symbol);
}

void TestExporterFactory::kicadExporters()
{
    const auto footprints = createFootprintExporter(TargetFormat::KiCad);
    QVERIFY(footprints);
    QCOMPARE(footprints->fileExtension(), QStringLiteral(".pretty"));
    QVERIFY(footprints->isDirectoryOutput());
    QVERIFY(footprints->diagnostics().isEmpty());
    const auto symbols = createSymbolExporter(TargetFormat::KiCad);
    QVERIFY(symbols);
    QCOMPARE(symbols->fileExtension(), QStringLiteral(".kicad_sym"));
    QVERIFY(!symbols->isDirectoryOutput());
    QVERIFY(symbols->takeAuxiliaryFiles().isEmpty());
    // The KiCad footprint writer is not a combined one.
    QVERIFY(dynamic_cast<ISymbolExporter *>(footprints.get()) == nullptr);
}

void TestExporterFactory::everyCallMakesANewExporter()
{
    const auto first = createSymbolExporter(0);
    const auto second = createSymbolExporter(0);
    QVERIFY(first && second && first.get() != second.get());
    const auto footprintA = createFootprintExporter(0);
    const auto footprintB = createFootprintExporter(0);
    QVERIFY(footprintA.get() != footprintB.get());
}

CORVANE_TEST_GUILESS_MAIN(TestExporterFactory)
#include "tst_ExporterFactory.moc"

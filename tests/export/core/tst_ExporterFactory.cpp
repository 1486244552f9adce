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
    const auto footprints = createFootprintExporter(target);
    const auto symbols = createSymbolExporter(target);
    QCOMPARE(footprints != nullptr, footprint);
    QCOMPARE(symbols != nullptr, symbol);
    // Each run gets exporters of its own: a second call never hands out the same object.
    if (footprint)
        QVERIFY(createFootprintExporter(target).get() != footprints.get());
    if (symbol)
        QVERIFY(createSymbolExporter(target).get() != symbols.get());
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

CORVANE_TEST_GUILESS_MAIN(TestExporterFactory)
#include "tst_ExporterFactory.moc"

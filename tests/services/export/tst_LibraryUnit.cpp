#include "export/core/ExporterFactory.h"
#include "export/core/IFootprintExporter.h"
#include "export/core/ISymbolExporter.h"
#include "export/core/TargetFormat.h"
#include "services/export/ExportPlan.h"
#include "services/export/LibraryUnit.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

// Which files of a run form one library that a start after a kill leaves the run's whole or
// the user's whole, decided for every target against what its writers make.
class TestLibraryUnit : public QObject
{
    Q_OBJECT

private slots:
    void everyTargetIsDecided_data();
    void everyTargetIsDecided();
    void oneUnitIsOneLibrary();
};

void TestLibraryUnit::everyTargetIsDecided_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("unit");
    QTest::addColumn<QString>("why"); // where there is none
    QTest::newRow("KiCad") << int(TargetFormat::KiCad) << false
                           << "footprints merged one by one, never removed";
    QTest::newRow("Altium") << int(TargetFormat::Altium) << true << "";
    QTest::newRow("Xpedition") << int(TargetFormat::Xpedition) << true << "";
    QTest::newRow("Allegro") << int(TargetFormat::Allegro) << false << "one folder";
    QTest::newRow("PADS") << int(TargetFormat::Pads) << true << "";
    QTest::newRow("Eagle") << int(TargetFormat::Eagle) << false << "one file";
    QTest::newRow("P-CAD") << int(TargetFormat::Pcad) << true << "";
    QTest::newRow("CADSTAR") << int(TargetFormat::Cadstar) << false << "one file";
    QTest::newRow("OrCAD") << int(TargetFormat::Orcad) << false << "symbols alone";
    QTest::newRow("LibrePCB") << int(TargetFormat::LibrePcb) << false << "one folder";
    QTest::newRow("Horizon") << int(TargetFormat::Horizon) << false << "one folder";
}

// A target whose writers make a symbol library and a footprint library of their own, which the
// run replaces whole, has a unit; one whose writers make one library, or symbols alone, has
// none; KiCad, which adds footprints one by one, none either. A writer added or changed shows
// here.
void TestLibraryUnit::everyTargetIsDecided()
{
    QFETCH(int, format);
    QFETCH(bool, unit);
    QFETCH(QString, why);
    const QString key = LibraryUnit::of(format, QStringLiteral("/out"), QStringLiteral("M"));
    QCOMPARE(!key.isEmpty(), unit);
    const auto footprints = createFootprintExporter(format);
    const auto symbols = createSymbolExporter(format);
    const bool twoLibraries = footprints && symbols &&
                              !ExportPlan::isCombinedLibraryFormat(format) &&
                              footprints->fileExtension() != symbols->fileExtension();
    if (why.startsWith(QLatin1String("one "))) {
        QVERIFY(ExportPlan::isCombinedLibraryFormat(format));
        QCOMPARE(footprints->isDirectoryOutput(), why == QLatin1String("one folder"));
    } else if (why == QLatin1String("symbols alone")) {
        QVERIFY(!footprints);
        QVERIFY(symbols);
    } else {
        QVERIFY(twoLibraries);
        // KiCad's footprint library is a folder of one file per footprint.
        if (!unit)
            QVERIFY(footprints->isDirectoryOutput());
    }
    if (unit)
        QVERIFY(twoLibraries);
}

// Every file of one library has the same unit, however its folder is spelt; another library's
// files, of another name or folder or target, have another.
void TestLibraryUnit::oneUnitIsOneLibrary()
{
    const int pads = int(TargetFormat::Pads);
    const QString unit = LibraryUnit::of(pads, QStringLiteral("/out/lib"), QStringLiteral("M"));
    QCOMPARE(LibraryUnit::of(pads, QStringLiteral("/out/./x/../lib/"), QStringLiteral("M")), unit);
    QVERIFY(LibraryUnit::of(pads, QStringLiteral("/out/lib"), QStringLiteral("N")) != unit);
    QVERIFY(LibraryUnit::of(pads, QStringLiteral("/out/other"), QStringLiteral("M")) != unit);
    QVERIFY(LibraryUnit::of(int(TargetFormat::Altium), QStringLiteral("/out/lib"),
                            QStringLiteral("M")) != unit);
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryUnit)

#include "tst_LibraryUnit.moc"

/*
 * Checks the plan that buildExportPlan derives from the options, the requested ids and the
 * preloaded components. The first table passes no components and looks only at the types and
 * stages that a format and its flags lead to. The second passes five ids and looks at how they
 * split into exportable and missing ones. Both build their options through optionsFor, so a row
 * needs just a format number and a set of flags.
 */
#include "services/export/ExportPlan.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

// The plan as one table over the eleven targets and the option combinations that change it.
class TestExportPlan : public QObject
{
    Q_OBJECT

private slots:
    void stagesByFormat_data();
    void stagesByFormat();
    void exportableComponents_data();
    void exportableComponents();
};

namespace {

// Each flag is a bit of its own, so a row can join them: Symbol | Model is 5, which optionsFor
// splits again into symbols and models on, the rest off.
enum Flag { Symbol = 1, Footprint = 2, Model = 4, Preview = 8, Datasheet = 16 };

ExportOptions optionsFor(int format, int flags)
{
    ExportOptions options;
    options.targetFormat = format;
    options.exportSymbol = flags & Symbol;
    options.exportFootprint = flags & Footprint;
    options.exportModel3D = flags & Model;
    options.exportPreviewImages = flags & Preview;
    options.exportDatasheet = flags & Datasheet;
    return options;
}

// A record without a symbol or footprint keeps a null pointer there, which is how the rows model a
// part that lacks one.
QSharedPointer<ComponentData> component(const QString &id, bool symbol, bool footprint)
{
    auto data = QSharedPointer<ComponentData>::create();
    data->lcscId = id;
    if (symbol)
        data->symbolData = QSharedPointer<SymbolData>::create();
    if (footprint)
        data->footprintData = QSharedPointer<FootprintData>::create();
    return data;
}

} // namespace

void TestExportPlan::stagesByFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("typeNames");
    QTest::addColumn<int>("stageCount");
    QTest::addColumn<bool>("model3DStage");

    const int all = Symbol | Footprint | Model;
    const QStringList three{"Symbol", "Footprint", "Model3D"};
    for (int format : {0, 2, 4, 6})
        QTest::addRow("format %d, all", format) << format << all << three << 3 << true;
    // Still three types but only two stages and no model stage, so the stage count can't be read
    // off the type names.
    QTest::addRow("Altium, all") << 1 << all << three << 2 << false;
    for (int format : {3, 9, 10})
        QTest::addRow("format %d, all", format)
            << format << all << QStringList{"Footprint", "Model3D"} << 1 << false;
    for (int format : {5, 7})
        QTest::addRow("format %d, all", format)
            << format << all << QStringList{"Footprint", "Model3D"} << 2 << true;
    // Footprint is asked for yet missing from the types: this format drops it, and the
    // footprints-only row below ends with no stage at all.
    QTest::addRow("OrCAD, all") << 8 << all << QStringList{"Symbol", "Model3D"} << 2 << true;

    QTest::addRow("default KiCad")
        << 0 << (Symbol | Footprint) << QStringList{"Symbol", "Footprint"} << 2 << false;
    // A lone flag has the enum's type, and the column holds int, so it needs the cast; joined
    // flags are int already.
    QTest::addRow("LibrePCB symbols only")
        << 9 << int(Symbol) << QStringList{"Symbol"} << 1 << false;
    // Footprint is in the types though its flag is off: here models bring it along. The Allegro
    // row below does the same, the LibrePCB one does not.
    QTest::addRow("Altium symbols and models")
        << 1 << (Symbol | Model) << QStringList{"Symbol", "Footprint", "Model3D"} << 2 << false;
    QTest::addRow("OrCAD footprints only") << 8 << int(Footprint) << QStringList{} << 0 << false;
    QTest::addRow("Allegro models only")
        << 3 << int(Model) << QStringList{"Footprint", "Model3D"} << 1 << false;
    QTest::addRow("LibrePCB symbols and models")
        << 9 << (Symbol | Model) << QStringList{"Symbol", "Model3D"} << 1 << false;
    QTest::addRow("previews and datasheets")
        << 0 << (Preview | Datasheet) << QStringList{"PreviewImages", "Datasheet"} << 2 << false;
    // A number outside the known formats plans the same as formats 0, 2, 4 and 6 with these flags.
    QTest::addRow("unknown format") << 42 << (Symbol | Footprint | Model)
                                    << QStringList{"Symbol", "Footprint", "Model3D"} << 3 << true;
}

void TestExportPlan::stagesByFormat()
{
    QFETCH(int, format);
    QFETCH(int, flags);
    QFETCH(QStringList, typeNames);
    QFETCH(int, stageCount);
    QFETCH(bool, model3DStage);

    const ExportPlan plan = buildExportPlan(optionsFor(format, flags), {}, {});
    QCOMPARE(plan.typeNames(), typeNames);
    QCOMPARE(plan.stageCount(), stageCount);
    QCOMPARE(plan.model3DStage, model3DStage);
    // Holds for every row: the symbol stage and the footprint stage standing in for it never run
    // together.
    QVERIFY(!(plan.symbolStage && plan.footprintStageAsSymbol));
}

void TestExportPlan::exportableComponents_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QStringList>("exportable");

    // C1001 has both records, C1002 only a symbol, C1003 only a footprint, C1004 is not preloaded,
    // C1005 is not a valid record.
    QTest::addRow("KiCad symbols and footprints")
        << 0 << (Symbol | Footprint) << QStringList{"C1001"};
    QTest::addRow("LibrePCB symbols only") << 9 << int(Symbol) << QStringList{"C1001", "C1002"};
    // C1002 has a symbol but is left out, since models bring the footprint into this plan and it
    // has none.
    QTest::addRow("Altium symbols and models") << 1 << (Symbol | Model) << QStringList{"C1001"};
    // The footprint flag has no effect for this format, so C1002 passes on its symbol alone.
    QTest::addRow("OrCAD footprints on")
        << 8 << (Symbol | Footprint) << QStringList{"C1001", "C1002"};
    QTest::addRow("Xpedition models only")
        << 2 << int(Model) << QStringList{"C1001", "C1002", "C1003"};
    QTest::addRow("previews only") << 0 << int(Preview) << QStringList{"C1001", "C1002", "C1003"};
}

void TestExportPlan::exportableComponents()
{
    QFETCH(int, format);
    QFETCH(int, flags);
    QFETCH(QStringList, exportable);

    QMap<QString, QSharedPointer<ComponentData>> preloaded;
    preloaded.insert("C1001", component("C1001", true, true));
    preloaded.insert("C1002", component("C1002", true, false));
    preloaded.insert("C1003", component("C1003", false, true));
    // Symbol and footprint are both there, so only the id X1005 under the key C1005 can keep this
    // one out.
    preloaded.insert("C1005", component("X1005", true, true));
    const QStringList ids{"C1001", "C1002", "C1003", "C1004", "C1005"};
    const ExportPlan plan = buildExportPlan(optionsFor(format, flags), ids, preloaded);
    QCOMPARE(plan.exportableComponentIds, exportable);
    // Every id must land in exactly one list, in the order asked for: with C1001 and C1002
    // exportable, missing is C1003, C1004, C1005.
    QStringList missing = ids;
    for (const QString &id : exportable)
        missing.removeOne(id);
    QCOMPARE(plan.missingComponentIds, missing);
}

CORVANE_TEST_GUILESS_MAIN(TestExportPlan)

#include "tst_ExportPlan.moc"

#include "export/core/TargetFormat.h"
#include "model/FootprintData.h"
#include "model/SymbolData.h"
#include "services/export/LibraryNameResolver.h"
#include "support/ExportTestSupport.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace Corvane;

// The names the resolver gives parts that share footprint and symbol names, as each target
// compares names: the first part keeps its name, an identical footprint is shared, another one
// gets the part number appended within the target's length limit, and the symbol's link
// follows.

namespace {

// A row's parts: footprint name, whether its pads are the first part's (true) or wider.
struct PartSpec
{
    QString footprint;
    bool sameGeometry = true;
};

} // namespace

Q_DECLARE_METATYPE(QList<int>)

class TestLibraryNameResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();

private:
    QSharedPointer<ComponentData> m_part;
};

void TestLibraryNameResolver::initTestCase()
{
    // The first saved answer with pads and a symbol.
    for (const QString &id : Test::savedComponentIds()) {
        const QSharedPointer<ComponentData> part = Test::savedComponent(id);
        if (part && part->footprintData && !part->footprintData->pads.isEmpty() &&
            part->symbolData) {
            m_part = part;
            break;
        }
    }
    QVERIFY2(m_part, "no saved answer with pads and a symbol");
}

void TestLibraryNameResolver::names_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("footprints"); // names as imported
    QTest::addColumn<QList<int>>("geometry");    // parts of one number share a geometry
    QTest::addColumn<QStringList>("expected");   // names decided
    QTest::addColumn<QStringList>("holders");    // the part each one is written by

    const QString long40 = QString(40, QLatin1Char('R'));
    QTest::addRow("kicad: shared, then another geometry")
        << int(TargetFormat::KiCad) << QStringList{"R0402", "R0402", "R0402"} << QList<int>{0, 0, 1}
        << QStringList{"R0402", "R0402", "R0402_C3"} << QStringList{"", "C1", ""};
    QTest::addRow("altium: case and blanks do not make names differ")
        << int(TargetFormat::Altium) << QStringList{"R0402", " r0402 ", "r0402"}
        << QList<int>{0, 1, 0} << QStringList{"R0402", "r0402_C2", "R0402"}
        << QStringList{"", "", "C1"};
    QTest::addRow("pads: the suffix survives the 40-character limit")
        << int(TargetFormat::Pads) << QStringList{long40, long40 + "X"} << QList<int>{0, 1}
        << QStringList{long40, QString(37, QLatin1Char('R')) + "_C2"} << QStringList{"", ""};
    QTest::addRow("eagle: names that clean to one are one")
        << int(TargetFormat::Eagle) << QStringList{"R 0402", "R_0402"} << QList<int>{0, 1}
        << QStringList{"R 0402", "R_0402_C2"} << QStringList{"", ""};
    QTest::addRow("eagle: an identical footprint under a name that cleans alike is shared")
        << int(TargetFormat::Eagle) << QStringList{"R 0402", "R_0402"} << QList<int>{0, 0}
        << QStringList{"R 0402", "R 0402"} << QStringList{"", "C1"};
    QTest::addRow("pcad: a new name never takes one another part brings")
        << int(TargetFormat::Pcad) << QStringList{"R0402", "R0402", "R0402_C2"}
        << QList<int>{0, 1, 2} << QStringList{"R0402", "R0402_C2_2", "R0402_C2"}
        << QStringList{"", "", ""};
}

void TestLibraryNameResolver::names()
{
    QFETCH(int, format);
    QFETCH(QStringList, footprints);
    QFETCH(QList<int>, geometry);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, holders);

    QStringList ids;
    QMap<QString, QSharedPointer<ComponentData>> data;
    for (qsizetype i = 0; i < footprints.size(); ++i) {
        auto part = QSharedPointer<ComponentData>::create(*m_part);
        auto footprint = QSharedPointer<FootprintData>::create(*part->footprintData);
        footprint->info.name = footprints.at(i);
        footprint->pads[0].width *= 1.0 + geometry.at(i);
        part->footprintData = footprint;
        auto symbol = QSharedPointer<SymbolData>::create(*part->symbolData);
        symbol->info.package = footprints.at(i);
        part->symbolData = symbol;
        const QString id = QStringLiteral("C%1").arg(i + 1);
        ids << id;
        data.insert(id, part);
    }
    const LibraryNameResolver resolver(format, ids, data);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QString &id = ids.at(i);
        QCOMPARE(resolver.footprintName(id), expected.at(i));
        QCOMPARE(resolver.footprintHolder(id), holders.at(i));
        FootprintData footprint = *data.value(id)->footprintData;
        SymbolData symbol = *data.value(id)->symbolData;
        resolver.apply(id, footprint);
        resolver.apply(id, symbol);
        QCOMPARE(footprint.info.name, expected.at(i));
        QCOMPARE(symbol.info.package, expected.at(i));
        // Every part after the first has a symbol of its own name.
        QCOMPARE(symbol.info.name,
                 i == 0 ? m_part->symbolData->info.name : m_part->symbolData->info.name + "_" + id);
    }
}

CORVANE_TEST_GUILESS_MAIN(TestLibraryNameResolver)
#include "tst_LibraryNameResolver.moc"

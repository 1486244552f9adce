/*
 * Pins down the text and numbers that the Altium export writes: storage names, lengths in Altium
 * units, layer names and ids, and the board record of a PCB library. Storage names are tested in
 * two stages, first cleaning a single name, then making a whole list unique, where the result
 * depends on the order of the input. Names, lengths and layers are compared with fixed expected
 * values. The board record is built once from a fixed path and time, then checked by its piece and
 * field counts and by chosen fragments.
 */
#include "export/altium/AltiumPcbBoardRecord.h"
#include "export/altium/AltiumRecordEncoding.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTest>

#include <limits>

using namespace Corvane;

class TestAltiumRecordEncoding : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test fills the table from the slot ending in _data, then runs the slot of the same name
    // without that ending once per row, so the two must be renamed together.
    void storageNames_data();
    void storageNames();
    void uniqueStorageNames_data();
    void uniqueStorageNames();
    void manyNamesAlike();
    void units_data();
    void units();
    void layerNames();
    void boardRecord();
};

void TestAltiumRecordEncoding::storageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storage");
    QTest::addRow("punctuation") << "  SOT-23 (3 pins)/x "
                                 << "SOT-23__3_pins__x";
    QTest::addRow("chinese") << QStringLiteral("电阻器") << "___";
    QTest::addRow("empty") << ""
                           << "_";
    // Gives one underscore, not three: outer blanks are trimmed before other characters are
    // replaced, and an empty result becomes "_".
    QTest::addRow("blank") << "   "
                           << "_";
    QTest::addRow("40 characters") << QString(40, u'A') << QString(31, u'A');
    QTest::addRow("dots and digits") << "R_0603.v2"
                                     << "R_0603.v2";
    // µ counts as a letter in Unicode, so a test with QChar::isLetter() would keep it; only ASCII
    // letters may pass.
    QTest::addRow("latin-1 letter") << QStringLiteral("µF") << "_F";
}

void TestAltiumRecordEncoding::storageNames()
{
    QFETCH(QString, name);
    QFETCH(QString, storage);
    QCOMPARE(sanitizeAltiumStorageName(name), storage);
}

void TestAltiumRecordEncoding::uniqueStorageNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("storages");
    // Names that differ only in case collide, yet each keeps its own spelling and they share one
    // run of suffixes.
    QTest::addRow("case") << QStringList{"R0603", "r0603", "R0603"}
                          << QStringList{"R0603", "r0603_2", "R0603_3"};
    QTest::addRow("blank and underscore")
        << QStringList{"R 0603", "R_0603"} << QStringList{"R_0603", "R_0603_2"};
    const QString long31(31, u'X');
    // The suffix counts toward the 31 characters: "_2" takes two, so the stem is cut to 29.
    QTest::addRow("31 characters")
        << QStringList{long31, long31} << QStringList{long31, QString(29, u'X') + "_2"};
    QStringList alike(11, long31);
    QStringList alikeStorages{long31};
    for (int suffix = 2; suffix <= 11; ++suffix)
        alikeStorages << QString(suffix < 10 ? 29 : 28, u'X') + u'_' + QString::number(suffix);
    QTest::addRow("31 characters, a two-digit suffix cuts one more") << alike << alikeStorages;
    QTest::addRow("a name like a suffixed one, before")
        << QStringList{"A", "A_2", "A", "A"} << QStringList{"A", "A_2", "A_3", "A_4"};
    // The second "A" has already taken "A_2", so the real "A_2" that follows becomes "A_2_2".
    // Names given out earlier are never changed.
    QTest::addRow("a name like a suffixed one, after")
        << QStringList{"A", "A", "A_2", "A", "A_2"}
        << QStringList{"A", "A_2", "A_2_2", "A_3", "A_2_3"};
    // "AB" skips "AB_2" because "ab_2" is taken, and gets "AB_3"; the later input "AB_3" then
    // needs a suffix of its own.
    QTest::addRow("case, after a suffix") << QStringList{"ab", "ab", "AB", "ab", "AB_3"}
                                          << QStringList{"ab", "ab_2", "AB_3", "ab_4", "AB_3_2"};
    QTest::addRow("two names cut to one")
        << QStringList{long31 + "A", long31 + "B", long31 + "C"}
        << QStringList{long31, QString(29, u'X') + "_2", QString(29, u'X') + "_3"};
}

void TestAltiumRecordEncoding::uniqueStorageNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, storages);
    QCOMPARE(makeUniqueStorageNames(names), storages);
}

// A family of parts whose names agree in their first 31 characters, as large as a library
// gets: every storage name unique, each the next suffix.
void TestAltiumRecordEncoding::manyNamesAlike()
{
    // Trying suffixes from 2 again for each name would take about 200 million attempts here.
    constexpr int count = 20000;
    const QString prefix = QStringLiteral("QFN-16_L3.0-W3.0-P0.50-TL-EP1.7");
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << prefix + QStringLiteral("_variant_%1").arg(i);
    const QStringList storages = makeUniqueStorageNames(names);
    QCOMPARE(storages.size(), count);
    QCOMPARE(storages.first(), prefix);
    QCOMPARE(storages.at(1), prefix.left(29) + QStringLiteral("_2"));
    // The first name has no suffix and the second has "_2", so name 20000 gets "_20000": six
    // characters after a stem of 25.
    QCOMPARE(storages.last(), prefix.left(25) + QStringLiteral("_20000"));
    QCOMPARE(QSet<QString>(storages.cbegin(), storages.cend()).size(), count);
}

void TestAltiumRecordEncoding::units_data()
{
    QTest::addColumn<double>("mm");
    QTest::addColumn<qint32>("units");
    // 1 mm is about 393700.79 units; the fraction is dropped, not rounded. 2.54 mm must still give
    // exactly 1000000, so a floating-point result just below a whole number must not lose a unit.
    QTest::addRow("1 mm") << 1.0 << 393700;
    QTest::addRow("2.54 mm") << 2.54 << 1000000;
    QTest::addRow("0.254 mm") << 0.254 << 100000;
    QTest::addRow("0.1 mm") << 0.1 << 39370;
    QTest::addRow("-0.0254 mm") << -0.0254 << -10000;
    // Values that are not finite give 0, while finite ones beyond qint32 stop at its limits: 1e6
    // mm would be about 3.9e11 units.
    QTest::addRow("NaN") << qQNaN() << 0;
    QTest::addRow("infinity") << qInf() << 0;
    QTest::addRow("1e6 mm") << 1e6 << std::numeric_limits<qint32>::max();
    QTest::addRow("-1e6 mm") << -1e6 << std::numeric_limits<qint32>::min();
}

void TestAltiumRecordEncoding::units()
{
    QFETCH(double, mm);
    QFETCH(qint32, units);
    QCOMPARE(mmToAltiumUnits(mm), units);
}

void TestAltiumRecordEncoding::layerNames()
{
    QCOMPARE(pcbLayerDisplayName(1), QStringLiteral("Top Layer"));
    QCOMPARE(pcbLayerDisplayName(2), QStringLiteral("Mid-Layer 1"));
    QCOMPARE(pcbLayerDisplayName(38), QStringLiteral("Bottom Solder"));
    QCOMPARE(pcbLayerDisplayName(54), QStringLiteral("Internal Plane 16"));
    QCOMPARE(pcbLayerDisplayName(72), QStringLiteral("Mechanical 16"));
    QCOMPARE(pcbLayerDisplayName(82), QStringLiteral("Via Holes"));
    // Numbers outside 1 to 82 get a generic name instead of an empty one.
    QCOMPARE(pcbLayerDisplayName(0), QStringLiteral("Layer 0"));
    QCOMPARE(pcbLayerDisplayName(83), QStringLiteral("Layer 83"));
    QCOMPARE(altiumLayerName(1), QStringLiteral("TOP"));
    QCOMPARE(altiumLayerName(31), QStringLiteral("MIDLAYER30"));
    QCOMPARE(altiumLayerName(56), QStringLiteral("KEEPOUT"));
    QCOMPARE(altiumLayerName(57), QStringLiteral("MECHANICAL1"));
    QCOMPARE(altiumLayerName(74), QStringLiteral("MULTILAYER"));
    QCOMPARE(altiumLayerName(55), QStringLiteral("LAYER55"));
    QCOMPARE(altiumV7LayerId(1), 0x01000001u);
    QCOMPARE(altiumV7LayerId(32), 0x0100FFFFu);
    QCOMPARE(altiumV7LayerId(38), 0x0103000Bu);
    QCOMPARE(altiumV7LayerId(39), 0x01010001u);
    QCOMPARE(altiumV7LayerId(56), 0x0103000Du);
    // The low half, 0x0010, is 16, as in "Mechanical 16" above. Layer 32 does not follow such a
    // count: its low half is 0xFFFF.
    QCOMPARE(altiumV7LayerId(72), 0x01020010u);
    QCOMPARE(altiumV7LayerId(74), 0x0103000Fu);
}

void TestAltiumRecordEncoding::boardRecord()
{
    QLocale::setDefault(QLocale(QLocale::German)); // the record must not follow the locale
    // Month and day differ and the hour is past noon, so swapped date parts or a 24-hour clock
    // would show.
    const QDateTime now(QDate(2026, 3, 4), QTime(15, 6, 7));
    const QString text = writePcbLibraryHeaderRecord(QStringLiteral("/lib/a.PcbLib"), now);
    // The separator is removed by the split, so its RECORD=Board fields are not in the 761 counted
    // below.
    const QStringList lines = text.split(QStringLiteral("\r|RECORD=Board|"));
    QCOMPARE(lines.size(), 18);
    int items = 0;
    for (const QString &line : lines)
        items += line.split(u'|').size();
    QCOMPARE(items, 761);
    QVERIFY(
        text.startsWith(QStringLiteral("FILENAME=\\lib\\a.PcbLib|KIND=Protel_Advanced_PCB_Library|"
                                       "VERSION=3.00|DATE=3/4/2026|TIME=3:06:07 PM|TOPTYPE=3|")));
    QVERIFY(text.contains(QStringLiteral("|LAYER1NAME=Top Layer|LAYER1PREV=0|LAYER1NEXT=32|"
                                         "LAYER1MECHENABLED=FALSE|LAYER1COPTHICK=1.4mil|")));
    QVERIFY(text.contains(QStringLiteral("LAYER32PREV=1|")));
    QVERIFY(text.contains(QStringLiteral("LAYER57MECHENABLED=TRUE|")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("LAYER6NAME=Mid-Layer 5|")));
    QCOMPARE(lines.at(16).split(u'|').size(), 18); // layers 81 and 82
    QVERIFY(text.endsWith(QStringLiteral("|DISPLAYUNIT=1|CURRENT2D3DVIEWSTATE=2D")));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
CORVANE_TEST_GUILESS_MAIN(TestAltiumRecordEncoding)
#include "tst_AltiumRecordEncoding.moc"

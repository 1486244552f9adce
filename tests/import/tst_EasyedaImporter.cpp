/*
 * Pins down how the importer's static helpers read the text fields of a shape and what an import
 * of empty JSON gives. Most slots come in pairs: the _data slot fills a table of inputs and
 * expected values, and QtTest then runs the slot of the same name once per row. The tables go from
 * splitting text, through lenient number reading, to the readers that also report unreadable
 * fields by appending to a caller's list. No row depends on another, so rows can be added or
 * reordered freely.
 */
#include "export/core/FootprintIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace Corvane;

using Segments = QList<QStringList>;

// QFETCH looks a column up by name and type, so a renamed or retyped variable in a test slot needs
// the same change in its addColumn call.
class TestEasyedaImporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }

    // The match ignores case but is otherwise on the exact text: " 0" is not trimmed and "00" is
    // not read as a number, so both count as set.
    void shapeFlag_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("flag");
        QTest::addRow("empty") << "" << false;
        QTest::addRow("zero") << "0" << false;
        QTest::addRow("false in capitals") << "FALSE" << false;
        QTest::addRow("none in mixed case") << "NoNe" << false;
        QTest::addRow("transparent") << "transparent" << false;
        QTest::addRow("one") << "1" << true;
        QTest::addRow("true") << "true" << true;
        QTest::addRow("colour") << "#880000" << true;
        QTest::addRow("zero with a leading blank") << " 0" << true;
        QTest::addRow("N") << "N" << true;
        QTest::addRow("two zeros") << "00" << true;
    }

    void shapeFlag()
    {
        QFETCH(QString, field);
        QFETCH(bool, flag);
        QCOMPARE(EasyedaImporter::parseShapeFlag(field), flag);
    }

    // "^^" parts the segments and "~" the fields within a segment. Callers pick segments and
    // fields by index, so the rows fix which empty pieces keep their place.
    void segments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Segments>("segments");
        QTest::addRow("empty") << "" << Segments{};
        QTest::addRow("no separator") << "P~show~0" << Segments{{"P", "show", "0"}};
        QTest::addRow("two segments") << "a~b^^c" << Segments{{"a", "b"}, {"c"}};
        // An empty segment is a list holding one empty field, not an empty list, so "b" stays at
        // index 2.
        QTest::addRow("empty segment between") << "a^^^^b" << Segments{{"a"}, {""}, {"b"}};
        QTest::addRow("separator at the start") << "^^a" << Segments{{""}, {"a"}};
        // Unlike one at the start, a separator at the end adds no empty segment.
        QTest::addRow("separator at the end") << "a^^" << Segments{{"a"}};
        // Separators are matched from the left: the first two of the three carets are taken and
        // the third stays with "b".
        QTest::addRow("three carets") << "a^^^b" << Segments{{"a"}, {"^b"}};
        // The first segment, "~a~~", has three tildes and so four fields; the second, "~", has one
        // and so two.
        QTest::addRow("empty fields kept") << "~a~~^^~" << Segments{{"", "a", "", ""}, {"", ""}};
    }

    void segments()
    {
        QFETCH(QString, text);
        QFETCH(Segments, segments);
        QCOMPARE(EasyedaImporter::splitShapeSegments(text), segments);
    }

    // Even a null string gives one field, so the first field of a split can be read without a size
    // check.
    void fields()
    {
        QCOMPARE(EasyedaImporter::splitShapeFields(QString()), QStringList{QString()});
        QCOMPARE(EasyedaImporter::splitShapeFields(QStringLiteral("C~1~~2~")),
                 (QStringList{"C", "1", "", "2", ""}));
    }

    // Each text goes through both readers, which show no error to the caller: what cannot be read
    // is simply 0.
    void numbers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("integer");
        QTest::addRow("whole") << "90" << 90.0 << 90;
        QTest::addRow("negative") << "-12" << -12.0 << -12;
        QTest::addRow("written with decimals") << "90.0" << 90.0 << 90;
        QTest::addRow("layer with decimals") << "1.0" << 1.0 << 1;
        // The integer is rounded, not cut off: 90.5 gives 91 and -0.5 gives -1.
        QTest::addRow("half rounds away from zero") << "90.5" << 90.5 << 91;
        QTest::addRow("negative half") << "-0.5" << -0.5 << -1;
        QTest::addRow("exponent") << "1e2" << 100.0 << 100;
        QTest::addRow("empty") << "" << 0.0 << 0;
        // The whole field has to be a number; the leading "11.5" is not taken on its own.
        QTest::addRow("unit suffix") << "11.5pt" << 0.0 << 0;
        QTest::addRow("comma decimal") << "1,5" << 0.0 << 0;
        // A value outside the int range becomes 0, neither wrapped nor clamped, while the double
        // reader still returns it in full. The last row shows that the largest int itself is
        // accepted.
        QTest::addRow("beyond 32 bits") << "3000000000" << 3e9 << 0;
        QTest::addRow("beyond 32 bits with decimals") << "3000000000.5" << 3000000000.5 << 0;
        QTest::addRow("overflowing") << "1e999" << 0.0 << 0;
        QTest::addRow("infinity") << "inf" << 0.0 << 0;
        QTest::addRow("not a number") << "nan" << 0.0 << 0;
        QTest::addRow("largest int") << "2147483647" << 2147483647.0 << 2147483647;
    }

    void numbers()
    {
        QFETCH(QString, field);
        QFETCH(double, number);
        QFETCH(int, integer);
        // QCOMPARE allows doubles a small relative difference, which shrinks to nothing at zero,
        // so the rows that expect 0.0 need exactly zero.
        QCOMPARE(EasyedaImporter::shapeNumber(field), number);
        QCOMPARE(EasyedaImporter::shapeInteger(field), integer);
    }

    // A length reads as a number does; an empty field is 0 and no fault, while text that is
    // not a finite number is 0 and named, so that the part is not taken for what it says.
    void lengths_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("unreadable");
        QTest::addRow("decimal") << "3998.296" << 3998.296 << false;
        QTest::addRow("negative exponent") << "-2.5e1" << -25.0 << false;
        QTest::addRow("blanks around") << " 7 " << 7.0 << false;
        QTest::addRow("empty") << "" << 0.0 << false;
        QTest::addRow("blank") << "  " << 0.0 << false;
        // Underflow is read as 0 without a report, while overflow, as in "1e999" below, is
        // reported.
        QTest::addRow("too small for a double") << "1e-400" << 0.0 << false;
        QTest::addRow("NaN") << "NaN" << 0.0 << true;
        QTest::addRow("nan") << "nan" << 0.0 << true;
        QTest::addRow("Infinity") << "Infinity" << 0.0 << true;
        QTest::addRow("-inf") << "-inf" << 0.0 << true;
        QTest::addRow("overflowing") << "1e999" << 0.0 << true;
        QTest::addRow("word") << "abc" << 0.0 << true;
        QTest::addRow("comma decimal") << "1,5" << 0.0 << true;
        QTest::addRow("unit suffix") << "2mm" << 0.0 << true;
        QTest::addRow("two points") << "1.5.5" << 0.0 << true;
        QTest::addRow("sign alone") << "-" << 0.0 << true;
    }

    void lengths()
    {
        QFETCH(QString, field);
        QFETCH(double, length);
        QFETCH(bool, unreadable);
        // The list starts with an entry so that the comparison also shows that the reader appends
        // to it and neither clears nor replaces it.
        QStringList names{"earlier"};
        QCOMPARE(EasyedaImporter::shapeLength(field, "center_x", &names), length);
        QCOMPARE(names, (unreadable ? QStringList{"earlier", "center_x"} : QStringList{"earlier"}));
        // Without a list the reading is the same.
        QCOMPARE(EasyedaImporter::shapeLength(field, "center_x", nullptr), length);
    }

    // A layer id is a whole number: one that names no layer (a word, a fraction, a number
    // beyond 32 bits) is named, and reads as an integer field does; an empty field is 0.
    void layerIds_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("unreadable");
        QTest::addRow("whole") << "3" << 3 << false;
        QTest::addRow("written with decimals") << "11.0" << 11 << false;
        QTest::addRow("blanks around") << " 12 " << 12 << false;
        QTest::addRow("empty") << "" << 0 << false;
        QTest::addRow("blank") << " " << 0 << false;
        QTest::addRow("word") << "abc" << 0 << true;
        QTest::addRow("layer name") << "TopLayer" << 0 << true;
        // A reported field need not read as 0: 1.5 is named as unreadable and still rounds to 2.
        QTest::addRow("fraction") << "1.5" << 2 << true;
        QTest::addRow("hexadecimal") << "0x1A" << 0 << true;
        QTest::addRow("NaN") << "NaN" << 0 << true;
        // 4294967297 is 2^32 + 1, so a conversion that merely dropped the high bits would yield
        // layer 1 instead of 0.
        QTest::addRow("beyond 32 bits") << "4294967297" << 0 << true;
        QTest::addRow("overflowing") << "1e999" << 0 << true;
    }

    void layerIds()
    {
        QFETCH(QString, field);
        QFETCH(int, layer);
        QFETCH(bool, unreadable);
        QStringList names{"earlier"};
        QCOMPARE(EasyedaImporter::shapeLayerId(field, "layer_id", &names), layer);
        QCOMPARE(names, (unreadable ? QStringList{"earlier", "layer_id"} : QStringList{"earlier"}));
        QCOMPARE(EasyedaImporter::shapeLayerId(field, "layer_id", nullptr), layer);
    }

    // A point list is checked entry by entry as the exporters read it: the first entry that is
    // no finite number, or the missing last one of an odd count, is named by its position.
    void pointLists_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("place"); // empty: no fault
        QTest::addRow("real") << "3999.1094 3001.963 3996.2825 3001.963"
                              << "";
        QTest::addRow("empty") << ""
                               << "";
        QTest::addRow("blank") << "   "
                               << "";
        QTest::addRow("blanks around and between") << " 1  2\t3 4 "
                                                   << "";
        QTest::addRow("exponents and signs") << "-1.5e2 +2 .5 3."
                                             << "";
        // Positions count single numbers from 0, not points: points[2] is the third number, the x
        // of the second point.
        QTest::addRow("word") << "1 2 abc 4"
                              << "points[2]";
        QTest::addRow("hexadecimal") << "0x1A 2"
                                     << "points[0]";
        QTest::addRow("comma decimal") << "1 1,5"
                                       << "points[1]";
        QTest::addRow("true") << "1 2 true 4"
                              << "points[2]";
        QTest::addRow("null") << "1 2 3 null"
                              << "points[3]";
        QTest::addRow("NaN") << "NaN 2"
                             << "points[0]";
        QTest::addRow("overflowing") << "1 1e999"
                                     << "points[1]";
        // Five numbers fill positions 0 to 4, so the missing partner of the last one is points[5].
        QTest::addRow("odd count") << "1 2 3 4 5"
                                   << "points[5]";
        QTest::addRow("one number") << "7"
                                    << "points[1]";
        // This list has two faults, the word at position 1 and an odd count, and only the earlier
        // one is named.
        QTest::addRow("the first fault only") << "1 x 3"
                                              << "points[1]";
    }

    // Rows without a fault are also read by parseScaledPointList at scale 1.0, which ties the
    // checker to the real reader: " 1  2\t3 4 " has four entries and must give two points. An
    // empty list gives zero on both sides.
    void pointLists()
    {
        QFETCH(QString, field);
        QFETCH(QString, place);
        QStringList places{"earlier"};
        EasyedaImporter::checkShapePointList(field, "points", &places);
        const QStringList expected =
            place.isEmpty() ? QStringList{"earlier"} : QStringList{"earlier", place};
        QCOMPARE(places, expected);
        // The exporters' reader takes every point of a list without a fault.
        if (place.isEmpty())
            QCOMPARE(parseScaledPointList(field, 1.0).size() * 2,
                     field.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size());
    }

    // An answer without any data still yields records, not null, so callers can read their fields
    // at once. The two type fields then hold the text "0", while the name and uuid stay empty.
    void emptyResult()
    {
        const auto symbol = EasyedaImporter::importSymbolData(QJsonObject());
        QVERIFY(!symbol.isNull());
        QCOMPARE(symbol->info.doc_type, QStringLiteral("0"));
        QCOMPARE(symbol->info.type, QStringLiteral("0"));
        QVERIFY(symbol->info.name.isEmpty());
        QVERIFY(symbol->info.uuid.isEmpty());
        QCOMPARE(symbol->info.update_time, 0);
        QVERIFY(!symbol->info.smt);
        QVERIFY(symbol->pins.isEmpty());
        QVERIFY(symbol->graphic_order.isEmpty());
        QVERIFY(symbol->parts.isEmpty());
        QVERIFY(!symbol->bbox.has_head_center);

        const auto footprint = EasyedaImporter::importFootprintData(QJsonObject());
        QVERIFY(!footprint.isNull());
        // The comparison goes through toJson, so it covers the fields that toJson writes.
        QCOMPARE(footprint->toJson(), FootprintData().toJson());
    }

    // The meta-object must carry the name with its namespace, since qt_metacast compares that
    // exact string and returns null for a name it does not know.
    void importerObject()
    {
        EasyedaImporter importer;
        QCOMPARE(importer.metaObject()->className(), "Corvane::EasyedaImporter");
        QVERIFY(importer.qt_metacast("Corvane::EasyedaImporter") != nullptr);
        QObject parent;
        // The parent on the stack deletes this object when the slot ends, so it must not be
        // deleted here as well.
        auto *owned = new EasyedaImporter(&parent);
        QCOMPARE(owned->parent(), &parent);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp;
// without it the class's meta-object functions would have no definition.
CORVANE_TEST_GUILESS_MAIN(TestEasyedaImporter)
#include "tst_EasyedaImporter.moc"

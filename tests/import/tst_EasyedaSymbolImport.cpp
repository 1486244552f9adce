/*
 * Checks how EasyedaImporter turns EasyEDA symbol JSON, and the tilde-separated shape strings
 * inside it, into symbol structures. Tests of a whole symbol build a JSON object with the helpers
 * below and pass it to importSymbolData; tests of a single shape hand its string straight to the
 * importer for that kind. Slots ending in _data fill a table, and the slot of the same name then
 * runs once per row. The init() slot makes a warning fail the test, so a test that expects one has
 * to announce it with ignoreMessage before it calls the importer.
 */
#include "import/EasyedaImporter.h"
#include "support/JsonTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

using namespace Corvane;

using Order = QList<QPair<QString, int>>;

namespace {

// The literals are written with single quotes, which spares the tests from escaping the double
// quotes that JSON needs.
QJsonObject parse(const char *json)
{
    return Test::parseQuotedJson(json);
}

// A single-part symbol with a box and a head and the given shapes.
QJsonObject withShapes(const QStringList &shapes)
{
    // The box must have a size. With a width of 0 or without a box the import falls back to the
    // head and warns, and init() would turn that warning into a failure in each test built on this
    // helper. The box is centred on the head: 380 + 40 / 2 = 400 and 280 + 40 / 2 = 300.
    return QJsonObject{
        {"dataStr",
         QJsonObject{{"head", QJsonObject{{"x", 400}, {"y", 300}}},
                     {"BBox", QJsonObject{{"x", 380}, {"y", 280}, {"width", 40}, {"height", 40}}},
                     {"shape", QJsonArray::fromStringList(shapes)}}}};
}

// Builds one element of "subparts". It has a head but no box, and units() relies on that giving no
// warning, unlike a missing box in the symbol itself. The head point 10, 20 comes back as the
// origin of the part.
QJsonObject unit(const QStringList &shapes, const QJsonObject &flags = {})
{
    // Starting from the flags puts them beside "title" and "dataStr" in the same object. A flag
    // with one of those two names would be replaced by the inserts that follow.
    QJsonObject element = flags;
    element.insert("title", "unit");
    element.insert("dataStr", QJsonObject{{"head", QJsonObject{{"x", 10}, {"y", 20}}},
                                          {"shape", QJsonArray::fromStringList(shapes)}});
    return element;
}

// Reduces the entries to pairs of type and index, so that QCOMPARE can hold them against a list
// written out in the test. The index is the position among shapes of the same type, or -1 for an
// unsupported type.
Order orderOf(const QList<SymbolGraphicOrderEntry> &entries)
{
    Order order;
    for (const SymbolGraphicOrderEntry &entry : entries)
        order << qMakePair(entry.type, entry.index);
    return order;
}

// The fields after the tag are x, y, the two corner radii, width, height, stroke colour, stroke
// width, stroke style, fill, id and lock. A row of unreadableNumbers_data replaces the leading
// "R~320~220", so a change of these numbers must be made there too.
const QString rectangle = QStringLiteral("R~320~220~2~2~160~160~#880000~1~0~none~gge1~0~");
// A pin is split at "^^" into seven segments: 0 settings, 1 dot, 2 path, 3 name, 4 number, 5
// inversion circle, 6 clock mark. Neighbouring values differ on purpose in effect: the pin is at
// 355, 295 and its dot at 356, 296, and segment 0 gives number 7 where segment 4 gives 1, so a
// mix-up between segments shows in fullPinIsRead. The start "P~show~4~7~355" is also replaced in
// unreadableNumbers_data.
const QString fullPin = QStringLiteral(
    "P~show~4~7~355~295~180~gge41~1^^356~296^^M355,295h10~#000000^^1~368.7~299~90~GND~start~"
    "Arial~5.5^^1~364.5~294~0~1~end~~~#000000^^0~362~295^^1~M 365 298 L 368 295");

} // namespace

// Qt Test finds the test functions as private slots and runs them in the order of declaration. A
// helper added among the slots would be run as a test of its own.
class TestEasyedaSymbolImport : public QObject
{
    Q_OBJECT

private slots:
    // Silences debug output of the default category only; warnings still get through, which init()
    // and the ignoreMessage calls depend on.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    // Qt Test calls init() before each test function and each data row. The pattern has to be set
    // anew here because Qt drops it when a test function ends. A message announced with
    // ignoreMessage is taken out first and does not fail the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void info()
    {
        const QJsonObject result = parse(
            "{'uuid': 'u', 'title': 'NE555P', 'description': 'timer', 'docType': 2, 'type': 3,"
            " 'thumb': 'https://example.com/t.png', 'datastrid': 'd', 'jlcOnSale': 1,"
            " 'writable': true, 'isFavorite': false, 'verify': true, 'SMT': true,"
            " 'updateTime': 1660270103, 'updated_at': '2022-08-12', "
            " 'aliases': [' NE555 ', 7, '', 'LM555'],"
            " 'lcsc': {'url': 'https://example.com/ds.pdf'},"
            " 'dataStr': {'head': {'editorVersion': '6.5.11', 'puuid': 'p', 'utime': 1660270103,"
            "   'importFlag': true, 'hasIdFlag': true, 'c_para': {'name': 'NE555', 'pre': 'U?',"
            "   'package': 'DIP-8', 'Manufacturer': 'TI', 'Supplier Part': 'C46749',"
            "   'JLCPCB Part Class': 'Basic Part', 'timeStamp': '1476', 'subpart_no': 'U1.1',"
            "   'Supplier': 'LCSC', 'Manufacturer Part': 'NE555P', 'Alias': 'ne555'}}}}");
        // The head has no box: the import says it falls back to the head point.
        QTest::ignoreMessage(QtWarningMsg,
                             "Symbol BBox not found in dataStr, using head.x/y as center point");
        const SymbolInfo info = EasyedaImporter::importSymbolData(result)->info;
        QCOMPARE(info.uuid, QStringLiteral("u"));
        QCOMPARE(info.title, QStringLiteral("NE555P"));
        QCOMPARE(info.description, QStringLiteral("timer"));
        // A whole JSON number is turned into text. Rows of infoDetails_data show that 2.5 and the
        // string '2' are both refused and give "0".
        QCOMPARE(info.doc_type, QStringLiteral("2"));
        QCOMPARE(info.type, QStringLiteral("3"));
        QCOMPARE(info.thumb, QStringLiteral("https://example.com/t.png"));
        QCOMPARE(info.datastrid, QStringLiteral("d"));
        QVERIFY(!info.jlc_on_sale); // 1 is no JSON bool
        QVERIFY(info.writable);
        QVERIFY(!info.is_favorite);
        QVERIFY(info.verify);
        QVERIFY(info.smt);
        // The 64-bit literal matches the type of the field, since QCOMPARE wants both sides to
        // have the same type.
        QCOMPARE(info.update_time, Q_INT64_C(1660270103));
        QCOMPARE(info.updated_at, QStringLiteral("2022-08-12"));
        // ' NE555 ' is trimmed, the number 7 and the empty string are dropped, and LM555 is kept.
        // The 'Alias' of c_para is then added at the end: 'ne555' differs from NE555 in case, so
        // it counts as a new alias.
        QCOMPARE(info.aliases, (QStringList{"NE555", "LM555", "ne555"}));
        QCOMPARE(info.datasheet, QStringLiteral("https://example.com/ds.pdf"));
        QCOMPARE(info.editor_version, QStringLiteral("6.5.11"));
        QCOMPARE(info.puuid, QStringLiteral("p"));
        QCOMPARE(info.utime, Q_INT64_C(1660270103));
        QVERIFY(info.import_flag);
        QVERIFY(info.has_id_flag);
        // The name comes from c_para ('NE555'), not from the title of the symbol ('NE555P').
        QCOMPARE(info.name, QStringLiteral("NE555"));
        QCOMPARE(info.prefix, QStringLiteral("U?"));
        QCOMPARE(info.package, QStringLiteral("DIP-8"));
        QCOMPARE(info.manufacturer, QStringLiteral("TI"));
        // One key, 'Supplier Part', fills both lcsc_id and supplier_part.
        QCOMPARE(info.lcsc_id, QStringLiteral("C46749"));
        QCOMPARE(info.supplier_part, QStringLiteral("C46749"));
        // Here too a single key, 'JLCPCB Part Class', feeds two fields, so jlc_id holds the part
        // class and no number.
        QCOMPARE(info.jlc_id, QStringLiteral("Basic Part"));
        QCOMPARE(info.jlcpcb_part_class, QStringLiteral("Basic Part"));
        QCOMPARE(info.time_stamp, QStringLiteral("1476"));
        QCOMPARE(info.subpart_no, QStringLiteral("U1.1"));
        QCOMPARE(info.supplier, QStringLiteral("LCSC"));
        QCOMPARE(info.manufacturer_part, QStringLiteral("NE555P"));
    }

    // Each row checks three fields at once, so it also pins the defaults of the fields it does not
    // set: no aliases, "0" as document type and an empty datasheet. Rows without a dataStr object
    // cause no box warning, so infoDetails() announces none.
    void infoDetails_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("datasheet");

        // Text is split at commas, the pieces are trimmed and empty ones dropped. Duplicates stay:
        // 'A, B,,C ,A' gives A, B, C, A.
        QTest::addRow("aliases as text")
            << parse("{'aliases': 'A, B,,C ,A'}") << QStringList{"A", "B", "C", "A"} << "0"
            << "";
        // The alias from c_para is trimmed before the comparison, so ' X ' equals the listed X and
        // is not added again. The box of 1 by 1 is there to keep the fall-back warning away.
        QTest::addRow("alias already listed")
            << parse("{'aliases': ['X'], 'dataStr': {'BBox': {'width': 1, 'height': 1},"
                     " 'head': {'c_para': {'Alias': ' X '}}}}")
            << QStringList{"X"} << "0"
            << "";
        QTest::addRow("aliases of another type") << parse("{'aliases': 5}") << QStringList{} << "0"
                                                 << "";
        QTest::addRow("docType with decimals") << parse("{'docType': 2.5}") << QStringList{} << "0"
                                               << "";
        QTest::addRow("docType as text") << parse("{'docType': '2'}") << QStringList{} << "0"
                                         << "";
        // The datasheet link is read only when the result has a dataStr key. The next row shows
        // that the value of that key need not be an object: with 'dataStr': 3 the link is taken.
        QTest::addRow("lcsc without dataStr")
            << parse("{'lcsc': {'url': 'https://x'}}") << QStringList{} << "0"
            << "";
        QTest::addRow("lcsc with dataStr of the wrong type")
            << parse("{'lcsc': {'url': 'https://x'}, 'dataStr': 3}") << QStringList{} << "0"
            << "https://x";
    }

    void infoDetails()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QStringList, aliases);
        QFETCH(QString, docType);
        QFETCH(QString, datasheet);
        const SymbolInfo info = EasyedaImporter::importSymbolData(result)->info;
        QCOMPARE(info.aliases, aliases);
        QCOMPARE(info.doc_type, docType);
        QCOMPARE(info.datasheet, datasheet);
    }

    // The column "warns" tells boundingBox() whether to expect the fall-back message. It comes
    // when the box is missing or has no size and there is a head, even one that lacks a
    // coordinate.
    void boundingBox_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QList<double>>("box"); // x, y, width, height, head x, head y
        QTest::addColumn<bool>("hasHead");

        QTest::addRow("box and head")
            << parse("{'dataStr': {'BBox': {'x': 1, 'y': 2, 'width': 3, 'height': 4},"
                     " 'head': {'x': 5, 'y': 6}}}")
            << false << QList<double>{1, 2, 3, 4, 5, 6} << true;
        // A width of 0 makes the box count as empty. Its x and y are replaced by the head point 5,
        // 6, while width 0 and height 4 stay as they were read.
        QTest::addRow("empty box falls back to the head")
            << parse("{'dataStr': {'BBox': {'x': 1, 'y': 2, 'width': 0, 'height': 4},"
                     " 'head': {'x': 5, 'y': 6}}}")
            << true << QList<double>{5, 6, 0, 4, 5, 6} << true;
        // A head needs both coordinates to count as a centre. With x alone the import still warns,
        // but the position stays 0, 0 and the x of 5 is not taken over.
        QTest::addRow("no box, head without y") << parse("{'dataStr': {'head': {'x': 5}}}") << true
                                                << QList<double>{0, 0, 0, 0, 0, 0} << false;
        // Without a head there is nothing to fall back to, so a box without a size keeps its own
        // position 1, 2 and no warning is given.
        QTest::addRow("no head, no fall-back") << parse("{'dataStr': {'BBox': {'x': 1, 'y': 2}}}")
                                               << false << QList<double>{1, 2, 0, 0, 0, 0} << false;
        // The box is looked for inside dataStr; one at the top level is ignored.
        QTest::addRow("no dataStr")
            << parse("{'BBox': {'x': 1}}") << false << QList<double>{0, 0, 0, 0, 0, 0} << false;
    }

    void boundingBox()
    {
        QFETCH(QJsonObject, result);
        QFETCH(bool, warns);
        QFETCH(QList<double>, box);
        QFETCH(bool, hasHead);
        // The message must be announced before the import runs. Qt Test also fails the row if an
        // announced message does not come, so "warns" is checked in both directions.
        if (warns)
            QTest::ignoreMessage(
                QtWarningMsg, "Symbol BBox not found in dataStr, using head.x/y as center point");
        const SymbolBoundingBox bbox = EasyedaImporter::importSymbolData(result)->bbox;
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braced list at its commas into several macro arguments.
        QCOMPARE((QList<double>{bbox.x, bbox.y, bbox.width, bbox.height, bbox.head_x, bbox.head_y}),
                 box);
        QCOMPARE(bbox.has_head_center, hasHead);
    }

    // The order list records how shapes of different kinds follow each other, which the separate
    // lists per kind cannot tell. Each kind counts its own indices from 0.
    void graphicOrder_data()
    {
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<Order>("order");
        QTest::addColumn<QString>("warning");

        // An unsupported shape keeps its place with index -1 and does not disturb the count of the
        // others: R, X, R gives R 0, X -1, R 1. The expected warning says that the symbol contains
        // the unsupported graphic type X.
        QTest::addRow("unsupported between rectangles")
            << QStringList{rectangle, "X~1~2", rectangle} << Order{{"R", 0}, {"X", -1}, {"R", 1}}
            << "EasyEDA 符号包含不支持的图元类型 X";
        QTest::addRow("polylines and polygons keep separate indices")
            << QStringList{"PL~1 2 3 4~#000~1~0~none~g1~0", "PG~1 2 3 4 5 6~#000~1~0~none~g2~0",
                           "PL~5 6 7 8~#000~1~0~none~g3~0"}
            << Order{{"PL", 0}, {"PG", 0}, {"PL", 1}} << "";
        // Has one shape of each supported tag. As each kind counts by itself, all ten have index
        // 0, and no warning may appear.
        QTest::addRow("every kind")
            << QStringList{fullPin,
                           rectangle,
                           "C~1~2~3~#000~1~0~none~g~0",
                           "A~M 0 0 A 5 5 0 0 1 10 0~~#000~1~0~none~g~0",
                           "PL~1 2 3 4~#000~1~0~none~g~0",
                           "PG~1 2 3 4 5 6~#000~1~0~none~g~0",
                           "PT~M 1 1 L 2 2~#000~1~0~none~g~0",
                           "I~0~0~10~10~0~https://example.com/a.png~0",
                           "T~L~1~2~0~#000~Arial~7~0~~~comment~Hi~1~start~g~0",
                           "E~1~2~3~4~#000~1~0~none~g~0"}
            << Order{{"P", 0},  {"R", 0},  {"C", 0}, {"A", 0}, {"PL", 0},
                     {"PG", 0}, {"PT", 0}, {"I", 0}, {"T", 0}, {"E", 0}}
            << "";
        // Tags are compared with their case, so "pl" is not taken for a polyline; both the entry
        // and the warning keep it as written.
        QTest::addRow("lower-case tag is unsupported")
            << QStringList{"pl~1 2 3 4~#000~1~0~none~g~0"} << Order{{"pl", -1}}
            << "EasyEDA 符号包含不支持的图元类型 pl";
        // An empty string still gets an entry, with an empty type. The warning then ends in the
        // blank that precedes the tag, so the blank in the expected text matters.
        QTest::addRow("empty shape")
            << QStringList{""} << Order{{"", -1}} << "EasyEDA 符号包含不支持的图元类型 ";
    }

    void graphicOrder()
    {
        QFETCH(QStringList, shapes);
        QFETCH(Order, order);
        QFETCH(QString, warning);
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        const auto symbol = EasyedaImporter::importSymbolData(withShapes(shapes));
        QCOMPARE(orderOf(symbol->graphic_order), order);
    }

    void units()
    {
        // The number in the message is the position in the "subparts" array, counted from 0, and
        // equals unit_number. The element without a drawing is counted as well, so the third
        // element is Part 2.
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 符号 Part 2 包含不支持的图元类型 Z");
        QJsonObject result = withShapes({rectangle, rectangle});
        result.insert("subparts",
                      QJsonArray{unit({fullPin, rectangle}, {{"is_common", true}}),
                                 QJsonObject{{"title", "no drawing"}},
                                 unit({"Z~1", fullPin, fullPin}, {{"isCommon", false}})});
        const auto symbol = EasyedaImporter::importSymbolData(result);
        // As soon as a symbol has units, its own shapes are left out: the two rectangles of the
        // outer dataStr reach neither the list nor the order.
        QVERIFY(symbol->rectangles.isEmpty());
        QVERIFY(symbol->graphic_order.isEmpty());
        // Three elements give two parts, as the one without dataStr is skipped. The index in parts
        // and unit_number therefore differ: parts.at(1) has unit number 2.
        QCOMPARE(symbol->parts.size(), 2);
        const SymbolPart &first = symbol->parts.at(0);
        QCOMPARE(first.unit_number, 0);
        QVERIFY(first.common_to_all_parts);
        QCOMPARE(first.origin_x, 10.0);
        QCOMPARE(first.origin_y, 20.0);
        QCOMPARE(orderOf(first.graphic_order), (Order{{"P", 0}, {"R", 0}}));
        const SymbolPart &second = symbol->parts.at(1);
        QCOMPARE(second.unit_number, 2);
        QVERIFY(!second.common_to_all_parts);
        QCOMPARE(second.pins.size(), 2);
        // Indices start afresh in each unit, so the pins here are 0 and 1 although the first unit
        // has a pin too. The unsupported Z keeps its place with -1.
        QCOMPARE(orderOf(second.graphic_order), (Order{{"Z", -1}, {"P", 0}, {"P", 1}}));
    }

    // The outer symbol has two rectangles, so ownRectangles tells which way the import went: 2
    // when it was read as single-part, 0 when "subparts" took over.
    void unitLayouts_data()
    {
        QTest::addColumn<QJsonValue>("subparts");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("ownRectangles");

        // A non-empty array makes the symbol multi-part even if no element can be used. The result
        // then has neither units nor shapes of its own, and no warning is given.
        QTest::addRow("no element has a drawing")
            << QJsonValue(QJsonArray{QJsonObject{{"title", "a"}}, 5}) << 0 << 0;
        QTest::addRow("empty array is single-part") << QJsonValue(QJsonArray{}) << 0 << 2;
        QTest::addRow("object is single-part") << QJsonValue(QJsonObject{{"a", 1}}) << 0 << 2;
        QTest::addRow("text is single-part") << QJsonValue(QStringLiteral("1,2")) << 0 << 2;
    }

    void unitLayouts()
    {
        QFETCH(QJsonValue, subparts);
        QFETCH(int, units);
        QFETCH(int, ownRectangles);
        QJsonObject result = withShapes({rectangle, rectangle});
        result.insert("subparts", subparts);
        const auto symbol = EasyedaImporter::importSymbolData(result);
        QCOMPARE(symbol->parts.size(), units);
        QCOMPARE(symbol->rectangles.size(), ownRectangles);
    }

    // Any one of the four spellings is enough, but the value has to be the JSON bool true. The
    // text "true" does not count, just as the number 1 does not for jlcOnSale in info().
    void commonFlags_data()
    {
        QTest::addColumn<QJsonObject>("flags");
        QTest::addColumn<bool>("common");
        QTest::addRow("commonToAllParts") << QJsonObject{{"commonToAllParts", true}} << true;
        QTest::addRow("common_to_all_parts") << QJsonObject{{"common_to_all_parts", true}} << true;
        QTest::addRow("isCommon") << QJsonObject{{"isCommon", true}} << true;
        QTest::addRow("is_common only") << QJsonObject{{"is_common", true}} << true;
        QTest::addRow("isCommon false") << QJsonObject{{"isCommon", false}} << false;
        QTest::addRow("text is no flag") << QJsonObject{{"isCommon", "true"}} << false;
        QTest::addRow("none") << QJsonObject{} << false;
    }

    void commonFlags()
    {
        QFETCH(QJsonObject, flags);
        QFETCH(bool, common);
        QJsonObject result = withShapes({});
        result.insert("subparts", QJsonArray{unit({rectangle}, flags)});
        // at(0) requires that the unit was kept; the dataStr that unit() adds sees to that, so
        // rows need to give only flags.
        QCOMPARE(EasyedaImporter::importSymbolData(result)->parts.at(0).common_to_all_parts,
                 common);
    }

    void fullPinIsRead()
    {
        const SymbolPin pin = EasyedaImporter::importSymbolPinData(fullPin);
        QVERIFY(pin.settings.is_displayed);
        // The numbers of segment 0 follow the visibility word: type 4, then the pin number 7,
        // which segment 4 overrides below.
        QCOMPARE(pin.settings.type, 4);
        QCOMPARE(pin.settings.spice_pin_number, QStringLiteral("1")); // from segment 4
        QCOMPARE(pin.settings.pos_x, 355.0);
        QCOMPARE(pin.settings.pos_y, 295.0);
        QCOMPARE(pin.settings.rotation, 180);
        QCOMPARE(pin.settings.id, QStringLiteral("gge41"));
        QVERIFY(pin.settings.is_locked);
        QCOMPARE(pin.pin_dot.dot_x, 356.0);
        QCOMPARE(pin.pin_dot.dot_y, 296.0);
        QCOMPARE(pin.pin_path.path, QStringLiteral("M355,295h10"));
        QCOMPARE(pin.pin_path.color, QStringLiteral("#000000"));
        QVERIFY(pin.name.is_displayed); // labels write "1" for shown
        QCOMPARE(pin.name.pos_x, 368.7);
        QCOMPARE(pin.name.rotation, 90);
        QCOMPARE(pin.name.text, QStringLiteral("GND"));
        QCOMPARE(pin.name.text_anchor, QStringLiteral("start"));
        QCOMPARE(pin.name.font, QStringLiteral("Arial"));
        QCOMPARE(pin.name.font_size, 5.5);
        QVERIFY(!pin.dot.is_displayed); // segment 5 starts with 0
        QCOMPARE(pin.dot.circle_x, 362.0);
        QCOMPARE(pin.dot.circle_y, 295.0);
        QVERIFY(pin.number.is_displayed);
        QCOMPARE(pin.number.text, QStringLiteral("1"));
        QCOMPARE(pin.number.pos_x, 364.5);
        // The number label takes its rotation from the pin (180 in segment 0), not from its own
        // segment, where the field is 0. The name label does read its own, 90.
        QCOMPARE(pin.number.rotation, 180);
        // The anchor is "middle" although segment 4 says "end". For the name label the written
        // anchor is used.
        QCOMPARE(pin.number.text_anchor, QStringLiteral("middle"));
        QVERIFY(pin.number.font.isEmpty());
        // An empty size gives the default of 7; segment 4 of this pin leaves both font and size
        // empty.
        QCOMPARE(pin.number.font_size, 7.0);
        QVERIFY(pin.clock.is_displayed); // the clock mark writes "1" for shown
        QCOMPARE(pin.clock.path, QStringLiteral("M 365 298 L 368 295"));
    }

    void pinVariants_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("numberShown");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("shown");

        // With one segment fewer than the seven a pin needs, its data is not read: the number
        // stays empty although segments 0 and 4 both say 1.
        QTest::addRow("six segments keep the defaults")
            << "P~show~0~1~1~1~0~g^^1~1^^p~c^^1~1~1~0~n~start~~7^^1~1~1~0~1~end^^x"
            << "" << false << 0 << true;
        // Segment 4 has no text, so the 7 of segment 0 remains as the pin number, but the label is
        // empty and hidden.
        QTest::addRow("empty number field keeps the segment 0 number")
            << "P~show~0~7~1~1~0~g~0^^1~1^^p~c^^1~1~1~0~n~start~~7^^0~5~6~0~~end^^0~1^^0~"
            << "7" << false << 0 << true;
        // "90.0" is read as 90 rather than refused. The label is shown because it has the text 8;
        // the 0 at the start of segment 4 does not hide it.
        QTest::addRow("rotation written with decimals")
            << "P~show~0~7~1~1~90.0~g~0^^1~1^^p~c^^1~1~1~0~n~start~~7^^0~5~6~0~8~end^^0~1^^0~"
            << "8" << true << 90 << true;
        // The word "none" hides the pin, while its number label still counts as shown: the two
        // flags are independent. An empty rotation reads as 0.
        QTest::addRow("hidden pin with an empty rotation")
            << "P~none~0~5~435~315~~gge10~0^^435~315^^M 435 315 h -10~#880000^^1~423~318~0~EP~"
               "end~~~#0000FF^^0~425~314~0~5~start~~~#0000FF^^0~428~315^^0~M 425 312 L 422 315"
            << "5" << true << 0 << false;
        QTest::addRow("no segments at all") << "P~show~0~1~1~1~0~g~0"
                                            << "" << false << 0 << true;
    }

    void pinVariants()
    {
        QFETCH(QString, shape);
        QFETCH(QString, number);
        QFETCH(bool, numberShown);
        QFETCH(int, rotation);
        QFETCH(bool, shown);
        const SymbolPin pin = EasyedaImporter::importSymbolPinData(shape);
        QCOMPARE(pin.settings.spice_pin_number, number);
        // When the number is known from segment 0 alone, it appears in the settings but not in the
        // label.
        QCOMPARE(pin.number.text, numberShown ? number : QString());
        QCOMPARE(pin.number.is_displayed, numberShown);
        QCOMPARE(pin.settings.rotation, rotation);
        QCOMPARE(pin.number.rotation, rotation);
        QCOMPARE(pin.settings.is_displayed, shown);
        QCOMPARE(pin.number.font_size, 7.0);
    }

    // Labels accept both "1" or "show" and "0" or "none" as their flag. The size may carry the
    // unit pt, which is dropped: 5.8pt gives 5.8.
    void labelVisibilityAndSize_data()
    {
        QTest::addColumn<QString>("nameSegment");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("fontSize");
        // The name label as real answers write it (C2040's GPIO7).
        QTest::addRow("shown, size in points")
            << "1~511~233.75~0~GPIO7~end~Tahoma~5.8pt~#0000FF" << true << 5.8;
        QTest::addRow("hidden") << "0~511~233.75~0~GPIO7~end~Tahoma~5.8pt~#0000FF" << false << 5.8;
        QTest::addRow("show word, plain size") << "show~511~233.75~0~GPIO7~end~~7" << true << 7.0;
        QTest::addRow("none word") << "none~511~233.75~0~GPIO7~end~~7" << false << 7.0;
        // Text that is no number gives size 0, whereas an empty or blank field gives the default
        // 7.
        QTest::addRow("size not a number") << "1~511~233.75~0~GPIO7~end~~big" << true << 0.0;
        // NE555P and AMS1117 leave the size empty: the label has the default size.
        QTest::addRow("empty size") << "1~511~233.75~0~GPIO7~end~~~#000000" << true << 7.0;
        QTest::addRow("blank size") << "1~511~233.75~0~GPIO7~end~~ ~#000000" << true << 7.0;
    }

    void labelVisibilityAndSize()
    {
        QFETCH(QString, nameSegment);
        QFETCH(bool, shown);
        QFETCH(double, fontSize);
        // The row's text becomes segment 3 of an otherwise complete pin; with fewer than seven
        // segments the name would not be read.
        const SymbolPin pin = EasyedaImporter::importSymbolPinData(
            QStringLiteral("P~show~3~9~525~230~0~gge461~0^^525~230^^M 525 230 h -10~#880000^^%1^^"
                           "1~524~229.9~0~9~end~Tahoma~5.8pt~#0000FF^^0~518~230^^"
                           "1~M 515 227 L 512 230 L 515 233")
                .arg(nameSegment));
        QCOMPARE(pin.name.is_displayed, shown);
        QCOMPARE(pin.name.text, QStringLiteral("GPIO7"));
        QCOMPARE(pin.name.font_size, fontSize);
        // The clock mark comes from the last segment, so this shows that the inserted name did not
        // shift the segments behind it.
        QVERIFY(pin.clock.is_displayed);
    }

    // Segment 4 first places the circle at the number label, 387, 294. Segment 5 then moves it and
    // decides whether it is shown, provided it has a flag, an x and a y.
    void inversionCircle_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QPointF>("position");
        QTest::addRow("shown") << "1~397~295" << true << QPointF(397, 295);
        QTest::addRow("hidden") << "0~362~295" << false << QPointF(362, 295);
        // Too short: the circle keeps what segment 4 gave and stays hidden.
        QTest::addRow("too short") << "1~397" << false << QPointF(387, 294);
    }

    void inversionCircle()
    {
        QFETCH(QString, segment);
        QFETCH(bool, shown);
        QFETCH(QPointF, position);
        const SymbolPin pin = EasyedaImporter::importSymbolPinData(
            QStringLiteral("P~show~0~2~375~295~180~gge94~0^^375~295^^M 375 295 h 19~#880000^^"
                           "0~402~298~0~2~start~~5.5pt~#000000^^1~387~294~0~2~end~~5.5pt~#000000^^"
                           "%1^^0~M 400 298 L 403 295 L 400 292")
                .arg(segment));
        QCOMPARE(pin.dot.is_displayed, shown);
        QCOMPARE(QPointF(pin.dot.circle_x, pin.dot.circle_y), position);
        QCOMPARE(pin.number.text, QStringLiteral("2"));
        // Whatever segment 5 holds, the number label stays where segment 4 put it.
        QCOMPARE(QPointF(pin.number.pos_x, pin.number.pos_y), QPointF(387, 294));
    }

    // The position 5, 6 in segment 4 is read even though the label has no text and stays hidden.
    void pinNumberSitsAtTheDot()
    {
        const SymbolPin pin = EasyedaImporter::importSymbolPinData(
            "P~show~0~7~1~1~0~g~0^^1~1^^p~c^^1~1~1~0~n~start~~7^^0~5~6~0~~end^^0~1^^0~");
        QCOMPARE(pin.number.pos_x, 5.0);
        QCOMPARE(pin.number.pos_y, 6.0);
        QVERIFY(!pin.number.is_displayed);
        QVERIFY(pin.number.text.isEmpty());
    }

    // Every length, position, angle and point of a polyline or polygon that holds text which
    // is no number is named by its place in the symbol (a unit's elements within their unit);
    // the field reads 0. Colours keep their reading, and so does the arc's stroke field,
    // which real answers fill with the stroke colour.
    void unreadableNumbers_data()
    {
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<QJsonValue>("subparts");
        QTest::addColumn<QStringList>("places");
        // replace() changes the string it is called on, so rows that alter a pin work on a copy.
        const QString pin = fullPin;
        QTest::addRow("real shapes")
            << QStringList{fullPin, rectangle} << QJsonValue() << QStringList();
        // A value that parses but is not finite, such as NaN, inf or 1e999, is named in the same
        // way as plain text like "abc". The index in the place counts shapes of that kind from 0,
        // so the second pin is pins[1].
        QTest::addRow("the second pin's x")
            << QStringList{pin, QString(pin).replace("P~show~4~7~355", "P~show~4~7~NaN")}
            << QJsonValue() << QStringList{"pins[1].settings.pos_x"};
        // The places are compared as an ordered list. Within a pin they follow the segments:
        // settings, dot, name, number, circle.
        QTest::addRow("every position of a pin")
            << QStringList{"P~show~4~7~1~abc~180~g~1^^inf~2^^M1,1h10~#0^^1~x~3~90~A~start~"
                           "Arial~big^^1~y~4~0~1~end~~~#0^^0~NaN~5^^1~M 0 0"}
            << QJsonValue() << QStringList{"pins[0].settings.pos_y", "pins[0].pin_dot.dot_x",
                                           "pins[0].name.pos_x",     "pins[0].name.font_size",
                                           "pins[0].number.pos_x",   "pins[0].dot.circle_x"};
        QTest::addRow("a font size in points and an empty one")
            << QStringList{"P~show~4~7~1~2~180~g~1^^1~2^^M1,1h10~#0^^1~3~3~90~A~start~Arial~5.8pt^^"
                           "1~4~4~0~1~end~~~#0^^0~5~5^^1~M 0 0",
                           "T~L~400~290~0~#0000FF~Tahoma~~0.1~~middle~comment~X~1~middle~g~0"}
            << QJsonValue() << QStringList();
        // The index in points counts single numbers, not pairs: in "1 NaN 3 4" the bad one is
        // points[1]. An odd count leaves a pair open, and the missing number is named: "1 2 3 4 5"
        // gives points[5]. The command letters of PT and A paths are not reported.
        QTest::addRow("the rotation of a pin and the points of a polyline and a polygon")
            << QStringList{"P~show~4~7~1~2~abc~g~1^^1~2^^M1,1h10~#0^^1~3~3~x~A~start~Arial~5^^"
                           "1~4~4~0~1~end~~~#0^^0~5~5^^1~M 0 0",
                           "PL~1 NaN 3 4~#880000~1~0~none~g~0", "PG~1 2 3 4 5~#880000~1~0~none~g~0",
                           "PT~M 1 2 L 3 4~#880000~1~0~none~g~0",
                           "A~M 400 194 A 4 4 0 1 1 400 186~~#880000~1~0~none~gge79~0"}
            << QJsonValue()
            << QStringList{"pins[0].settings.rotation", "pins[0].name.rotation",
                           "polylines[0].points[1]", "polygons[0].points[5]"};
        // A decimal comma makes "1,5" unreadable, as numbers need a point.
        QTest::addRow("the angles of a pin's name, a text and an image")
            << QStringList{"P~show~4~7~1~2~90~g~1^^1~2^^M1,1h10~#0^^1~3~3~NaN~A~start~Arial~5^^"
                           "1~4~4~0~1~end~~~#0^^0~5~5^^1~M 0 0",
                           "T~L~400~290~abc~#0000FF~Tahoma~9~0.1~~middle~comment~X~1~middle~g~0",
                           "I~1~2~3~4~1,5~http://x/y.png"}
            << QJsonValue()
            << QStringList{"pins[0].name.rotation", "texts[0].rotation", "images[0].rotation"};
        // An empty field is not an error. It stands for 0, or for no points, and is not listed.
        QTest::addRow("an empty rotation and point list")
            << QStringList{"P~show~4~7~1~2~~g~1^^1~2^^M1,1h10~#0^^1~3~3~0~A~start~Arial~5^^"
                           "1~4~4~0~1~end~~~#0^^0~5~5^^1~M 0 0",
                           "PL~~#880000~1~0~none~g~0",
                           "P~show~4~7~1~2~0~g~1^^1~2^^M1,1h10~#0^^1~3~3~~A~start~Arial~5^^"
                           "1~4~4~0~1~end~~~#0^^0~5~5^^1~M 0 0",
                           "T~L~400~290~~#0000FF~Tahoma~9~0.1~~middle~comment~X~1~middle~g~0",
                           "I~1~2~3~4~~http://x/y.png"}
            << QJsonValue() << QStringList();
        QTest::addRow("each kind of graphic")
            << QStringList{"R~320~220~2~2~abc~160~#880000~1~0~none~g1~0",
                           "C~1~2~NaN~#000~0.5~0~#fff~g~0",
                           "E~370~290~1.5~2.5~#880000~Infinity~0~none~gge2",
                           "PG~1 2 3 4~#880000~abc~0~none~g~0",
                           "I~1~2~NaN~4~0~http://x/y.png",
                           "T~L~400~1e999~0~#0000FF~Tahoma~9pt~0.1~~middle~comment~X~1~middle~g~0",
                           "T~L~400~290~0~#0000FF~Tahoma~NaNpt~0.1~~middle~comment~X~1~middle~g~0"}
            << QJsonValue() << QStringList{"rectangles[0].width",      "circles[0].radius",
                                           "ellipses[0].stroke_width", "polygons[0].stroke_width",
                                           "images[0].width",          "texts[0].pos_y",
                                           "texts[1].text_size"};
        // The index after "parts" is the position among the units that were kept, so the third
        // element is parts[1] here although its unit number is 2.
        QTest::addRow("in units")
            << QStringList{rectangle}
            << QJsonValue(QJsonArray{
                   unit({fullPin}), QJsonObject{{"title", "no drawing"}},
                   unit({rectangle, QString(rectangle).replace("R~320~220", "R~abc~220")})})
            << QStringList{"parts[1].rectangles[1].pos_x"};
    }

    void unreadableNumbers()
    {
        QFETCH(QStringList, shapes);
        QFETCH(QJsonValue, subparts);
        QFETCH(QStringList, places);
        QJsonObject result = withShapes(shapes);
        // Rows without units hold a null value; leaving the key out keeps their symbols
        // single-part.
        if (subparts.isArray())
            result.insert("subparts", subparts);
        const auto symbol = EasyedaImporter::importSymbolData(result);
        QCOMPARE(symbol->unreadable_numbers, places);
        // The fields read 0, as empty fields do.
        for (const SymbolPin &pin : symbol->pins) {
            QVERIFY(std::isfinite(pin.settings.pos_x) && std::isfinite(pin.settings.pos_y));
            QVERIFY(std::isfinite(pin.name.font_size));
        }
    }

    void graphics()
    {
        // The empty first radius reads 0 and leaves the second at 2. Width and height differ here,
        // so an exchange of the two would be noticed.
        const SymbolRectangle r = EasyedaImporter::importSymbolRectangleData(
            "R~320~220~~2~160~150~#880000~1~0~none~g1~1");
        QCOMPARE(r.pos_x, 320.0);
        QCOMPARE(r.rx, 0.0);
        QCOMPARE(r.ry, 2.0);
        QCOMPARE(r.width, 160.0);
        QCOMPARE(r.height, 150.0);
        QCOMPARE(r.stroke_color, QStringLiteral("#880000"));
        QCOMPARE(r.stroke_style, QStringLiteral("0"));
        QCOMPARE(r.fill_color, QStringLiteral("none"));
        QCOMPARE(r.id, QStringLiteral("g1"));
        QVERIFY(r.is_locked);

        const SymbolCircle c =
            EasyedaImporter::importSymbolCircleData("C~1~2~3~#000~0.5~0~#fff~g~0");
        QCOMPARE(c.radius, 3.0);
        QCOMPARE(c.stroke_width, 0.5);
        // For circles and ellipses the fill is kept as a bool: "#fff" gives true and "none" gives
        // false. The rectangle above keeps the text instead.
        QVERIFY(c.fill_color);
        QVERIFY(!c.is_locked);
        // A circle with too few fields is not read in part: its x stays 0 although the string
        // gives 1.
        const SymbolCircle shortCircle = EasyedaImporter::importSymbolCircleData("C~1~2");
        QCOMPARE(shortCircle.center_x, 0.0);

        const SymbolEllipse e =
            EasyedaImporter::importSymbolEllipseData("E~370~290~1.5~2.5~#880000~1~0~none~gge2");
        QCOMPARE(e.radius_x, 1.5);
        QCOMPARE(e.radius_y, 2.5);
        QVERIFY(!e.fill_color);
        QCOMPARE(e.id, QStringLiteral("gge2"));
        // This string ends at the id. A missing lock field means unlocked; the next line adds a 1
        // there and the ellipse is locked.
        QVERIFY(!e.is_locked);
        QVERIFY(EasyedaImporter::importSymbolEllipseData("E~1~2~1~2~#8~1~0~none~g~1").is_locked);

        // PT paths go through the polyline importer too. Their path text is kept as written in
        // points, commands included.
        const SymbolPolyline path = EasyedaImporter::importSymbolPolylineData(
            "PT~M 376 290 C 376 293 380 293 380 290~#880000~1~0~none~gge51~0~");
        QCOMPARE(path.points, QStringLiteral("M 376 290 C 376 293 380 293 380 290"));
        QCOMPARE(path.id, QStringLiteral("gge51"));
    }

    void arcIsSampled()
    {
        // The arc runs from 400, 194 to 400, 186. The ends are 8 apart, twice the radius of 4, so
        // it is a half circle. Sampling it gives 33 points, that is 32 steps with both ends
        // included.
        const SymbolArc arc = EasyedaImporter::importSymbolArcData(
            "A~ M 400 194 A 4 4 0 1 1 400 186 ~~#880000~1~0~none~gge79~0");
        // The path text is kept untrimmed, with the blanks at both ends, and those blanks do not
        // stop it from being sampled.
        QCOMPARE(arc.helper_dots, QStringLiteral(" M 400 194 A 4 4 0 1 1 400 186 "));
        QCOMPARE(arc.path.size(), 33);
        QCOMPARE(arc.path.first().x, 400.0);
        QCOMPARE(arc.path.first().y, 194.0);
        // The end point is the result of calculation, so it is compared with a tolerance and not
        // exactly.
        QVERIFY(qAbs(arc.path.last().y - 186.0) < 1e-9);
        QVERIFY(EasyedaImporter::importSymbolArcData("A~~~#8~1~0~none~g~0").path.isEmpty());
        // A path that cannot be read through gives no points at all, not the part before the bad
        // character.
        QVERIFY(
            EasyedaImporter::importSymbolArcData("A~M 0 0 # 1~~#8~1~0~none~g~0").path.isEmpty());
    }

    void text()
    {
        const SymbolText t =
            EasyedaImporter::importSymbolTextData("T~L~400~290~90.5~#0000FF~Tahoma~9~0.1~~middle~"
                                                  "comment~RP2040~1~middle~gge860~1~pinpart");
        QCOMPARE(t.mark, QStringLiteral("L"));
        QCOMPARE(t.pos_x, 400.0);
        // The angle of a text is rounded to whole degrees: 90.5 becomes 91.
        QCOMPARE(t.rotation, 91.0);
        QCOMPARE(t.color, QStringLiteral("#0000FF"));
        QCOMPARE(t.font, QStringLiteral("Tahoma"));
        QCOMPARE(t.text_size, 9.0);
        // The 0.1 in the field after the size is enough to count as bold.
        QVERIFY(t.bold);
        QVERIFY(t.italic.isEmpty());
        QCOMPARE(t.baseline, QStringLiteral("middle"));
        QCOMPARE(t.type, QStringLiteral("comment"));
        QCOMPARE(t.text, QStringLiteral("RP2040"));
        QVERIFY(t.visible);
        QCOMPARE(t.anchor, QStringLiteral("middle"));
        QCOMPARE(t.id, QStringLiteral("gge860"));
        QVERIFY(t.is_locked);
        // The string stops at the id, and as with the ellipse a missing lock field means unlocked.
        QVERIFY(
            !EasyedaImporter::importSymbolTextData("T~L~1~2~0~#0~A~9~0~~m~c~X~1~s~g").is_locked);
    }

    // A data URI yields the decoded bytes and a file name made from its media type; a plain URL
    // yields a name and no data.
    void images_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("data");

        QTest::addRow("base64 png") << "data:image/png;base64,iVBORw0KGgo="
                                    << "image.png" << QByteArray("\x89PNG\r\n\x1a\n");
        // Both "data" and the base64 marker are recognised in any case, and the extension is put
        // in lower case: JPEG becomes image.jpeg.
        QTest::addRow("marker in other case") << "DATA:image/JPEG;BASE64,/9j/"
                                              << "image.jpeg" << QByteArray("\xff\xd8\xff");
        // Without the base64 marker the content is percent-decoded to bytes: %E4%B8%AD is the
        // UTF-8 form of U+4E2D. The extension drops the "+xml" of the media type.
        QTest::addRow("percent-encoded svg")
            << "data:image/svg+xml,%3Csvg%3E%E4%B8%AD%3C/svg%3E"
            << "image.svg" << QStringLiteral("<svg>\u4e2d</svg>").toUtf8();
        // With no media type before the comma, or with no comma at all as in the next row, neither
        // a name nor data results.
        QTest::addRow("comma right after data:") << "data:,abc"
                                                 << "" << QByteArray();
        QTest::addRow("no comma") << "data:image/png;base64"
                                  << "" << QByteArray();
        // A media type that is no image still has its content decoded, under the extension bin.
        QTest::addRow("not an image") << "data:text/plain,hi"
                                      << "image.bin" << QByteArray("hi");
        // The name is the last part of the path, percent-decoded and without the query.
        QTest::addRow("URL with encoded name") << "https://example.com/img/%E5%9B%BE%20a.png?x=1"
                                               << QStringLiteral("\u56fe a.png") << QByteArray();
        // A path that ends in a slash has no file name, so the whole URL serves as the name.
        QTest::addRow("URL without file name") << "https://example.com/img/"
                                               << "https://example.com/img/" << QByteArray();
    }

    void images()
    {
        QFETCH(QString, source);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, data);
        // The source goes in with a single arg() call. A second call would take sequences such as
        // the %3 of "%3Csvg" for place markers and spoil the string.
        const SymbolImage image =
            EasyedaImporter::importSymbolImageData(QStringLiteral("I~1~2~30~40~90~%1").arg(source));
        // The source is kept exactly as written, still encoded, beside the decoded name and data.
        QCOMPARE(image.source, source);
        QCOMPARE(image.file_name, fileName);
        QCOMPARE(image.data, data);
        QCOMPARE(image.width, 30.0);
        QCOMPARE(image.rotation, 90.0);
        QVERIFY(!image.is_locked);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include must follow its definition here;
// without it the meta-object code that Qt Test uses to find the slots would be undefined at link
// time.
CORVANE_TEST_GUILESS_MAIN(TestEasyedaSymbolImport)
#include "tst_EasyedaSymbolImport.moc"

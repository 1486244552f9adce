/*
 * Checks how a symbol record is written as JSON, from the top level down to pins, shapes and the
 * units of a multi-part symbol. Some tests compare the member names of default-constructed
 * elements with lists kept here; others fill in values and check the type and content they arrive
 * with. Unset members are still expected, for instance as an empty string, false, 0 or an empty
 * array. Units repeat the element arrays of the symbol itself, so one constant list serves both
 * levels.
 */
#include "model/SymbolData.h"
#include "support/JsonTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Corvane;
using Corvane::Test::sorted;
using Corvane::Test::throughText;

namespace {

// Used at two levels: a symbol has these 11 arrays next to info, bbox and parts, and a unit has
// them next to four members of its own. A name added here is demanded from both converters.
const QStringList elementArrays{"pins",     "rectangles", "circles",      "arcs",
                                "ellipses", "polylines",  "polygons",     "paths",
                                "images",   "texts",      "graphic_order"};

// The order follows no rule the tests depend on, since both sides are sorted before comparing.
const QStringList infoKeys{"name",
                           "prefix",
                           "package",
                           "manufacturer",
                           "description",
                           "datasheet",
                           "lcsc_id",
                           "jlc_id",
                           "aliases",
                           "uuid",
                           "title",
                           "doc_type",
                           "type",
                           "thumb",
                           "datastrid",
                           "jlc_on_sale",
                           "writable",
                           "is_favorite",
                           "verify",
                           "smt",
                           "update_time",
                           "updated_at",
                           "editor_version",
                           "puuid",
                           "utime",
                           "import_flag",
                           "has_id_flag",
                           "time_stamp",
                           "subpart_no",
                           "supplier_part",
                           "supplier",
                           "manufacturer_part",
                           "jlcpcb_part_class"};

} // namespace

class TestSymbolData : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecordHasEveryMember()
    {
        const QJsonObject json = throughText(SymbolData().toJson());
        QCOMPARE(sorted(json.keys()), sorted(elementArrays + QStringList{"info", "bbox", "parts"}));
        for (const QString &key : elementArrays + QStringList{"parts"}) {
            // Both checks are needed. toArray() turns a missing or wrongly typed value into an
            // empty array, so isEmpty() alone would also pass for a key that is not there.
            QVERIFY2(json.value(key).isArray(), qPrintable(key));
            QVERIFY(json.value(key).toArray().isEmpty());
        }

        const QJsonObject info = json.value(QStringLiteral("info")).toObject();
        // Written as a number of its own and not as infoKeys.size(), so a member added to both the
        // JSON and the list still has to be counted here.
        QCOMPARE(info.size(), 33);
        QCOMPARE(sorted(info.keys()), sorted(infoKeys));
        QVERIFY(info.value(QStringLiteral("aliases")).isArray());
        QCOMPARE(info.value(QStringLiteral("name")), QJsonValue(QString()));
        QCOMPARE(info.value(QStringLiteral("smt")), QJsonValue(false));
        QCOMPARE(info.value(QStringLiteral("utime")), QJsonValue(0));

        const QJsonObject bbox = json.value(QStringLiteral("bbox")).toObject();
        QCOMPARE(sorted(bbox.keys()),
                 sorted({"x", "y", "width", "height", "head_x", "head_y", "has_head_center"}));
        // The head coordinates are written as 0 while has_head_center is false, so the flag has to
        // be read along with them.
        QCOMPARE(bbox.value(QStringLiteral("has_head_center")), QJsonValue(false));
        QCOMPARE(bbox.value(QStringLiteral("head_x")), QJsonValue(0));
    }

    void sixtyFourBitTimesSurvive()
    {
        SymbolData symbol;
        symbol.info.update_time = Q_INT64_C(9007199254740993); // 2^53 + 1: no double holds it
        // One above the lowest 64-bit value. A double would round it to -9223372036854775808, so
        // an exact match shows that negative times stay integers too.
        symbol.info.utime = Q_INT64_C(-9223372036854775807);
        const QJsonObject info =
            throughText(symbol.toJson()).value(QStringLiteral("info")).toObject();
        QCOMPARE(info.value(QStringLiteral("update_time")).toInteger(),
                 Q_INT64_C(9007199254740993));
        QCOMPARE(info.value(QStringLiteral("utime")).toInteger(), Q_INT64_C(-9223372036854775807));
    }

    // A pin is nested: its JSON holds seven objects instead of plain values. The defaults checked
    // on the way are that a new pin is displayed, its number label is hidden, and both the name
    // and number labels have font size 7.
    void pinHasSevenSubObjects()
    {
        SymbolPin pin;
        pin.settings.spice_pin_number = QStringLiteral("1");
        const QJsonObject json = symbolPinToJson(pin);
        QCOMPARE(sorted(json.keys()),
                 sorted({"settings", "pin_dot", "pin_path", "name", "number", "dot", "clock"}));
        const QJsonObject settings = json.value(QStringLiteral("settings")).toObject();
        QCOMPARE(sorted(settings.keys()),
                 sorted({"is_displayed", "type", "spice_pin_number", "pos_x", "pos_y", "rotation",
                         "id", "is_locked"}));
        QCOMPARE(settings.value(QStringLiteral("is_displayed")), QJsonValue(true));
        const QJsonObject number = json.value(QStringLiteral("number")).toObject();
        QCOMPARE(sorted(number.keys()), sorted({"is_displayed", "pos_x", "pos_y", "rotation",
                                                "text", "text_anchor", "font", "font_size"}));
        QCOMPARE(number.value(QStringLiteral("is_displayed")), QJsonValue(false));
        QCOMPARE(number.value(QStringLiteral("font_size")), QJsonValue(7));
        QCOMPARE(json.value(QStringLiteral("name")).toObject().value(QStringLiteral("font_size")),
                 QJsonValue(7));
        QCOMPARE(sorted(json.value(QStringLiteral("pin_dot")).toObject().keys()),
                 sorted({"dot_x", "dot_y"}));
        QCOMPARE(sorted(json.value(QStringLiteral("pin_path")).toObject().keys()),
                 sorted({"path", "color"}));
        QCOMPARE(sorted(json.value(QStringLiteral("dot")).toObject().keys()),
                 sorted({"is_displayed", "circle_x", "circle_y"}));
        QCOMPARE(sorted(json.value(QStringLiteral("clock")).toObject().keys()),
                 sorted({"is_displayed", "path"}));
    }

    // Rows for elementMembers(). Streamed values have to follow the order and types of the columns
    // added first, so the object comes before its key list.
    void elementMembers_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("keys");

        QTest::addRow("rectangle")
            << symbolRectangleToJson({})
            << QStringList{"pos_x",        "pos_y",      "rx",           "ry",
                           "width",        "height",     "stroke_color", "stroke_width",
                           "stroke_style", "fill_color", "id",           "is_locked"};
        // Six members shared by circle, arc, ellipse, polyline and path. + binds tighter than <<,
        // so a row joins its own keys with these and then streams one list: a circle has 3 + 6 = 9
        // members.
        const QStringList style{"stroke_color", "stroke_width", "stroke_style",
                                "fill_color",   "id",           "is_locked"};
        QTest::addRow("circle") << symbolCircleToJson({})
                                << QStringList{"center_x", "center_y", "radius"} + style;
        QTest::addRow("arc") << symbolArcToJson({}) << QStringList{"path", "helper_dots"} + style;
        QTest::addRow("ellipse") << symbolEllipseToJson({})
                                 << QStringList{"center_x", "center_y", "radius_x", "radius_y"} +
                                        style;
        QTest::addRow("polyline") << symbolPolylineToJson({}) << QStringList{"points"} + style;
        QTest::addRow("path") << symbolPathToJson({}) << QStringList{"paths"} + style;
        // Images have is_locked but no id, unlike the shapes and the text in this table.
        QTest::addRow("image") << symbolImageToJson({})
                               << QStringList{"pos_x",     "pos_y",       "width",
                                              "height",    "rotation",    "source",
                                              "file_name", "data_base64", "is_locked"};
        QTest::addRow("text") << symbolTextToJson({})
                              << QStringList{"mark",    "pos_x",    "pos_y",     "rotation",
                                             "color",   "font",     "text_size", "bold",
                                             "italic",  "baseline", "type",      "text",
                                             "visible", "anchor",   "id",        "is_locked"};
        QTest::addRow("graphic order")
            << symbolGraphicOrderEntryToJson({}) << QStringList{"type", "index"};
        // 4 + 11 = 15 members. A unit has no info or bbox of its own, but it does have its own
        // graphic_order, which is part of elementArrays.
        QTest::addRow("unit") << symbolPartToJson({})
                              << QStringList{"unit_number", "origin_x", "origin_y",
                                             "common_to_all_parts"} +
                                     elementArrays;
    }

    void elementMembers()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QStringList, keys);
        QCOMPARE(sorted(json.keys()), sorted(keys));
    }

    // Follows set values into the JSON, where the type counts as much as the content: a QJsonValue
    // with the text true does not equal one with the boolean.
    void valuesAndTheirTypes()
    {
        SymbolData symbol;
        SymbolRectangle rectangle;
        rectangle.fill_color = QStringLiteral("none");
        symbol.rectangles << rectangle;
        // fill_color holds a string in the rectangle and a boolean in the circle, and the JSON
        // must keep that difference instead of turning both into text.
        SymbolCircle circle;
        circle.fill_color = true;
        symbol.circles << circle;
        SymbolArc arc;
        arc.path = {SymbolPoint{1.5, -2}, SymbolPoint{3, 4}};
        symbol.arcs << arc;
        // One record goes into three lists. Polylines and polygons write its text under points,
        // while paths write the same field under paths and have no points member.
        SymbolPolyline line;
        line.points = QStringLiteral("1 2 3 4");
        symbol.polylines << line;
        symbol.polygons << line;
        symbol.paths << line;
        SymbolImage image;
        // Length 10 is given because the ninth byte is NUL, which would otherwise end the array
        // and drop the last two bytes.
        image.data = QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10);
        symbol.images << image << SymbolImage();
        symbol.info.aliases = QStringList{"NE555", "NE555P"};

        const QJsonObject json = throughText(symbol.toJson());
        QCOMPARE(json.value("rectangles").toArray().at(0).toObject().value("fill_color"),
                 QJsonValue(QStringLiteral("none")));
        QCOMPARE(json.value("circles").toArray().at(0).toObject().value("fill_color"),
                 QJsonValue(true));
        const QJsonArray path =
            json.value("arcs").toArray().at(0).toObject().value("path").toArray();
        QCOMPARE(path.size(), 2);
        QCOMPARE(path.at(0).toObject(), (QJsonObject{{"x", 1.5}, {"y", -2}}));
        for (const char *list : {"polylines", "polygons"})
            QCOMPARE(json.value(list).toArray().at(0).toObject().value("points"),
                     QJsonValue(QStringLiteral("1 2 3 4")));
        const QJsonObject pathJson = json.value("paths").toArray().at(0).toObject();
        QCOMPARE(pathJson.value("paths"), QJsonValue(QStringLiteral("1 2 3 4")));
        QVERIFY(!pathJson.contains("points"));
        const QJsonArray images = json.value("images").toArray();
        // Decoding proves that the bytes survive, and the literal comparison after it also fixes
        // the form: 10 bytes give 16 characters including the == padding, and the / belongs to the
        // standard Base64 alphabet, not the URL one.
        QCOMPARE(QByteArray::fromBase64(
                     images.at(0).toObject().value("data_base64").toString().toLatin1()),
                 image.data);
        QCOMPARE(images.at(0).toObject().value("data_base64").toString(),
                 QStringLiteral("iVBORw0KGgoA/w=="));
        // The second image has no data; its member is an empty string and is not left out.
        QCOMPARE(images.at(1).toObject().value("data_base64"), QJsonValue(QString()));
        QCOMPARE(json.value("info").toObject().value("aliases").toArray(),
                 (QJsonArray{"NE555", "NE555P"}));
    }

    // The entry is put only in the unit, so the list at the top of the symbol must stay empty
    // while the unit's own has type P and index 0. Merging unit lists upwards would fail the first
    // check.
    void unitsKeepTheirOwnGraphicOrder()
    {
        SymbolData symbol;
        SymbolPart unit;
        unit.unit_number = 1;
        unit.common_to_all_parts = true;
        unit.pins << SymbolPin();
        unit.graphic_order << SymbolGraphicOrderEntry{QStringLiteral("P"), 0};
        symbol.parts << unit;
        const QJsonObject json = throughText(symbol.toJson());
        QVERIFY(json.value("graphic_order").toArray().isEmpty());
        const QJsonObject part = json.value("parts").toArray().at(0).toObject();
        QCOMPARE(part.value("unit_number"), QJsonValue(1));
        QCOMPARE(part.value("common_to_all_parts"), QJsonValue(true));
        QCOMPARE(part.value("graphic_order").toArray().at(0).toObject(),
                 (QJsonObject{{"type", "P"}, {"index", 0}}));
        QCOMPARE(part.value("pins").toArray().size(), 1);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestSymbolData)
#include "tst_SymbolData.moc"

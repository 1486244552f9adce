/*
 * Feeds small EasyEDA answers, built in the code, to the footprint side of EasyedaImporter and
 * compares the resulting records field by field. The helpers wrap shape strings in the nested
 * objects of an answer, importFootprintData() reads them, and the tests look at the record itself
 * or at its JSON form. Shapes are texts cut into fields by tildes, so much of what is checked is
 * which position holds which value and what a short, empty or unreadable field gives. Most cases
 * are rows of a data slot that the slot of the same name runs one by one. Warnings count as
 * failures throughout, so a test that expects one has to announce it before it calls the importer.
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

namespace {

// The JSON in the tests is written with single quotes, which spares the C++ literals a backslash
// before each quote.
QJsonObject parse(const char *json)
{
    return Test::parseQuotedJson(json);
}

// A result object with the given footprint shapes, box (0, 0, 100, 50) and a head.
QJsonObject withShapes(const QStringList &shapes,
                       const QJsonObject &box = QJsonObject{
                           {"x", 0}, {"y", 0}, {"width", 100}, {"height", 50}})
{
    // The head is written even when a test has no use for it, because a BBox in an answer without
    // a head is not read (see the last row of missingContainers_data()). Its position (1, 2)
    // differs from the default box's (0, 0), so a test can tell which of the two was used.
    QJsonObject dataStr{{"head", QJsonObject{{"x", 1}, {"y", 2}}},
                        {"shape", QJsonArray::fromStringList(shapes)}};
    // An empty object leaves the BBox key out altogether, which is how a test asks for the
    // fallback to the head.
    if (!box.isEmpty())
        dataStr.insert("BBox", box);
    return QJsonObject{{"packageDetail", QJsonObject{{"dataStr", dataStr}}}};
}

// Builds the one kind of shape whose payload is JSON instead of tilde-separated fields. Each
// single quote becomes a double quote, so the text passed in cannot hold an apostrophe inside a
// value.
QString svgNode(const char *json)
{
    return QStringLiteral("SVGNODE~") + QString::fromUtf8(QByteArray(json).replace('\'', '"'));
}

// A complete outline node: it names a model and draws an outline as well. The first child has no
// points and the second has them, so the path must come from a child that carries points and not
// simply from the first. The origin 30,20 lies inside the default box of withShapes() and is
// therefore taken as an absolute position.
const char *outlineNode =
    "{'gId':'g1_outline','attrs':{'c_width':'27.98','c_rotation':'0,0,180', "
    "'z':'-13.7795','c_origin':'30,20','uuid':'e80246a9471445bfb635be848806a22e', "
    "'c_etype':'outline3D','id':'g1_outline','title':'SOT-223','layerid':'19'}, "
    "'childNodes':[{'attrs':{'fill':'none'}},{'attrs':{'points':'1 2 3 4'}}]}";

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once per row and reads its columns with QFETCH; the
// column names in both must agree.
class TestEasyedaFootprintImport : public QObject
{
    Q_OBJECT

private slots:
    // Debug messages of the default category are silenced for the whole run; warnings still get
    // through to the check that init() sets up.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    // Qt Test forgets these patterns when a test function ends, so they are set here, before every
    // test and every row, and not once in initTestCase(). A message announced with
    // QTest::ignoreMessage() takes precedence, which is how the tests for bad input let their
    // expected warning pass.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // One answer with nearly every descriptive field set, to pin down where each is read from:
    // beside dataStr in packageDetail, in the head, in the head's c_para, or at the top level, as
    // SMT is.
    void info()
    {
        const QJsonObject result =
            parse("{ 'SMT': true, 'packageDetail': { 'uuid': '02ae667a', 'docType': 4, "
                  "'datastrid': 'ds1', 'writable': true, 'updateTime': 1625731788123, 'dataStr': { "
                  "'head': {'editorVersion': '6.4.20.6', 'puuid': 'pu', 'utime': '1625731788', "
                  "'importFlag': 0, 'hasIdFlag': true, 'newgId': true, 'uuid_3d': 'abc', 'c_para': "
                  "{'package': 'SOT-223', '3DModel': 'SOT-223-4P', 'link': 'https://example.com', "
                  "'Contributor': 'lcsc'}}, 'canvas': 'CA~1000~1000', 'layers': "
                  "['1~TopLayer~#FF0000~true~false~true~', '2~Bottom~#00F~True~true~true~0.5'], "
                  "'objects': ['All~true~false', 'Prefix~true'], 'shape': [] } }}");
        const auto footprint = EasyedaImporter::importFootprintData(result);
        const FootprintInfo &info = footprint->info;
        QCOMPARE(info.uuid, QStringLiteral("02ae667a"));
        QCOMPARE(info.doc_type, QStringLiteral("4"));
        QCOMPARE(info.datastrid, QStringLiteral("ds1"));
        QVERIFY(info.writable);
        // The time in milliseconds is beyond 32 bits, so this fails if the value is ever narrowed
        // to an int.
        QCOMPARE(info.update_time, Q_INT64_C(1625731788123));
        QCOMPARE(info.editor_version, QStringLiteral("6.4.20.6"));
        QCOMPARE(info.puuid, QStringLiteral("pu"));
        QCOMPARE(info.utime, Q_INT64_C(1625731788)); // a numeric string is parsed
        QVERIFY(!info.import_flag);                  // 0 is no JSON bool
        QVERIFY(info.has_id_flag);
        QVERIFY(info.newg_id);
        QCOMPARE(info.name, QStringLiteral("SOT-223"));
        // Three things together give smd: SMT is true, c_para is present, and no pad has a hole,
        // as the shape list is empty. mountingType() varies them one at a time.
        QCOMPARE(info.type, QStringLiteral("smd"));
        QCOMPARE(info.model_3d_name, QStringLiteral("SOT-223-4P"));
        QCOMPARE(info.link, QStringLiteral("https://example.com"));
        QCOMPARE(info.contributor, QStringLiteral("lcsc"));
        QCOMPARE(info.uuid_3d, QStringLiteral("abc"));
        QCOMPARE(info.canvas, QStringLiteral("CA~1000~1000"));
        // The info keeps the raw table entries, joined by line breaks, next to the parsed lists
        // checked further down.
        QCOMPARE(info.layers, QStringLiteral("1~TopLayer~#FF0000~true~false~true~\n"
                                             "2~Bottom~#00F~True~true~true~0.5"));
        QCOMPARE(info.objects, QStringLiteral("All~true~false\nPrefix~true"));
        QVERIFY(info.description.isEmpty());
        // No BBox: the head gives the position.
        QCOMPARE(footprint->bbox.x, 0.0);

        // The same entries parsed: field 0 is the id, 1 the name, 3 the visibility, 4 the use for
        // manufacturing and 6 the expansion. The first entry ends in a tilde, so its expansion is
        // an empty field.
        QCOMPARE(footprint->layers.size(), 2);
        QCOMPARE(footprint->layers.at(0).layer_id, 1);
        QCOMPARE(footprint->layers.at(0).name, QStringLiteral("TopLayer"));
        QVERIFY(footprint->layers.at(0).is_visible);
        QVERIFY(!footprint->layers.at(0).is_used_for_manufacturing);
        QVERIFY(!footprint->layers.at(1).is_visible); // "True" is not "true"
        QCOMPARE(footprint->layers.at(1).expansion, 0.5);
        QCOMPARE(footprint->object_visibilities.size(), 2);
        // For 'All~true~false' the second field is the enabled flag and the third the visibility.
        // The values differ, so swapping the two would be noticed.
        QVERIFY(footprint->object_visibilities.at(0).is_enabled);
        QVERIFY(!footprint->object_visibilities.at(0).is_visible);
        // Too short: a default entry is still appended.
        QVERIFY(footprint->object_visibilities.at(1).object_type.isEmpty());
    }

    void headGivesThePositionWithoutBBox()
    {
        // The empty object drops the BBox, so x and y come from the head that withShapes() writes.
        // A head has no size, hence the width of 0.
        const auto footprint = EasyedaImporter::importFootprintData(withShapes({}, QJsonObject()));
        QCOMPARE(footprint->bbox.x, 1.0);
        QCOMPARE(footprint->bbox.y, 2.0);
        QCOMPARE(footprint->bbox.width, 0.0);
    }

    // Answers that lack a level of the nesting, or have another type in its place. The importer
    // must still return a record, with an empty box, no pads and no validation errors.
    void missingContainers_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addRow("no packageDetail") << parse("{'SMT': true}");
        QTest::addRow("no dataStr") << parse("{'packageDetail': {'uuid': 'x', 'docType': 4}}");
        // An array where an object is expected; QJsonValue::toObject() gives an empty object for
        // it, so it has to behave like a missing packageDetail.
        QTest::addRow("packageDetail of the wrong type") << parse("{'packageDetail': [1, 2]}");
        // The box is there with x and width of 5, yet the record must show 0 for both: without a
        // head the BBox is not used.
        QTest::addRow("BBox without head")
            << parse("{'packageDetail': {'dataStr': {'BBox': {'x': 5, 'width': 5}}}}");
    }

    void missingContainers()
    {
        QFETCH(QJsonObject, result);
        const auto footprint = EasyedaImporter::importFootprintData(result);
        // One check serves all rows, so it allows both an empty type and a "0", the text form of a
        // missing number.
        QVERIFY(footprint->info.doc_type.isEmpty() || footprint->info.doc_type == "0");
        QVERIFY(footprint->info.uuid.isEmpty() || result.contains("packageDetail"));
        QCOMPARE(footprint->bbox.x, 0.0);
        QCOMPARE(footprint->bbox.width, 0.0);
        QVERIFY(footprint->pads.isEmpty());
        QVERIFY(footprint->validation_errors.isEmpty());
    }

    // The uuid and docType sit beside dataStr and are present in this answer, but the record
    // leaves them empty when dataStr itself is missing. missingContainers() is too lenient to show
    // this, so it is checked here.
    void noDataStrDropsThePackageInfo()
    {
        const auto footprint = EasyedaImporter::importFootprintData(
            parse("{'packageDetail': {'uuid': 'x', 'docType': 4}}"));
        QVERIFY(footprint->info.uuid.isEmpty());
        QVERIFY(footprint->info.doc_type.isEmpty());
    }

    // The type follows from the SMT flag, the presence of c_para and the holes of the pads. A hole
    // decides for tht whatever the flag says; without one the flag chooses between smd and tht,
    // and without c_para the type stays empty.
    void mountingType_data()
    {
        QTest::addColumn<bool>("smt");
        QTest::addColumn<bool>("cPara");
        QTest::addColumn<QString>("pad");
        QTest::addColumn<QString>("type");
        const QString smdPad = "PAD~RECT~1~2~3~4~1~~1~0~~0~g1~0~~Y~0";
        // Field 9 is the hole radius, 0.5 here. In the slotted pad below it is 0 and field 13, the
        // slot length, is 2.5 instead, so either of the two on its own must make the part
        // through-hole.
        const QString drilledPad = "PAD~ELLIPSE~1~2~3~4~11~~1~0.5~~0~g1~0~~Y~0";
        const QString slottedPad = "PAD~OVAL~1~2~3~4~11~~1~0~~0~g1~2.5~~Y~0";
        QTest::addRow("SMT") << true << true << smdPad << "smd";
        QTest::addRow("not SMT") << false << true << smdPad << "tht";
        QTest::addRow("SMT with a drilled pad") << true << true << drilledPad << "tht";
        QTest::addRow("SMT with a slot") << true << true << slottedPad << "tht";
        // The flag is set, but with no c_para it is not turned into a type: the result is empty,
        // not smd.
        QTest::addRow("no c_para") << true << false << smdPad << "";
        QTest::addRow("no c_para, drilled") << true << false << drilledPad << "tht";
    }

    void mountingType()
    {
        QFETCH(bool, smt);
        QFETCH(bool, cPara);
        QFETCH(QString, pad);
        QFETCH(QString, type);
        // The head is never empty, so the rows without c_para test the absence of that key and not
        // the absence of a head.
        QJsonObject head{{"x", 0}};
        if (cPara)
            head.insert("c_para", QJsonObject{{"package", "P"}});
        const QJsonObject result{
            {"SMT", smt},
            {"packageDetail",
             QJsonObject{{"dataStr", QJsonObject{{"head", head}, {"shape", QJsonArray{pad}}}}}}};
        QCOMPARE(EasyedaImporter::importFootprintData(result)->info.type, type);
    }

    // Each row gives a pad and the fields that matter for it; fields left out of the expected
    // object are not compared. A pad needs 17 fields, from the tag in field 0 to the lock flag in
    // field 16.
    void pads_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QJsonObject>("pad");

        // This pad has 20 fields. The three after the lock flag have no counterpart in the
        // expected record and must not disturb the reading of the others.
        QTest::addRow("real SMD pad")
            << "PAD~RECT~4012.0865~3009.055~9.8425~4.3307~1~GND~1~0~4007.1 3006.8 4017.0 3011.2~"
               "90~gge1002~0~~Y~0~0.0000~0.2000~4012.0866,3009.0551"
            << QJsonObject{{"shape", "RECT"},      {"center_x", 4012.0865},
                           {"center_y", 3009.055}, {"width", 9.8425},
                           {"height", 4.3307},     {"layer_id", 1},
                           {"net", "GND"},         {"number", "1"},
                           {"hole_radius", 0},     {"points", "4007.1 3006.8 4017.0 3011.2"},
                           {"rotation", 90},       {"id", "gge1002"},
                           {"hole_length", 0},     {"hole_point", ""},
                           {"is_plated", true},    {"is_locked", false}};
        // Layer "11.0" must read as 11: a whole number written with decimals is accepted. The
        // number A1B12 is kept as text, as pad numbers need not be numeric.
        QTest::addRow("slotted, not plated, decimals in the layer")
            << "PAD~OVAL~10~20~3~6~11.0~~A1B12~0.5~~270.5~g2~2.5~1,2~n~1"
            << QJsonObject{{"shape", "OVAL"},    {"center_x", 10},      {"center_y", 20},
                           {"width", 3},         {"height", 6},         {"layer_id", 11},
                           {"net", ""},          {"number", "A1B12"},   {"hole_radius", 0.5},
                           {"points", ""},       {"rotation", 270.5},   {"id", "g2"},
                           {"hole_length", 2.5}, {"hole_point", "1,2"}, {"is_plated", false},
                           {"is_locked", true}};
        QTest::addRow("capital N is not plated")
            << "PAD~RECT~0~0~1~1~1~~1~0~~0~g~0~~N~0" << QJsonObject{{"is_plated", false}};
        // Plating is accepted in either case, Y or y. Other texts, such as n, N or #fff, give a
        // pad that is not plated.
        QTest::addRow("lower-case y is plated")
            << "PAD~RECT~0~0~1~1~1~~1~0~~0~g~0~~y~0" << QJsonObject{{"is_plated", true}};
        QTest::addRow("other text is not plated")
            << "PAD~RECT~0~0~1~1~1~~1~0~~0~g~0~~#fff~0" << QJsonObject{{"is_plated", false}};
        // Sixteen fields, one short of the minimum. The pad is not dropped: an entry with default
        // values takes its place, so the number of pads still matches the number of shapes.
        QTest::addRow("too short gives a default pad")
            << "PAD~RECT~1~2~3~4~1~~1~0~~0~g~0~~Y"
            << QJsonObject{{"shape", ""}, {"center_x", 0}, {"layer_id", 0}, {"is_plated", false}};
    }

    void pads()
    {
        QFETCH(QString, shape);
        QFETCH(QJsonObject, pad);
        const auto footprint = EasyedaImporter::importFootprintData(withShapes({shape}));
        QCOMPARE(footprint->pads.size(), 1);
        const QJsonObject json = footprintPadToJson(footprint->pads.first());
        // Driven by the expected fields, so a row may name just a few. A key that the record lacks
        // reads as undefined, which equals no expected value, so a misspelt key fails instead of
        // passing unseen.
        for (auto it = pad.constBegin(); it != pad.constEnd(); ++it)
            QVERIFY2(json.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // Every length or position of every shape that holds text which is no number is named,
    // by its place in the footprint; the field reads 0. Other fields keep their reading.
    void unreadableNumbers_data()
    {
        // A place is written as list, index and field. Indexes start at 0 and count within one
        // kind of shape, not over the whole shape list: a hole that follows a track is still
        // holes[0].
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<QStringList>("places");
        const QString pad = "PAD~OVAL~3996.531~2996.194~7.0866~15.748~11~~2~1.9685~~0~gge70~"
                            "11.811~3996.5 3000.1 3996.5 2992.2~Y~0";
        QTest::addRow("a real slotted pad") << QStringList{pad, pad} << QStringList();
        // An empty field is a normal way to leave a value out. It reads 0 just like a bad one, so
        // the list of places is what tells the two apart.
        QTest::addRow("empty fields read 0 without a fault")
            << QStringList{"PAD~OVAL~~~7~15~11~~2~~~0~g~~~Y~0", "HOLE~~~~h1", "TRACK~~3~~1 2 3 4~t"}
            << QStringList();
        QTest::addRow("the second pad's x")
            << QStringList{pad, QString(pad).replace("3996.531", "NaN")}
            << QStringList{"pads[1].center_x"};
        // Texts that a number parser might let through: NaN, Infinity and -inf are refused
        // although they name floating-point values, and 1e999 because it is too large for a
        // double. The places come in the order of the fields.
        QTest::addRow("every length of a pad")
            << QStringList{"PAD~OVAL~abc~Infinity~-inf~1e999~11~~1~NaN~~0~g~x~~Y~0"}
            << QStringList{"pads[0].center_x", "pads[0].center_y",    "pads[0].width",
                           "pads[0].height",   "pads[0].hole_radius", "pads[0].hole_length"};
        // The corners hold two bad entries, "NaN NaN", but a list is reported once, at its first
        // bad entry, so points[0] is named and points[1] is not.
        QTest::addRow("the layer, the angle and the corners of a pad")
            << QStringList{"PAD~RECT~1~2~3~4~NaN~~1~0~NaN NaN~abc~g~0~~Y~0"}
            << QStringList{"pads[0].layer_id", "pads[0].points[0]", "pads[0].rotation"};
        // A layer must be a whole decimal number. Words like TopLayer, hexadecimal 0x1A, a decimal
        // comma as in 1,5 and a fraction as in the circle's 1.5 are each named.
        QTest::addRow("the layer of each kind of shape and a text's angle")
            << QStringList{"TRACK~1~abc~~1 2 3 4~t",
                           "CIRCLE~1~2~3~0.5~1.5~c1",
                           "ARC~1~x~~M 0 0 A 1 1 0 0 1 2 0~~a1",
                           "RECT~1~2~3~4~NaN~r1~0~1",
                           "TEXT~N~1~2~0.5~abc~0~0x1A~~7~R1~~~t1",
                           "SOLIDREGION~TopLayer~~M 0 0 L 1 0 L 1 1 Z~solid~s1",
                           svgNode("{'attrs':{'c_etype':'outline3D','layerid':'1,5'}}")}
            << QStringList{"tracks[0].layer_id",        "circles[0].layer_id", "arcs[0].layer_id",
                           "rectangles[0].layer_id",    "texts[0].rotation",   "texts[0].layer_id",
                           "solid_regions[0].layer_id", "outlines[0].layer_id"};
        // The counterpart to the row above: empty layers and angles are no fault, and neither are
        // 90.0 and 3.0, whose decimals are zero.
        QTest::addRow("empty layers and angles, and whole numbers with decimals")
            << QStringList{"TRACK~1~~~1 2 3 4~t", "TEXT~N~1~2~0.5~~0~~~7~R1~~~t1",
                           "TEXT~N~1~2~0.5~90.0~0~3.0~~7~R1~~~t2",
                           "SOLIDREGION~~~M 0 0 L 1 0 L 1 1 Z~solid~s1",
                           svgNode("{'attrs':{'c_etype':'outline3D','layerid':''}}")}
            << QStringList();
        // The index after the list name is that of the bad entry, counted from 0: in "1 2 abc 4 x
        // y" it is 2, and the later x and y are not named. In the hole points "1 2 3 1,5" blanks
        // separate the entries, so 1,5 is one bad entry at index 3 and not two good ones.
        QTest::addRow("the first entry of each list that is no number")
            << QStringList{"TRACK~1~3~~1 2 abc 4 x y~t",
                           "PAD~POLYGON~1~2~3~4~1~~1~0~1 2 3 4 5 null~0~g~0~~Y~0",
                           "PAD~OVAL~1~2~3~4~11~~1~0.5~~90~g~2~1 2 3 1,5~Y~0",
                           "TRACK~1~3~~1 2 3 4 0x1A 6~t",
                           "TRACK~1~3~~1 true 3 4~t",
                           "TRACK~1~3~~1 2 3 1e999~t"}
            << QStringList{"tracks[0].points[2]", "pads[0].points[5]",   "pads[1].hole_point[3]",
                           "tracks[1].points[4]", "tracks[2].points[1]", "tracks[3].points[3]"};
        // Points come in pairs, so "1 2 3 4 5" lacks a sixth number, and the place named is the
        // one where it should be, index 5. A list that is empty or just a blank has no half pair
        // and is not reported.
        QTest::addRow("a list of an odd count, and empty lists and angles")
            << QStringList{"TRACK~1~3~~1 2 3 4 5~t", "TRACK~1~3~~ ~t",
                           "PAD~POLYGON~1~2~3~4~1~~1~0~~~g~0~~Y~0"}
            << QStringList{"tracks[0].points[5]"};
        // The places follow the order of the shapes in the answer and are not grouped by kind: the
        // text is named between the two rectangles, and the second rectangle, last in the list,
        // comes last.
        QTest::addRow("each kind of shape")
            << QStringList{"TRACK~NaN~3~~1 2 3 4~t",
                           "HOLE~1~NaN~0.5~h1",
                           "VIA~1~2~NaN~~0.3~v1",
                           "CIRCLE~1~2~3~abc~3~c1",
                           "ARC~abc~3~~M 0 0 A 1 1 0 0 1 2 0~~a1",
                           "RECT~1~2~NaN~4~3~r1~0~1",
                           "TEXT~N~1~2~0.5~0~0~3~~Infinity~R1~~~t1",
                           "RECT~1~2~3~4~3~r2~0~abc"}
            << QStringList{"tracks[0].stroke_width", "holes[0].center_y",
                           "vias[0].diameter",       "circles[0].stroke_width",
                           "arcs[0].stroke_width",   "rectangles[0].width",
                           "texts[0].font_size",     "rectangles[1].stroke_width"};
        // The placement of the model is named before the width of the outline from the same node.
        // The good second half of 'abc,20' is not reported, so each coordinate is judged on its
        // own.
        QTest::addRow("a 3D outline's width and its model's placement")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D','uuid':'u1','c_width':'NaN',"
                                   "'c_origin':'abc,20','z':'Infinity','c_rotation':'x,0,0'}}")}
            << QStringList{"model_3d.translation.x", "model_3d.translation.z",
                           "model_3d.rotation.x", "outlines[0].stroke_width"};
        // Missing entries are named like bad ones: the origin 'abc' has a bad x and no y, and the
        // rotation '0,180' has no z. The second node names another model, so model_3d.rotation.z
        // appears twice: places are listed node by node and repeats are kept.
        QTest::addRow("a model's angles, short placements and an outline's points")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D','uuid':'u1','c_origin':'abc',"
                                   "'c_rotation':'0,1e999,NaN'},'childNodes':[{'attrs':"
                                   "{'points':'1 2 abc 4'}}]}"),
                           svgNode("{'attrs':{'uuid':'u2','c_rotation':'0,180'}}"),
                           svgNode("{'attrs':{'c_etype':'outline3D','layerid':'3'},"
                                   "'childNodes':[{'attrs':{'points':'1 2 3'}}]}")}
            << QStringList{"model_3d.translation.x", "model_3d.translation.y",
                           "model_3d.rotation.y",    "model_3d.rotation.z",
                           "outlines[0].path[2]",    "model_3d.rotation.z",
                           "outlines[1].path[3]"};
        // A placement of more entries than it holds is refused like one of fewer: the model
        // would otherwise be placed by some of the numbers the answer gave.
        QTest::addRow("placements of an entry too many")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D','uuid':'u1','c_origin':'0,0,1',"
                                   "'c_rotation':'0,0,1,5'}}"),
                           svgNode("{'attrs':{'uuid':'u2','c_rotation':'0,x,0,'}}")}
            << QStringList{"model_3d.translation[2]", "model_3d.rotation[3]", "model_3d.rotation.y",
                           "model_3d.rotation[3]"};
        // Empty or blank placements count as left out. Points that are path data contain letters
        // by nature, so 'M 1 2 L 3 4' must not be checked as a list of numbers.
        QTest::addRow("empty placements, and an outline drawn as path data")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D','uuid':'u1','c_origin':'',"
                                   "'c_rotation':' '},'childNodes':[{'attrs':{'points':''}}]}"),
                           svgNode("{'attrs':{'c_etype':'outline3D','layerid':'3'},"
                                   "'childNodes':[{'attrs':{'points':'M 1 2 L 3 4'}}]}")}
            << QStringList();
        // With neither a uuid nor the outline3D type, the node provides no model to place, so its
        // bad origin affects nothing and is not reported.
        QTest::addRow("the placement of a node that names no model does not count")
            << QStringList{svgNode("{'attrs':{'c_origin':'abc,20'}}")} << QStringList();
    }

    void unreadableNumbers()
    {
        QFETCH(QStringList, shapes);
        QFETCH(QStringList, places);
        const auto footprint = EasyedaImporter::importFootprintData(withShapes(shapes));
        // The whole list is compared, so order, repeats and unexpected extra places matter too.
        QCOMPARE(footprint->unreadable_numbers, places);
        // The fields themselves read 0, as an empty field does.
        for (const FootprintPad &pad : footprint->pads) {
            for (const double value : {pad.center_x, pad.center_y, pad.width, pad.height,
                                       pad.hole_radius, pad.hole_length})
                QVERIFY(std::isfinite(value));
        }
        // Unreadable numbers are kept in a list of their own; they must not turn up among the
        // validation errors, which unsupportedShapes() covers.
        QVERIFY(footprint->validation_errors.isEmpty());
    }

    // The pads take their mask and paste expansions from the layer table: an expansion that is
    // no number is named, each time the table is read (tables are shared between footprints),
    // while ids that are words, as real tables have, keep their reading.
    void layerTableExpansion()
    {
        // Objects taken out of a QJsonObject with toObject() are independent copies, so the
        // changed dataStr has to be put back into the package and the package into the result.
        // Without both steps the import would see no layer table.
        QJsonObject result = withShapes({});
        QJsonObject package = result.value("packageDetail").toObject();
        QJsonObject dataStr = package.value("dataStr").toObject();
        dataStr.insert("layers", QJsonArray{"1~TopLayer~#FF0000~true~true~true~",
                                            "Hole~Hole~#222222~false~false~true~",
                                            "7~TopSolderMaskLayer~#800080~true~true~true~abc",
                                            "5~TopPasteMaskLayer~#808080~true~true~true~",
                                            "DRCError~DRCError~#FAE8~true~false~true~0.3"});
        package.insert("dataStr", dataStr);
        result.insert("packageDetail", package);
        for (int run = 0; run < 2; ++run) {
            const auto footprint = EasyedaImporter::importFootprintData(result);
            // The index is the row in the table, not the layer id: the bad expansion abc stands in
            // the third row, whose id is 7.
            QCOMPARE(footprint->unreadable_numbers, QStringList{"layers[2].expansion"});
            QCOMPARE(footprint->layers.size(), 5);
            // The id "Hole" reads 0 and is not named among the unreadable numbers, unlike a word
            // in the layer field of a shape.
            QCOMPARE(footprint->layers.at(1).layer_id, 0);
            QCOMPARE(footprint->layers.at(2).expansion, 0.0);
            QCOMPARE(footprint->layers.at(4).expansion, 0.3);
        }
    }

    // One row per shape and variant: the shape text, the key of the JSON list it must land in, and
    // the fields to compare. Several rows are there for the position of the lock flag, which
    // differs between kinds and may be absent.
    void otherShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QJsonObject>("element");

        QTest::addRow("track") << "TRACK~0.6~3~~3994 3013 3994 2986~gge1012~0"
                               << "tracks"
                               << QJsonObject{{"stroke_width", 0.6},
                                              {"layer_id", 3},
                                              {"points", "3994 3013 3994 2986"},
                                              {"id", "gge1012"},
                                              {"is_locked", false}};
        // Six fields, ending with the id. A missing lock flag reads as not locked, and the other
        // fields are still read.
        QTest::addRow("track without lock field")
            << "TRACK~1~3.0~n~1 2~g"
            << "tracks" << QJsonObject{{"layer_id", 3}, {"net", "n"}, {"is_locked", false}};
        // Six more tags share the field layout of a track and must end up in the same list, with
        // the same positions for width, layer, net, points, id and lock.
        for (const char *tag : {"POLYLINE", "PL", "POLYGON", "PG", "PATH", "PT"})
            QTest::addRow("%s as track", tag)
                << QStringLiteral("%1~1~3~n~1 2~g~1").arg(QLatin1String(tag)) << "tracks"
                << QJsonObject{{"stroke_width", 1}, {"layer_id", 3}, {"net", "n"},
                               {"points", "1 2"},   {"id", "g"},     {"is_locked", true}};
        QTest::addRow("hole") << "HOLE~4000~3000~1.5~gge5~1"
                              << "holes"
                              << QJsonObject{{"center_x", 4000},
                                             {"center_y", 3000},
                                             {"radius", 1.5},
                                             {"id", "gge5"},
                                             {"is_locked", true}};
        // Seven fields is the form without a lock flag, which would be field 7. The radius and the
        // layer must still be read and the circle must not be taken for a short one.
        QTest::addRow("circle with seven fields") << "CIRCLE~1~2~3~0.5~21~g"
                                                  << "circles"
                                                  << QJsonObject{{"cx", 1},
                                                                 {"radius", 3},
                                                                 {"stroke_width", 0.5},
                                                                 {"layer_id", 21},
                                                                 {"is_locked", false}};
        QTest::addRow("circle locked 0") << "CIRCLE~1~2~3~0.5~21~g~0"
                                         << "circles" << QJsonObject{{"is_locked", false}};
        // The lock of a circle is not read as yes or no text: N counts as locked, whereas the 0 in
        // the row above does not.
        QTest::addRow("circle locked N") << "CIRCLE~1~2~3~0.5~21~g~N"
                                         << "circles" << QJsonObject{{"is_locked", true}};
        // As with pads, a circle with too few fields leaves a default entry in the list, so the
        // list still has one element.
        QTest::addRow("circle too short") << "CIRCLE~1~2"
                                          << "circles" << QJsonObject{{"cx", 0}, {"radius", 0}};
        QTest::addRow("arc") << "ARC~1~3~~M 10 10 A 5 5 0 0 1 20 10~dots~g~1"
                             << "arcs"
                             << QJsonObject{{"stroke_width", 1},
                                            {"layer_id", 3},
                                            {"path", "M 10 10 A 5 5 0 0 1 20 10"},
                                            {"helper_dots", "dots"},
                                            {"is_locked", true}};
        // As C131337 writes it: the lock flag, then the stroke width, then the fill.
        QTest::addRow("rect: lock flag before stroke width")
            << "RECT~3989.626~2985.976~23.622~17.717~3~gge17~0~1~none~~~"
            << "rectangles"
            << QJsonObject{{"x", 3989.626},     {"y", 2985.976},     {"width", 23.622},
                           {"height", 17.717},  {"layer_id", 3},     {"id", "gge17"},
                           {"stroke_width", 1}, {"is_locked", false}};
        // The values are chosen to show the order: with the lock flag 1 in field 7 and the width
        // 0.5 in field 8, reading them the other way round would give a width of 1.
        QTest::addRow("rect locked")
            << "RECT~1~2~30~40~13~gge9~1~0.5"
            << "rectangles" << QJsonObject{{"stroke_width", 0.5}, {"is_locked", true}};
        // Field 12 is the display field, and its "none" hides the text. Field 9 is the font size
        // and field 11 the path drawn for the text; the empty field 8 before them must be counted.
        QTest::addRow("text") << "TEXT~N~10~20~0.5~90~0~3~~4.5~U1~M 1 1 L 2 2~none~g7~1"
                              << "texts"
                              << QJsonObject{{"type", "N"},           {"center_x", 10},
                                             {"rotation", 90},        {"mirror", "0"},
                                             {"layer_id", 3},         {"font_size", 4.5},
                                             {"text", "U1"},          {"text_path", "M 1 1 L 2 2"},
                                             {"is_displayed", false}, {"id", "g7"},
                                             {"is_locked", true}};
        QTest::addRow("text rotation with decimals")
            << "TEXT~N~10~20~0.5~90.0~0~3~~4.5~U1~~1~g7"
            << "texts"
            << QJsonObject{{"rotation", 90}, {"is_displayed", true}, {"is_locked", false}};
        // C590337's pin labels: an empty display field shows the text; only "none" hides it.
        QTest::addRow("text with an empty display field is shown")
            << "TEXT~L~3898.822~2988.383~0.8~0~0~3~~8~1~M 3898.8 2981.7 L 3899.5 "
               "2981.4~~gge263~~0~pinpart"
            << "texts" << QJsonObject{{"text", "1"}, {"is_displayed", true}};
        // The angle is stored as a whole number and is rounded, not cut off: 89.6 gives 90, where
        // cutting would give 89.
        QTest::addRow("text rotation rounded") << "TEXT~N~10~20~0.5~89.6~0~3~~4.5~U1~~1~g7"
                                               << "texts" << QJsonObject{{"rotation", 90}};
        // Layer 99 with a solid fill is read as a keep-out area, while the cutout on layer 100 in
        // the next row is not. The path keeps its trailing blank, so it is stored as written.
        QTest::addRow("keep-out region")
            << "SOLIDREGION~99~~M 1 1 L 2 2 Z ~solid~gge999~~~~0"
            << "solid_regions"
            << QJsonObject{{"layer_id", 99}, {"path", "M 1 1 L 2 2 Z "}, {"fill_style", "solid"},
                           {"id", "gge999"}, {"is_keep_out", true},      {"is_locked", false}};
        // Eight fields, with the lock in field 7. The y in field 6 must not be taken for it.
        QTest::addRow("region locked in field 7")
            << "SOLIDREGION~100~x~M4000,3000L4001,3000~cutout~g~y~1"
            << "solid_regions"
            << QJsonObject{{"layer_id", 100},
                           {"path", "M4000,3000L4001,3000"},
                           {"is_keep_out", false},
                           {"is_locked", true}};
        // The trailing 1 is field 6 here, one place before the lock, so the region stays unlocked.
        QTest::addRow("region with seven fields has no lock")
            << "SOLIDREGION~5~~M 1 1~solid~g~1"
            << "solid_regions" << QJsonObject{{"layer_id", 5}, {"is_locked", false}};
    }

    void otherShapes()
    {
        QFETCH(QString, shape);
        QFETCH(QString, list);
        QFETCH(QJsonObject, element);
        // Goes through toJson() so that one loop can check every kind of element by list name and
        // key. It therefore tests the JSON keys as well as the import.
        const QJsonObject json =
            EasyedaImporter::importFootprintData(withShapes({shape}))->toJson();
        const QJsonArray elements = json.value(list).toArray();
        QCOMPARE(elements.size(), 1);
        const QJsonObject record = elements.first().toObject();
        for (auto it = element.constBegin(); it != element.constEnd(); ++it)
            QVERIFY2(record.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" = ") +
                                QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }

    // A tag that is not known is warned about each time it occurs but recorded once. Six bad
    // shapes thus give six warnings and five validation errors, in the order of first appearance,
    // with FOO as the repeat.
    void unsupportedShapes()
    {
        // An announced message that never arrives fails the test, so these lines also prove that
        // the second FOO is warned about again.
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型 FOO");
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型 BAR");
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型 FOO");
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型 pad");
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型  PAD");
        QTest::ignoreMessage(QtWarningMsg, "EasyEDA 封装包含不支持的图元类型 ");
        // Tags are compared exactly: lower-case pad and PAD with a leading blank are both
        // unsupported, and the blank is kept in the message, which is why it shows two blanks
        // there.
        QJsonObject result = withShapes({"FOO~1", "BAR~2", "FOO~3", "pad~x", " PAD~x"});
        QJsonObject detail = result.value("packageDetail").toObject();
        QJsonObject dataStr = detail.value("dataStr").toObject();
        // withShapes() takes strings, so an entry of another type has to be added by unpacking the
        // answer and packing it again level by level.
        QJsonArray shapes = dataStr.value("shape").toArray();
        shapes.append(42); // not a string: an empty tag
        dataStr.insert("shape", shapes);
        detail.insert("dataStr", dataStr);
        result.insert("packageDetail", detail);

        const auto footprint = EasyedaImporter::importFootprintData(result);
        QCOMPARE(footprint->validation_errors, (QStringList{"EasyEDA 封装包含不支持的图元类型 FOO",
                                                            "EasyEDA 封装包含不支持的图元类型 BAR",
                                                            "EasyEDA 封装包含不支持的图元类型 pad",
                                                            "EasyEDA 封装包含不支持的图元类型  PAD",
                                                            "EasyEDA 封装包含不支持的图元类型 "}));
        QVERIFY(footprint->pads.isEmpty());
    }

    // Reads one complete node both ways: as the model, with name and placement, and as an outline
    // on a layer.
    void outline3D()
    {
        const auto footprint =
            EasyedaImporter::importFootprintData(withShapes({svgNode(outlineNode)}));
        const Model3DData model = footprint->model3D();
        QCOMPARE(model.uuid, QStringLiteral("e80246a9471445bfb635be848806a22e"));
        QCOMPARE(model.name, QStringLiteral("SOT-223"));
        // The origin is returned unchanged since (30, 20) lies in the box (0, 0, 100, 50);
        // translation() covers the other cases.
        QCOMPARE(model.translation.x, 30.0);
        QCOMPARE(model.translation.y, 20.0);
        QCOMPARE(model.translation.z, -13.7795); // written as text by the service
        QCOMPARE(model.rotation.z, 180.0);
        QCOMPARE(footprint->outlines.size(), 1);
        const FootprintOutline &outline = footprint->outlines.first();
        QCOMPARE(outline.id, QStringLiteral("g1_outline"));
        QCOMPARE(outline.stroke_width, 27.98);
        QCOMPARE(outline.layer_id, 19);
        QCOMPARE(outline.path, QStringLiteral("1 2 3 4"));
        QVERIFY(!outline.is_locked);
    }

    // Checks which nodes set or replace the model, which add an outline, and what remains after a
    // broken node. An empty warning column means that none may appear; the layer column refers to
    // the last outline and is not compared when there is none.
    void svgNodes_data()
    {
        QTest::addColumn<QStringList>("shapes");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<int>("outlines");
        QTest::addColumn<int>("layer");

        const QString model = svgNode(outlineNode);
        // Two outlines result, but the second node has no uuid and must not wipe out the model
        // that the first one set.
        QTest::addRow("outline without uuid keeps the model")
            << QStringList{model, svgNode("{'attrs':{'c_etype':'outline3D','layerid':'5'}}")} << ""
            << "e80246a9471445bfb635be848806a22e" << 2 << 5;
        QTest::addRow("outline without layerid is on 19")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D'}}")} << ""
            << "" << 1 << 19;
        // The layer is expected as text. The JSON number 7 gives 0, neither 7 nor the 19 that
        // stands in for a missing layerid.
        QTest::addRow("numeric layerid reads 0")
            << QStringList{svgNode("{'attrs':{'c_etype':'outline3D','layerid':7}}")} << ""
            << "" << 1 << 0;
        QTest::addRow("later plain node without a model keeps the model")
            << QStringList{model, svgNode("{'attrs':{'id':'other'}}")} << ""
            << "e80246a9471445bfb635be848806a22e" << 1 << 19;
        // The later model wins, and since the node is not of type outline3D the number of outlines
        // stays at 1.
        QTest::addRow("later plain node with a model replaces it")
            << QStringList{model, svgNode("{'attrs':{'uuid':'second','title':'T'}}")} << ""
            << "second" << 1 << 19;
        QTest::addRow("a tilde inside the JSON")
            << QStringList{svgNode(
                   "{'attrs':{'c_etype':'outline3D','uuid':'u1', 'title':'A~B','c_origin':'1,2'}}")}
            << ""
            << "u1" << 1 << 19;
        // The node is cut off in the middle of its JSON. It must cost a warning and nothing more:
        // the model and outline of the earlier node stay.
        QTest::addRow("broken JSON keeps the model")
            << QStringList{model, QStringLiteral("SVGNODE~{\"attrs\":")}
            << "Failed to parse SVGNODE JSON"
            << "e80246a9471445bfb635be848806a22e" << 1 << 19;
        // Valid JSON, but not an object, so it gets the same warning as text that cannot be
        // parsed.
        QTest::addRow("JSON array")
            << QStringList{QStringLiteral("SVGNODE~[1]")} << "Failed to parse SVGNODE JSON"
            << "" << 0 << 0;
        QTest::addRow("no attrs") << QStringList{QStringLiteral("SVGNODE~{\"a\":1}")}
                                  << "SVGNODE missing attrs"
                                  << "" << 0 << 0;
        // The tag alone, without a tilde, leaves no JSON to parse and has a warning of its own.
        QTest::addRow("no JSON field")
            << QStringList{QStringLiteral("SVGNODE")} << "Invalid SVGNODE data format"
            << "" << 0 << 0;
    }

    void svgNodes()
    {
        QFETCH(QStringList, shapes);
        QFETCH(QString, warning);
        QFETCH(QString, uuid);
        QFETCH(int, outlines);
        QFETCH(int, layer);
        // Has to come before the import, since init() has made every warning a failure.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        const auto footprint = EasyedaImporter::importFootprintData(withShapes(shapes));
        QCOMPARE(footprint->model_3d.uuid, uuid);
        QCOMPARE(footprint->outlines.size(), outlines);
        if (outlines > 0)
            QCOMPARE(footprint->outlines.last().layer_id, layer);
        // A broken node is reported by its warning alone; its tag is supported, so nothing is
        // added to the validation errors.
        QVERIFY(footprint->validation_errors.isEmpty());
    }

    // The JSON is whatever follows the first tilde. If the shape were cut at every tilde like the
    // others, the title A~B would tear the JSON apart and the model would be lost.
    void tildeInsideTheJsonIsKept()
    {
        const auto footprint = EasyedaImporter::importFootprintData(
            withShapes({svgNode("{'attrs':{'c_etype':'outline3D','uuid':'u1','title':'A~B'}}")}));
        QCOMPARE(footprint->model_3d.name, QStringLiteral("A~B"));
    }

    // Calls the node import directly with an empty pointer, which importFootprintData() gives no
    // occasion for. It must warn and return without touching the record.
    void nullFootprint()
    {
        QTest::ignoreMessage(QtWarningMsg, "importSvgNodeData called with null footprintData");
        EasyedaImporter::importSvgNodeData(svgNode(outlineNode), {});
    }

    // The origin of a node may be an absolute position or an offset from the centre of the box.
    // The rows follow the choice: an origin in or near the box is absolute, else one that lands
    // near the box when added to the centre is an offset, else the centre itself is used.
    void translation_data()
    {
        QTest::addColumn<double>("bx");
        QTest::addColumn<double>("by");
        QTest::addColumn<double>("bw");
        QTest::addColumn<double>("bh");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<QPointF>("translation");

        QTest::addRow("absolute inside")
            << 0.0 << 0.0 << 100.0 << 50.0 << QPointF(30, 20) << QPointF(30, 20);
        QTest::addRow("absolute in the widened box")
            << 0.0 << 0.0 << 100.0 << 50.0 << QPointF(-150, 40) << QPointF(-150, 40);
        // The box spans 0 to 100 and 0 to 50, so (300, -200) is 200 beyond it on both axes. The
        // edge itself still counts as near.
        QTest::addRow("on the widened edge")
            << 0.0 << 0.0 << 100.0 << 50.0 << QPointF(300, -200) << QPointF(300, -200);
        // The origin (150, 150) is far from a box that starts at 1000. Added to the centre (1050,
        // 1025) it gives (1200, 1175), which is close to the box.
        QTest::addRow("offset from the centre")
            << 1000.0 << 1000.0 << 100.0 << 50.0 << QPointF(150, 150) << QPointF(1200, 1175);
        // Neither 5000 nor 1050 + 5000 = 6050 is near the box, so the origin is dropped and the
        // centre (1050, 1025) is used.
        QTest::addRow("far away gives the centre")
            << 1000.0 << 1000.0 << 100.0 << 50.0 << QPointF(5000, 5000) << QPointF(1050, 1025);
        QTest::addRow("no box, small origin")
            << 0.0 << 0.0 << 0.0 << 0.0 << QPointF(10, 20) << QPointF(10, 20);
        QTest::addRow("no box, large origin")
            << 0.0 << 0.0 << 0.0 << 0.0 << QPointF(1500, 0) << QPointF(1500, 0);
        // A box without height is not used to judge nearness. The centre is (100 + 40 / 2, 200) =
        // (120, 200), and the offset of 5 gives (125, 205).
        QTest::addRow("flat box, small origin offsets from its centre")
            << 100.0 << 200.0 << 40.0 << 0.0 << QPointF(5, 5) << QPointF(125, 205);
        QTest::addRow("C6186") << 3984.1 << 2986.9 << 35.2 << 26.2 << QPointF(3984.7, 2988.5)
                               << QPointF(3984.7, 2988.5);
    }

    void translation()
    {
        QFETCH(double, bx);
        QFETCH(double, by);
        QFETCH(double, bw);
        QFETCH(double, bh);
        QFETCH(QPointF, origin);
        QFETCH(QPointF, translation);
        // The height 7.5 is passed along to show that z is returned as it came, whichever way x
        // and y are resolved.
        const Vector3D result = EasyedaImporter::resolveModel3DTranslation(
            origin.x(), origin.y(), 7.5, FootprintBoundingBox{bx, by, bw, bh});
        QCOMPARE(result.x, translation.x());
        QCOMPARE(result.y, translation.y());
        QCOMPARE(result.z, 7.5);
    }
};

// The test class is declared in a source file, so the code that moc generates for its Q_OBJECT has
// to be included here, after the full class.
CORVANE_TEST_GUILESS_MAIN(TestEasyedaFootprintImport)
#include "tst_EasyedaFootprintImport.moc"

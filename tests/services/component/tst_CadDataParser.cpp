/*
 * Checks how CadDataParser turns the JSON answer for one part into a component record, using saved
 * answers instead of a live request. Helpers in the unnamed namespace load an answer and return
 * altered copies of it, so a test row can differ from the real data in one chosen spot. The data
 * functions build those rows, and the test functions pass each one to the parser with the part
 * number that was asked for, then compare the record or the error text. The tests share no state,
 * so they can run alone or in any order.
 */
#include "services/component/CadDataParser.h"

#include "core/network/UrlPolicy.h"

#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QJsonObject savedAnswerOf(const QString &part)
{
    // Text that is not a JSON object gives an empty object here, without an error; the parser then
    // refuses it as empty data.
    return QJsonDocument::fromJson(savedAnswer(part + ".json")).object();
}

// The answer's `result` with the footprint's own 3D outline taken out.
QJsonObject withoutFootprintModel(QJsonObject result)
{
    // Qt's JSON getters return copies, so a nested change is lost unless every level is inserted
    // back: shape and head into dataStr, dataStr into packageDetail, packageDetail into the
    // result.
    QJsonObject package = result.value("packageDetail").toObject();
    QJsonObject dataStr = package.value("dataStr").toObject();
    QJsonArray shapes;
    for (const QJsonValue &shape : dataStr.value("shape").toArray()) {
        // An entry that is not a string reads as an empty string and is therefore kept.
        if (!shape.toString().contains("outline3D"))
            shapes.append(shape);
    }
    dataStr.insert("shape", shapes);
    QJsonObject head = dataStr.value("head").toObject();
    // The footprint's head can name a model as well, so it is cleared together with the outline;
    // removing an absent key changes nothing.
    head.remove("uuid_3d");
    dataStr.insert("head", head);
    package.insert("dataStr", dataStr);
    result.insert("packageDetail", package);
    return result;
}

// Sets one key in the head of the symbol, which is the top-level dataStr; the footprint has its
// own under packageDetail. An existing value is replaced, and the caller's object stays as it was.
QJsonObject withSymbolHead(QJsonObject result, const QString &key, const QJsonValue &value)
{
    QJsonObject dataStr = result.value("dataStr").toObject();
    QJsonObject head = dataStr.value("head").toObject();
    head.insert(key, value);
    dataStr.insert("head", head);
    result.insert("dataStr", dataStr);
    return result;
}

// Appends after the symbol's existing shapes, so a scan has to get past the real ones to find the
// added node.
QJsonObject withSymbolShape(QJsonObject result, const QString &shape)
{
    QJsonObject dataStr = result.value("dataStr").toObject();
    QJsonArray shapes = dataStr.value("shape").toArray();
    shapes.append(shape);
    dataStr.insert("shape", shapes);
    result.insert("dataStr", dataStr);
    return result;
}

// Builds a shape string as the parser expects it: a type word, a tilde, then compact JSON. The
// title is there to show that it is not used: the row that finds its uuid this way expects an
// empty model name.
QString outlineNode(const QString &uuid)
{
    return "SVGNODE~" +
           QString::fromUtf8(QJsonDocument(QJsonObject{
                                               {"gId", "g1_outline"},
                                               {"attrs", QJsonObject{{"c_etype", "outline3D"},
                                                                     {"uuid", uuid},
                                                                     {"title", "ignored"}}},
                                           })
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// Qt Test runs the function ending in _data first, then calls its partner once for each row added
// there. A column name in addColumn must match the variable name in QFETCH, and so must its type.
class TestCadDataParser : public QObject
{
    Q_OBJECT

private slots:
    void savedAnswersBecomeRecords_data();
    void savedAnswersBecomeRecords();
    void modelUuidSources_data();
    void modelUuidSources();
    void datasheetAndThumbnail_data();
    void datasheetAndThumbnail();
    void emptyInputFails();
    void answerOfAnotherPartFails_data();
    void answerOfAnotherPartFails();
    void symbolKeepsTheLcscNumberAskedFor_data();
    void symbolKeepsTheLcscNumberAskedFor();
};

void TestCadDataParser::savedAnswersBecomeRecords_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("modelUuid");
    QTest::addColumn<QString>("modelName");

    QTest::addRow("C2040") << "C2040"
                           << "RP2040"
                           << "76b360a9d4c54384a4e47d7e5af156df"
                           << "LQFN-56_L7.0-W7.0-P0.4-EP";
    QTest::addRow("C6186") << "C6186"
                           << "AMS1117-3.3"
                           << "e80246a9471445bfb635be848806a22e"
                           << "SOT-223-4P_L6.5-W3.5-H1.6-LS7.0-P2.30";
    QTest::addRow("C2943786 multi-unit") << "C2943786"
                                         << "RK3566"
                                         << "64b0ecebc40e4578851f9afd7fce5701"
                                         << "BGA-565_L15.5-W14.4-P0.40_RK3566_1";
}

void TestCadDataParser::savedAnswersBecomeRecords()
{
    QFETCH(QString, part);
    QFETCH(QString, title);
    QFETCH(QString, modelUuid);
    QFETCH(QString, modelName);

    const QJsonObject envelope = savedAnswerOf(part);
    // The whole envelope and the bare `result` give the same record.
    for (const QJsonObject &input : {envelope, envelope.value("result").toObject()}) {
        const CadParseResult parsed = CadDataParser(part, input);
        QVERIFY2(parsed.success, qPrintable(parsed.errorMessage));
        QVERIFY(parsed.errorMessage.isEmpty());
        QCOMPARE(parsed.componentId, part);
        QCOMPARE(parsed.cadData, envelope.value("result").toObject());
        const ComponentData &data = parsed.data;
        QCOMPARE(data.lcscId, part);
        // Only the beginning is compared, so the answer's title may carry more text after the
        // expected part.
        QVERIFY(data.name.startsWith(title));
        QVERIFY(data.symbolData);
        QVERIFY(data.footprintData);
        QVERIFY(!data.footprintData->pads.isEmpty());
        QVERIFY(data.isValid());
        QVERIFY(data.model3DData);
        QCOMPARE(data.model3DData->uuid, modelUuid);
        QCOMPARE(data.model3DData->name, modelName);
        // The model's placement has to agree with the one the footprint works out for itself.
        QCOMPARE(data.model3DData->translation.x, data.footprintData->model3D().translation.x);
        // Parsing yields the model's uuid, name and placement only; its geometry fields stay
        // empty.
        QVERIFY(data.model3DData->raw_obj.isEmpty());
        QVERIFY(data.model3DData->step.isEmpty());
        QCOMPARE(data.datasheetFormat, QStringLiteral("pdf"));
        QVERIFY(data.manufacturerPart.isEmpty());
    }
}

void TestCadDataParser::modelUuidSources_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("name");

    const QJsonObject c6186 = savedAnswerOf("C6186").value("result").toObject();
    const QString footprintUuid = "e80246a9471445bfb635be848806a22e";
    const QString footprintName = "SOT-223-4P_L6.5-W3.5-H1.6-LS7.0-P2.30";

    // The symbol head decides the uuid, yet the name still comes from the footprint's outline, so
    // the two can have different sources.
    QTest::addRow("head wins") << withSymbolHead(c6186, "uuid_3d", "head_uuid-1") << "head_uuid-1"
                               << footprintName;
    QTest::addRow("footprint outline") << c6186 << footprintUuid << footprintName;
    QTest::addRow("symbol shape scan")
        << withSymbolShape(withoutFootprintModel(c6186), outlineNode("fromScan01")) << "fromScan01"
        << "";
    QTest::addRow("nothing anywhere") << withoutFootprintModel(c6186) << ""
                                      << "";
    // An answer's uuid becomes part of a download address and a file name: a value that is not
    // a plain identifier is passed over for the next source.
    QTest::addRow("unsafe head uuid skipped")
        << withSymbolHead(c6186, "uuid_3d", "../../etc/passwd") << footprintUuid << footprintName;
    // The footprint source is removed and both remaining ones hold refused characters: a space in
    // the head, then "?" and "=" in the shape. The part still parses, just without a model.
    QTest::addRow("unsafe uuid everywhere")
        << withSymbolShape(withSymbolHead(withoutFootprintModel(c6186), "uuid_3d", "a b"),
                           outlineNode("x?y=1"))
        << ""
        << "";
    // 65 letters that would be fine in a shorter uuid, so length alone causes the refusal. The
    // longest uuid accepted in these rows has 32 characters.
    QTest::addRow("over-long uuid skipped")
        << withSymbolHead(c6186, "uuid_3d", QString(65, QLatin1Char('a'))) << footprintUuid
        << footprintName;
}

void TestCadDataParser::modelUuidSources()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, uuid);
    QFETCH(QString, name);

    // The number asked for must be that of the saved answer, since the parser refuses data of
    // another part.
    const CadParseResult parsed = CadDataParser("C6186", result);
    QVERIFY2(parsed.success, qPrintable(parsed.errorMessage));
    // No usable uuid means no model object at all, not one with an empty uuid; returning here also
    // avoids reading through the null pointer below.
    if (uuid.isEmpty()) {
        QVERIFY(!parsed.data.model3DData);
        return;
    }
    QVERIFY(parsed.data.model3DData);
    QCOMPARE(parsed.data.model3DData->uuid, uuid);
    QCOMPARE(parsed.data.model3DData->name, name);
}

void TestCadDataParser::datasheetAndThumbnail_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("datasheet");
    QTest::addColumn<QStringList>("previews");

    // Read from the policy, not written out, so the expected addresses follow the hosts in force.
    const QString imageHost = UrlPolicy::serviceHosts().easyedaImageHost;
    QJsonObject c6186 = savedAnswerOf("C6186").value("result").toObject();
    const QString lcscUrl = c6186.value("lcsc").toObject().value("url").toString();
    const QStringList thumb{"https://image.easyeda.com/components/"
                            "588dac9f81df8f83843513972963b454.png"};

    QTest::addRow("falls back to the catalogue address") << c6186 << lcscUrl << thumb;
    QJsonObject own = c6186;
    own.insert("datasheet", "www.example.invalid/ams1117.pdf");
    // The answer's own address has no scheme and is expected unchanged, while the fallback in a
    // later row is trimmed and completed.
    QTest::addRow("own datasheet kept as sent")
        << own << "www.example.invalid/ams1117.pdf" << thumb;
    QJsonObject relative = c6186;
    QJsonObject lcsc = relative.value("lcsc").toObject();
    lcsc.insert("url", "  /datasheets/ams1117.pdf ");
    relative.insert("lcsc", lcsc);
    relative.insert("thumb", "/component/thumb.png");
    relative.insert("title", "AMS1117 title");
    QTest::addRow("fallback is normalised")
        << relative << "https://" + imageHost + "/datasheets/ams1117.pdf"
        << QStringList{"https://" + imageHost + "/component/thumb.png"};
    QJsonObject noThumb = c6186;
    noThumb.remove("thumb");
    // Expects an empty list, not a list holding one empty address.
    QTest::addRow("no thumbnail") << noThumb << lcscUrl << QStringList();
}

void TestCadDataParser::datasheetAndThumbnail()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, datasheet);
    QFETCH(QStringList, previews);

    const CadParseResult parsed = CadDataParser("C6186", result);
    QVERIFY2(parsed.success, qPrintable(parsed.errorMessage));
    QCOMPARE(parsed.data.datasheet, datasheet);
    QCOMPARE(parsed.data.previewImages, previews);
    QCOMPARE(parsed.data.name, result.value("title").toString());
}

void TestCadDataParser::emptyInputFails()
{
    // Three forms of nothing: no keys, an empty result, and a result that is text and not an
    // object. Each must give the same error.
    for (const QJsonObject &input :
         {QJsonObject(), QJsonObject{{"result", QJsonObject()}}, QJsonObject{{"result", "text"}}}) {
        const CadParseResult parsed = CadDataParser("C1", input);
        QVERIFY(!parsed.success);
        QCOMPARE(parsed.errorMessage, QStringLiteral("Empty CAD data"));
        QVERIFY(parsed.cadData.isEmpty());
        // Even the number asked for is not filled in on failure.
        QVERIFY(parsed.data.lcscId.isEmpty());
    }
}

void TestCadDataParser::answerOfAnotherPartFails_data()
{
    QTest::addColumn<QJsonObject>("input");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("error"); // empty: the parse succeeds

    const QJsonObject capacitor = savedAnswerOf("C14663");
    QJsonObject headOnly = capacitor.value("result").toObject();
    // With both catalogue objects gone, the symbol head is the only place left that can reveal the
    // other part.
    headOnly.remove("lcsc");
    headOnly.remove("szlcsc");
    QTest::addRow("another part's whole answer")
        << capacitor << "C2040"
        << QStringLiteral("请求的是 C2040，EasyEDA 返回的却是 C14663 的数据");
    // The error text shows the number in upper case although it was asked for as "c2040".
    QTest::addRow("another part's result, asked in lower case")
        << capacitor.value("result").toObject() << "c2040"
        << QStringLiteral("请求的是 C2040，EasyEDA 返回的却是 C14663 的数据");
    QTest::addRow("named in the symbol head only")
        << headOnly << "C2040"
        << QStringLiteral("请求的是 C2040，EasyEDA 返回的却是 C14663 的数据");
    QTest::addRow("own answer, asked in lower case") << capacitor << "c14663" << QString();
}

void TestCadDataParser::answerOfAnotherPartFails()
{
    QFETCH(QJsonObject, input);
    QFETCH(QString, asked);
    QFETCH(QString, error);

    const CadParseResult parsed = CadDataParser(asked, input);
    // The text is compared before the flag, so a failing row prints the parser's message and not
    // just true against false.
    QCOMPARE(parsed.errorMessage, error);
    QCOMPARE(parsed.success, error.isEmpty());
    // Nothing of the other part's answer comes back to be stored or converted.
    QCOMPARE(parsed.cadData.isEmpty(), !error.isEmpty());
    // QCOMPARE needs the same type on both sides, hence the pointer is turned into a bool.
    QCOMPARE(bool(parsed.data.symbolData), error.isEmpty());
}

void TestCadDataParser::symbolKeepsTheLcscNumberAskedFor_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("lcsc"); // the symbol's LCSC number

    const QJsonObject resistor = savedAnswerOf("C25744").value("result").toObject();
    // A copy of the head's whole c_para object; withSymbolHead later puts the edited copy back in
    // place of the original.
    QJsonObject para =
        resistor.value("dataStr").toObject().value("head").toObject().value("c_para").toObject();
    para.remove("Supplier Part");
    QTest::addRow("named in the answer") << resistor << "C25744"
                                         << "C25744";
    // A real answer without the field: the part number is known from the request.
    QTest::addRow("no Supplier Part") << withSymbolHead(resistor, "c_para", para) << "c25744"
                                      << "C25744";
    // A single space is not an empty string, so this row fails if the parser tests for emptiness
    // without trimming. The row above keeps its own copy and is not changed by this insert.
    para.insert("Supplier Part", " ");
    QTest::addRow("a blank Supplier Part") << withSymbolHead(resistor, "c_para", para) << "C25744"
                                           << "C25744";
}

void TestCadDataParser::symbolKeepsTheLcscNumberAskedFor()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, asked);
    QFETCH(QString, lcsc);
    const CadParseResult parsed = CadDataParser(asked, result);
    QVERIFY2(parsed.success, qPrintable(parsed.errorMessage));
    QCOMPARE(parsed.data.symbolData->info.lcsc_id, lcsc);
    // The supplier field must be filled from the request too, not only lcsc_id; spaces around it
    // are tolerated.
    QCOMPARE(parsed.data.symbolData->info.supplier_part.trimmed(), lcsc);
}

// The include after this line brings in the meta-object code that Q_OBJECT needs for a class
// declared in a source file, so it must stay below the class.
CORVANE_TEST_GUILESS_MAIN(TestCadDataParser)
#include "tst_CadDataParser.moc"

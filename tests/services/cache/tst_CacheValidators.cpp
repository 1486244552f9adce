/*
 * Feeds the cache's content checks with good, damaged and mislabelled bytes and compares each
 * verdict with the one in the row. Four checks answer yes or no, for a JSON object, a datasheet,
 * an image and a 3D model; those for datasheets and models are also told the format or extension
 * the bytes should have. The fifth looks into a CAD answer and returns the number of the part it
 * belongs to if that is not the part asked for. The rows carry the cases and each test makes a
 * single call, so a new case is a new row.
 */
#include "services/cache/CacheValidators.h"
#include "support/CacheTestSupport.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

using namespace Corvane;
using namespace Corvane::Test;

class TestCacheValidators : public QObject
{
    Q_OBJECT

private slots:
    void jsonObject_data();
    void jsonObject();
    void datasheet_data();
    void datasheet();
    void image_data();
    void image();
    void model_data();
    void model();
    void partNamedByAnswer_data();
    void partNamedByAnswer();
};

void TestCacheValidators::jsonObject_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addRow("saved answer") << cadResultBytes() << true;
    QTest::addRow("empty object") << QByteArray("{}") << true;
    // An object without keys passes: the check is about form, not about what an answer has to
    // contain.
    QTest::addRow("empty") << QByteArray() << false;
    QTest::addRow("array") << QByteArray("[{}]") << false;
    // The first 200 bytes leave the object unclosed, as a download that broke off would.
    QTest::addRow("cut off") << cadResultBytes().left(200) << false;
    QTest::addRow("html error page") << htmlBytes() << false;
}

void TestCacheValidators::jsonObject()
{
    // QFETCH finds a column by the variable's name and type, so both have to match the addColumn()
    // calls.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidJsonObject(bytes), valid);
}

void TestCacheValidators::datasheet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("valid");
    QTest::addRow("pdf") << pdfBytes() << "pdf" << true;
    // The stated format is compared without regard to case, but the marker in the bytes is not:
    // the next row has it as %pdf and fails.
    QTest::addRow("pdf format in capitals") << QByteArray("%PDF-1.7 rest") << "PDF" << true;
    QTest::addRow("pdf marker in lower case") << QByteArray("%pdf-1.7") << "pdf" << false;
    QTest::addRow("html bytes for pdf") << htmlBytes() << "pdf" << false;
    QTest::addRow("html") << htmlBytes() << "html" << true;
    // Tags count in either case, and a body or a doctype is enough without a whole page.
    QTest::addRow("body tag in capitals") << QByteArray("<BODY>x</BODY>") << "html" << true;
    QTest::addRow("doctype only") << QByteArray("<!DOCTYPE HTML>") << "html" << true;
    QTest::addRow("pdf bytes for html") << pdfBytes() << "html" << false;
    QTest::addRow("plain text") << QByteArray("not a datasheet") << "html" << false;
    QTest::addRow("empty") << QByteArray() << "pdf" << false;
}

void TestCacheValidators::datasheet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QFETCH(bool, valid);
    QCOMPARE(isValidDatasheetData(bytes, format), valid);
}

void TestCacheValidators::image_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addRow("png") << pngBytes() << true;
    // Twenty bytes hold the full 8-byte PNG signature but end inside the header chunk, so a right
    // signature alone must not pass.
    QTest::addRow("png cut short") << pngBytes().left(20) << false;
    QTest::addRow("html error page") << htmlBytes() << false;
    QTest::addRow("empty") << QByteArray() << false;
}

void TestCacheValidators::image()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(isValidImageData(bytes), valid);
}

void TestCacheValidators::model_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("valid");
    QTest::addRow("saved obj") << readBytes(fixturePath("easyeda/C1027.obj")) << "obj" << true;
    QTest::addRow("obj in capitals") << objBytes() << "OBJ" << true;
    QTest::addRow("step") << stepBytes() << "step" << true;
    QTest::addRow("STEP extension") << stepBytes() << "STEP" << true;
    // The same bytes pass as "step" above, so it is the extension alone that is refused here.
    QTest::addRow("stp is not a cache extension") << stepBytes() << "stp" << false;
    QTest::addRow("wrl") << wrlBytes() << "wrl" << true;
    QTest::addRow("obj bytes as step") << objBytes() << "step" << false;
    QTest::addRow("step bytes as obj") << stepBytes() << "obj" << false;
    QTest::addRow("unknown extension") << objBytes() << "glb" << false;
    QTest::addRow("empty") << QByteArray() << "obj" << false;
}

void TestCacheValidators::model()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    QFETCH(bool, valid);
    QCOMPARE(isValidModelData(bytes, extension), valid);
}

void TestCacheValidators::partNamedByAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("other"); // what otherPartNumber gives
    const QJsonObject capacitor =
        QJsonDocument::fromJson(cadResultBytes("easyeda/C14663.json")).object();
    // Each edit works on a fresh copy of the capacitor's answer, so one row's change does not
    // reach the next.
    const auto edited = [&capacitor](const std::function<void(QJsonObject &)> &edit) {
        QJsonObject answer = capacitor;
        edit(answer);
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    };
    // toObject() gives copies, so a change to the innermost object is lost unless each level is
    // put back into the one above: c_para into head, head into dataStr, dataStr into the answer.
    const auto withSupplierPart = [](QJsonObject &answer, const QJsonValue &part) {
        QJsonObject dataStr = answer.value("dataStr").toObject();
        QJsonObject head = dataStr.value("head").toObject();
        QJsonObject para = head.value("c_para").toObject();
        if (part.isUndefined())
            para.remove("Supplier Part");
        else
            para.insert("Supplier Part", part);
        head.insert("c_para", para);
        dataStr.insert("head", head);
        answer.insert("dataStr", dataStr);
    };

    // An empty last column means that no other part is named, so the answer fits the part asked
    // for.
    QTest::addRow("own answer") << cadResultBytes("easyeda/C14663.json") << "C14663"
                                << "";
    QTest::addRow("own answer, asked in lower case")
        << cadResultBytes("easyeda/C14663.json") << "c14663"
        << "";
    QTest::addRow("another part's answer") << cadResultBytes("easyeda/C14663.json") << "C2040"
                                           << "C14663";
    QTest::addRow("multi-unit answer of another part")
        << cadResultBytes("easyeda/C2943786.json") << "C2040"
        << "C2943786";
    QTest::addRow("only the catalogue number names another part")
        << edited([&](QJsonObject &answer) { withSupplierPart(answer, QJsonValue()); }) << "C2040"
        << "C14663";
    // "c14663 " is reported as C14663: the blank is cut off and the letter raised.
    QTest::addRow("only the symbol head names another part") << edited([&](QJsonObject &answer) {
        answer.remove("lcsc");
        withSupplierPart(answer, "c14663 ");
    }) << "C2040"
                                                             << "C14663";
    // Blanks are cut off before comparing, so " C14663 " is the part asked for.
    QTest::addRow("catalogue number with blanks around it") << edited([](QJsonObject &answer) {
        answer.insert("lcsc", QJsonObject{{"number", " C14663 "}});
    }) << "C14663"
                                                            << "";
    // An answer that names no part is taken as it is.
    QTest::addRow("names no part") << edited([&](QJsonObject &answer) {
        answer.remove("lcsc");
        withSupplierPart(answer, QJsonValue());
    }) << "C2040"
                                   << "";
    // An empty number counts as none, not as a part that differs from C2040.
    QTest::addRow("empty numbers") << edited([&](QJsonObject &answer) {
        answer.insert("lcsc", QJsonObject{{"number", ""}});
        withSupplierPart(answer, "");
    }) << "C2040"
                                   << "";
    QTest::addRow("empty object") << QByteArray("{}") << "C2040"
                                  << "";
}

void TestCacheValidators::partNamedByAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, asked);
    QFETCH(QString, other);
    // Bytes that did not parse would arrive as an empty object, which names no part, so a row that
    // expects a number also proves that its answer parsed.
    QCOMPARE(otherPartNumber(QJsonDocument::fromJson(answer).object(), asked), other);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheValidators)
#include "tst_CacheValidators.moc"

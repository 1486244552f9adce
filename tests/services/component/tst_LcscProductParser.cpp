/*
 * Feeds search answers to LcscProductParser and checks which product it picks and what it reads
 * from it. Small hand-made answers cover the order of the keys, values of another type and broken
 * bodies; each row goes through parse() and says whether a product is found and with what texts.
 * The image text is checked through productImageUrls() on a product that holds nothing else. The
 * last test sends saved products through parse(), so that picking, attributes and image addresses
 * are seen working together.
 */
#include "services/component/LcscProductParser.h"

#include "core/network/UrlPolicy.h"

#include "support/JsonTestSupport.h"
#include "support/ServiceTestData.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// Builds the {"result":{"productList":[...]}} shape around a list. The list is parsed as the value
// of a key, because the helper's result is read like an object, and the array is then taken out
// again.
QByteArray answerOf(const char *quotedProductList)
{
    QJsonObject result;
    result.insert(
        "productList",
        parseQuotedJson(QByteArray("{'list':") + quotedProductList + "}").value("list").toArray());
    QJsonObject answer;
    answer.insert("result", result);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

class TestLcscProductParser : public QObject
{
    Q_OBJECT

private slots:
    void picksTheRequestedProduct_data();
    void picksTheRequestedProduct();
    void imageTextBecomesAtMostThreeAddresses_data();
    void imageTextBecomesAtMostThreeAddresses();
    void everySavedProductIsFoundByItsNumber();
};

void TestLcscProductParser::picksTheRequestedProduct_data()
{
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("manufacturerPart");
    QTest::addColumn<QString>("datasheet");

    QTest::addRow("second in the list")
        << "C2040"
        << answerOf("[{'number':'C9999','device_info':{'attributes':{'Manufacturer Part':'X'}}},"
                    "{'number':'C2040','device_info':{'attributes':{'Manufacturer Part':'RP2040',"
                    "'Datasheet':'https://example.invalid/rp2040.pdf'}}}]")
        << true << "RP2040"
        << "https://example.invalid/rp2040.pdf";
    // No key of the product itself names the part, so its number comes from the "LCSC Part #"
    // attribute. The missing Datasheet reads as empty text, not as a failure.
    QTest::addRow("part number only as an attribute")
        << "C7944"
        << answerOf("[{'device_info':{'attributes':{'LCSC Part #':'C7944',"
                    "'Manufacturer Part':'LM324PT'}}}]")
        << true << "LM324PT"
        << "";
    // component_code comes before productCode, so C1111 settles the product's number. The later
    // C2040 would match the request, but keys are not tried until one fits.
    QTest::addRow("first non-empty key decides")
        << "C2040"
        << answerOf("[{'component_code':'C1111','productCode':'C2040',"
                    "'device_info':{'attributes':{'Manufacturer Part':'wrong'}}}]")
        << false << ""
        << "";
    // Blanks and case are ignored in the request only for matching: the manufacturer part keeps
    // its blanks as the answer gave them.
    QTest::addRow("blank and lower-case request")
        << "  c2040 "
        << answerOf("[{'productCode':'C2040','device_info':{'attributes':{'Manufacturer Part':"
                    "' RP2040 '}}}]")
        << true << " RP2040 "
        << "";
    // 2040 is no string, so productCode counts as empty and number decides.
    QTest::addRow("number stored as a JSON number is passed over")
        << "C2040"
        << answerOf("[{'productCode':2040,'number':'C2040','device_info':{'attributes':{"
                    "'Manufacturer Part':'RP2040'}}}]")
        << true << "RP2040"
        << "";
    // productNo inside device_info goes before the "LCSC Part" attribute, otherwise C1 would
    // decide and nothing be found. A Datasheet of 7 is not text and reads as empty.
    QTest::addRow("key on device_info")
        << "C2040"
        << answerOf("[{'device_info':{'productNo':'c2040','attributes':{'LCSC Part':'C1',"
                    "'Datasheet':7}}}]")
        << true << ""
        << "";
    // C20400 starts with the requested number, so comparing by prefix would wrongly find it.
    QTest::addRow("no match") << "C2040" << answerOf("[{'number':'C20400'}]") << false << ""
                              << "";
    QTest::addRow("not JSON") << "C2040" << QByteArray("<html>busy</html>") << false << ""
                              << "";
    QTest::addRow("no product list")
        << "C2040" << QByteArray("{\"result\":{\"total\":0}}") << false << ""
        << "";
    QTest::addRow("empty body") << "C2040" << QByteArray() << false << ""
                                << "";
}

void TestLcscProductParser::picksTheRequestedProduct()
{
    QFETCH(QString, requested);
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(QString, manufacturerPart);
    QFETCH(QString, datasheet);

    const std::optional<LcscProductInfo> info = LcscProductParser::parse(requested, body);
    QCOMPARE(info.has_value(), found);
    if (found) {
        QCOMPARE(info->manufacturerPart, manufacturerPart);
        QCOMPARE(info->datasheetUrl, datasheet);
    }
}

void TestLcscProductParser::imageTextBecomesAtMostThreeAddresses_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("expected");

    const QString imageHost = UrlPolicy::serviceHosts().easyedaImageHost;
    // The empty piece is dropped before counting to three, so c.jpg still gets in and d.jpg is the
    // one cut off. "//img.example/a.jpg" lacks just the scheme, while "/b.jpg" lacks the host too
    // and gets the image host.
    QTest::addRow("four with an empty piece")
        << "//img.example/a.jpg<$><$>/b.jpg<$>https://img.example/c.jpg<$>https://img.example/d.jpg"
        << QStringList{"https://img.example/a.jpg", "https://" + imageHost + "/b.jpg",
                       "https://img.example/c.jpg"};
    QTest::addRow("duplicate among the first three")
        << "https://img.example/a.jpg<$>https://img.example/a.jpg<$>https://img.example/b.jpg"
        << QStringList{"https://img.example/a.jpg", "https://img.example/b.jpg"};
    QTest::addRow("empty") << "" << QStringList();
    QTest::addRow("separator only") << "<$><$>" << QStringList();
}

void TestLcscProductParser::imageTextBecomesAtMostThreeAddresses()
{
    QFETCH(QString, image);
    QFETCH(QStringList, expected);

    QJsonObject product;
    product.insert("image", image);
    const QStringList urls = LcscProductParser::productImageUrls(product);
    QCOMPARE(urls, expected);
}

void TestLcscProductParser::everySavedProductIsFoundByItsNumber()
{
    const QJsonArray products = savedSearchProducts();
    // Guards the loop below, which would pass without checking anything on an empty list.
    QCOMPARE(products.size(), 25);
    const QByteArray body = productSearchAnswer(products);
    for (const QJsonValue &entry : products) {
        const QJsonObject product = entry.toObject();
        const QString number = product.value("number").toString();
        // All the products are in the one body, so each number has to pick its own entry.
        const std::optional<LcscProductInfo> info =
            LcscProductParser::parse(number.toLower(), body);
        QVERIFY2(info.has_value(), qPrintable(number));
        const QJsonObject attributes =
            product.value("device_info").toObject().value("attributes").toObject();
        QCOMPARE(info->manufacturerPart, attributes.value("Manufacturer Part").toString());
        QCOMPARE(info->datasheetUrl, attributes.value("Datasheet").toString());
        // Every saved picture comes in three sizes; one picture gives three addresses.
        const QStringList pieces =
            product.value("image").toString().split("<$>", Qt::SkipEmptyParts);
        // The pieces are compared unchanged, which holds as long as the saved addresses are
        // complete and the first three differ.
        QCOMPARE(info->imageUrls, pieces.mid(0, 3));
        for (const QString &url : info->imageUrls)
            QVERIFY(url.startsWith("https://"));
    }
}

CORVANE_TEST_GUILESS_MAIN(TestLcscProductParser)
#include "tst_LcscProductParser.moc"

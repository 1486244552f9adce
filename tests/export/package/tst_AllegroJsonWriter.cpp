/*
 * Holds the streaming JSON writer to the indented output of QJsonDocument, byte for byte. A
 * document is built as a QJsonObject, replayed into the writer by a recursive walk, and also
 * printed by Qt, which gives the expected text. One test calls the writer directly to reach its
 * Latin-1 text and string list forms. The last two give it a device: gathered bytes go out while
 * the document grows, and finish() sends the rest and tells whether writing worked.
 */
#include "export/package/AllegroJsonWriter.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <limits>

using namespace Corvane;

namespace {

// Writes `value` through the writer as its JSON would be: members in the object's own (sorted)
// order, a number as the integer or double it holds.
void writeValue(AllegroJsonWriter &json, const QJsonValue &value)
{
    // Containers call this function again between their begin and end calls, so the depth of the
    // recursion is the nesting depth of the document.
    switch (value.type()) {
    case QJsonValue::Object: {
        json.beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // QLatin1String only points at these bytes, so the array has to live until key() has
            // returned. The keys of these documents are plain ASCII and lose nothing in the
            // conversion.
            const QByteArray key = it.key().toLatin1();
            json.key(QLatin1String(key));
            writeValue(json, it.value());
        }
        json.endObject();
        break;
    }
    case QJsonValue::Array:
        json.beginArray();
        for (const QJsonValue &element : value.toArray())
            writeValue(json, element);
        json.endArray();
        break;
    case QJsonValue::Bool:
        json.value(value.toBool());
        break;
    case QJsonValue::Double:
        // QJsonValue reports whole and fractional numbers both as Double; the CBOR form tells them
        // apart. The cast to int is enough because the integers in these documents stay within its
        // range.
        if (QCborValue::fromJsonValue(value).isInteger())
            json.value(int(value.toInteger()));
        else
            json.value(value.toDouble());
        break;
    case QJsonValue::String:
        json.value(value.toString());
        break;
    default:
        // QFAIL records the failure and returns from this call only, so the callers further up
        // still finish their containers.
        QFAIL("no such value in these documents");
    }
}

QByteArray written(const QJsonObject &document)
{
    AllegroJsonWriter json;
    writeValue(json, document);
    return json.bytes();
}

} // namespace

class TestAllegroJsonWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void sameTextAsQJsonDocument_data();
    void sameTextAsQJsonDocument();
    void latin1Text();
    void largeDocumentGoesToTheDevice();
    void failedDeviceIsReported();
};

void TestAllegroJsonWriter::sameTextAsQJsonDocument_data()
{
    QTest::addColumn<QJsonObject>("document");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addRow("empty document") << QJsonObject();
    QTest::addRow("empty containers")
        << QJsonObject{{"a", QJsonArray()},
                       {"b", QJsonObject()},
                       {"c", QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{QJsonArray()}}}};
    QTest::addRow("nesting") << QJsonObject{
        {"list", QJsonArray{QJsonObject{{"x_mm", 1.5}, {"y_mm", -2.25}}, QJsonObject{{"x", 0}}}},
        {"object", QJsonObject{{"inner", QJsonObject{{"deep", QJsonArray{1, 2, 3}}}}}},
        {"z", true}};
    // The values run from 5e-324, the smallest positive double, to 1.7976931348623157e308, the
    // largest finite one; a third needs all its digits to read back unchanged.
    QTest::addRow("doubles") << QJsonObject{
        {"a", 0.0},  {"b", -0.0},          {"c", 0.1},         {"d", 1e-7},
        {"e", 1e21}, {"f", 123456789.125}, {"g", -3.14159265}, {"h", 1e6},
        {"i", 2.0},  {"j", 1.0 / 3.0},     {"k", 5e-324},      {"l", 1.7976931348623157e308}};
    // JSON has no form for infinity or NaN. Qt writes null for them, and the writer has to do the
    // same.
    QTest::addRow("not numbers") << QJsonObject{{"inf", inf}, {"minus_inf", -inf}, {"nan", nan}};
    QTest::addRow("integers") << QJsonObject{{"max", std::numeric_limits<int>::max()},
                                             {"min", std::numeric_limits<int>::min()},
                                             {"zero", 0},
                                             {"minus", -42}};
    QTest::addRow("booleans") << QJsonObject{{"no", false}, {"yes", true}};
    // Half a surrogate pair has no valid UTF-8 form. It is tried before an ordinary character,
    // after one, and at the end of the text, where there is no next character to look at.
    QTest::addRow("nasty text") << QJsonObject{
        {"quote", "say \"hi\""},
        {"backslash", "C:\\path\\"},
        {"controls", QString::fromUtf16(u"\b\f\n\r\t\x01\x1f\x7f")},
        {"cjk", QString::fromUtf16(u"电阻 封装 R0603")},
        {"latin", QString::fromUtf16(u"µ Ω °C é")},
        {"emoji", QString::fromUtf16(u"pin \U0001F600 end")},
        {"lone_high", QString(QChar(0xd83d)) + "x"},
        {"lone_low", "x" + QString(QChar(0xde00))},
        {"high_at_end", "x" + QString(QChar(0xd83d))},
        {"empty", ""}};
}

void TestAllegroJsonWriter::sameTextAsQJsonDocument()
{
    QFETCH(QJsonObject, document);
    QCOMPARE(written(document), QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void TestAllegroJsonWriter::latin1Text()
{
    AllegroJsonWriter json;
    json.beginObject();
    // The writer puts members in the order of the calls, so they are made in alphabetical order
    // here, the order in which QJsonObject sorts its keys.
    json.member(QLatin1String("escaped"), QLatin1String("a\"b\\c\n\x01"));
    // Bytes above 0x7f are Latin-1 and have to become two bytes each in the UTF-8 output.
    json.member(QLatin1String("high"), QLatin1String("\xb5m \xe9"));
    json.member(QLatin1String("list"), QStringList{"one", "two"});
    json.member(QLatin1String("plain"), QLatin1String("generator.il"));
    json.endObject();
    const QJsonObject same{{"plain", "generator.il"},
                           {"escaped", "a\"b\\c\n\x01"},
                           {"high", QString::fromUtf16(u"µm é")},
                           {"list", QJsonArray{"one", "two"}}};
    QCOMPARE(json.bytes(), QJsonDocument(same).toJson(QJsonDocument::Indented));
}

void TestAllegroJsonWriter::largeDocumentGoesToTheDevice()
{
    // Many times the amount the writer gathers before it writes to the device.
    QJsonArray rows;
    // Multiples of 0.125 are exact in binary, and every eighth one is whole, so both kinds of
    // number occur throughout.
    for (int i = 0; i < 20000; ++i)
        rows.append(QJsonObject{{"name", QStringLiteral("row %1").arg(i)}, {"x_mm", i * 0.125}});
    const QJsonObject document{{"rows", rows}};
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    AllegroJsonWriter json(&buffer);
    writeValue(json, document);
    // Before finish() the writer holds only what has not yet gone to the device; holding less than
    // the buffer shows that it writes in pieces.
    QVERIFY(json.bytes().size() < buffer.data().size());
    // The tail of the document reaches the buffer only here, so the comparison of the whole text
    // has to come after it.
    QVERIFY(json.finish());
    QVERIFY(json.bytes().isEmpty());
    QCOMPARE(buffer.data(), QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void TestAllegroJsonWriter::failedDeviceIsReported()
{
    QBuffer closed; // never opened: every write fails
    AllegroJsonWriter json(&closed);
    json.beginObject();
    json.member(QLatin1String("a"), 1);
    json.endObject();
    // Has to be set before the write it expects. This document is small enough to stay gathered
    // until finish(), which then meets the closed device; the test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!json.finish());
}

CORVANE_TEST_GUILESS_MAIN(TestAllegroJsonWriter)
#include "tst_AllegroJsonWriter.moc"

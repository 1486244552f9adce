/*
 * Pins down the text that AltiumProperties produces, both as a byte array and framed in a stream.
 * Most cases start as a list of key and value pairs in insertion order and are rendered without
 * and with UTF-8 twins. mapText() is a second rendering of the same rules: text() checks it
 * against hand-written rows, and the random test then uses it as the reference for generated
 * records. A change to the rules therefore has to reach the class, mapText() and the rows
 * together.
 */
#include "export/altium/AltiumProperties.h"
#include "export/altium/AltiumStreamWriter.h"
#include "support/TestSupport.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

#include <limits>

using namespace Corvane;

// The text of a record, property by property: the order (leading keys, then UTF-16 code units),
// a key set twice, the Latin-1 text with its blanks and '?', the UTF-8 twins, keys and values
// given as UTF-16, Latin-1 or UTF-8, numbers. A record written from random properties in random
// order must give the text a map of them gives, written the straightforward way.

namespace {

using Properties = QList<std::pair<QString, QString>>;

// Inserts in list order, which decides the outcome when a key occurs twice: the later value
// replaces the earlier one.
AltiumProperties fromList(const Properties &properties)
{
    AltiumProperties record;
    for (const auto &[key, value] : properties)
        record.insert(key, value);
    return record;
}

// The text as a map of the properties gives it: the leading keys, the others in the map's
// order, each value with '|' and NUL blanked, in Latin-1, the UTF-8 twin after a value that
// Latin-1 cannot hold.
QByteArray mapText(const Properties &properties, bool utf8Twins)
{
    // QMap sorts QString keys by UTF-16 code unit and keeps one value per key, so it supplies both
    // the order and the replacement of repeated keys.
    QMap<QString, QString> map;
    for (const auto &[key, value] : properties)
        map.insert(key, value);
    // The sequence here is the output sequence, so it must not be sorted. OWNERPARTID and
    // OwnerPartId are two separate keys because the comparison is case-sensitive.
    const QStringList leading{"HEADER",       "RECORD",      "PATTERN",    "ISNOTACCESIBLE",
                              "IndexInSheet", "OWNERPARTID", "OwnerPartId"};
    QStringList keys;
    for (const QString &key : leading) {
        if (map.contains(key))
            keys.append(key);
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!leading.contains(it.key()))
            keys.append(it.key());
    }
    QByteArray text;
    for (const QString &key : keys) {
        QString value = map.value(key);
        // Blanking comes before both conversions, so the twin carries the blanks too. Keys are not
        // blanked.
        value.replace(u'|', u' ');
        value.replace(QChar(0), u' ');
        text += '|' + key.toLatin1() + '=' + value.toLatin1();
        // Only the value decides about a twin. A key beyond Latin-1 with a plain value just shows
        // '?' in the text.
        const bool wide =
            std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() > 0xFF; });
        if (utf8Twins && wide)
            text += "|%UTF8%" + key.toUtf8() + '=' + value.toUtf8();
    }
    // The closing bar is added even when there are no properties, so an empty record gives "|".
    return text + '|';
}

} // namespace

class TestAltiumProperties : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void textOfEveryKind();
    void randomRecordsAgreeWithAMap();
    void recordInAStream();
    void inspection();
};

void TestAltiumProperties::text_data()
{
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QByteArray>("footprintText");
    QTest::addColumn<QByteArray>("schematicText");
    QTest::addRow("empty") << Properties{} << QByteArray("|") << QByteArray("|");
    // Digits start at 0x30 and '_' is 0x5F, so X10 sorts before X1_Frac, and X1 comes before both
    // as their prefix. Capitals precede small letters, which puts alpha last.
    QTest::addRow("leading keys, then code units")
        << Properties{{"Zeta", "1"}, {"alpha", "2"},   {"OwnerPartId", "3"},
                      {"Beta", "4"}, {"HEADER", "h"},  {"X10", "a"},
                      {"X2", "b"},   {"X1_Frac", "c"}, {"X1", "d"}}
        << QByteArray("|HEADER=h|OwnerPartId=3|Beta=4|X1=d|X10=a|X1_Frac=c|X2=b|Zeta=1|alpha=2|")
        << QByteArray("|HEADER=h|OwnerPartId=3|Beta=4|X1=d|X10=a|X1_Frac=c|X2=b|Zeta=1|alpha=2|");
    QTest::addRow("every leading key")
        << Properties{{"OwnerPartId", "7"},    {"OWNERPARTID", "6"}, {"IndexInSheet", "5"},
                      {"ISNOTACCESIBLE", "4"}, {"PATTERN", "3"},     {"RECORD", "2"},
                      {"HEADER", "1"}}
        << QByteArray("|HEADER=1|RECORD=2|PATTERN=3|ISNOTACCESIBLE=4|IndexInSheet=5|"
                      "OWNERPARTID=6|OwnerPartId=7|")
        << QByteArray("|HEADER=1|RECORD=2|PATTERN=3|ISNOTACCESIBLE=4|IndexInSheet=5|"
                      "OWNERPARTID=6|OwnerPartId=7|");
    // The second B arrives after A has already broken the sorted order, and must still replace the
    // first B without leaving a second entry.
    QTest::addRow("a key set again, out of order")
        << Properties{{"B", "1"}, {"A", "x"}, {"B", "2"}} << QByteArray("|A=x|B=2|")
        << QByteArray("|A=x|B=2|");
    QTest::addRow("a key set again, in order")
        << Properties{{"A", "1"}, {"A", "2"}} << QByteArray("|A=2|") << QByteArray("|A=2|");
    QTest::addRow("blanks, NUL, line feed")
        << Properties{{"T", QStringLiteral("a|b\nc") + QChar(0)}} << QByteArray("|T=a b\nc |")
        << QByteArray("|T=a b\nc |");
    QTest::addRow("latin-1 without twin") << Properties{{"T", QStringLiteral("µ")}}
                                          << QByteArray("|T=\xb5|") << QByteArray("|T=\xb5|");
    QTest::addRow("beyond latin-1, blank in the twin")
        << Properties{{"T", QStringLiteral("a|Ω")}} << QByteArray("|T=a ?|")
        << QByteArray("|T=a ?|%UTF8%T=a \xce\xa9|");
    // The character takes two UTF-16 code units and each becomes a '?', while the twin holds it
    // once as four UTF-8 bytes.
    QTest::addRow("surrogate pair")
        << Properties{{"T", QStringLiteral("x\U0001F600")}} << QByteArray("|T=x??|")
        << QByteArray("|T=x??|%UTF8%T=x\xf0\x9f\x98\x80|");
    // Sorting uses the original keys: 值 is U+503C and 键 is U+952E, so value 3 precedes value 1
    // although both keys come out as '?'. They also stay two entries despite looking the same.
    QTest::addRow("keys beyond latin-1 by code unit")
        << Properties{{QStringLiteral("键"), "1"},
                      {"Z", "2"},
                      {QStringLiteral("值"), "3"},
                      {QStringLiteral("Ä"), "4"}}
        << QByteArray("|Z=2|\xc4=4|?=3|?=1|") << QByteArray("|Z=2|\xc4=4|?=3|?=1|");
    QTest::addRow("twin of a key beyond latin-1")
        << Properties{{QStringLiteral("键"), QStringLiteral("Ω")}} << QByteArray("|?=?|")
        << QByteArray("|?=?|%UTF8%\xe9\x94\xae=\xce\xa9|");
}

void TestAltiumProperties::text()
{
    // The alias is needed here, because the comma in std::pair<QString, QString> would split the
    // macro's arguments.
    QFETCH(Properties, properties);
    QFETCH(QByteArray, footprintText);
    QFETCH(QByteArray, schematicText);
    const AltiumProperties record = fromList(properties);
    QCOMPARE(record.text(false), footprintText);
    QCOMPARE(record.text(true), schematicText);
    // Tests the reference itself, so a mistake in mapText() shows up on a small fixed row before
    // it confuses the random test.
    QCOMPARE(footprintText, mapText(properties, false));
    QCOMPARE(schematicText, mapText(properties, true));
}

void TestAltiumProperties::textOfEveryKind()
{
    // Keys and values as UTF-8 (literals), Latin-1 and UTF-16 views give the same text; numbers
    // and keys in parts too.
    AltiumProperties literals;
    literals.insert("RECORD", "4");
    literals.insert("Kµ", "µΩ|");
    literals.insert(QLatin1StringView("L"), QLatin1StringView("l\xb5"));
    literals.insert("N", qint64(-42));
    // The lowest qint64 has no positive counterpart, so formatting it by negating first would
    // overflow.
    literals.insert("Min", std::numeric_limits<qint64>::min());
    // The parts are joined into the single key X12_Frac, which must sort and print like the same
    // key given whole below. They mix a literal, a QString and a Latin-1 view.
    literals.insert({"X", QStringLiteral("12"), QLatin1StringView("_Frac")}, 5);
    literals.insert({"Y", "µ"}, 0);
    AltiumProperties strings;
    strings.insert(QStringLiteral("RECORD"), QStringLiteral("4"));
    strings.insert(QStringLiteral("Kµ"), QStringLiteral("µΩ|"));
    strings.insert(QStringLiteral("L"), QStringLiteral("lµ"));
    strings.insert(QStringLiteral("N"), QStringLiteral("-42"));
    strings.insert(QStringLiteral("Min"), QStringLiteral("-9223372036854775808"));
    strings.insert(QStringLiteral("X12_Frac"), QStringLiteral("5"));
    strings.insert(QStringLiteral("Yµ"), QStringLiteral("0"));
    QCOMPARE(literals.text(true), strings.text(true));
    // The comparison above would also pass if both records were wrong in the same way, so the text
    // is checked against fixed bytes as well.
    QCOMPARE(literals.text(false),
             QByteArray("|RECORD=4|K\xb5=\xb5? |L=l\xb5|Min=-9223372036854775808|N=-42|"
                        "X12_Frac=5|Y\xb5=0|"));
}

void TestAltiumProperties::randomRecordsAgreeWithAMap()
{
    // Several keys are prefixes of others or differ only in case, where an ordering mistake would
    // show. With up to 23 draws from these 22 keys, short records often repeat a key.
    const QStringList keys{"HEADER",
                           "RECORD",
                           "PATTERN",
                           "ISNOTACCESIBLE",
                           "IndexInSheet",
                           "OWNERPARTID",
                           "OwnerPartId",
                           "A",
                           "a",
                           "Location.X",
                           "Location.X_Frac",
                           "X1",
                           "X10",
                           "X1_Frac",
                           "X2",
                           "_",
                           "Z9",
                           QStringLiteral("Ä"),
                           QStringLiteral("键"),
                           QStringLiteral("值"),
                           "Text",
                           "TextAnchor"};
    const QStringList values{"",
                             "1",
                             "-5",
                             "a|b",
                             QStringLiteral("NUL") + QChar(0),
                             QStringLiteral("µ"),
                             QStringLiteral("Ω|x"),
                             QStringLiteral("\U0001F600"),
                             "Times New Roman"};
    // The fixed seed makes every run draw the same records, so a failure can be reproduced.
    QRandomGenerator random(75);
    for (int round = 0; round < 400; ++round) {
        // Eight of the 400 rounds, 0, 50 and so on up to 350, use 150 pairs; the others use 0 to
        // 23, so a record may also be empty.
        Properties properties;
        // Some long records, past the insertion order's reach.
        const int count = round % 50 == 0 ? 150 : random.bounded(0, 24);
        for (int i = 0; i < count; ++i) {
            QString key = keys.at(random.bounded(int(keys.size())));
            // Without the suffix a long record could hold no more than 22 distinct keys. A leading
            // key with a suffix, such as HEADER7, is sorted as an ordinary one.
            if (count > 100)
                key += QString::number(random.bounded(80));
            properties.append({key, values.at(random.bounded(int(values.size())))});
        }
        const AltiumProperties record = fromList(properties);
        QCOMPARE(record.text(false), mapText(properties, false));
        QCOMPARE(record.text(true), mapText(properties, true));
    }
}

void TestAltiumProperties::recordInAStream()
{
    // In a stream: uint32 length + 1, the text, a NUL; in order or not, with twins or without.
    for (const Properties &properties : {Properties{{"A", "1"}, {"B", QStringLiteral("Ω")}},
                                         Properties{{"B", QStringLiteral("Ω")}, {"A", "1"}}}) {
        const AltiumProperties record = fromList(properties);
        for (const bool twins : {false, true}) {
            QByteArray bytes;
            AltiumStreamWriter stream(bytes);
            // A byte ahead of the record shows that write() appends to what is there, and it moves
            // the length field to offset 1.
            stream.writeByte(9);
            record.write(stream, twins);
            const QByteArray text = record.text(twins);
            // For the first list without twins the text is "|A=1|B=?|", 9 bytes, so the array
            // holds 15 and the length field reads 10. With twins the text grows to 20 bytes,
            // giving 26 and 21.
            QCOMPARE(bytes.size(), 1 + 4 + text.size() + 1);
            QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 1), quint32(text.size() + 1));
            QCOMPARE(bytes.mid(5, text.size()), text);
            QCOMPARE(bytes.back(), '\0');
        }
    }
}

void TestAltiumProperties::inspection()
{
    const AltiumProperties record =
        fromList({{"Text", "a|b"}, {"RECORD", "4"}, {"Color", "1"}, {"Text", "c"}});
    // Four pairs leave three keys, listed in output order with the leading RECORD first, not in
    // the order of insertion.
    QCOMPARE(record.keys(), QStringList({"RECORD", "Color", "Text"}));
    QVERIFY(record.contains("Color"));
    QVERIFY(!record.contains("color"));
    QCOMPARE(record.value("Text"), QStringLiteral("c"));
    // QString treats null and empty as equal, so this check accepts either for a missing key.
    QCOMPARE(record.value("Missing"), QString());
    QVERIFY(AltiumProperties().isEmpty());
}

CORVANE_TEST_GUILESS_MAIN(TestAltiumProperties)
#include "tst_AltiumProperties.moc"

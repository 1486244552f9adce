/*
 * Checks that HorizonJsonText writes byte for byte what QJsonDocument writes. Random documents are
 * built twice in step, once as a QJsonObject tree and once as calls on the text writer, and the
 * outputs are compared in indented and compact form. A seed per data row fixes the whole document,
 * so a failing row can be run again unchanged. Two further tests pin a repeated key and empty
 * containers.
 */
#include "export/horizon/HorizonJsonText.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace Corvane;

class TestHorizonJsonText : public QObject
{
    Q_OBJECT

private slots:
    void sameTextAsQJsonDocument_data();
    void sameTextAsQJsonDocument();
    void laterValueOfAKeyWins();
    void emptyDocument();
};

namespace {

// Keys that sort differently as bytes and as UTF-16, repeat, and need escaping.
const QStringList kKeys{QStringLiteral("a"),
                        QStringLiteral("ab"),
                        QStringLiteral("B"),
                        QStringLiteral("b"),
                        QString(),
                        QStringLiteral("uuid"),
                        QStringLiteral("0b8d3e41-0f5d-5a55-9c1e-4d2b6a7c9e01"),
                        QStringLiteral("0b8d3e41-0f5d-5a55-9c1e-4d2b6a7c9e00"),
                        QString::fromUtf8("\xc3\xa9"),
                        QString::fromUtf8("\xef\xbc\x81"),
                        QString::fromUcs4(U"\U0001F600"),
                        QStringLiteral("quote\"d"),
                        QStringLiteral("line\nbreak")};

// Texts the writer takes as they are, and ones QJsonDocument escapes or writes as UTF-8.
const QStringList kTexts{QString(),
                         QStringLiteral("Pad 1 and 3 more"),
                         QStringLiteral("1.599997mm 3.199994mm\nget-parameter [ x ] 2 * +xy"),
                         QStringLiteral("back\\slash \"quoted\" tab\t cr\r bell\x07 del\x7f /"),
                         QString::fromUtf8("\xe5\x8d\x8e\xe9\x82\xa6 \xf0\x9f\x98\x80"),
                         QString(QChar(0xd800)) + QStringLiteral("lone surrogate"),
                         QString(QChar(0xdc00))};

// Set up as an aggregate, {generator, form}, so the order of the two fields matters. The recursion
// shares one generator: an extra draw anywhere changes the rest of the document for that seed.
struct Builder
{
    QRandomGenerator random;
    HorizonJsonText::Form form;

    QString anyKey() { return kKeys.at(random.bounded(int(kKeys.size()))); }
    QString anyText() { return kTexts.at(random.bounded(int(kTexts.size()))); }
    qint64 anyInteger()
    {
        // The smallest qint64 is written as a subtraction because its magnitude does not fit a
        // signed 64-bit literal. The largest would be rounded if it passed through a double.
        const qint64 values[] = {0,
                                 -1,
                                 1,
                                 16384,
                                 -100,
                                 9223372036854775807LL,
                                 -9223372036854775807LL - 1,
                                 1152921504606846976LL};
        // One draw in three takes a listed value, and the 8 must follow the length of that list.
        // The others fall in -1000000 to 999999.
        return random.bounded(3) == 0 ? values[random.bounded(8)]
                                      : qint64(random.bounded(2000000)) - 1000000;
    }

    // Members of one object into both forms; `depth` of the object, nesting kept bounded.
    void members(QJsonObject &object, HorizonJsonText &text, int depth)
    {
        // Up to 8 members, or up to 3 past depth 3. With 13 keys to draw from, an object often
        // repeats one, which tests that the later value replaces the earlier.
        const int count = random.bounded(depth > 3 ? 4 : 9);
        for (int i = 0; i < count; ++i) {
            const QString key = anyKey();
            // Past depth 3 the draw is 0 to 2, scalars alone, which ends the recursion: the
            // deepest object or array is at depth 4.
            switch (random.bounded(depth > 3 ? 3 : 7)) {
            case 0: {
                // Drawn once and given to both forms; a second draw would make them differ.
                const qint64 value = anyInteger();
                object.insert(key, value);
                text.integer(key, value);
                break;
            }
            case 1: {
                const bool value = random.bounded(2) == 1;
                object.insert(key, value);
                text.boolean(key, value);
                break;
            }
            case 2: {
                const QString value = anyText();
                object.insert(key, value);
                text.string(key, value);
                break;
            }
            case 3:
            case 4: {
                // The writer takes the members in place between beginObject and end, while
                // QJsonObject stores a copy, so the child is inserted after it is filled.
                QJsonObject child;
                text.beginObject(key);
                members(child, text, depth + 1);
                text.end();
                object.insert(key, child);
                break;
            }
            case 5: {
                QJsonArray child;
                text.beginArray(key);
                elements(child, text, depth + 1);
                text.end();
                object.insert(key, child);
                break;
            }
            default: {
                // Members gathered apart, as a package gathers its junctions.
                QJsonObject child;
                // A writer that starts apart has to be told its depth and form, to match the
                // document it joins. For a child of the root the depth is 1, and its members
                // indent by 8 spaces.
                HorizonJsonText apart(depth + 1, form);
                members(child, apart, depth + 1);
                text.object(key, std::move(apart));
                object.insert(key, child);
                break;
            }
            }
        }
    }

    // Array counterpart of members(): there are no keys, so the order is kept and nothing is
    // replaced.
    void elements(QJsonArray &array, HorizonJsonText &text, int depth)
    {
        const int count = random.bounded(5);
        for (int i = 0; i < count; ++i) {
            switch (random.bounded(depth > 3 ? 2 : 4)) {
            case 0: {
                const qint64 value = anyInteger();
                array.append(value);
                text.integer(value);
                break;
            }
            case 1: {
                const QString value = anyText();
                array.append(value);
                text.string(value);
                break;
            }
            case 2: {
                QJsonObject child;
                text.beginObject();
                members(child, text, depth + 1);
                text.end();
                array.append(child);
                break;
            }
            default: {
                QJsonArray child;
                text.beginArray();
                elements(child, text, depth + 1);
                text.end();
                array.append(child);
                break;
            }
            }
        }
    }
};

} // namespace

void TestHorizonJsonText::sameTextAsQJsonDocument_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("compact");
    // The form plays no part in the draws, so both rows of a seed hold the same document: 40
    // seeds, 80 rows.
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QTest::addRow("indented, seed %u", seed) << seed << false;
        QTest::addRow("compact, seed %u", seed) << seed << true;
    }
}

// Any document, members in any order and keys repeated, gives the bytes QJsonDocument gives.
void TestHorizonJsonText::sameTextAsQJsonDocument()
{
    QFETCH(quint32, seed);
    QFETCH(bool, compact);
    const auto form = compact ? HorizonJsonText::Form::Compact : HorizonJsonText::Form::Indented;
    Builder builder{QRandomGenerator(seed), form};
    QJsonObject object;
    HorizonJsonText text(0, form);
    builder.members(object, text, 0);
    QCOMPARE(
        std::move(text).document(),
        QJsonDocument(object).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented));
}

// b is given 1, then a 2, then b 3. The text must hold a single b, with 3, and a before it.
void TestHorizonJsonText::laterValueOfAKeyWins()
{
    HorizonJsonText members(1);
    QVERIFY(members.isEmpty());
    members.integer(QStringLiteral("b"), 1);
    members.integer(QStringLiteral("a"), 2);
    members.integer(QStringLiteral("b"), 3);
    QVERIFY(!members.isEmpty());
    HorizonJsonText text;
    text.object(QStringLiteral("pads"), std::move(members));
    QCOMPARE(std::move(text).document(),
             QByteArray("{\n    \"pads\": {\n        \"a\": 2,\n        \"b\": 3\n    }\n}\n"));
}

void TestHorizonJsonText::emptyDocument()
{
    // A default writer must act as one at depth 0 and indented, which is also the default of
    // toJson(). Compact output ends without a line break.
    QCOMPARE(HorizonJsonText().document(), QJsonDocument(QJsonObject()).toJson());
    QCOMPARE(HorizonJsonText(0, HorizonJsonText::Form::Compact).document(), QByteArray("{}"));
    // Three ways to leave a container empty: an object or an array ended at once, and an untouched
    // writer passed in. The keys come as o, a, m and must be written sorted.
    HorizonJsonText text;
    text.beginObject(QStringLiteral("o"));
    text.end();
    text.beginArray(QStringLiteral("a"));
    text.end();
    text.object(QStringLiteral("m"), HorizonJsonText(1));
    QCOMPARE(std::move(text).document(),
             QJsonDocument(QJsonObject{{QStringLiteral("o"), QJsonObject()},
                                       {QStringLiteral("a"), QJsonArray()},
                                       {QStringLiteral("m"), QJsonObject()}})
                 .toJson());
}

CORVANE_TEST_GUILESS_MAIN(TestHorizonJsonText)

#include "tst_HorizonJsonText.moc"

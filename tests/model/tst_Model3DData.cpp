/*
 * Exercises the 3D model record and its vector type: reading from JSON, telling whether a model is
 * present, and checking uuids. The central rule is that reading is all or nothing. A bad member
 * makes fromJson() return false and leaves the object as it was, while an absent member is fine
 * and keeps its old value. The failure and partial cases start from a filled sample and compare
 * with a fresh one, so a value that was cleared or half replaced shows up.
 */
#include "model/Model3DData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace Corvane;

namespace {

Model3DData sampleModel()
{
    Model3DData model;
    model.name = QStringLiteral("SOT-223-4P_L6.5-W3.5-H1.6-LS7.0-P2.30");
    model.uuid = QStringLiteral("e80246a9471445bfb635be848806a22e");
    model.translation = Vector3D{3984.7, 2988.5, -13.7795};
    model.rotation = Vector3D{0, 0, 180};
    model.step_offset_mm = Vector3D{0.1, -0.2, 0.3};
    model.raw_obj = QStringLiteral("v 1 2 3\nf 1// 1// 1//\n");
    // The length is given because the data contains a NUL: 13 characters of text and the bytes 00,
    // ff and 01 make 16. Without it the array would end after the semicolon.
    model.step = QByteArray("ISO-10303-21;\0\xff\x01", 16);
    return model;
}

// QCOMPARE returns from this helper only: a mismatch is recorded as a failure, but the calling
// test goes on with its next statement. Doubles are compared with Qt's relative tolerance, not bit
// by bit.
void compareModels(const Model3DData &a, const Model3DData &b)
{
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.uuid, b.uuid);
    QCOMPARE(a.raw_obj, b.raw_obj);
    QCOMPARE(a.step, b.step);
    for (const auto &[va, vb] :
         {std::pair{a.translation, b.translation}, std::pair{a.rotation, b.rotation},
          std::pair{a.step_offset_mm, b.step_offset_mm}}) {
        QCOMPARE(va.x, vb.x);
        QCOMPARE(va.y, vb.y);
        QCOMPARE(va.z, vb.z);
    }
}

} // namespace

class TestModel3DData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and data row. A warning then fails the test
    // unless ignoreMessage() has announced it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void readsBackWhatTheCacheWrites()
    {
        // The JSON form as it travels through a file: written, serialised, parsed, read.
        const Model3DData model = sampleModel();
        QJsonObject json;
        json.insert(QStringLiteral("name"), model.name);
        json.insert(QStringLiteral("uuid"), model.uuid);
        json.insert(QStringLiteral("raw_obj"), model.raw_obj);
        json.insert(QStringLiteral("translation"), model.translation.toJson());
        json.insert(QStringLiteral("rotation"), model.rotation.toJson());
        json.insert(QStringLiteral("step_offset_mm"), model.step_offset_mm.toJson());
        // JSON strings hold text, so the raw STEP bytes travel as Base64, whose plain ASCII
        // alphabet makes the Latin-1 conversion lossless. fromJson() has to decode them, or the
        // comparison with model.step fails.
        json.insert(QStringLiteral("step"), QString::fromLatin1(model.step.toBase64()));
        const QByteArray bytes = QJsonDocument(json).toJson();

        Model3DData read;
        QVERIFY(read.fromJson(QJsonDocument::fromJson(bytes).object()));
        compareModels(read, model);
    }

    void vectorJson()
    {
        const QJsonObject json = Vector3D{1.5, -2, 1e-9}.toJson();
        QCOMPARE(json.keys(), (QStringList{"x", "y", "z"}));
        QVERIFY(json.value(QStringLiteral("x")).isDouble());
        QCOMPARE(json.value(QStringLiteral("z")).toDouble(), 1e-9);
    }

    // The starting vector is (1, 2, 3), so an expected 1 or 2 means the old value was kept. With x
    // = 5 alone the result is x 5 and y 2. With x = 5 and z null the call fails and x must still
    // be 1, so a good member may not stick when a later one is bad.
    void vectorFromJson_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");

        QTest::addRow("missing keys keep values") << QJsonObject{{"x", 5}} << true << 5.0 << 2.0;
        QTest::addRow("all three")
            << QJsonObject{{"x", 7}, {"y", 8}, {"z", 9}} << true << 7.0 << 8.0;
        QTest::addRow("text is no number") << QJsonObject{{"x", "5"}} << false << 1.0 << 2.0;
        QTest::addRow("a bad later key changes nothing")
            << QJsonObject{{"x", 5}, {"z", QJsonValue::Null}} << false << 1.0 << 2.0;
        QTest::addRow("infinity") << QJsonObject{{"y", std::numeric_limits<double>::infinity()}}
                                  << false << 1.0 << 2.0;
        QTest::addRow("empty") << QJsonObject{} << true << 1.0 << 2.0;
    }

    void vectorFromJson()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, ok);
        QFETCH(double, x);
        QFETCH(double, y);
        Vector3D vector{1, 2, 3};
        QCOMPARE(vector.fromJson(json), ok);
        QCOMPARE(vector.x, x);
        QCOMPARE(vector.y, y);
    }

    // An empty warning means that the member is refused silently, while an unreadable vector has
    // its own message. The last row mixes a valid name and uuid with a bad rotation, and neither
    // valid one may be taken over.
    void fromJsonFailures_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("warning");

        QTest::addRow("name is no string") << QJsonObject{{"name", 7}} << "";
        QTest::addRow("uuid is no string") << QJsonObject{{"uuid", QJsonArray{}}} << "";
        QTest::addRow("obj is no string") << QJsonObject{{"raw_obj", true}} << "";
        QTest::addRow("step is no string") << QJsonObject{{"step", 1}} << "";
        QTest::addRow("translation with text")
            << QJsonObject{{"translation", QJsonObject{{"x", "5"}}}}
            << "Failed to parse 3D model translation";
        QTest::addRow("translation no object")
            << QJsonObject{{"translation", 5}} << "Failed to parse 3D model translation";
        QTest::addRow("rotation with text") << QJsonObject{{"rotation", QJsonObject{{"z", "x"}}}}
                                            << "Failed to parse 3D model rotation";
        QTest::addRow("offset no object")
            << QJsonObject{{"step_offset_mm", "0,0,0"}} << "Failed to parse 3D model STEP offset";
        QTest::addRow("good fields before a bad one are not taken")
            << QJsonObject{{"name", "new"}, {"uuid", "abc"}, {"rotation", QJsonObject{{"x", "1"}}}}
            << "Failed to parse 3D model rotation";
    }

    void fromJsonFailures()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, warning);
        // ignoreMessage() lets the named warning past the pattern set in init(), and it also fails
        // the test if that warning never comes. Rows without a text therefore fail on a warning.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        Model3DData model = sampleModel();
        QVERIFY(!model.fromJson(json));
        compareModels(model, sampleModel());
    }

    // A partial translation changes only what it names: x becomes 5 while y and z stay at 2988.5
    // and -13.7795. An empty object is a successful read that changes nothing.
    void fromJsonPartial()
    {
        Model3DData model = sampleModel();
        QVERIFY(model.fromJson(QJsonObject{{"translation", QJsonObject{{"x", 5}}}}));
        Model3DData expected = sampleModel();
        expected.translation.x = 5;
        compareModels(model, expected);

        model = sampleModel();
        QVERIFY(model.fromJson(QJsonObject{}));
        compareModels(model, sampleModel());
    }

    // A name or a uuid alone counts as a model; a translation without either does not.
    void hasModel()
    {
        Model3DData model;
        model.translation = Vector3D{1, 2, 3};
        QVERIFY(!model.hasModel());
        model.uuid = QStringLiteral("abc");
        QVERIFY(model.hasModel());
        model.uuid.clear();
        model.name = QStringLiteral("title");
        QVERIFY(model.hasModel());
    }

    // Valid uuids have 1 to 64 characters from ASCII letters, digits, dash and underscore. The
    // rows lie on both sides of the upper limit and try characters with a meaning in file paths,
    // such as dots and slashes.
    void uuidCheck_data()
    {
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("valid");
        QTest::addRow("hex") << "e80246a9471445bfb635be848806a22e" << true;
        QTest::addRow("dashes and underscores") << "A-b_9" << true;
        QTest::addRow("64 characters") << QString(64, QLatin1Char('a')) << true;
        QTest::addRow("65 characters") << QString(65, QLatin1Char('a')) << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("parent folder") << ".." << false;
        QTest::addRow("path separator") << "abc/def" << false;
        QTest::addRow("backslash") << "abc\\def" << false;
        QTest::addRow("blank") << "abc def" << false;
        QTest::addRow("non-ASCII letter") << QStringLiteral("ab\u00e9") << false;
        // The explicit length 4 keeps the NUL and the c after it; otherwise the string would be
        // ab, which is valid.
        QTest::addRow("NUL") << QString::fromUtf8("ab\0c", 4) << false;
    }

    void uuidCheck()
    {
        QFETCH(QString, uuid);
        QFETCH(bool, valid);
        QCOMPARE(Model3DData::isValidUuid(uuid), valid);
        // A second statement of the rule: the expected column has to agree with this expression as
        // well as with isValidUuid().
        static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        QCOMPARE(rule.match(uuid).hasMatch(), valid);
    }
};

CORVANE_TEST_GUILESS_MAIN(TestModel3DData)
#include "tst_Model3DData.moc"

/*
 * Exercises the static functions of CacheMetadataStore that build, merge, read, write and validate
 * the JSON metadata of a cached component. Build tests start from one sample component, with or
 * without a 3D model, and compare single keys of the resulting object. Merge, read and validation
 * run as tables: a slot ending in _data fills the rows, and the slot of the same name fetches one
 * row per run. File tests work in a sandbox folder of their own, and the read test also counts the
 * warnings logged while it runs.
 */
#include "core/logging/Logger.h"
#include "services/cache/CacheMetadataStore.h"
#include "support/CacheTestSupport.h"
#include "support/JsonTestSupport.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

// The preview list deliberately holds a scheme-less address, a blank entry and a duplicate, so
// that the build test can tell normalising, dropping and keeping apart. No 3D model is set; tests
// that need one add it themselves.
ComponentData sampleComponent()
{
    ComponentData data;
    data.lcscId = QStringLiteral("C2040");
    data.name = QStringLiteral("RP2040");
    data.prefix = QStringLiteral("U");
    data.package = QStringLiteral("LQFN-56");
    data.manufacturer = QStringLiteral("Raspberry Pi");
    data.manufacturerPart = QStringLiteral("RP2040");
    data.datasheet = QStringLiteral("https://example.com/rp2040.pdf");
    data.previewImages = {QStringLiteral("//img.example.com/a.jpg"), QStringLiteral("  "),
                          QStringLiteral("//img.example.com/a.jpg")};
    return data;
}

// The name is derived from the uuid, so "fp-model" gives "Model fp-model" and a test can tell
// which model a value came from. An empty uuid still gives a model with a name, translation and
// rotation.
QSharedPointer<Model3DData> model(const QString &uuid)
{
    auto result = QSharedPointer<Model3DData>::create();
    result->uuid = uuid;
    result->name = QStringLiteral("Model ") + uuid;
    result->translation = {1.5, -2.0, 0.25};
    result->rotation = {0.0, 0.0, 90.0};
    return result;
}

// Log records of level Warn or above written while the object lives.
class WarningRecorder : public QObject
{
public:
    WarningRecorder()
    {
        // Passing this as the context object ends the connection when the recorder is destroyed,
        // so the lambda can't append to a list that is gone.
        connect(Logger::instance(), &Logger::logRecord, this, [this](const LogRecord &record) {
            if (record.level >= int(LogLevel::Warn))
                messages.append(record.message);
        });
    }
    QStringList messages;
};

} // namespace

class TestCacheMetadataStore : public QObject
{
    Q_OBJECT

private slots:
    void buildWritesEveryField();
    void buildTakesFootprintModel();
    void mergeKeepsStoredValues_data();
    void mergeKeepsStoredValues();
    void readRefusesBrokenFiles_data();
    void readRefusesBrokenFiles();
    void writeCreatesFolderAndReplacesWhole();
    void validateModel3D_data();
    void validateModel3D();
};

void TestCacheMetadataStore::buildWritesEveryField()
{
    ComponentData data = sampleComponent();
    data.setModel3DData(model(QStringLiteral("abc-1")));
    // The id argument differs in case from the "C2040" inside the data. The expected "c2040" below
    // shows that the argument is what gets stored, with its case unchanged.
    const QJsonObject object = Test::throughText(CacheMetadataStore::build("c2040", data));

    QCOMPARE(object.value("cacheOwner").toString(), QStringLiteral("Corvane"));
    QCOMPARE(object.value("cacheEntryVersion").toInt(), 1);
    QCOMPARE(object.value("lcscId").toString(), QStringLiteral("c2040"));
    QCOMPARE(object.value("manufacturer").toString(), QStringLiteral("Raspberry Pi"));
    QCOMPARE(object.value("datasheetFormat").toString(), QStringLiteral("pdf"));
    // Normalised, blanks dropped, duplicates kept.
    QCOMPARE(object.value("previewImages").toArray(),
             QJsonArray({"https://img.example.com/a.jpg", "https://img.example.com/a.jpg"}));
    QCOMPARE(object.value("model3duuid").toString(), QStringLiteral("abc-1"));
    QCOMPARE(object.value("model3dTranslation").toObject(),
             QJsonObject({{"x", 1.5}, {"y", -2.0}, {"z", 0.25}}));
    const QDateTime cachedAt =
        QDateTime::fromString(object.value("cachedAt").toString(), Qt::ISODate);
    // Must come before the age check: secsTo returns 0 when either time is invalid, so an
    // unreadable time would otherwise pass as less than 60 seconds old.
    QVERIFY(cachedAt.isValid());
    QVERIFY(qAbs(cachedAt.secsTo(QDateTime::currentDateTime())) < 60);
    // The stored time has whole seconds only; a dot would mean a fraction was written.
    QVERIFY(!object.value("cachedAt").toString().contains(QLatin1Char('.')));

    // Without a model the keys are absent altogether, not present with empty values.
    const QJsonObject withoutModel = CacheMetadataStore::build("C2040", sampleComponent());
    QVERIFY(!withoutModel.contains("model3duuid"));
    QVERIFY(!withoutModel.contains("model3dRotation"));
}

void TestCacheMetadataStore::buildTakesFootprintModel()
{
    ComponentData data = sampleComponent();
    // The component's own model is present but has an empty uuid, so it must not win over the
    // footprint's. Its name would be "Model ", which the name check below would catch.
    data.setModel3DData(model(QString()));
    data.footprintData = QSharedPointer<FootprintData>::create();
    // model_3d is held by value, so the pointed-to model is copied before the temporary shared
    // pointer goes away.
    data.footprintData->model_3d = *model(QStringLiteral("fp-model"));
    QVERIFY(CacheMetadataStore::hasModel3D(data));
    const QJsonObject object = CacheMetadataStore::build("C2040", data);
    QCOMPARE(object.value("model3duuid").toString(), QStringLiteral("fp-model"));
    QCOMPARE(object.value("model3dName").toString(), QStringLiteral("Model fp-model"));
    QCOMPARE(object.value("model3dRotation").toObject().value("z").toDouble(), 90.0);
}

void TestCacheMetadataStore::mergeKeepsStoredValues_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QJsonValue>("incoming");
    QTest::addColumn<QJsonValue>("expected");
    QTest::addRow("empty name keeps stored")
        << QJsonValue("Old") << QJsonValue("") << QJsonValue("Old");
    QTest::addRow("new name replaces")
        << QJsonValue("Old") << QJsonValue("New") << QJsonValue("New");
    QTest::addRow("empty list keeps stored")
        << QJsonValue(QJsonArray{"a"}) << QJsonValue(QJsonArray()) << QJsonValue(QJsonArray{"a"});
    QTest::addRow("list replaces whole")
        << QJsonValue(QJsonArray{"a", "b"}) << QJsonValue(QJsonArray{"c"})
        << QJsonValue(QJsonArray{"c"});
    QTest::addRow("empty object keeps stored")
        << QJsonValue(QJsonObject{{"x", 1}}) << QJsonValue(QJsonObject())
        << QJsonValue(QJsonObject{{"x", 1}});
    // Only empty strings, lists and objects count as nothing new. Zero and false are real values
    // and overwrite what is stored.
    QTest::addRow("zero replaces") << QJsonValue(5) << QJsonValue(0) << QJsonValue(0);
    QTest::addRow("false replaces") << QJsonValue(true) << QJsonValue(false) << QJsonValue(false);
    // Undefined in the stored column means that the key is missing from the existing object.
    QTest::addRow("new key") << QJsonValue(QJsonValue::Undefined) << QJsonValue("v")
                             << QJsonValue("v");
}

void TestCacheMetadataStore::mergeKeepsStoredValues()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QJsonValue, incoming);
    QFETCH(QJsonValue, expected);
    QJsonObject existing{{"other", "kept"}, {"cachedAt", "2020-01-01T00:00:00"}};
    if (!stored.isUndefined())
        existing.insert("key", stored);
    const QJsonObject merged = CacheMetadataStore::merge(existing, QJsonObject{{"key", incoming}});
    QCOMPARE(merged.value("key"), expected);
    QCOMPARE(merged.value("other").toString(), QStringLiteral("kept"));
    // Without a time in the new object the write time is taken.
    QVERIFY(merged.value("cachedAt").toString() != QLatin1String("2020-01-01T00:00:00"));

    // The opposite case: a time supplied by the incoming object is taken over as it is, neither
    // the stored one nor the current one.
    const QJsonObject timed =
        CacheMetadataStore::merge(existing, QJsonObject{{"cachedAt", "2030-05-05T10:00:00"}});
    QCOMPARE(timed.value("cachedAt").toString(), QStringLiteral("2030-05-05T10:00:00"));
}

void TestCacheMetadataStore::readRefusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("logged");
    // Well-formed JSON whose top level is not an object gives an empty result without a warning,
    // unlike the two rows below, which fail to parse.
    QTest::addRow("array") << QByteArray("[1, 2]") << false;
    QTest::addRow("unterminated") << QByteArray("{") << true;
    QTest::addRow("empty file") << QByteArray() << true;
}

void TestCacheMetadataStore::readRefusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, logged);
    const QString dir = makeSandbox("read");
    QVERIFY(writeBytes(dir + "/component.json", content));
    // Created after the file is written, so only warnings from the read are counted.
    WarningRecorder warnings;
    QVERIFY(CacheMetadataStore::read(dir + "/component.json").isEmpty());
    // QCOMPARE leaves the function on a mismatch, so first() below is reached only when there is
    // exactly one message.
    QCOMPARE(warnings.messages.size(), logged ? 1 : 0);
    if (logged)
        QVERIFY(warnings.messages.first().startsWith("JSON parse error: "));
    QVERIFY(CacheMetadataStore::read(dir + "/missing.json").isEmpty());
}

void TestCacheMetadataStore::writeCreatesFolderAndReplacesWhole()
{
    const QString dir = makeSandbox("write");
    // Two folder levels are missing here, so write has to create the whole path and not just the
    // last folder.
    const QString path = dir + "/C2040/deeper/component.json";
    QVERIFY(CacheMetadataStore::write(path, "{\"a\":1}"));
    QCOMPARE(readBytes(path), QByteArray("{\"a\":1}"));
    // The second content is shorter on purpose: overwriting in place without truncating would
    // leave {}a":1} instead of {}.
    QVERIFY(CacheMetadataStore::write(path, "{}"));
    QCOMPARE(readBytes(path), QByteArray("{}"));
    // Nothing but the file itself is left behind.
    QCOMPARE(QDir(dir + "/C2040/deeper")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"component.json"});
    // A folder that cannot be created (a file is in the way) makes the write fail.
    QVERIFY(writeBytes(dir + "/blocker", "x"));
    QVERIFY(!CacheMetadataStore::write(dir + "/blocker/component.json", "{}"));
    // The failed write must also leave the blocking file's content untouched.
    QCOMPARE(readBytes(dir + "/blocker"), QByteArray("x"));
}

void TestCacheMetadataStore::validateModel3D_data()
{
    QTest::addColumn<QJsonObject>("metadata");
    QTest::addColumn<bool>("valid");
    // Metadata without a model uuid is valid, since a component need not have a model. Once the
    // key is present, it must be a non-empty string.
    QTest::addRow("no model") << QJsonObject{{"name", "x"}} << true;
    QTest::addRow("uuid only") << QJsonObject{{"model3duuid", "u"}} << true;
    QTest::addRow("empty uuid") << QJsonObject{{"model3duuid", ""}} << false;
    QTest::addRow("uuid number") << QJsonObject{{"model3duuid", 5}} << false;
    QTest::addRow("name number") << QJsonObject{{"model3duuid", "u"}, {"model3dName", 1}} << false;
    QTest::addRow("translation array")
        << QJsonObject{{"model3duuid", "u"}, {"model3dTranslation", QJsonArray{1, 2, 3}}} << false;
    // Axes may be missing from a vector, but those present must be numbers: the text "90" in the
    // next row is refused.
    QTest::addRow("translation x only")
        << QJsonObject{{"model3duuid", "u"}, {"model3dTranslation", QJsonObject{{"x", 1}}}} << true;
    QTest::addRow("rotation with text")
        << QJsonObject{{"model3duuid", "u"}, {"model3dRotation", QJsonObject{{"z", "90"}}}}
        << false;
}

void TestCacheMetadataStore::validateModel3D()
{
    QFETCH(QJsonObject, metadata);
    QFETCH(bool, valid);
    QCOMPARE(CacheMetadataStore::validateModel3D(metadata), valid);
}

CORVANE_TEST_GUILESS_MAIN(TestCacheMetadataStore)
#include "tst_CacheMetadataStore.moc"

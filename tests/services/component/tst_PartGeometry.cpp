/*
 * Checks that geometry dropped from a record by PartGeometry::park() can be read back from the
 * part's cached CAD file. Saved parts are first written to a cache in a sandbox; each test loads
 * one, parks it and compares the restored objects with the whole ones by their JSON text. The load
 * also returns the parked bytes that park() needs to tie the record to its file, and without them
 * a record stays whole. The tests share the cache and the list of part numbers, so those that need
 * an intact file write the part again first.
 */
#include "services/component/PartGeometry.h"

#include "export/core/ExportMessageText.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/ComponentCacheLoadCoordinator.h"
#include "support/CacheTestSupport.h"
#include "support/CachedParts.h"
#include "support/ExportTestSupport.h"
#include "support/LanguageWords.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTranslator>
#include <QtTest>

using namespace Corvane;

namespace {

// Gives objects a text to compare by. QJsonObject keeps its keys sorted, so equal content gives
// equal bytes.
QByteArray jsonOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The file the restore reads from; the tests change it behind the back of a parked record.
QString cadPath(const QString &id)
{
    return QDir(ComponentCacheService::instance()->componentCacheDir(id))
        .filePath(QStringLiteral("cad_data.json"));
}

} // namespace

// A batch keeps each part's geometry on disk: what is parked must come back exactly, and a
// cache file that changed meanwhile must give an error, never other geometry.
class TestPartGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parkedGeometryComesBackWhole_data();
    void parkedGeometryComesBackWhole();
    void parkedByTheLoadComesBackWhole_data();
    void parkedByTheLoadComesBackWhole();
    void changedOrMissingFileIsAnError_data();
    void changedOrMissingFileIsAnError();
    void recordWithoutCadFileIsNotParked();

private:
    // The part loaded from the cache the way a batch loads it: whole, and what to keep.
    ComponentCacheLoadResult load(const QString &id);

    // Filled by initTestCase(), which Qt Test runs before the data functions that make one row of
    // each number.
    QStringList m_ids;
};

void TestPartGeometry::initTestCase()
{
    // The cache service is shared by the whole process, so it is pointed at a sandbox before
    // anything is stored.
    QVERIFY(
        ComponentCacheService::instance()->setCacheDirectory(Test::makeSandbox("cache"), false));
    for (const QString &id : Test::savedComponentIds()) {
        if (Test::cacheSavedPart(id, id, false))
            m_ids.append(id);
    }
    // Saves may still be under way here; a load before they end could miss the files.
    ComponentCacheService::instance()->waitForPendingSaves();
    // Too few parts would leave the tests with hardly a row and let them pass without showing
    // much.
    QVERIFY2(m_ids.size() >= 10, "the saved components answers are missing");
}

// The last argument asks the load for the parked bytes; without it, parked comes back empty.
ComponentCacheLoadResult TestPartGeometry::load(const QString &id)
{
    return ComponentCacheLoadCoordinator::loadTask(id, false, ComponentCacheService::instance(),
                                                   true);
}

void TestPartGeometry::parkedGeometryComesBackWhole_data()
{
    QTest::addColumn<QString>("id");
    for (const QString &id : std::as_const(m_ids))
        QTest::newRow(qPrintable(id)) << id;
}

// Follows one part through the whole cycle: load, park, then each way of reading it back. The
// reference texts are taken before parking, while the record still holds the whole objects.
void TestPartGeometry::parkedGeometryComesBackWhole()
{
    QFETCH(QString, id);
    const ComponentCacheLoadResult loaded = load(id);
    QVERIFY(loaded.success && loaded.symbolData && loaded.footprintData);
    QVERIFY(loaded.parked);

    ComponentData record = *loaded.data;
    // The record now shares its objects with the loaded result, so park() has to give it new
    // hollow ones instead of clearing these.
    record.symbolData = loaded.symbolData;
    record.footprintData = loaded.footprintData;
    const QByteArray symbolBefore = jsonOf(record.symbolData->toJson());
    const QByteArray footprintBefore = jsonOf(record.footprintData->toJson());
    // Taken from the whole symbol: the parked record must still report the same diagnostics when
    // its pins are gone.
    const QStringList diagnosticsBefore = record.symbolData->validate();
    const Model3DData modelBefore = record.footprintData->model3D();

    PartGeometry::park(record, loaded.parked);
    QVERIFY(PartGeometry::isParked(record));
    QVERIFY(record.symbolData != loaded.symbolData); // the whole objects are not touched
    QCOMPARE(jsonOf(loaded.symbolData->toJson()), symbolBefore);
    QVERIFY(record.symbolData->pins.isEmpty() && record.symbolData->parts.isEmpty());
    QVERIFY(record.footprintData->pads.isEmpty() && record.footprintData->tracks.isEmpty());
    // Names and the model's uuid must stay readable without going back to the file.
    QCOMPARE(record.symbolData->info.name, loaded.symbolData->info.name);
    QCOMPARE(record.footprintData->info.name, loaded.footprintData->info.name);
    QCOMPARE(record.footprintData->model3D().uuid, modelBefore.uuid);
    QCOMPARE(PartGeometry::symbolDiagnostics(record), diagnosticsBefore);

    // The info a stage changes on its copy (names for the run, a prepared model) stays.
    SymbolData symbol = *record.symbolData;
    symbol.info.name = QStringLiteral("Renamed_") + id;
    FootprintData footprint = *record.footprintData;
    footprint.info.name = QStringLiteral("Other_") + id;
    footprint.model_3d.name = QStringLiteral("prepared");
    QString error;
    QVERIFY2(PartGeometry::restorePart(record, &symbol, &footprint, &error), qPrintable(error));
    // What is expected is the whole object with nothing but the new name put in, so any other
    // difference shows up in the JSON.
    SymbolData expectedSymbol = *loaded.symbolData;
    expectedSymbol.info.name = symbol.info.name;
    FootprintData expectedFootprint = *loaded.footprintData;
    expectedFootprint.info.name = footprint.info.name;
    QCOMPARE(jsonOf(symbol.toJson()), jsonOf(expectedSymbol.toJson()));
    QCOMPARE(jsonOf(footprint.toJson()), jsonOf(expectedFootprint.toJson()));
    // Checked by itself: the expected footprint was not given this name, so the JSON comparison
    // above passes only while toJson() leaves it out.
    QCOMPARE(footprint.model_3d.name, QStringLiteral("prepared"));

    // The symbol alone, as the symbol stage reads it back (from the answer without its
    // footprint half), and the footprint alone.
    SymbolData symbolAlone = *record.symbolData;
    QVERIFY2(PartGeometry::restoreSymbol(record, symbolAlone, &error), qPrintable(error));
    QCOMPARE(jsonOf(symbolAlone.toJson()), symbolBefore);
    FootprintData footprintAlone = *record.footprintData;
    QVERIFY2(PartGeometry::restoreFootprint(record, footprintAlone, &error), qPrintable(error));
    QCOMPARE(jsonOf(footprintAlone.toJson()), footprintBefore);

    ComponentData whole;
    QVERIFY2(PartGeometry::restored(record, whole, &error), qPrintable(error));
    // Restoring fills another record; the parked one stays parked and can be read back again.
    QVERIFY(!PartGeometry::isParked(whole) && PartGeometry::isParked(record));
    QCOMPARE(jsonOf(whole.symbolData->toJson()), symbolBefore);
    QCOMPARE(jsonOf(whole.footprintData->toJson()), footprintBefore);
}

void TestPartGeometry::parkedByTheLoadComesBackWhole_data()
{
    parkedGeometryComesBackWhole_data();
}

// A load that nobody takes the whole part from drops the element lists itself: what it gives
// is what parking the whole part gives, and reads back to the whole part.
void TestPartGeometry::parkedByTheLoadComesBackWhole()
{
    // Loads the same part twice, once whole and once hollow, and parks both. The whole load is the
    // reference for the hollow one, in the parked state as well as after restoring.
    QFETCH(QString, id);
    const ComponentCacheLoadResult whole = load(id);
    const ComponentCacheLoadResult hollow = ComponentCacheLoadCoordinator::loadTask(
        id, false, ComponentCacheService::instance(), true, {false, false}, false);
    QVERIFY(whole.success && !whole.hollow);
    QVERIFY(hollow.success && hollow.hollow && hollow.parked);
    QVERIFY(hollow.symbolData->pins.isEmpty() && hollow.symbolData->parts.isEmpty());
    QVERIFY(hollow.footprintData->pads.isEmpty() && hollow.footprintData->tracks.isEmpty());

    ComponentData parkedAfter = *whole.data;
    parkedAfter.symbolData = whole.symbolData;
    parkedAfter.footprintData = whole.footprintData;
    PartGeometry::park(parkedAfter, whole.parked);
    ComponentData parkedByLoad = *hollow.data;
    parkedByLoad.symbolData = hollow.symbolData;
    parkedByLoad.footprintData = hollow.footprintData;
    // The lists are already empty, yet park() is still needed: it is what ties the record to its
    // file.
    PartGeometry::park(parkedByLoad, hollow.parked);
    QVERIFY(PartGeometry::isParked(parkedByLoad));
    QCOMPARE(jsonOf(parkedByLoad.symbolData->toJson()), jsonOf(parkedAfter.symbolData->toJson()));
    QCOMPARE(jsonOf(parkedByLoad.footprintData->toJson()),
             jsonOf(parkedAfter.footprintData->toJson()));
    // The hollow load has to bring the diagnostics along, as they can no longer be worked out from
    // the dropped elements.
    QCOMPARE(PartGeometry::symbolDiagnostics(parkedByLoad), whole.symbolData->validate());
    // A part may have no 3D model, so both sides must agree on that before the uuid is read.
    QCOMPARE(parkedByLoad.model3DData.isNull(), whole.data->model3DData.isNull());
    if (parkedByLoad.model3DData)
        QCOMPARE(parkedByLoad.model3DData->uuid, whole.data->model3DData->uuid);

    ComponentData restored;
    QString error;
    QVERIFY2(PartGeometry::restored(parkedByLoad, restored, &error), qPrintable(error));
    QCOMPARE(jsonOf(restored.symbolData->toJson()), jsonOf(whole.symbolData->toJson()));
    QCOMPARE(jsonOf(restored.footprintData->toJson()), jsonOf(whole.footprintData->toJson()));
}

void TestPartGeometry::changedOrMissingFileIsAnError_data()
{
    QTest::addColumn<QString>("change");
    // The added blank leaves the JSON valid, so a parse error cannot be what reveals the change.
    QTest::newRow("one byte more") << "grow";
    // The size stays equal here, so comparing sizes alone would miss it.
    QTest::newRow("same size, other bytes") << "flip";
    QTest::newRow("removed") << "remove";
}

void TestPartGeometry::changedOrMissingFileIsAnError()
{
    QFETCH(QString, change);
    const QString id = m_ids.first();
    // The rows use the same part, and the row before may have altered or removed its file, so it
    // is stored afresh.
    QVERIFY(Test::cacheSavedPart(id, id, false));
    ComponentCacheService::instance()->waitForPendingSaves();
    const ComponentCacheLoadResult loaded = load(id);
    QVERIFY(loaded.success && loaded.parked);
    ComponentData record = *loaded.data;
    record.symbolData = loaded.symbolData;
    record.footprintData = loaded.footprintData;
    // Parking has to come before the file is touched: the record then stands for the old bytes.
    PartGeometry::park(record, loaded.parked);

    // Another run refreshed the part meanwhile: still a valid cache file, other bytes.
    const QString path = cadPath(id);
    QByteArray bytes = Test::readBytes(path);
    QVERIFY(!bytes.isEmpty());
    if (change == QLatin1String("grow")) {
        bytes.append(' ');
        QVERIFY(Test::writeBytes(path, bytes));
    } else if (change == QLatin1String("flip")) {
        // One digit other (never a new leading zero): the same size, still valid JSON.
        const auto digit =
            std::find_if(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Without a digit there would be nothing to change. A 0 becomes 1, an 8 becomes 9 and a 9
        // goes down to 8, so the result is one character and never 0.
        QVERIFY(digit != bytes.end());
        *digit = *digit == '9' ? '8' : char(*digit + 1);
        QVERIFY(Test::writeBytes(path, bytes));
    } else {
        QVERIFY(QFile::remove(path));
    }

    // Hollow copies, as a stage would hand them in, to see that a failed restore puts nothing into
    // them.
    SymbolData symbol = *record.symbolData;
    FootprintData footprint = *record.footprintData;
    QString error;
    QVERIFY(!PartGeometry::restoreSymbol(record, symbol, &error));
    QVERIFY2(error.contains(id) && error.contains(QLatin1String("changed or went missing")),
             qPrintable(error));
    // Said in the language of the window or the console, whichever it is.
    const QList<std::pair<QString, QString>> said{
        {QStringLiteral("en"), QStringLiteral("The cached CAD data of %1 changed or went missing "
                                              "during the conversion; convert the part again")},
        {QStringLiteral("zh_CN"),
         QStringLiteral("%1 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件")}};
    for (const auto &[language, text] : said) {
        // The error is kept as one text and put into a language when it is shown. The translator
        // is therefore installed just around exportMessageText() and removed before the next
        // language has its turn.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString shown = exportMessageText(error);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, text.arg(id));
        // Catches a message that is only half translated.
        QVERIFY2(Test::otherLanguageWordsOf(shown, language).isEmpty(), qPrintable(shown));
    }
    // A failed restore leaves the symbol hollow rather than filled with geometry of the changed
    // file.
    QVERIFY(symbol.pins.isEmpty());
    // Emptied so that the part number found below comes from the footprint's own failure and not
    // from the symbol's.
    error.clear();
    QVERIFY(!PartGeometry::restoreFootprint(record, footprint, &error));
    QVERIFY2(error.contains(id), qPrintable(error));
    ComponentData whole;
    QVERIFY(!PartGeometry::restored(record, whole, &error));
}

void TestPartGeometry::recordWithoutCadFileIsNotParked()
{
    // Stored again because an earlier test leaves this part's file changed or removed.
    const QString id = m_ids.first();
    QVERIFY(Test::cacheSavedPart(id, id, false));
    ComponentCacheService::instance()->waitForPendingSaves();
    const ComponentCacheLoadResult loaded = load(id);
    QVERIFY(loaded.success);
    ComponentData record = *loaded.data;
    record.symbolData = loaded.symbolData;
    record.footprintData = loaded.footprintData;
    // Empty bytes leave nothing to recognise the file by, so park() must keep the geometry in
    // memory; dropping it would lose it.
    PartGeometry::park(record, QByteArray());
    QVERIFY(!PartGeometry::isParked(record));
    // Still the very object that was loaded, not a hollow copy.
    QCOMPARE(record.symbolData, loaded.symbolData);
    // Not asked to park, the load keeps nothing aside.
    QVERIFY(!ComponentCacheLoadCoordinator::loadTask(id, false, ComponentCacheService::instance())
                 .parked);
    // A record that is not parked comes back as it is.
    ComponentData whole;
    // The error argument may be left out. An unparked record needs no file, and its objects are
    // passed on as they are.
    QVERIFY(PartGeometry::restored(record, whole));
    QCOMPARE(whole.symbolData, record.symbolData);
}

CORVANE_TEST_GUILESS_MAIN(TestPartGeometry)
#include "tst_PartGeometry.moc"

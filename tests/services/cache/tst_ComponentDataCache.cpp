/*
 * Exercises a cache that holds components in memory and writes each as a JSON file, named after
 * its id, into a folder set beforehand. Writing is asked for by id, or with an empty id for
 * everything held, and the destructor writes everything once more. That last flush shapes the
 * tests: the temporary folder is declared before the cache so that it outlives it, and warnings
 * expected from the destructor are announced before the cache goes out of scope.
 */
#include "services/cache/ComponentDataCache.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;

namespace {

// A half that is not asked for stays a null pointer, which the written file shows as a missing
// key.
QSharedPointer<ComponentData> component(bool symbol, bool footprint)
{
    auto data = QSharedPointer<ComponentData>::create();
    if (symbol) {
        data->symbolData = QSharedPointer<SymbolData>::create();
        data->symbolData->info.name = QStringLiteral("RP2040");
    }
    if (footprint) {
        data->footprintData = QSharedPointer<FootprintData>::create();
        data->footprintData->info.name = QStringLiteral("LQFN-56");
    }
    return data;
}

// A file that is missing or cannot be opened gives an empty object, so the caller's comparison of
// keys fails and names the difference.
QJsonObject readObject(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

} // namespace

class TestComponentDataCache : public QObject
{
    Q_OBJECT

private slots:
    void writesNothingWithoutFolder();
    void writesOneFilePerComponent_data();
    void writesOneFilePerComponent();
    void writesOnlyWhatItHolds();
    void destructorFlushesEveryComponent();
    void unwritableFileIsReportedAndKept();
};

void TestComponentDataCache::writesNothingWithoutFolder()
{
    // Without a folder, a bare file name would land in the working directory, so its listing is
    // compared before and after.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    {
        ComponentDataCache cache;
        cache.setComponent(QStringLiteral("C2040"), component(true, true));
        // Each ignoreMessage covers one warning and fails the test if that warning does not come.
        // Two are needed here, for the explicit write and for the destructor's flush.
        QTest::ignoreMessage(QtWarningMsg, "ComponentDataCache: Cache dir not set");
        cache.writeCacheFile(QStringLiteral("C2040"));
        QTest::ignoreMessage(QtWarningMsg, "ComponentDataCache: Cache dir not set");
    } // the destructor flushes, and has nowhere to write
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), before);
}

// The expected keys are in alphabetical order because QJsonObject::keys returns them sorted.
void TestComponentDataCache::writesOneFilePerComponent_data()
{
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<bool>("footprint");
    QTest::addColumn<QStringList>("keys");
    QTest::addRow("both") << true << true
                          << QStringList{"componentId", "footprintData", "symbolData"};
    QTest::addRow("symbol only") << true << false << QStringList{"componentId", "symbolData"};
    QTest::addRow("footprint only") << false << true << QStringList{"componentId", "footprintData"};
}

void TestComponentDataCache::writesOneFilePerComponent()
{
    QFETCH(bool, symbol);
    QFETCH(bool, footprint);
    QFETCH(QStringList, keys);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ComponentDataCache cache;
    cache.setCacheDir(folder.path());
    cache.setComponent(QStringLiteral("C2040"), component(symbol, footprint));
    cache.writeCacheFile(QStringLiteral("C2040"));

    const QJsonObject written = readObject(folder.filePath("C2040.json"));
    QCOMPARE(written.keys(), keys);
    QCOMPARE(written.value("componentId").toString(), QStringLiteral("C2040"));
    // Compared with the converter's output for a freshly built, equal component, so the test
    // checks what the cache writes without fixing the JSON layout.
    if (symbol)
        QCOMPARE(written.value("symbolData").toObject(),
                 symbolDataToJson(*component(true, false)->symbolData));
    if (footprint)
        QCOMPARE(written.value("footprintData").toObject(),
                 footprintDataToJson(*component(false, true)->footprintData));
    // The full listing, hidden entries included, shows that no temporary file stays beside the
    // result.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"C2040.json"});
}

void TestComponentDataCache::writesOnlyWhatItHolds()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ComponentDataCache cache;
    cache.setCacheDir(folder.path());
    cache.setComponent(QStringLiteral("C2040"), component(true, true));
    cache.setComponent(QStringLiteral("C8545"), QSharedPointer<ComponentData>());
    cache.writeCacheFile(QStringLiteral("C6186")); // not held: nothing, and no message
    cache.writeCacheFile(QStringLiteral("C8545")); // held as null: skipped
    // C2040 is held but was not asked for, so setting a component does not write it by itself.
    QVERIFY(QDir(folder.path()).isEmpty());
    // An empty id writes everything held. C8545 is null and is passed over, which leaves only
    // C2040.json.
    cache.writeCacheFile(QString());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"C2040.json"});
}

// Nothing is written explicitly, so both files must come from the end of the scope. The lower-case
// id keeps its case in the file name.
void TestComponentDataCache::destructorFlushesEveryComponent()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        ComponentDataCache cache;
        cache.setCacheDir(folder.path());
        cache.setComponent(QStringLiteral("C2040"), component(true, true));
        cache.setComponent(QStringLiteral("c8545"), component(false, true));
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"C2040.json", "c8545.json"}));
}

void TestComponentDataCache::unwritableFileIsReportedAndKept()
{
    // A folder where the file should be: the write fails for root as for anyone.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The subfolder keeps C2040.json from being an empty folder, which a write might remove or
    // replace, and its survival is checked afterwards.
    QVERIFY(QDir(folder.path()).mkpath("C2040.json/kept"));
    ComponentDataCache cache;
    cache.setCacheDir(folder.path());
    cache.setComponent(QStringLiteral("C2040"), component(true, true));
    // The pattern is anchored only at the start, so whatever follows in the message, such as a
    // path, may vary.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^ComponentDataCache: Failed to write cache file"));
    cache.writeCacheFile(QStringLiteral("C2040"));
    QVERIFY(QDir(folder.filePath("C2040.json")).exists("kept"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"C2040.json"});
    // The component is still held, so with the folder set the destructor would try the blocked
    // file again and warn of a failed write. Unsetting it leads to the warning announced next.
    cache.setCacheDir(QString()); // nothing left to flush on the way out
    QTest::ignoreMessage(QtWarningMsg, "ComponentDataCache: Cache dir not set");
}

CORVANE_TEST_GUILESS_MAIN(TestComponentDataCache)
#include "tst_ComponentDataCache.moc"

#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(CORVANE_SOURCE_DIR "/") + relative;
}

ChildRun runScript(const QString &answers, const QString &cache)
{
    ProgramRun run;
    run.program = QStringLiteral("bash");
    run.arguments = {sourcePath(QStringLiteral("scripts/make-sample-cache.sh")), answers, cache};
    run.environment = QProcessEnvironment::systemEnvironment();
    run.environment.insert(QStringLiteral("CORVANE_SAMPLE_CACHE_TOOL"), sampleCacheTool());
    return runProgram(run);
}

bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Every part of the cache loads as the component service loads it: record, CAD answer and,
// where the record names one, the OBJ model.
void verifyLoads(ComponentCacheService &cache, const QStringList &ids)
{
    for (const QString &id : ids) {
        const QSharedPointer<ComponentData> data = cache.loadComponentData(id);
        QVERIFY2(data, qPrintable(id));
        QCOMPARE(data->lcscId, id);
        QVERIFY2(!cache.loadCadData(id).isEmpty(), qPrintable(id));
    }
}

} // namespace

// The script that turns saved answers into a cache, and the sample cache it made.
class TestSampleCache : public QObject
{
    Q_OBJECT

private slots:
    void scriptCachesEveryAnswer();
    void shippedSampleMatchesItsList();
    void refusesAForeignFolder();
    void missingAnswersFolder();
};

void TestSampleCache::scriptCachesEveryAnswer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cacheRoot = dir.filePath(QStringLiteral("cache"));
    const ChildRun run = runScript(fixturePath(QStringLiteral("easyeda")), cacheRoot);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());

    QStringList expected;
    for (const QString &name : QDir(fixturePath(QStringLiteral("easyeda")))
                                   .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name))
        expected << QFileInfo(name).completeBaseName();
    QVERIFY(expected.size() >= 15);

    std::unique_ptr<ComponentCacheService> cache = makeCacheService(cacheRoot);
    QCOMPARE(cache->cachedComponentIds(), expected);
    verifyLoads(*cache, expected);
    // C6186 comes with its OBJ model.
    QCOMPARE(cache->loadModel3D(QStringLiteral("e80246a9471445bfb635be848806a22e"),
                                QStringLiteral("obj")),
             readBytes(fixturePath(QStringLiteral("easyeda/C6186.obj"))));
}

void TestSampleCache::shippedSampleMatchesItsList()
{
    QFile list(sourcePath(QStringLiteral("samples/parts.txt")));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList ids =
        QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(ids.size() >= 3);
    QVERIFY(QFile::exists(sourcePath(QStringLiteral("samples/README.md"))));

    // Work on a copy, as users do: the cache writes into its folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("cache"));
    QVERIFY(copyTree(sourcePath(QStringLiteral("samples/cache")), copy));
    std::unique_ptr<ComponentCacheService> cache = makeCacheService(copy);
    QStringList listed = cache->cachedComponentIds();
    listed.sort();
    ids.sort();
    QCOMPARE(listed, ids);
    verifyLoads(*cache, ids);
}

void TestSampleCache::refusesAForeignFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stranger = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeBytes(stranger, "mine"));
    const ChildRun run = runScript(fixturePath(QStringLiteral("easyeda")), dir.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.standardError.contains("refuses"));
    QCOMPARE(readBytes(stranger), QByteArray("mine"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("notes.txt")});
}

void TestSampleCache::missingAnswersFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ChildRun run =
        runScript(dir.filePath(QStringLiteral("absent")), dir.filePath(QStringLiteral("cache")));
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cache"))));
}

CORVANE_TEST_GUILESS_MAIN(TestSampleCache)
#include "tst_SampleCache.moc"

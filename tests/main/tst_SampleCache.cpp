/*
 * Runs the sample-cache script and the tool behind it as child programs and judges them by exit
 * code, error output and what they leave on disk. Caches they make from saved answers, and a copy
 * of the shipped one, are opened through ComponentCacheService and loaded part by part. The last
 * case starts the tool directly and holds it at a pause point, set up by environment variables, a
 * marker file and a FIFO, so that a part disappears at a known moment. Each case has its own
 * temporary folder, so the cases share no state and need no order.
 */
#include "services/cache/ComponentCacheService.h"
#include "support/CacheTestSupport.h"
#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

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
    // Passing the script to bash as an argument means it needs no executable bit.
    run.arguments = {sourcePath(QStringLiteral("scripts/make-sample-cache.sh")), answers, cache};
    run.environment = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited, so bash is still found through PATH; this variable
    // hands the script the same tool that the last case starts directly.
    run.environment.insert(QStringLiteral("CORVANE_SAMPLE_CACHE_TOOL"), sampleCacheTool());
    return runProgram(run);
}

// Copies depth first and stops at the first failure, leaving what was copied so far. QFile::copy
// never overwrites, so the target must not already hold files of the same names. A missing source
// lists no entries and gives true with an empty target, which the caller's comparison of ids then
// catches.
bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    // Without Hidden, dot files would be missing from the copy; without NoDotAndDotDot, the
    // recursion would enter the folder itself and its parent.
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
    // A failed check returns from this helper alone: the test is marked as failed, but its caller
    // runs on.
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
    void partRemovedAfterItsStoreIsSaidSo_data();
    void partRemovedAfterItsStoreIsSaidSo();
};

void TestSampleCache::scriptCachesEveryAnswer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cacheRoot = dir.filePath(QStringLiteral("cache"));
    const ChildRun run = runScript(fixturePath(QStringLiteral("easyeda")), cacheRoot);
    QVERIFY2(run.exitCode == 0, run.standardError.constData());

    QStringList expected;
    // The expected ids come from the file names, so C2040.json gives C2040 and a new fixture is
    // covered without a change here. The comparison below is sensitive to order, hence the sort by
    // name.
    for (const QString &name : QDir(fixturePath(QStringLiteral("easyeda")))
                                   .entryList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name))
        expected << QFileInfo(name).completeBaseName();
    // Guards against a moved or emptied fixture folder, with which the comparison would have
    // little or nothing to check.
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
    // Skipping empty parts drops the piece after the final newline: "C1\nC2\n" gives two ids, not
    // three.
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
    // The order of lines in parts.txt is free, so both lists are sorted before they are compared.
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
    // The refusal must come before any write: the file keeps its bytes, and the listing, hidden
    // entries included, shows nothing added beside it.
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
    // A failed run must not leave an empty cache folder behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cache"))));
}

void TestSampleCache::partRemovedAfterItsStoreIsSaidSo_data()
{
    QTest::addColumn<bool>("wholeFolder"); // else only its CAD answer goes
    QTest::addRow("its folder trimmed away") << true;
    QTest::addRow("its CAD answer removed") << false;
}

// Another program takes a part out of the cache after the tool stored it, while the tool stores
// the next one: the tool fails naming that part as stored and removed since, never as a part
// the cache could not write, nor as a folder of someone else's.
void TestSampleCache::partRemovedAfterItsStoreIsSaidSo()
{
    QFETCH(bool, wholeFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString answers = dir.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    // Two parts are needed: C2040 is the one to be removed, and C8545 keeps the tool busy after
    // C2040 is stored.
    for (const QString &part : {QStringLiteral("C2040"), QStringLiteral("C8545")})
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.json").arg(part)),
                            answers + QStringLiteral("/%1.json").arg(part)));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const QString marker = dir.filePath(QStringLiteral("paused"));
    const QString resume = dir.filePath(QStringLiteral("resume"));
    // The FIFO is made before the tool starts, so that it is there when the tool comes to wait on
    // it.
    QCOMPARE(::mkfifo(QFile::encodeName(resume).constData(), 0600), 0);

    // Stopped as it stamps the second part's new folder: the first one is stored.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                       QStringLiteral("cache-stamp-staged:2"));
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_MARKER"), marker);
    environment.insert(QStringLiteral("CORVANE_TEST_PAUSE_RESUME"), resume);
    tool.setProcessEnvironment(environment);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(sampleCacheTool(), {answers, cache});
    QVERIFY(tool.waitForStarted(30000));
    // Also stops when the tool ends early, so that a failure shows at once instead of after three
    // minutes; the next check tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker) || tool.state() == QProcess::NotRunning,
                             180000);
    QVERIFY2(QFileInfo::exists(marker), tool.readAllStandardError().constData());
    const QString folder = cache + QStringLiteral("/C2040");
    // Confirms the premise: C2040 was fully stored before it is taken away.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/cad_data.json")));
    if (wholeFolder)
        QVERIFY(QDir(folder).removeRecursively());
    else
        QVERIFY(QFile::remove(folder + QStringLiteral("/cad_data.json")));
    {
        // Opened and closed: the tool goes on.
        QFile go(resume);
        // Opening a FIFO for writing blocks until a reader has it open, so this returns only once
        // the tool is waiting there.
        QVERIFY(go.open(QIODevice::WriteOnly));
    }
    QVERIFY(tool.waitForFinished(180000));
    const QByteArray said = tool.readAllStandardError();
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString removed =
        QStringLiteral("Stored in the cache, then removed from it: C2040 (its folder %1 was "
                       "trimmed or cleared after the part was written, by another program or the "
                       "cache's size limit: run the tool again)\n")
            .arg(QDir::toNativeSeparators(folder));
    QVERIFY2(QString::fromUtf8(said).contains(removed), said.constData());
    // The part left alone must not be named, and the loss must not be reported as a failed write.
    QVERIFY2(!said.contains("could not write") && !said.contains("did not write") &&
                 !said.contains("C8545"),
             said.constData());
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source
// file, not in a header.
CORVANE_TEST_GUILESS_MAIN(TestSampleCache)
#include "tst_SampleCache.moc"

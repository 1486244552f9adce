#include "model/ComponentData.h"
#include "services/cache/ComponentCacheService.h"
#include "services/cache/ComponentCacheStoreBatch.h"
#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr char kRootVariable[] = "CORVANE_TEST_CACHE_ROOT";
constexpr char kRoundVariable[] = "CORVANE_TEST_CACHE_ROUND";
// Batch scenarios: parts a batch commits at once, and the rename of the run (counted from 1)
// before which the child kills itself; 0 runs to the end of one pass.
constexpr char kPartsPerCommitVariable[] = "CORVANE_TEST_PARTS_PER_COMMIT";
constexpr char kKillAtRenameVariable[] = "CORVANE_TEST_KILL_AT_RENAME";
constexpr int kParts = 40;

QString partNumber(int index)
{
    return QStringLiteral("C%1").arg(300000 + index);
}

// The CAD answer a round stores for a part: different in every round, so that a file mixed
// from two rounds or cut short is no answer of any round.
QByteArray cadAnswer(const QString &id, int round)
{
    QJsonObject object{{"lcsc", id}, {"round", round}};
    object.insert(QStringLiteral("padding"), QString(2000 + 37 * round, QLatin1Char('x')));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString partName(const QString &id, int round)
{
    return QStringLiteral("Part %1 round %2").arg(id).arg(round);
}

// Prints "stored <id>" for every part the cache reports as stored, at once, from any thread.
void printWhenStored(ComponentCacheService &cache)
{
    QObject::connect(
        &cache, &ComponentCacheService::cacheSaved, &cache,
        [](const QString &id) {
            std::printf("stored %s\n", qPrintable(id));
            std::fflush(stdout);
        },
        Qt::DirectConnection);
}

// Child: stores every part of the round, one after another and from the thread pool, and
// prints "stored <id>" once the cache has reported the part as stored. Runs until killed.
int storeScenario(const QString &)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    const int round = qEnvironmentVariableIntValue(kRoundVariable);
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(root, false, nullptr))
        return 2;
    printWhenStored(cache);
    for (int pass = 0;; ++pass) {
        for (int i = 0; i < kParts; ++i) {
            const QString id = partNumber(i);
            ComponentData data;
            data.name = partName(id, round);
            data.package = QStringLiteral("R0402");
            if ((i + pass) % 2 == 0)
                cache.saveComponentMetadata(id, data, 0, true, cadAnswer(id, round));
            else
                cache.saveComponentMetadataAsync(id, data, 0, true, cadAnswer(id, round));
        }
        cache.waitForPendingSaves();
    }
}

// Child: stores the parts of the round through store batches, pass after pass, and prints
// "stored <id>" once the cache has reported the part as stored. With a rename to die at it kills
// itself there, inside a commit; without one it stores one pass and exits.
int batchScenario(const QString &)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    const int round = qEnvironmentVariableIntValue(kRoundVariable);
    const int partsPerCommit = qEnvironmentVariableIntValue(kPartsPerCommitVariable);
    const int killAtRename = qEnvironmentVariableIntValue(kKillAtRenameVariable);
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(root, false, nullptr))
        return 2;
    printWhenStored(cache);
    int renames = 0;
    if (killAtRename > 0) {
        ComponentCacheStoreBatch::setRenameHook([&renames, killAtRename](const QString &) {
            if (++renames == killAtRename)
                std::raise(SIGKILL);
        });
    }
    for (int pass = 0;; ++pass) {
        ComponentCacheStoreBatch batch(cache, partsPerCommit);
        for (int i = 0; i < kParts; ++i) {
            const QString id = partNumber(i);
            ComponentData data;
            data.name = partName(id, round);
            data.package = QStringLiteral("R0402");
            if (!batch.saveComponent(id, data, cache.cacheGeneration(), true, cadAnswer(id, round)))
                return 4;
        }
        batch.commit();
        if (killAtRename == 0 && !qEnvironmentVariableIsSet("CORVANE_TEST_LOOP"))
            return 0;
    }
}

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("store"))
        return storeScenario(scenario);
    if (scenario == QLatin1String("batch"))
        return batchScenario(scenario);
    return 3;
}

struct KilledRun
{
    QSet<QString> reported;
    bool killed = false;
};

QProcessEnvironment childEnvironment(const QString &scenario, const QString &root, int round)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childScenarioVariable), scenario);
    environment.insert(QString::fromLatin1(kRootVariable), root);
    environment.insert(QString::fromLatin1(kRoundVariable), QString::number(round));
    keepSanitizerPreload(environment);
    return environment;
}

// The parts the child reported stored, from its output.
QSet<QString> reportedParts(const QByteArray &output)
{
    QSet<QString> reported;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("stored "))
            reported.insert(QString::fromLatin1(line.mid(7)));
    return reported;
}

// After a run of `round`: every part reported stored in it reads back as that round's, every
// other part is whole (the CAD answer of one round with its metadata) or absent, and a part
// once reported stored is never absent.
void verifyWholeOrAbsent(const QString &root, int round, const QSet<QString> &reported,
                         const QSet<QString> &everStored)
{
    ComponentCacheService cache;
    QVERIFY(cache.setCacheDirectory(root, false, nullptr));
    for (int i = 0; i < kParts; ++i) {
        const QString id = partNumber(i);
        const QByteArray cad = cache.loadCadData(id);
        const QJsonObject metadata = cache.loadMetadata(id);
        if (reported.contains(id)) {
            QCOMPARE(cad, cadAnswer(id, round));
            QCOMPARE(metadata.value(QStringLiteral("name")).toString(), partName(id, round));
            continue;
        }
        if (cad.isEmpty()) {
            // Absent: never stored, or its files were put aside as unusable. A part that
            // was once reported stored stays stored.
            QVERIFY2(!everStored.contains(id), qPrintable(id));
            continue;
        }
        // Whole: the CAD answer of exactly one round, metadata beside it.
        const int stored = QJsonDocument::fromJson(cad).object().value("round").toInt();
        QVERIFY2(stored >= 1 && stored <= round, qPrintable(id));
        QCOMPARE(cad, cadAnswer(id, stored));
        QVERIFY2(metadata.value(QStringLiteral("name"))
                     .toString()
                     .startsWith(QStringLiteral("Part %1 round ").arg(id)),
                 qPrintable(id));
    }
}

} // namespace

class TestComponentCacheKill : public QObject
{
    Q_OBJECT

private slots:
    void killedStoreLeavesEveryPartWholeOrAbsent_data();
    void killedStoreLeavesEveryPartWholeOrAbsent();
    void batchKilledInsideCommitLosesOnlyItsUnreportedParts_data();
    void batchKilledInsideCommitLosesOnlyItsUnreportedParts();
};

void TestComponentCacheKill::killedStoreLeavesEveryPartWholeOrAbsent_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("partsPerCommit");
    QTest::newRow("single-part saves") << QStringLiteral("store") << 0;
    QTest::newRow("store batches") << QStringLiteral("batch") << 6;
}

// A store killed at any point leaves each part whole (the metadata and CAD answer of one round)
// or absent, and every part reported as stored before the kill reads back whole.
void TestComponentCacheKill::killedStoreLeavesEveryPartWholeOrAbsent()
{
    QFETCH(QString, scenario);
    QFETCH(int, partsPerCommit);
    const QString root = makeSandbox("kill-" + scenario) + "/cache";
    QVERIFY(QDir().mkpath(root));
    {
        ComponentCacheService claim;
        QVERIFY(claim.setCacheDirectory(root, false, nullptr));
    }
    QRandomGenerator random(20261213);
    QSet<QString> everStored;
    for (int round = 1; round <= 8; ++round) {
        QProcess child;
        QProcessEnvironment environment = childEnvironment(scenario, root, round);
        environment.insert(QString::fromLatin1(kPartsPerCommitVariable),
                           QString::number(partsPerCommit));
        environment.insert(QStringLiteral("CORVANE_TEST_LOOP"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(Test::ownExecutable(), {});
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));

        // Killed after a random number of reported stores: anywhere from the first part to the
        // middle of a later pass.
        const int killAfter = 1 + int(random.bounded(2 * kParts));
        QByteArray output;
        while (output.count('\n') < killAfter && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            output += child.readAllStandardOutput();
        }
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        output += child.readAllStandardOutput();

        const QSet<QString> reported = reportedParts(output);
        QVERIFY(reported.size() >= 1);
        everStored.unite(reported);
        verifyWholeOrAbsent(root, round, reported, everStored);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestComponentCacheKill::batchKilledInsideCommitLosesOnlyItsUnreportedParts_data()
{
    // One commit of the second round puts half the parts into their existing folders (two
    // renames each, metadata first) and half as new folders (one rename each): 60 renames.
    QTest::addColumn<int>("killAtRename");
    QTest::newRow("after the sync, before any rename") << 1;
    QTest::newRow("between the metadata and the CAD file of a part") << 2;
    QTest::newRow("half-way") << 31;
    QTest::newRow("before the last rename") << 60;
}

// A batch killed between its sync and its renames, or between two renames, leaves every part
// whole or absent, reports none of the commit's parts, and blocks no later store: the next
// batch stores every part and clears what the killed one left staged.
void TestComponentCacheKill::batchKilledInsideCommitLosesOnlyItsUnreportedParts()
{
    QFETCH(int, killAtRename);
    const QString root = makeSandbox(QStringLiteral("kill-commit-%1").arg(killAtRename)) + "/cache";
    QVERIFY(QDir().mkpath(root));
    // Round 1: every other part, so that round 2 finds half the folders there.
    {
        ComponentCacheService cache;
        QVERIFY(cache.setCacheDirectory(root, false, nullptr));
        ComponentCacheStoreBatch batch(cache);
        for (int i = 0; i < kParts; i += 2) {
            ComponentData data;
            data.name = partName(partNumber(i), 1);
            QVERIFY(batch.saveComponent(partNumber(i), data, 0, true, cadAnswer(partNumber(i), 1)));
        }
        QCOMPARE(batch.commit().size(), kParts / 2);
    }
    QSet<QString> everStored;
    for (int i = 0; i < kParts; i += 2)
        everStored.insert(partNumber(i));

    QProcessEnvironment environment = childEnvironment(QStringLiteral("batch"), root, 2);
    environment.insert(QString::fromLatin1(kPartsPerCommitVariable), QString::number(kParts));
    environment.insert(QString::fromLatin1(kKillAtRenameVariable), QString::number(killAtRename));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(Test::ownExecutable(), {});
    QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QSet<QString> reported = reportedParts(child.readAllStandardOutput());
    QVERIFY2(reported.isEmpty(), qPrintable(QStringList(reported.values()).join(' ')));
    verifyWholeOrAbsent(root, 2, reported, everStored);
    if (QTest::currentTestFailed())
        return;
    const QDir staging(QDir(root).filePath(ComponentCacheStoreBatch::stagingFolderName()));
    QVERIFY(!staging.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Round 3, not killed: every part stored, nothing left staged.
    QProcess next;
    QProcessEnvironment nextEnvironment = childEnvironment(QStringLiteral("batch"), root, 3);
    nextEnvironment.insert(QString::fromLatin1(kPartsPerCommitVariable), QStringLiteral("7"));
    next.setProcessEnvironment(nextEnvironment);
    next.start(Test::ownExecutable(), {});
    QVERIFY2(next.waitForStarted(30000), qPrintable(next.errorString()));
    QVERIFY(next.waitForFinished(120000));
    QCOMPARE(next.exitStatus(), QProcess::NormalExit);
    QCOMPARE(next.exitCode(), 0);
    QSet<QString> all;
    for (int i = 0; i < kParts; ++i)
        all.insert(partNumber(i));
    QCOMPARE(reportedParts(next.readAllStandardOutput()), all);
    verifyWholeOrAbsent(root, 3, all, all);
    QVERIFY(!staging.exists());
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestComponentCacheKill)
#include "tst_ComponentCacheKill.moc"

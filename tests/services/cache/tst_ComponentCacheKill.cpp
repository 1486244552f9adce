#include "model/ComponentData.h"
#include "services/cache/ComponentCacheService.h"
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

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

constexpr char kRootVariable[] = "CORVANE_TEST_CACHE_ROOT";
constexpr char kRoundVariable[] = "CORVANE_TEST_CACHE_ROUND";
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

// Child: stores every part of the round, one after another and from the thread pool, and
// prints "stored <id>" once the cache has reported the part as stored. Runs until killed.
int storeScenario(const QString &)
{
    const QString root = qEnvironmentVariable(kRootVariable);
    const int round = qEnvironmentVariableIntValue(kRoundVariable);
    ComponentCacheService cache;
    if (!cache.setCacheDirectory(root, false, nullptr))
        return 2;
    QObject::connect(
        &cache, &ComponentCacheService::cacheSaved, &cache,
        [](const QString &id) {
            std::printf("stored %s\n", qPrintable(id));
            std::fflush(stdout);
        },
        Qt::DirectConnection);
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

int runScenario(const QString &scenario)
{
    if (scenario == QLatin1String("store"))
        return storeScenario(scenario);
    return 3;
}

} // namespace

class TestComponentCacheKill : public QObject
{
    Q_OBJECT

private slots:
    void killedStoreLeavesEveryPartWholeOrAbsent();
};

// A store killed at any point leaves each part whole (the metadata and CAD answer of one round)
// or absent, and every part reported as stored before the kill reads back whole.
void TestComponentCacheKill::killedStoreLeavesEveryPartWholeOrAbsent()
{
    const QString root = makeSandbox("kill-store") + "/cache";
    QVERIFY(QDir().mkpath(root));
    {
        ComponentCacheService claim;
        QVERIFY(claim.setCacheDirectory(root, false, nullptr));
    }
    QRandomGenerator random(20261213);
    QSet<QString> everStored;
    for (int round = 1; round <= 8; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childScenarioVariable), QStringLiteral("store"));
        environment.insert(QString::fromLatin1(kRootVariable), root);
        environment.insert(QString::fromLatin1(kRoundVariable), QString::number(round));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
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

        QSet<QString> reported;
        for (const QByteArray &line : output.split('\n'))
            if (line.startsWith("stored "))
                reported.insert(QString::fromLatin1(line.mid(7)));
        QVERIFY(reported.size() >= 1);
        everStored.unite(reported);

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
}

CORVANE_TEST_CHILD_SCENARIOS(runScenario)
CORVANE_TEST_GUILESS_MAIN(TestComponentCacheKill)
#include "tst_ComponentCacheKill.moc"

// Speed of the component cache as it fills up: for caches of 1,000 and 10,000 parts (or the
// sizes given on the command line), the time to load one part, to list the cached part
// numbers, to run one trim pass and to run the start-up self-healing pass. Each figure is the
// best of several rounds, so that its growth with the cache size shows. Then the time to store
// parts through the cache itself (metadata and CAD answer, each durable when the call returns),
// one after another and from the thread pool as a cold fetch does.
//
// Run by hand: ./bench_ComponentCache [parts ...]
// The caches are built in a temporary folder, which also serves as home, so that nothing
// reaches the user's own trash. Log messages are dropped.

#include "services/cache/ComponentCacheService.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

using namespace Corvane;
using Corvane::Test::readFile;
using Corvane::Test::writeFile;

namespace {

const int kRounds = 5;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

QString partNumber(int index)
{
    return QStringLiteral("C%1").arg(100000 + index);
}

// An owned cache root with `parts` parts, each with its metadata and the saved CAD answer of a
// small resistor.
bool buildCache(const QString &root, int parts)
{
    const QJsonObject answer =
        QJsonDocument::fromJson(
            readFile(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda/C25744.json")))
            .object();
    const QByteArray cad = QJsonDocument(answer.value(QStringLiteral("result")).toObject())
                               .toJson(QJsonDocument::Compact);
    if (cad.size() < 3 || !QDir().mkpath(root + QStringLiteral("/model3d")))
        return false;
    if (!writeFile(root + QStringLiteral("/.corvane-cache.json"),
                   R"({"format":"root","owner":"Corvane","version":1})") ||
        !writeFile(root + QStringLiteral("/model3d/.corvane-model3d.json"),
                   R"({"format":"model3d","owner":"Corvane","version":1})"))
        return false;
    for (int i = 0; i < parts; ++i) {
        const QString id = partNumber(i);
        const QString folder = root + QLatin1Char('/') + id;
        const QJsonObject metadata{{"cacheOwner", "Corvane"},
                                   {"cacheEntryVersion", 1},
                                   {"lcscId", id},
                                   {"name", QStringLiteral("Resistor %1").arg(i)},
                                   {"manufacturer", "Maker"},
                                   {"datasheetFormat", "pdf"},
                                   {"cachedAt", "2024-01-01T00:00:00"}};
        if (!QDir().mkpath(folder) ||
            !writeFile(folder + QStringLiteral("/component.json"),
                       QJsonDocument(metadata).toJson(QJsonDocument::Indented)) ||
            !writeFile(folder + QStringLiteral("/cad_data.json"), cad))
            return false;
    }
    return true;
}

QByteArray resistorAnswer()
{
    const QJsonObject answer =
        QJsonDocument::fromJson(
            readFile(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda/C25744.json")))
            .object();
    return QJsonDocument(answer.value(QStringLiteral("result")).toObject())
        .toJson(QJsonDocument::Compact);
}

// Milliseconds to store `parts` parts into an empty cache at `root`; negative on failure.
double storeParts(const QString &root, int parts, bool pooled)
{
    auto cache = std::make_unique<ComponentCacheService>();
    if (!QDir().mkpath(root) || !cache->setCacheDirectory(root, false, nullptr))
        return -1;
    const QByteArray cad = resistorAnswer();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < parts; ++i) {
        ComponentData data;
        data.name = QStringLiteral("Resistor %1").arg(i);
        data.package = QStringLiteral("R0402");
        const QString id = partNumber(i);
        if (pooled)
            cache->saveComponentMetadataAsync(id, data, 0, true, cad);
        else if (!cache->saveComponentMetadata(id, data, 0, true, cad))
            return -1;
    }
    cache->waitForPendingSaves();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    for (int i = 0; i < parts; ++i)
        if (cache->loadCadData(partNumber(i)).isEmpty())
            return -1;
    return elapsed;
}

// Best of kRounds, in milliseconds.
double bestOf(const std::function<void()> &work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed());
    }
    return double(best) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvane-bench-cache-XXXXXX"));
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);

    QList<int> sizes;
    for (const QString &argument : app.arguments().mid(1)) {
        bool ok = false;
        const int value = argument.toInt(&ok);
        if (ok && value > 0)
            sizes.append(value);
    }
    if (sizes.isEmpty())
        sizes = {1000, 10000};

    QTextStream out(stdout);
    out << "Component cache, best of " << kRounds << " rounds, milliseconds\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("parts"), 8)
               .arg(QStringLiteral("build"), 10)
               .arg(QStringLiteral("load one"), 10)
               .arg(QStringLiteral("list ids"), 10)
               .arg(QStringLiteral("trim pass"), 10)
               .arg(QStringLiteral("self-heal"), 10);
    out.flush();

    for (const int parts : std::as_const(sizes)) {
        const QString root = home.path() + QStringLiteral("/cache-%1").arg(parts);
        QElapsedTimer buildTimer;
        buildTimer.start();
        if (!buildCache(root, parts)) {
            out << "Cannot build a cache of " << parts << " parts in " << root << "\n";
            return 1;
        }
        const double buildMs = double(buildTimer.nsecsElapsed()) / 1e6;

        auto cache = std::make_unique<ComponentCacheService>();
        if (!cache->setCacheDirectory(root, false, nullptr)) {
            out << "Cannot open the cache in " << root << "\n";
            return 1;
        }
        const QString middle = partNumber(parts / 2);
        qsizetype sink = 0;
        const double loadMs = bestOf([&] {
            const auto data = cache->loadComponentData(middle);
            sink += data ? data->name.size() : 0;
            sink += cache->loadCadData(middle).size();
        });
        const double listMs = bestOf([&] { sink += cache->cachedComponentIds().size(); });
        // A limit far above the cache's size: the pass scans and removes nothing.
        const double trimMs = bestOf([&] { cache->trimDiskCache(true); });
        const double healMs = bestOf([&] { cache->runSelfHealing(); });

        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(parts, 8)
                   .arg(buildMs, 10, 'f', 1)
                   .arg(loadMs, 10, 'f', 3)
                   .arg(listMs, 10, 'f', 1)
                   .arg(trimMs, 10, 'f', 1)
                   .arg(healMs, 10, 'f', 1);
        out.flush();
        if (sink < 0)
            out << "";
        cache.reset();
        QDir(root).removeRecursively();
    }

    out << "Storing parts into an empty cache, milliseconds (one round)\n";
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("parts"), 8)
               .arg(QStringLiteral("one by one"), 12)
               .arg(QStringLiteral("pooled"), 12);
    for (const int parts : std::as_const(sizes)) {
        const QString root = home.path() + QStringLiteral("/store-%1").arg(parts);
        const double serialMs = storeParts(root + QStringLiteral("-serial"), parts, false);
        const double pooledMs = storeParts(root + QStringLiteral("-pooled"), parts, true);
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(parts, 8)
                   .arg(serialMs, 12, 'f', 1)
                   .arg(pooledMs, 12, 'f', 1);
        out.flush();
        QDir(root + QStringLiteral("-serial")).removeRecursively();
        QDir(root + QStringLiteral("-pooled")).removeRecursively();
        if (serialMs < 0 || pooledMs < 0)
            return 1;
    }
    return 0;
}

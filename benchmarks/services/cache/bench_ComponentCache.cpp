// Speed of the component cache as it fills up, in four sections:
//
//   read   for caches of 1,000 and 10,000 parts, the time to load one part, to list the cached
//          part numbers, to run one trim pass and to run the start-up self-healing pass; each
//          figure the best of several rounds, so that its growth with the cache size shows.
//   empty  the time to store 1,000 parts (metadata and CAD answer, each durable when the call
//          returns) into an empty cache, one after another and from the thread pool as a cold
//          fetch does.
//   again  the time to store those 1,000 parts again, each way, into the cache that holds
//          them: what a parts list converted a second time costs.
//   into   the cost of storing one part into a cache that already holds 50, 5,000 and 50,000
//          parts: 2,000 parts stored each way, wall and CPU time per part, and the unforced trim
//          passes that ran meanwhile (after one forced trim, as at the program's start). A
//          store whose cost grows with the cache shows here.
//
// Run by hand: ./bench_ComponentCache [read|empty|again|into ...] [parts ...] [--count=N]
// Named sections run alone (all four by default); the numbers replace the sizes of the
// sections that run; --count sets the parts stored per cache by "into". CPU time is the whole
// process's, every thread included. The caches are built in a temporary folder, which also
// serves as home, so that nothing reaches the user's own trash. Log messages are dropped.

#include "services/cache/ComponentCacheService.h"
#include "support/BenchmarkSupport.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>

#include <time.h>
#include <unistd.h>

using namespace Corvane;
using Corvane::Test::buildResistorCache;
using Corvane::Test::cachePartNumber;
using Corvane::Test::resistorAnswerOf;
using Corvane::Test::writeFile;

namespace {

const int kRounds = 5;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// CPU time of the whole process so far, every thread included, in milliseconds.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct StoreFigures
{
    double wallMs = -1; // negative on failure
    double cpuMs = 0;
    int trims = 0; // unforced trim passes that ran meanwhile
};

// How the parts are handed to the cache.
enum class StoreWay {
    OneByOne,   // saveComponentMetadata, one part after another
    Pooled,     // all queued at once for the thread pool, which stores them in batches
    PooledEach, // queued one at a time, each stored before the next comes, as parts fetched
                // one by one over the network arrive: a store batch of one part each
};

// Stores the parts numbered first .. first + parts - 1 into the cache the given way, and checks
// that each can be read back.
StoreFigures storeInto(ComponentCacheService &cache, int first, int parts, StoreWay way)
{
    StoreFigures figures;
    QList<QByteArray> answers;
    for (int i = first; i < first + parts; ++i)
        answers.append(resistorAnswerOf(cachePartNumber(i)));
    // Trims report from the thread that ran them; the connection ends with `counter`.
    std::atomic<int> trims{0};
    QObject counter;
    QObject::connect(
        &cache, &ComponentCacheService::cacheSizeChanged, &counter, [&trims](qint64) { ++trims; },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = processCpuMs();
    for (int i = first; i < first + parts; ++i) {
        ComponentData data;
        data.name = QStringLiteral("Resistor %1").arg(i);
        data.package = QStringLiteral("R0402");
        const QString id = cachePartNumber(i);
        if (way == StoreWay::OneByOne) {
            if (!cache.saveComponentMetadata(id, data, 0, true, answers.at(i - first)))
                return figures;
            continue;
        }
        cache.saveComponentMetadataAsync(id, data, 0, true, answers.at(i - first));
        if (way == StoreWay::PooledEach)
            cache.waitForPendingSaves();
    }
    cache.waitForPendingSaves();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    figures.cpuMs = processCpuMs() - cpuStart;
    figures.trims = trims;
    for (int i = first; i < first + parts; ++i)
        if (cache.loadCadData(cachePartNumber(i)).isEmpty())
            return figures;
    figures.wallMs = wall;
    return figures;
}

// Stores `parts` parts into an empty cache at `root`.
StoreFigures storeParts(const QString &root, int parts, StoreWay way)
{
    auto cache = std::make_unique<ComponentCacheService>();
    if (!QDir().mkpath(root) || !cache->setCacheDirectory(root, false, nullptr))
        return {};
    return storeInto(*cache, 0, parts, way);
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

// Makes everything written so far durable, so that a store timed next does not pay for the
// build's files in its first sync.
void syncEverything()
{
    ::sync();
}

// The read figures for caches of each size.
bool readSection(const QString &home, const QList<int> &sizes, QTextStream &out)
{
    out << "Component cache, best of " << kRounds << " rounds, milliseconds\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("parts"), 8)
               .arg(QStringLiteral("build"), 10)
               .arg(QStringLiteral("load one"), 10)
               .arg(QStringLiteral("list ids"), 10)
               .arg(QStringLiteral("trim pass"), 10)
               .arg(QStringLiteral("self-heal"), 10);
    out.flush();

    for (const int parts : sizes) {
        const QString root = home + QStringLiteral("/cache-%1").arg(parts);
        QElapsedTimer buildTimer;
        buildTimer.start();
        if (!buildResistorCache(root, parts)) {
            out << "Cannot build a cache of " << parts << " parts in " << root << "\n";
            return false;
        }
        const double buildMs = double(buildTimer.nsecsElapsed()) / 1e6;

        auto cache = std::make_unique<ComponentCacheService>();
        if (!cache->setCacheDirectory(root, false, nullptr)) {
            out << "Cannot open the cache in " << root << "\n";
            return false;
        }
        const QString middle = cachePartNumber(parts / 2);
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
    return true;
}

const StoreWay kStoreWays[] = {StoreWay::OneByOne, StoreWay::Pooled, StoreWay::PooledEach};

QString storeHeader()
{
    QString header;
    for (const char *way : {"one by one", "pooled", "pooled each"})
        header += QStringLiteral(" %1 %2 %3")
                      .arg(QString::fromLatin1(way), 12)
                      .arg(QStringLiteral("CPU"), 9)
                      .arg(QStringLiteral("trims"), 5);
    return header;
}

QString storeRow(const QList<StoreFigures> &figures, double per)
{
    QString row;
    for (const StoreFigures &way : figures)
        row += QStringLiteral(" %1 %2 %3")
                   .arg(way.wallMs / per, 12, 'f', 3)
                   .arg(way.cpuMs / per, 9, 'f', 3)
                   .arg(way.trims, 5);
    return row;
}

// Prints the row of a cache of `parts` parts; false when a way failed to store its parts.
bool reportRow(QTextStream &out, int parts, const QList<StoreFigures> &figures, double per)
{
    out << QStringLiteral("%1").arg(parts, 8) << storeRow(figures, per) << "\n";
    out.flush();
    return std::all_of(figures.cbegin(), figures.cend(),
                       [](const StoreFigures &way) { return way.wallMs >= 0; });
}

// Parts stored into an empty cache, each way.
bool emptySection(const QString &home, const QList<int> &sizes, QTextStream &out)
{
    out << "Storing parts into an empty cache (one round): wall / CPU milliseconds, and the "
           "unforced trim passes that ran\n";
    out << QStringLiteral("%1").arg(QStringLiteral("parts"), 8) << storeHeader() << "\n";
    out.flush();
    for (const int parts : sizes) {
        QList<StoreFigures> figures;
        for (const StoreWay way : kStoreWays) {
            const QString root = home + QStringLiteral("/store-%1-%2").arg(parts).arg(int(way));
            syncEverything();
            figures.append(storeParts(root, parts, way));
            QDir(root).removeRecursively();
        }
        if (!reportRow(out, parts, figures, 1))
            return false;
    }
    return true;
}

// Parts the cache holds already stored again (a parts list converted a second time), each way.
bool againSection(const QString &home, const QList<int> &sizes, QTextStream &out)
{
    out << "Storing again the parts a cache holds (one round each way): wall / CPU "
           "milliseconds, and the unforced trim passes that ran\n";
    out << QStringLiteral("%1").arg(QStringLiteral("parts"), 8) << storeHeader() << "\n";
    out.flush();
    for (const int parts : sizes) {
        const QString root = home + QStringLiteral("/again-%1").arg(parts);
        auto cache = std::make_unique<ComponentCacheService>();
        if (!QDir().mkpath(root) || !cache->setCacheDirectory(root, false, nullptr) ||
            storeInto(*cache, 0, parts, StoreWay::Pooled).wallMs < 0) {
            out << "Cannot build a cache of " << parts << " parts in " << root << "\n";
            return false;
        }
        QList<StoreFigures> figures;
        for (const StoreWay way : kStoreWays) {
            syncEverything();
            figures.append(storeInto(*cache, 0, parts, way));
        }
        cache.reset();
        QDir(root).removeRecursively();
        if (!reportRow(out, parts, figures, 1))
            return false;
    }
    return true;
}

// The cost of one stored part in caches that already hold `sizes` parts, each way.
bool intoSection(const QString &home, const QList<int> &sizes, int count, QTextStream &out)
{
    out << "Storing " << count
        << " more parts into a cache of N parts, each way: milliseconds per part, wall / CPU, "
           "and the unforced trim passes that ran\n";
    out << QStringLiteral("%1").arg(QStringLiteral("N"), 8) << storeHeader() << "\n";
    out.flush();
    for (const int parts : sizes) {
        const QString root = home + QStringLiteral("/into-%1").arg(parts);
        if (!buildResistorCache(root, parts)) {
            out << "Cannot build a cache of " << parts << " parts in " << root << "\n";
            return false;
        }
        auto cache = std::make_unique<ComponentCacheService>();
        if (!cache->setCacheDirectory(root, false, nullptr)) {
            out << "Cannot open the cache in " << root << "\n";
            return false;
        }
        // As the program does when it starts: one forced trim, whose time spaces the unforced
        // ones that the stores run.
        cache->trimDiskCache(true);
        QList<StoreFigures> figures;
        int first = parts;
        for (const StoreWay way : kStoreWays) {
            syncEverything();
            figures.append(storeInto(*cache, first, count, way));
            first += count;
        }
        cache.reset();
        QDir(root).removeRecursively();
        if (!reportRow(out, parts, figures, count))
            return false;
    }
    return true;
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

    QStringList sections;
    QList<int> sizes;
    int count = 2000;
    for (const QString &argument : app.arguments().mid(1)) {
        bool ok = false;
        const int value = argument.toInt(&ok);
        if (ok && value > 0)
            sizes.append(value);
        else if (argument.startsWith(QLatin1String("--count=")))
            count = std::max(1, argument.mid(8).toInt());
        else if (argument == QLatin1String("read") || argument == QLatin1String("empty") ||
                 argument == QLatin1String("again") || argument == QLatin1String("into"))
            sections.append(argument);
    }
    if (sections.isEmpty())
        sections = {QStringLiteral("read"), QStringLiteral("empty"), QStringLiteral("again"),
                    QStringLiteral("into")};
    const auto sizesOr = [&sizes](const QList<int> &defaults) {
        return sizes.isEmpty() ? defaults : sizes;
    };

    QTextStream out(stdout);
    if (sections.contains(QLatin1String("read")) &&
        !readSection(home.path(), sizesOr({1000, 10000}), out))
        return 1;
    if (sections.contains(QLatin1String("empty")) &&
        !emptySection(home.path(), sizesOr({1000}), out))
        return 1;
    if (sections.contains(QLatin1String("again")) &&
        !againSection(home.path(), sizesOr({1000}), out))
        return 1;
    if (sections.contains(QLatin1String("into")) &&
        !intoSection(home.path(), sizesOr({50, 5000, 50000}), count, out))
        return 1;
    return 0;
}

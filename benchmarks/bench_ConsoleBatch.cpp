// The real program over a large cache, as a user runs it: `corvane convert batch` of N cached
// parts, for every target, one run per target and N. The cache is made first from the saved
// answers of tests/fixtures/easyeda (found at run time), copied under new part numbers, each copy
// with its own symbol and footprint name, through the program's own cache code (one store batch,
// committed every few hundred parts and at the end); the time it takes to store is reported as
// well. Each run is a child process in a folder of its own, with
// a temporary home; its wall time, CPU time and peak resident memory come from the kernel's
// figures for that child (wait4).
//
// Usage: taskset -c 0,1 bench_ConsoleBatch [sizes [targets]]
//   sizes    comma-separated part counts, default 1000,10000
//   targets  comma-separated target names (kicad, altium, ...), default all eleven
// Example of a quick run: bench_ConsoleBatch 100,1000 kicad,altium
// CORVANE_BENCH_PROGRAM names another build of the program to measure (an older one, for a
// comparison); by default the program of this build runs.
// CORVANE_BENCH_KEEP=1 keeps the scratch folder (the cache and the part lists) and prints its
// path, to run the program over the same cache under a profiler.
//
// Exits 1 past these bounds (a run that refuses some parts exits 1 and is shown with its
// counts; only a crash of the program is a fault of its own):
// - the cost per part (wall and CPU) at the largest size at most 1.2 times that at the smallest
//   size of at least 1,000 parts, for every target;
// - peak memory under 300 MB in every run;
// - KiCad at 10,000 parts or more within 1 ms a part of wall time;
// - every other target within 3 times KiCad's wall time for the same parts;
// - storing the cache within 5 ms a part.

#include "support/BenchmarkRuns.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Corvane;
using Corvane::Test::readFile;
using Corvane::Test::RunFigures;
using Corvane::Test::writeFile;

namespace {

constexpr double kLinearityBound = 1.2;
constexpr double kPeakBoundMb = 300.0;
constexpr double kKicadWallPerPartBoundMs = 1.0;
constexpr int kKicadBoundFromParts = 10000;
constexpr double kOtherTargetsBound = 3.0;
constexpr double kCacheStorePerPartBoundMs = 5.0;
constexpr int kFirstPartNumber = 8000000;

const QStringList kAllTargets{
    QStringLiteral("kicad"),    QStringLiteral("altium"),  QStringLiteral("xpedition"),
    QStringLiteral("allegro"),  QStringLiteral("pads"),    QStringLiteral("eagle"),
    QStringLiteral("pcad"),     QStringLiteral("cadstar"), QStringLiteral("orcad"),
    QStringLiteral("librepcb"), QStringLiteral("horizon")};

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void dropMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The console's closing count ("... 成功 N, 失败 M") in a run's log, or an empty text.
QString summaryLine(const QString &logPath)
{
    const QList<QByteArray> lines = readFile(logPath).split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromUtf8(*it).trimmed();
        if (line.contains(QStringLiteral("成功")) && line.contains(QStringLiteral("失败")))
            return line;
    }
    return QString();
}

QList<int> parseSizes(const QString &text)
{
    QList<int> sizes;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        if (!ok || value < 1)
            return {};
        sizes << value;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    const QStringList arguments = QCoreApplication::arguments();
    const QList<int> sizes = parseSizes(arguments.value(1, QStringLiteral("1000,10000")));
    QStringList targets =
        arguments.size() > 2 ? arguments.at(2).toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)
                             : kAllTargets;
    for (const QString &target : std::as_const(targets)) {
        if (!kAllTargets.contains(target)) {
            std::fprintf(stderr, "Unknown target %s (one of %s)\n", qPrintable(target),
                         qPrintable(kAllTargets.join(QLatin1Char(','))));
            return 2;
        }
    }
    if (sizes.isEmpty() || targets.isEmpty()) {
        std::fprintf(stderr, "usage: bench_ConsoleBatch [sizes [targets]]\n");
        return 2;
    }
    // KiCad first: the other targets are measured against it.
    if (targets.removeAll(QStringLiteral("kicad")) > 0)
        targets.prepend(QStringLiteral("kicad"));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // The cache code resolves its trash and defaults under the home folder: keep it inside.
    qputenv("HOME", scratch.path().toLocal8Bit());
    const QString cacheRoot = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(cacheRoot);

    out() << "Processors available: " << Test::availableProcessors() << ", program "
          << Test::benchProgram() << Qt::endl;
    double storeS = 0;
    const QStringList parts =
        Test::storeCachedParts(cacheRoot, sizes.last(), kFirstPartNumber, &storeS);
    if (parts.size() < sizes.last()) {
        std::fprintf(stderr, "Only %lld of %d parts could be cached\n",
                     static_cast<long long>(parts.size()), sizes.last());
        return 1;
    }
    const double storePerPartMs = storeS * 1000.0 / parts.size();
    out() << QStringLiteral("Cache of %1 parts stored in %2 s (%3 ms a part)")
                 .arg(parts.size())
                 .arg(storeS, 0, 'f', 2)
                 .arg(storePerPartMs, 0, 'f', 2)
          << Qt::endl;

    QStringList faults;
    if (storePerPartMs > kCacheStorePerPartBoundMs)
        faults << QStringLiteral("storing the cache takes %1 ms a part (bound %2)")
                      .arg(storePerPartMs, 0, 'f', 2)
                      .arg(kCacheStorePerPartBoundMs);

    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                 .arg(QStringLiteral("target"), -10)
                 .arg(QStringLiteral("parts"), 7)
                 .arg(QStringLiteral("wall s"), 9)
                 .arg(QStringLiteral("cpu s"), 9)
                 .arg(QStringLiteral("wall ms/part"), 13)
                 .arg(QStringLiteral("cpu ms/part"), 12)
                 .arg(QStringLiteral("peak MB"), 8)
          << Qt::endl;
    QMap<QString, QMap<int, RunFigures>> results;
    for (const int size : sizes) {
        const QString listPath = scratch.filePath(QStringLiteral("parts-%1.txt").arg(size));
        if (!writeFile(listPath, parts.mid(0, size).join(QLatin1Char('\n')).toUtf8() + '\n'))
            return 1;
        for (const QString &target : std::as_const(targets)) {
            const QString workDir =
                scratch.filePath(QStringLiteral("run-%1-%2").arg(target).arg(size));
            QDir().mkpath(workDir);
            const QString logPath = workDir + QStringLiteral(".log");
            const RunFigures figures =
                Test::runProgram({QStringLiteral("convert"), QStringLiteral("batch"),
                                  QStringLiteral("-i"), listPath, QStringLiteral("-o"),
                                  workDir + QStringLiteral("/out"), QStringLiteral("--lib-name"),
                                  QStringLiteral("Bench"), QStringLiteral("--target-format"),
                                  target, QStringLiteral("--cache-dir"), cacheRoot},
                                 workDir, logPath);
            results[target][size] = figures;
            out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7%8")
                         .arg(target, -10)
                         .arg(size, 7)
                         .arg(figures.wallS, 9, 'f', 2)
                         .arg(figures.cpuS, 9, 'f', 2)
                         .arg(figures.wallS * 1000.0 / size, 13, 'f', 3)
                         .arg(figures.cpuS * 1000.0 / size, 12, 'f', 3)
                         .arg(figures.peakMb, 8, 'f', 1)
                         .arg(figures.ok ? QString()
                                         : QStringLiteral("  exit %1 (%2), see %3")
                                               .arg(figures.exitCode)
                                               .arg(summaryLine(logPath), logPath))
                  << Qt::endl;
            // Exit 1 is a run that refused some parts (each with its reason in the log): its
            // figures still count. Anything else (a crash, a signal) is a fault.
            if (figures.exitCode != 0 && figures.exitCode != 1)
                faults << QStringLiteral("%1 at %2 parts exits %3")
                              .arg(target)
                              .arg(size)
                              .arg(figures.exitCode);
            QDir(workDir).removeRecursively();
            if (figures.peakMb > kPeakBoundMb)
                faults << QStringLiteral("%1 at %2 parts peaks at %3 MB (bound %4)")
                              .arg(target)
                              .arg(size)
                              .arg(figures.peakMb, 0, 'f', 1)
                              .arg(kPeakBoundMb);
            const auto kicad = results.value(QStringLiteral("kicad")).constFind(size);
            if (target == QLatin1String("kicad") && size >= kKicadBoundFromParts &&
                figures.wallS * 1000.0 / size > kKicadWallPerPartBoundMs)
                faults << QStringLiteral("kicad at %1 parts takes %2 s (bound %3 s)")
                              .arg(size)
                              .arg(figures.wallS, 0, 'f', 2)
                              .arg(size * kKicadWallPerPartBoundMs / 1000.0);
            if (target != QLatin1String("kicad") &&
                kicad != results.value(QStringLiteral("kicad")).constEnd() &&
                figures.wallS > kOtherTargetsBound * kicad->wallS)
                faults << QStringLiteral("%1 at %2 parts takes %3 s, %4 times KiCad's %5 s")
                              .arg(target)
                              .arg(size)
                              .arg(figures.wallS, 0, 'f', 2)
                              .arg(figures.wallS / kicad->wallS, 0, 'f', 1)
                              .arg(kicad->wallS, 0, 'f', 2);
        }
    }

    // Growth: the largest size against the smallest of at least 1,000 parts (runs that refused
    // some parts included: they convert the same parts at every size).
    int base = 0;
    for (const int size : sizes) {
        if (size >= 1000) {
            base = size;
            break;
        }
    }
    const int largest = sizes.last();
    if (base > 0 && largest > base) {
        for (const QString &target : std::as_const(targets)) {
            const RunFigures small = results[target][base];
            const RunFigures large = results[target][largest];
            if (small.exitCode > 1 || large.exitCode > 1)
                continue;
            const double wallRatio = (large.wallS / largest) / (small.wallS / base);
            const double cpuRatio = (large.cpuS / largest) / (small.cpuS / base);
            out() << QStringLiteral("%1 cost per part at %2 against %3: wall %4x, cpu %5x")
                         .arg(target)
                         .arg(largest)
                         .arg(base)
                         .arg(wallRatio, 0, 'f', 2)
                         .arg(cpuRatio, 0, 'f', 2)
                  << Qt::endl;
            if (wallRatio > kLinearityBound || cpuRatio > kLinearityBound)
                faults << QStringLiteral("%1: cost per part grows %2x (wall) and %3x (cpu) from "
                                         "%4 to %5 parts (bound %6x)")
                              .arg(target)
                              .arg(wallRatio, 0, 'f', 2)
                              .arg(cpuRatio, 0, 'f', 2)
                              .arg(base)
                              .arg(largest)
                              .arg(kLinearityBound);
        }
    }

    bool anyRunFailed = false;
    for (const auto &byTarget : std::as_const(results)) {
        for (const RunFigures &figures : byTarget)
            anyRunFailed = anyRunFailed || !figures.ok;
    }
    if (anyRunFailed || qEnvironmentVariableIntValue("CORVANE_BENCH_KEEP") != 0) {
        // The logs of the failed runs stay for reading, as does a scratch folder asked for.
        scratch.setAutoRemove(false);
        out() << "Kept in " << scratch.path() << Qt::endl;
    }
    for (const QString &fault : std::as_const(faults))
        out() << "FAIL: " << fault << Qt::endl;
    if (faults.isEmpty())
        out() << "All bounds held" << Qt::endl;
    return faults.isEmpty() ? 0 : 1;
}

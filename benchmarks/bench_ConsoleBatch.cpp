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
//
// The 3D model section: taskset -c 0,1 bench_ConsoleBatch models [parts [cached [unused]]]
// (defaults 1000, 10000, 100000), KiCad only. Every part has a model of its own in the cache.
//   - A `--3d-model` batch of `parts` parts, from a cache that holds their models only and from
//     one that holds `cached` parts with their models (the same parts first). Each cache is run
//     once without and once with `--3d-model`; the bytes the model run writes beyond the other
//     are the "model bytes written", set against the models' own size: the model files it puts
//     in the output and in the cache.
//   - A 4-part `--3d-model` batch, from a cache of the 4 parts and from the same cache holding
//     `unused` other models as well (their records included); each run three times, the median
//     taken.
// The comparison section: CORVANE_BENCH_PROGRAM=<other build> bench_ConsoleBatch same [parts
// [targets]] (default 100 parts, every saved answer several times, all eleven targets). Both
// programs convert the same cache into the same folder, one after the other, target by
// target, and every file they write is compared byte for byte; exits 1 when a file differs or
// is written by one only, or when their exit codes differ. Horizon's pool.db, which holds the
// times of the files it indexed, is left out; the LibrePCB and Altium libraries hold the time
// they were written and so always differ. A change meant to make the program faster leaves
// every other target at "same".
// The own-library section: [CORVANE_BENCH_PROGRAM=<other build>] bench_ConsoleBatch own [parts
// [targets]] (default 1000 parts, all eleven targets). For each target the parts are converted
// into a folder, then the same parts into that same folder again: the second run, which meets
// its own whole library there (every file read back for its sketch, merged and committed
// anew), is the one measured (wall, CPU, peak memory, bytes read through system calls). With
// CORVANE_BENCH_PROGRAM set, this build and the other take turns (this, the other, this ...),
// each pair CORVANE_BENCH_REPEAT times, in the same folder path, and the least CPU of each is
// kept; the table gives this build's CPU time as a multiple of the other's. Exits 1 when a
// target's multiple passes 1.10 (converting into an existing library is no slower than
// before), or when a run ends other than with exit 0 or 1.
// CORVANE_BENCH_PROGRAM names another build of the program to measure (an older one, for a
// comparison); by default the program of this build runs.
// CORVANE_BENCH_KEEP=1 keeps the scratch folder (the cache and the part lists) and prints its
// path, to run the program over the same cache under a profiler.
// CORVANE_BENCH_REPEAT=N runs each target N times, each into an empty folder, and keeps the run
// of the least CPU time: on a machine that others share, the least disturbed run is the one
// that measures the program (default 1). Each run of another target follows a run of KiCad's,
// and its CPU time is set against the least of those: a load that comes and goes over minutes
// weighs on both sides of the multiple alike.
//
// Exits 1 past these bounds (a run that refuses some parts exits 1 and is shown with its
// counts; only a crash of the program is a fault of its own):
// - the cost per part (wall and CPU) at the largest size at most 1.2 times that at the smallest
//   size of at least 1,000 parts, for every target;
// - peak memory under 300 MB in every run;
// - KiCad at 10,000 parts or more within 1 ms a part of wall time;
// - every other target within 3 times KiCad's wall time for the same parts;
// - from 1,000 parts on, every other target's CPU time within a multiple of KiCad's for the same
//   parts: Horizon 9, LibrePCB 2.5, the others 1.6 (the writers that report many notes a part
//   pay for each note's text, which must cost a lookup, not a pattern compilation);
// - storing the cache within 5 ms a part.
// And in the model section:
// - the batch from the large cache within 1.2 times the CPU time of the batch from the small one;
// - model bytes written within 1.2 times the models' own size (plus 1 MB), from either cache;
// - the 4-part run beside many unused models within 1.2 times the CPU time of the one without.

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

#include <algorithm>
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
constexpr int kCpuBoundFromParts = 1000;
constexpr double kOtherTargetsCpuBound = 1.6;
constexpr double kCacheStorePerPartBoundMs = 5.0;
constexpr int kFirstPartNumber = 8000000;
constexpr double kModelCacheBound = 1.2;
constexpr double kModelBytesBound = 1.2;
constexpr qint64 kModelBytesSlack = 1024 * 1024;
constexpr int kSmallRunParts = 4;
constexpr int kSmallRunRounds = 3;
constexpr double kOwnLibraryBound = 1.10;

const QStringList kAllTargets{
    QStringLiteral("kicad"),    QStringLiteral("altium"),  QStringLiteral("xpedition"),
    QStringLiteral("allegro"),  QStringLiteral("pads"),    QStringLiteral("eagle"),
    QStringLiteral("pcad"),     QStringLiteral("cadstar"), QStringLiteral("orcad"),
    QStringLiteral("librepcb"), QStringLiteral("horizon")};

// The bound of a target's CPU time as a multiple of KiCad's.
double cpuBound(const QString &target)
{
    if (target == QLatin1String("horizon"))
        return 9.0;
    if (target == QLatin1String("librepcb"))
        return 2.5;
    return kOtherTargetsCpuBound;
}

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

// Prints the faults and the verdict; the scratch folder stays, named, when a run failed (its
// logs are there to read) or CORVANE_BENCH_KEEP asks for it. The exit code.
int finish(QTemporaryDir &scratch, bool keep, const QStringList &faults)
{
    if (keep || qEnvironmentVariableIntValue("CORVANE_BENCH_KEEP") != 0) {
        scratch.setAutoRemove(false);
        out() << "Kept in " << scratch.path() << Qt::endl;
    }
    for (const QString &fault : faults)
        out() << "FAIL: " << fault << Qt::endl;
    if (faults.isEmpty())
        out() << "All bounds held" << Qt::endl;
    return faults.isEmpty() ? 0 : 1;
}

QString mb(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// One `convert batch` of the list into a folder of its own below `scratch`, KiCad, with or
// without the models; the folder goes afterwards. `outputModelBytes` gets the bytes of the
// model folder the run wrote.
Test::RunFigures runBatch(const QString &scratch, const QString &name, const QString &list,
                          const QString &cache, bool models, qint64 *outputModelBytes = nullptr)
{
    const QString workDir = scratch + QLatin1Char('/') + name;
    QDir().mkpath(workDir);
    QStringList arguments{QStringLiteral("convert"),     QStringLiteral("batch"),
                          QStringLiteral("-i"),          list,
                          QStringLiteral("-o"),          workDir + QStringLiteral("/out"),
                          QStringLiteral("--lib-name"),  QStringLiteral("Bench"),
                          QStringLiteral("--cache-dir"), cache};
    if (models)
        arguments << QStringLiteral("--3d-model");
    const Test::RunFigures figures =
        Test::runProgram(arguments, workDir, workDir + QStringLiteral(".log"));
    if (outputModelBytes != nullptr)
        *outputModelBytes = Test::folderBytes(workDir + QStringLiteral("/out/Bench.3dmodels"));
    if (figures.ok)
        QDir(workDir).removeRecursively();
    else
        out() << "  " << name << " exits " << figures.exitCode << " ("
              << summaryLine(workDir + QStringLiteral(".log")) << "), see " << workDir
              << QStringLiteral(".log") << Qt::endl;
    return figures;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// The 3D model section (see the head of this file); 0 when every bound held.
int modelSection(const QStringList &arguments)
{
    const int parts = arguments.value(2, QStringLiteral("1000")).toInt();
    const int cached = arguments.value(3, QStringLiteral("10000")).toInt();
    const int unused = arguments.value(4, QStringLiteral("100000")).toInt();
    if (parts < kSmallRunParts || cached < parts || unused < 0) {
        std::fprintf(stderr, "usage: bench_ConsoleBatch models [parts [cached [unused]]]\n");
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("HOME", scratch.path().toLocal8Bit());
    out() << "Processors available: " << Test::availableProcessors() << ", program "
          << Test::benchProgram() << Qt::endl;
    QStringList faults;
    bool runFailed = false; // its log stays for reading

    // The batch's parts from a cache of their own models, and from a cache of `cached` models.
    QMap<int, Test::RunFigures> withModels;
    QString list;
    for (const int size : {parts, cached}) {
        const QString cache = scratch.filePath(QStringLiteral("cache-%1").arg(size));
        QDir().mkpath(cache);
        double storeS = 0;
        const QStringList stored = Test::storeCachedParts(cache, size, kFirstPartNumber, &storeS,
                                                          Test::CachedModels::OwnEach);
        if (stored.size() < size) {
            std::fprintf(stderr, "Only %lld of %d parts could be cached\n",
                         static_cast<long long>(stored.size()), size);
            return 1;
        }
        const QString models = cache + QStringLiteral("/model3d");
        out() << QStringLiteral("Cache of %1 parts and models stored in %2 s, models %3")
                     .arg(size)
                     .arg(storeS, 0, 'f', 2)
                     .arg(mb(Test::folderBytes(models)))
              << Qt::endl;
        if (list.isEmpty()) {
            list = scratch.filePath(QStringLiteral("parts.txt"));
            if (!writeFile(list, stored.mid(0, parts).join(QLatin1Char('\n')).toUtf8() + '\n'))
                return 1;
        }
        const Test::RunFigures plain =
            runBatch(scratch.path(), QStringLiteral("plain-%1").arg(size), list, cache, false);
        const qint64 before = Test::folderBytes(models);
        qint64 outputModels = 0;
        const Test::RunFigures figures =
            runBatch(scratch.path(), QStringLiteral("models-%1").arg(size), list, cache, true,
                     &outputModels);
        const qint64 own = outputModels + Test::folderBytes(models) - before;
        const qint64 written = figures.writtenBytes - plain.writtenBytes;
        withModels.insert(size, figures);
        out() << QStringLiteral("%1 parts from a cache of %2 models: without models wall %3 s, cpu "
                                "%4 s; with models wall %5 s, cpu %6 s, peak %7 MB, read %8, "
                                "written %9; model bytes written %10 for models of %11 (%12x)")
                     .arg(parts)
                     .arg(size)
                     .arg(plain.wallS, 0, 'f', 2)
                     .arg(plain.cpuS, 0, 'f', 2)
                     .arg(figures.wallS, 0, 'f', 2)
                     .arg(figures.cpuS, 0, 'f', 2)
                     .arg(figures.peakMb, 0, 'f', 1)
                     .arg(mb(figures.readBytes), mb(figures.writtenBytes), mb(written), mb(own))
                     .arg(own > 0 ? double(written) / double(own) : 0.0, 0, 'f', 2)
              << Qt::endl;
        if (!plain.ok || !figures.ok) {
            runFailed = true;
            faults << QStringLiteral("a batch from the cache of %1 models failed").arg(size);
        }
        if (written > kModelBytesBound * double(own) + double(kModelBytesSlack))
            faults << QStringLiteral("from a cache of %1 models the model run writes %2 for "
                                     "models of %3 (bound %4x and 1 MB)")
                          .arg(size)
                          .arg(mb(written), mb(own))
                          .arg(kModelBytesBound);
        if (size == parts && cached == parts)
            break;
    }
    if (withModels.size() == 2) {
        const double cpuRatio = withModels.value(cached).cpuS / withModels.value(parts).cpuS;
        const double wallRatio = withModels.value(cached).wallS / withModels.value(parts).wallS;
        out() << QStringLiteral("%1-part model batch from %2 models against %1: cpu %3x, wall %4x")
                     .arg(parts)
                     .arg(cached)
                     .arg(cpuRatio, 0, 'f', 2)
                     .arg(wallRatio, 0, 'f', 2)
              << Qt::endl;
        if (cpuRatio > kModelCacheBound)
            faults << QStringLiteral("the model batch costs %1x the CPU from a cache of %2 "
                                     "models (bound %3x)")
                          .arg(cpuRatio, 0, 'f', 2)
                          .arg(cached)
                          .arg(kModelCacheBound);
    }

    // A 4-part run beside many models of other parts, against one without them.
    const QString fewList = scratch.filePath(QStringLiteral("few.txt"));
    QMap<int, double> medians;
    for (const int others : {0, unused}) {
        const QString cache = scratch.filePath(QStringLiteral("few-%1").arg(others));
        QDir().mkpath(cache);
        const QStringList stored = Test::storeCachedParts(cache, kSmallRunParts, kFirstPartNumber,
                                                          nullptr, Test::CachedModels::OwnEach);
        if (stored.size() < kSmallRunParts || !Test::storeUnusedModels(cache, others))
            return 1;
        if (!QFileInfo::exists(fewList) &&
            !writeFile(fewList, stored.join(QLatin1Char('\n')).toUtf8() + '\n'))
            return 1;
        QList<double> cpu;
        QList<double> wall;
        for (int round = 0; round < kSmallRunRounds; ++round) {
            const Test::RunFigures figures =
                runBatch(scratch.path(), QStringLiteral("few-%1-%2").arg(others).arg(round),
                         fewList, cache, true);
            if (!figures.ok) {
                runFailed = true;
                faults << QStringLiteral("a 4-part batch beside %1 models failed").arg(others);
            }
            cpu << figures.cpuS;
            wall << figures.wallS;
        }
        medians.insert(others, median(cpu));
        out() << QStringLiteral("%1 parts beside %2 other models: median wall %3 s, cpu %4 s")
                     .arg(kSmallRunParts)
                     .arg(others)
                     .arg(median(wall), 0, 'f', 2)
                     .arg(median(cpu), 0, 'f', 2)
              << Qt::endl;
        if (others == unused)
            break;
    }
    if (medians.size() == 2) {
        const double ratio = medians.value(unused) / medians.value(0);
        out() << QStringLiteral("4-part run beside %1 models against none: cpu %2x")
                     .arg(unused)
                     .arg(ratio, 0, 'f', 2)
              << Qt::endl;
        if (ratio > kModelCacheBound)
            faults << QStringLiteral("a 4-part run beside %1 models costs %2x the CPU (bound %3x)")
                          .arg(unused)
                          .arg(ratio, 0, 'f', 2)
                          .arg(kModelCacheBound);
    }
    return finish(scratch, runFailed, faults);
}

// The targets named in `text` (comma-separated), or all eleven when empty; an empty list, with
// the reason on standard error, when one is unknown.
QStringList parseTargets(const QString &text)
{
    if (text.isEmpty())
        return kAllTargets;
    const QStringList targets = text.toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &target : targets) {
        if (!kAllTargets.contains(target)) {
            std::fprintf(stderr, "Unknown target %s (one of %s)\n", qPrintable(target),
                         qPrintable(kAllTargets.join(QLatin1Char(','))));
            return {};
        }
    }
    return targets;
}

// The comparison section (see the head of this file); 0 when both programs wrote the same.
int sameSection(const QStringList &arguments)
{
    const QByteArray other = qgetenv("CORVANE_BENCH_PROGRAM");
    const int parts = arguments.value(2, QStringLiteral("100")).toInt();
    const QStringList targets = parseTargets(arguments.value(3));
    if (other.isEmpty() || parts < 1 || targets.isEmpty()) {
        std::fprintf(stderr, "usage: CORVANE_BENCH_PROGRAM=<other program> bench_ConsoleBatch "
                             "same [parts [targets]]\n");
        return 2;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("HOME", scratch.path().toLocal8Bit());
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);
    const QStringList stored = Test::storeCachedParts(cache, parts, kFirstPartNumber);
    const QString list = scratch.filePath(QStringLiteral("parts.txt"));
    if (stored.size() < parts || !writeFile(list, stored.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return 1;
    out() << "Comparing " << Test::ownProgram() << " with " << other << " over " << parts
          << " parts" << Qt::endl;
    QStringList faults;
    for (const QString &target : targets) {
        // Both into the same folder, one after the other: a path written into a library is
        // the same for both.
        const QString workDir = scratch.filePath(target);
        QList<QMap<QString, QByteArray>> written;
        QList<int> exitCodes;
        QStringList kept;
        for (const QByteArray &program : {other, Test::ownProgram()}) {
            QDir(workDir).removeRecursively();
            QDir().mkpath(workDir);
            const RunFigures figures = Test::runProgram(
                {QStringLiteral("convert"), QStringLiteral("batch"), QStringLiteral("-i"), list,
                 QStringLiteral("-o"), workDir + QStringLiteral("/out"),
                 QStringLiteral("--lib-name"), QStringLiteral("Bench"),
                 QStringLiteral("--target-format"), target, QStringLiteral("--cache-dir"), cache},
                workDir, workDir + QStringLiteral(".log"), program);
            QMap<QString, QByteArray> digests =
                Test::folderDigests(workDir + QStringLiteral("/out"));
            // Horizon's own index holds the modification times of the files it indexed.
            digests.removeIf([](const auto &file) {
                return file.key().endsWith(QLatin1String(".pool/pool.db")) ||
                       file.key().endsWith(QLatin1String(".pool/parametric.db"));
            });
            written << digests;
            exitCodes << figures.exitCode;
            // The other program's output stays beside, for a look at a difference.
            const QString copy =
                workDir + (kept.isEmpty() ? QStringLiteral("-other") : QStringLiteral("-own"));
            QDir(copy).removeRecursively();
            QDir().rename(workDir, copy);
            kept << copy;
        }
        QStringList differences;
        if (exitCodes.first() != exitCodes.last())
            differences << QStringLiteral("exit %1 against %2")
                               .arg(exitCodes.first())
                               .arg(exitCodes.last());
        QStringList paths = written.first().keys() + written.last().keys();
        paths.removeDuplicates();
        std::sort(paths.begin(), paths.end());
        for (const QString &path : std::as_const(paths)) {
            if (!written.first().contains(path) || !written.last().contains(path))
                differences << path + (written.first().contains(path)
                                           ? QStringLiteral(" written by the other only")
                                           : QStringLiteral(" written by this build only"));
            else if (written.first().value(path) != written.last().value(path))
                differences << path + QStringLiteral(" differs");
        }
        out() << QStringLiteral("%1 %2 files, exit %3: %4")
                     .arg(target, -10)
                     .arg(written.last().size(), 6)
                     .arg(exitCodes.last())
                     .arg(differences.isEmpty() ? QStringLiteral("same")
                                                : QStringLiteral("%1 differences, see %2 and %3")
                                                      .arg(differences.size())
                                                      .arg(kept.first(), kept.last()))
              << Qt::endl;
        for (const QString &difference : differences.mid(0, 10))
            out() << "  " << difference << Qt::endl;
        if (differences.isEmpty()) {
            for (const QString &folder : std::as_const(kept))
                QDir(folder).removeRecursively();
        } else {
            faults << QStringLiteral("%1: the two programs wrote different libraries").arg(target);
        }
    }
    return finish(scratch, !faults.isEmpty(), faults);
}

// The second of two runs of the same parts into the same folder (see the head of this file):
// the folder is emptied, the parts are converted into it by `program`, then again, and the
// second run's figures are returned. A first run that ends other than with exit 0 or 1 is
// returned in its place.
RunFigures runIntoOwnLibrary(const QByteArray &program, const QString &workDir,
                             const QString &target, const QString &list, const QString &cache)
{
    QDir(workDir).removeRecursively();
    QDir().mkpath(workDir);
    const QStringList arguments{QStringLiteral("convert"),
                                QStringLiteral("batch"),
                                QStringLiteral("-i"),
                                list,
                                QStringLiteral("-o"),
                                workDir + QStringLiteral("/out"),
                                QStringLiteral("--lib-name"),
                                QStringLiteral("Bench"),
                                QStringLiteral("--target-format"),
                                target,
                                QStringLiteral("--cache-dir"),
                                cache};
    const RunFigures first =
        Test::runProgram(arguments, workDir, workDir + QStringLiteral("-first.log"), program);
    if (first.exitCode != 0 && first.exitCode != 1)
        return first;
    return Test::runProgram(arguments, workDir, workDir + QStringLiteral(".log"), program);
}

// The own-library section (see the head of this file); 0 when every bound held.
int ownLibrarySection(const QStringList &arguments)
{
    const QByteArray other = qgetenv("CORVANE_BENCH_PROGRAM");
    const int parts = arguments.value(2, QStringLiteral("1000")).toInt();
    const QStringList targets = parseTargets(arguments.value(3));
    if (parts < 1 || targets.isEmpty()) {
        std::fprintf(stderr, "usage: [CORVANE_BENCH_PROGRAM=<other program>] bench_ConsoleBatch "
                             "own [parts [targets]]\n");
        return 2;
    }
    const int repeat = std::max(1, qEnvironmentVariableIntValue("CORVANE_BENCH_REPEAT"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    qputenv("HOME", scratch.path().toLocal8Bit());
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);
    const QStringList stored = Test::storeCachedParts(cache, parts, kFirstPartNumber);
    const QString list = scratch.filePath(QStringLiteral("parts.txt"));
    if (stored.size() < parts || !writeFile(list, stored.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return 1;
    QList<QByteArray> programs{Test::ownProgram()};
    if (!other.isEmpty())
        programs << other;
    out() << "Processors available: " << Test::availableProcessors() << ", " << parts
          << " parts into their own library of " << parts << ", program " << programs.first();
    if (!other.isEmpty())
        out() << " against " << other;
    out() << ", " << repeat << " run(s) each, the least CPU kept" << Qt::endl;
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(QStringLiteral("target"), -10)
                 .arg(QStringLiteral("cpu s"), 8)
                 .arg(QStringLiteral("other"), 8)
                 .arg(QStringLiteral("multiple"), 9)
                 .arg(QStringLiteral("wall s"), 8)
                 .arg(QStringLiteral("other"), 8)
                 .arg(QStringLiteral("peak MB"), 8)
                 .arg(QStringLiteral("other"), 8)
                 .arg(QStringLiteral("read MB / other"), 16)
          << Qt::endl;
    QStringList faults;
    bool runFailed = false;
    for (const QString &target : targets) {
        // Every program in the same folder path: a path written into a library is the same.
        const QString workDir = scratch.filePath(target);
        QList<RunFigures> best(programs.size());
        for (int round = 0; round < repeat; ++round) {
            for (int index = 0; index < programs.size(); ++index) {
                const RunFigures measured =
                    runIntoOwnLibrary(programs.at(index), workDir, target, list, cache);
                RunFigures &kept = best[index];
                if (round == 0 || measured.exitCode != kept.exitCode || measured.cpuS < kept.cpuS)
                    kept = measured;
                if (measured.exitCode != 0 && measured.exitCode != 1) {
                    runFailed = true;
                    faults << QStringLiteral("%1: %2 exits %3, see %4.log")
                                  .arg(target, QString::fromLocal8Bit(programs.at(index)))
                                  .arg(measured.exitCode)
                                  .arg(workDir);
                }
            }
            if (runFailed)
                break;
        }
        if (runFailed)
            break;
        QDir(workDir).removeRecursively();
        const RunFigures &own = best.first();
        const RunFigures &older = best.last();
        const bool compared = programs.size() > 1 && older.cpuS > 0;
        const double multiple = compared ? own.cpuS / older.cpuS : 1.0;
        const auto orDash = [compared](double value, int width, int decimals) {
            return compared ? QStringLiteral("%1").arg(value, width, 'f', decimals)
                            : QStringLiteral("%1").arg(QStringLiteral("-"), width);
        };
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(target, -10)
                     .arg(own.cpuS, 8, 'f', 2)
                     .arg(orDash(older.cpuS, 8, 2))
                     .arg(orDash(multiple, 9, 2))
                     .arg(own.wallS, 8, 'f', 2)
                     .arg(orDash(older.wallS, 8, 2))
                     .arg(own.peakMb, 8, 'f', 1)
                     .arg(orDash(older.peakMb, 8, 1))
                     .arg(QStringLiteral("%1 / %2")
                              .arg(double(own.readBytes) / 1e6, 0, 'f', 1)
                              .arg(compared ? QString::number(double(older.readBytes) / 1e6, 'f', 1)
                                            : QStringLiteral("-")),
                          16)
              << Qt::endl;
        if (compared && multiple > kOwnLibraryBound)
            faults << QStringLiteral("%1: %2 parts into their own library take %3 s of CPU, %4 "
                                     "times the other program's %5 s (bound %6)")
                          .arg(target)
                          .arg(parts)
                          .arg(own.cpuS, 0, 'f', 2)
                          .arg(multiple, 0, 'f', 2)
                          .arg(older.cpuS, 0, 'f', 2)
                          .arg(kOwnLibraryBound);
    }
    return finish(scratch, runFailed, faults);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("models"))
        return modelSection(arguments);
    if (arguments.value(1) == QLatin1String("same"))
        return sameSection(arguments);
    if (arguments.value(1) == QLatin1String("own"))
        return ownLibrarySection(arguments);
    const QList<int> sizes = parseSizes(arguments.value(1, QStringLiteral("1000,10000")));
    QStringList targets = parseTargets(arguments.value(2));
    if (sizes.isEmpty() || targets.isEmpty()) {
        std::fprintf(stderr, "usage: bench_ConsoleBatch [sizes [targets]]\n");
        return 2;
    }
    // KiCad first: the other targets are measured against it.
    if (targets.removeAll(QStringLiteral("kicad")) > 0)
        targets.prepend(QStringLiteral("kicad"));

    const int repeat = std::max(1, qEnvironmentVariableIntValue("CORVANE_BENCH_REPEAT"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // The cache code resolves its trash and defaults under the home folder: keep it inside.
    qputenv("HOME", scratch.path().toLocal8Bit());
    const QString cacheRoot = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(cacheRoot);

    out() << "Processors available: " << Test::availableProcessors() << ", program "
          << Test::benchProgram() << ", " << repeat << " run(s) a target, the least CPU kept"
          << Qt::endl;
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

    out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                 .arg(QStringLiteral("target"), -10)
                 .arg(QStringLiteral("parts"), 7)
                 .arg(QStringLiteral("wall s"), 9)
                 .arg(QStringLiteral("cpu s"), 9)
                 .arg(QStringLiteral("wall ms/part"), 13)
                 .arg(QStringLiteral("cpu ms/part"), 12)
                 .arg(QStringLiteral("peak MB"), 8)
                 .arg(QStringLiteral("cpu/KiCad"), 10)
          << Qt::endl;
    QMap<QString, QMap<int, RunFigures>> results;
    for (const int size : sizes) {
        const QString listPath = scratch.filePath(QStringLiteral("parts-%1.txt").arg(size));
        if (!writeFile(listPath, parts.mid(0, size).join(QLatin1Char('\n')).toUtf8() + '\n'))
            return 1;
        // One run of a target into an empty folder of its own.
        const auto measure = [&](const QString &target, const QString &workDir) {
            QDir(workDir).removeRecursively();
            QDir().mkpath(workDir);
            return Test::runProgram({QStringLiteral("convert"), QStringLiteral("batch"),
                                     QStringLiteral("-i"), listPath, QStringLiteral("-o"),
                                     workDir + QStringLiteral("/out"), QStringLiteral("--lib-name"),
                                     QStringLiteral("Bench"), QStringLiteral("--target-format"),
                                     target, QStringLiteral("--cache-dir"), cacheRoot},
                                    workDir, workDir + QStringLiteral(".log"));
        };
        const bool withKicad = targets.contains(QStringLiteral("kicad"));
        for (const QString &target : std::as_const(targets)) {
            const QString workDir =
                scratch.filePath(QStringLiteral("run-%1-%2").arg(target).arg(size));
            const QString logPath = workDir + QStringLiteral(".log");
            const bool againstKicad = withKicad && target != QLatin1String("kicad");
            RunFigures figures;
            double kicadCpuS = 0;
            for (int round = 0; round < repeat; ++round) {
                if (againstKicad) {
                    const RunFigures kicad =
                        measure(QStringLiteral("kicad"),
                                scratch.filePath(QStringLiteral("run-kicad-pair")));
                    if (kicad.exitCode == 0 && (kicadCpuS == 0 || kicad.cpuS < kicadCpuS))
                        kicadCpuS = kicad.cpuS;
                }
                const RunFigures measured = measure(target, workDir);
                if (round == 0 || measured.exitCode != figures.exitCode ||
                    measured.cpuS < figures.cpuS)
                    figures = measured;
                if (measured.exitCode != 0 && measured.exitCode != 1)
                    break;
            }
            QDir(scratch.filePath(QStringLiteral("run-kicad-pair"))).removeRecursively();
            results[target][size] = figures;
            const double cpuRatio = againstKicad && kicadCpuS > 0 ? figures.cpuS / kicadCpuS : 1.0;
            out() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8%9")
                         .arg(target, -10)
                         .arg(size, 7)
                         .arg(figures.wallS, 9, 'f', 2)
                         .arg(figures.cpuS, 9, 'f', 2)
                         .arg(figures.wallS * 1000.0 / size, 13, 'f', 3)
                         .arg(figures.cpuS * 1000.0 / size, 12, 'f', 3)
                         .arg(figures.peakMb, 8, 'f', 1)
                         .arg(cpuRatio, 10, 'f', 2)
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
            if (againstKicad && kicadCpuS > 0 && size >= kCpuBoundFromParts &&
                cpuRatio > cpuBound(target))
                faults << QStringLiteral("%1 at %2 parts takes %3 s of CPU, %4 times KiCad's %5 s "
                                         "(bound %6)")
                              .arg(target)
                              .arg(size)
                              .arg(figures.cpuS, 0, 'f', 2)
                              .arg(cpuRatio, 0, 'f', 2)
                              .arg(kicadCpuS, 0, 'f', 2)
                              .arg(cpuBound(target));
            if (target == QLatin1String("kicad") && size >= kKicadBoundFromParts &&
                figures.wallS * 1000.0 / size > kKicadWallPerPartBoundMs)
                faults << QStringLiteral("kicad at %1 parts takes %2 s (bound %3 s)")
                              .arg(size)
                              .arg(figures.wallS, 0, 'f', 2)
                              .arg(size * kKicadWallPerPartBoundMs / 1000.0);
            const QMap<int, RunFigures> kicadRuns = results.value(QStringLiteral("kicad"));
            const auto kicad = kicadRuns.constFind(size);
            if (target != QLatin1String("kicad") && kicad != kicadRuns.constEnd() &&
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
    return finish(scratch, anyRunFailed, faults);
}

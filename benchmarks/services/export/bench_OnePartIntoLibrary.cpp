// What one part costs when the library it goes into is already large, measured through the real
// program as a user with a growing library meets it. Each run is a child process with a home of
// its own; its wall time, CPU time (user and system), peak resident memory and the bytes it
// read and wrote through system calls come from the kernel's figures for that child.
//
// - kicad: `convert component` of one new part into an existing KiCad library of N parts. The
//   libraries are not converted part by part: a template of a few dozen cached parts is
//   converted once by the program, and its symbol blocks and footprint files are repeated under
//   new part numbers (and so new symbol and footprint names) up to N parts. A fresh library is
//   made for every run. Also shown: the time to read the symbol library once (1 MiB reads), and
//   the entries the run reads of its footprint folder's listings (counted by the tests'
//   preloaded library, tests/preload/ListingCount.cpp, where the build has it).
// - models: `convert component --3d-model` of one new part into a KiCad library of N parts whose
//   footprints link the models of its model folder (made as the kicad libraries are, from a
//   template converted with its models), against the same run without models. The footprint
//   files of the library that the run opens are counted as the kernel reports them (inotify).
// - altium, librepcb: a one-part run that replaces an Altium library (one file) or a LibrePCB
//   library (a folder of thousands) of N parts, made once by a batch run of the program,
//   against the same run into an empty folder.
// - start: `corvane --version` with M finished backup sets in its home (one made by two real
//   runs, the others copies of it, each for an output folder of its own) against none.
//
// Usage: taskset -c 0,1 bench_OnePartIntoLibrary [kicad sizes [rounds [sections]]]
//   kicad sizes  comma-separated part counts, default 1000,10000,30000
//   rounds       runs of each case, interleaved; the median is shown (default 3)
//   sections     comma-separated: kicad, models, altium, librepcb, start (default all five)
// CORVANE_BENCH_ALTIUM_PARTS, CORVANE_BENCH_LIBREPCB_PARTS, CORVANE_BENCH_MODEL_PARTS (default
// 10000 each) and
// CORVANE_BENCH_BACKUP_SETS (default 1000)
// change the other sizes; CORVANE_BENCH_PROGRAM names another build of the program to measure.
// CORVANE_BENCH_KEEP=1 keeps the scratch folder and prints its path.
//
// Exits 1 past these bounds:
// - KiCad: CPU at the largest size within 3 times CPU at the smallest, and at every size within
//   2 s and the time to read and write the symbol library once; peak memory under
//   150 MiB at every size; bytes written at most the symbol library once, the new part's
//   footprint and 2 MB besides (logs, manifests); bytes read at most 1.3 times the symbol
//   library (it is read once: index, merge copy and the fingerprints of the commit); entries
//   read of the footprint folder's listings at most twice the sample of its files (32) whose
//   mode the new footprint takes, with "." and "..", at every size;
// - models: the run opens no footprint file of the library but those it writes, and reads at
//   most twice its own footprint and model files and 2 MB more than without the model;
// - Altium, LibrePCB: the replace over the large library within 1.5 times the one over an
//   empty folder (CPU);
// - start: `--version` with the backup sets within 1.2 times without (CPU).

#include "support/BenchmarkRuns.h"
#include "support/ChildProcess.h"
#include "support/FolderOpenWatch.h"
#include "support/KicadLibraryTemplate.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace Corvane;
using Corvane::Test::readFile;
using Corvane::Test::RunFigures;
using Corvane::Test::writeFile;

namespace {

constexpr int kFirstPartNumber = 8000000;
constexpr int kTemplateParts = 40;
// The repeated parts take numbers of the same length as the template's.
constexpr int kFirstCopyNumber = 9000000;
constexpr double kKicadCpuGrowthBound = 3.0;
constexpr double kKicadCpuBesidesStreamS = 2.0;
constexpr double kKicadPeakBoundMb = 150.0;
constexpr qint64 kWrittenSlackBytes = 2 * 1024 * 1024;
constexpr double kKicadReadBound = 1.3;
constexpr qint64 kKicadListedEntriesBound = 2 * (32 + 2);
constexpr double kReplaceBound = 1.5;
// What a run with models may read beyond the same run without them, besides its own footprint
// and model files (read back or compared) twice: the model folder's manifest and the cache.
constexpr qint64 kModelsReadSlackBytes = 2 * 1024 * 1024;
// Parts cached after those of a library a run replaces: the run converts the first of them its
// format takes.
constexpr int kSparePartsAfterLibrary = 20;
constexpr double kStartBound = 1.2;
const QString kLibrary = QStringLiteral("Bench");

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

double cpuSecondsOfSelf()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

RunFigures median(QList<RunFigures> runs)
{
    if (runs.isEmpty())
        return {};
    const auto middle = [&runs](auto member) {
        QList<double> values;
        for (const RunFigures &run : std::as_const(runs))
            values << double(run.*member);
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    RunFigures figures = runs.first();
    figures.wallS = middle(&RunFigures::wallS);
    figures.cpuS = middle(&RunFigures::cpuS);
    figures.peakMb = middle(&RunFigures::peakMb);
    figures.readBytes = qint64(middle(&RunFigures::readBytes));
    figures.writtenBytes = qint64(middle(&RunFigures::writtenBytes));
    for (const RunFigures &run : std::as_const(runs)) {
        if (!run.ok) {
            figures.ok = false;
            figures.exitCode = run.exitCode;
        }
    }
    return figures;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1e6, 'f', 1);
}

void printHeader()
{
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6")
                 .arg(QStringLiteral("case"), -34)
                 .arg(QStringLiteral("cpu s"), 8)
                 .arg(QStringLiteral("wall s"), 8)
                 .arg(QStringLiteral("peak MiB"), 9)
                 .arg(QStringLiteral("read MB"), 9)
                 .arg(QStringLiteral("written MB"), 11)
          << Qt::endl;
}

void printRow(const QString &name, const RunFigures &figures, const QString &log = QString())
{
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6%7")
                 .arg(name, -34)
                 .arg(figures.cpuS, 8, 'f', 2)
                 .arg(figures.wallS, 8, 'f', 2)
                 .arg(figures.peakMb, 9, 'f', 1)
                 .arg(megabytes(figures.readBytes), 9)
                 .arg(megabytes(figures.writtenBytes), 11)
                 .arg(figures.ok
                          ? QString()
                          : QStringLiteral("  exit %1, see %2").arg(figures.exitCode).arg(log))
          << Qt::endl;
}

// A fresh work folder (the run's home) below `scratch`.
QString freshFolder(const QString &scratch, const QString &name)
{
    const QString path = QDir(scratch).filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// The program converts the parts of `parts` into `output` (a batch run); false when it fails
// for another reason than refused parts.
bool convertBatch(const QString &scratch, const QStringList &parts, const QString &output,
                  const QString &cacheRoot, const QString &target, const QStringList &extra = {})
{
    const QString home = freshFolder(scratch, QStringLiteral("batch-home"));
    const QString list = QDir(home).filePath(QStringLiteral("parts.txt"));
    if (!writeFile(list, parts.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return false;
    const RunFigures figures = Test::runProgram(
        QStringList{QStringLiteral("convert"), QStringLiteral("batch"), QStringLiteral("-i"), list,
                    QStringLiteral("-o"), output, QStringLiteral("--lib-name"), kLibrary,
                    QStringLiteral("--target-format"), target, QStringLiteral("--cache-dir"),
                    cacheRoot} +
            extra,
        home, home + QStringLiteral(".log"));
    if (figures.exitCode != 0 && figures.exitCode != 1) {
        std::fprintf(stderr, "The batch run for %s exits %d, see %s.log\n", qPrintable(target),
                     figures.exitCode, qPrintable(home));
        return false;
    }
    out() << QStringLiteral("Made a %1 library of %2 parts in %3 s")
                 .arg(target)
                 .arg(parts.size())
                 .arg(figures.wallS, 0, 'f', 1)
          << Qt::endl;
    return true;
}

// One part converted by the program into `output`.
RunFigures convertOne(const QString &home, const QString &part, const QString &output,
                      const QString &cacheRoot, const QString &target,
                      const QStringList &extra = {})
{
    return Test::runProgram(QStringList{QStringLiteral("convert"), QStringLiteral("component"),
                                        QStringLiteral("-c"), part, QStringLiteral("-o"), output,
                                        QStringLiteral("--lib-name"), kLibrary,
                                        QStringLiteral("--target-format"), target,
                                        QStringLiteral("--cache-dir"), cacheRoot} +
                                extra,
                            home, home + QStringLiteral(".log"));
}

// The KiCad run of convertOne, with the entries it reads of the listings of `folder` in
// `listed`: counted by the tests' preloaded library where the build has it, else -1.
RunFigures convertOneListing(const QString &home, const QString &part, const QString &output,
                             const QString &cacheRoot, const QString &folder, qint64 *listed)
{
    *listed = -1;
#ifdef CORVANE_LISTING_COUNT
    const QString counts = home + QStringLiteral(".listings");
    QFile::remove(counts);
    qputenv("LD_PRELOAD",
            QFile::encodeName(Test::preloadable(QStringLiteral(CORVANE_LISTING_COUNT))));
    qputenv("CORVANE_TEST_COUNT_LISTING_OF", QFile::encodeName(folder));
    qputenv("CORVANE_TEST_LISTING_COUNT_FILE", QFile::encodeName(counts));
#else
    Q_UNUSED(folder)
#endif
    const RunFigures figures = convertOne(home, part, output, cacheRoot, QStringLiteral("kicad"));
#ifdef CORVANE_LISTING_COUNT
    for (const char *name :
         {"LD_PRELOAD", "CORVANE_TEST_COUNT_LISTING_OF", "CORVANE_TEST_LISTING_COUNT_FILE"})
        qunsetenv(name);
    *listed = 0;
    for (const QByteArray &line : readFile(counts).split('\n'))
        *listed += line.toLongLong();
#endif
    return figures;
}

// Makes `target` a hard link to `source` (a copy where a link fails).
bool linkFile(const QString &source, const QString &target)
{
    return ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) ==
               0 ||
           QFile::copy(source, target);
}

// CPU seconds to read the file once in 1 MiB pieces.
double streamSeconds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const double before = cpuSecondsOfSelf();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (file.read(buffer.data(), buffer.size()) > 0) {
    }
    return cpuSecondsOfSelf() - before;
}

// CPU seconds to stream the file through once: read it and write its bytes to a new file
// beside it in 1 MiB pieces (the least a merge that rewrites the library costs). The copy goes.
double copySeconds(const QString &path)
{
    QFile file(path);
    QFile copy(path + QStringLiteral(".bench-copy"));
    if (!file.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    const double before = cpuSecondsOfSelf();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 read = 0; (read = file.read(buffer.data(), buffer.size())) > 0;) {
        if (copy.write(buffer.constData(), read) != read)
            break;
    }
    copy.close();
    const double seconds = cpuSecondsOfSelf() - before;
    copy.remove();
    return seconds;
}

// Makes `target` hold the files below `source` as hard links (copies where links fail). The
// program never writes into a library file in place, so the template stays as it is.
bool linkTree(const QString &source, const QString &target)
{
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString copy = QDir(target).filePath(QDir(source).relativeFilePath(path));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!linkFile(path, copy))
            return false;
    }
    // Written out before the measured run: a run that syncs its file system would otherwise
    // pay for the links made here.
    const int folder = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    if (folder >= 0)
        ::close(folder);
    return synced;
}

QStringList runKicad(const QString &scratch, const QString &cacheRoot, const QStringList &parts,
                     const QList<int> &sizes, int rounds)
{
    QStringList faults;
    const QStringList seeds = parts.mid(0, kTemplateParts);
    const QString newPart = parts.at(kTemplateParts);
    const QString templateFolder = QDir(scratch).filePath(QStringLiteral("kicad-template"));
    Test::KicadLibraryTemplate library;
    if (!convertBatch(scratch, seeds, templateFolder, cacheRoot, QStringLiteral("kicad")) ||
        !library.read(templateFolder, kLibrary, seeds))
        return {QStringLiteral("the KiCad template library cannot be made")};
    const qint64 newFootprint = [&] {
        // The new part's footprint as the program writes it alone.
        const QString home = freshFolder(scratch, QStringLiteral("kicad-alone"));
        convertOne(home, newPart, home + QStringLiteral("/out"), cacheRoot,
                   QStringLiteral("kicad"));
        qint64 bytes = 0;
        QDirIterator it(home + QStringLiteral("/out/") + kLibrary + QStringLiteral(".pretty"),
                        QDir::Files);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        return bytes;
    }();

    QMap<int, QList<RunFigures>> runs;
    QMap<int, qint64> symbolBytes;
    QMap<int, double> streamS;
    QMap<int, double> copyS;
    QMap<int, qint64> listed; // the most entries of the footprint folder a run read
    for (int round = 0; round < rounds; ++round) {
        for (const int size : sizes) {
            const QString home = freshFolder(scratch, QStringLiteral("kicad-%1").arg(size));
            const QString output = home + QStringLiteral("/out");
            symbolBytes[size] = library.write(output, kLibrary, size, kFirstCopyNumber);
            if (symbolBytes[size] < 0)
                return {
                    QStringLiteral("the KiCad library of %1 parts cannot be written").arg(size)};
            streamS[size] =
                streamSeconds(output + QLatin1Char('/') + kLibrary + QStringLiteral(".kicad_sym"));
            copyS[size] =
                copySeconds(output + QLatin1Char('/') + kLibrary + QStringLiteral(".kicad_sym"));
            qint64 entries = -1;
            runs[size].append(convertOneListing(
                home, newPart, output, cacheRoot,
                output + QLatin1Char('/') + kLibrary + QStringLiteral(".pretty"), &entries));
            listed[size] = std::max(listed.value(size, -1), entries);
            if (!runs[size].last().ok) {
                QFile::copy(
                    home + QStringLiteral(".log"),
                    QDir(scratch).filePath(QStringLiteral("kicad-%1-failed.log").arg(size)));
            }
        }
    }
    out() << Qt::endl
          << "One new part into a KiCad library (" << library.partCount()
          << " template parts repeated; median of " << rounds << ")" << Qt::endl;
    printHeader();
    for (const int size : sizes) {
        const RunFigures figures = median(runs.value(size));
        printRow(QStringLiteral("kicad into %1 parts").arg(size), figures,
                 QDir(scratch).filePath(QStringLiteral("kicad-%1-failed.log").arg(size)));
        out() << QStringLiteral("    symbol library %1 MB, read once in %2 s CPU, read and "
                                "written once in %3 s CPU; new footprint %4 bytes")
                     .arg(megabytes(symbolBytes.value(size)))
                     .arg(streamS.value(size), 0, 'f', 3)
                     .arg(copyS.value(size), 0, 'f', 3)
                     .arg(newFootprint)
              << Qt::endl;
        // The run streams the library through once, as a merge must, and spends at most 2 s
        // besides.
        const double cpuBound = kKicadCpuBesidesStreamS + copyS.value(size);
        if (figures.cpuS > cpuBound)
            faults << QStringLiteral("kicad into %1 parts takes %2 s CPU (bound %3 s: 2 s and "
                                     "the library read and written once)")
                          .arg(size)
                          .arg(figures.cpuS, 0, 'f', 2)
                          .arg(cpuBound, 0, 'f', 2);
        if (!figures.ok)
            faults << QStringLiteral("kicad into %1 parts fails").arg(size);
        if (figures.peakMb > kKicadPeakBoundMb)
            faults << QStringLiteral("kicad into %1 parts peaks at %2 MiB (bound %3)")
                          .arg(size)
                          .arg(figures.peakMb, 0, 'f', 1)
                          .arg(kKicadPeakBoundMb);
        const double readRatio = symbolBytes.value(size) > 0
                                     ? double(figures.readBytes) / double(symbolBytes.value(size))
                                     : 0;
        out()
            << QStringLiteral("    bytes read / symbol library size: %1").arg(readRatio, 0, 'f', 2)
            << Qt::endl;
        if (readRatio > kKicadReadBound)
            faults << QStringLiteral("kicad into %1 parts reads %2 times the symbol library "
                                     "(bound %3)")
                          .arg(size)
                          .arg(readRatio, 0, 'f', 2)
                          .arg(kKicadReadBound);
        if (listed.value(size) < 0) {
            out() << QStringLiteral("    footprint folder listings: not counted in this build")
                  << Qt::endl;
        } else {
            out() << QStringLiteral("    footprint folder listings: %1 entries read of %2 "
                                    "footprints")
                         .arg(listed.value(size))
                         .arg(size)
                  << Qt::endl;
            if (listed.value(size) > kKicadListedEntriesBound)
                faults << QStringLiteral("kicad into %1 parts reads %2 entries of the footprint "
                                         "folder's listings (bound %3)")
                              .arg(size)
                              .arg(listed.value(size))
                              .arg(kKicadListedEntriesBound);
        }
        const qint64 bound = symbolBytes.value(size) + newFootprint + kWrittenSlackBytes;
        if (figures.writtenBytes > bound)
            faults << QStringLiteral("kicad into %1 parts writes %2 MB (bound %3 MB)")
                          .arg(size)
                          .arg(megabytes(figures.writtenBytes), megabytes(bound));
    }
    if (sizes.size() > 1) {
        const RunFigures small = median(runs.value(sizes.first()));
        const RunFigures large = median(runs.value(sizes.last()));
        const double growth = small.cpuS > 0 ? large.cpuS / small.cpuS : 0;
        out() << QStringLiteral("    CPU at %1 parts is %2 times CPU at %3")
                     .arg(sizes.last())
                     .arg(growth, 0, 'f', 2)
                     .arg(sizes.first())
              << Qt::endl;
        if (growth > kKicadCpuGrowthBound)
            faults << QStringLiteral("kicad CPU grows %1 times from %2 to %3 parts (bound %4)")
                          .arg(growth, 0, 'f', 2)
                          .arg(sizes.first())
                          .arg(sizes.last())
                          .arg(kKicadCpuGrowthBound);
    }
    return faults;
}

// One new part with its 3D model into a KiCad library of `size` parts whose footprints link
// models of its model folder, against the same run without the model. The footprint files of
// the library that the run opens are counted as the kernel reports them.
QStringList runKicadModels(const QString &scratch, const QString &cacheRoot,
                           const QStringList &parts, int size, int rounds)
{
    const QStringList models{QStringLiteral("--3d-model")};
    const QStringList seeds = parts.mid(0, kTemplateParts);
    const QString templateFolder = QDir(scratch).filePath(QStringLiteral("models-template"));
    Test::KicadLibraryTemplate library;
    if (!convertBatch(scratch, seeds, templateFolder, cacheRoot, QStringLiteral("kicad"), models) ||
        !library.read(templateFolder, kLibrary, seeds) || !library.hasModels())
        return {QStringLiteral("the KiCad template library with models cannot be made")};
    // The first part after the template that has a model, and what a run of it alone writes.
    QString part;
    QStringList ownFootprints;
    qint64 ownBytes = 0;
    for (qsizetype i = kTemplateParts; i < parts.size() && part.isEmpty(); ++i) {
        const QString home = freshFolder(scratch, QStringLiteral("models-alone"));
        const QString out = home + QStringLiteral("/out/");
        if (!convertOne(home, parts.at(i), home + QStringLiteral("/out"), cacheRoot,
                        QStringLiteral("kicad"), models)
                 .ok ||
            QDir(out + kLibrary + QStringLiteral(".3dmodels"))
                .entryList({QStringLiteral("*.wrl")}, QDir::Files)
                .isEmpty())
            continue;
        part = parts.at(i);
        ownFootprints = QDir(out + kLibrary + QStringLiteral(".pretty")).entryList(QDir::Files);
        ownBytes = Test::folderBytes(out + kLibrary + QStringLiteral(".pretty")) +
                   Test::folderBytes(out + kLibrary + QStringLiteral(".3dmodels"));
    }
    if (part.isEmpty())
        return {QStringLiteral("no part after the template converts with its model")};

    QList<RunFigures> plainRuns;
    QList<RunFigures> modelRuns;
    QList<int> opened;     // footprint files of the library opened, by the run with models
    QStringList strangers; // those of them that the run does not write
    bool complete = true;
    qint64 symbolBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const bool withModels : {false, true}) {
            const QString home = freshFolder(scratch, withModels ? QStringLiteral("models-run")
                                                                 : QStringLiteral("plain-run"));
            const QString output = home + QStringLiteral("/out");
            symbolBytes = library.write(output, kLibrary, size, kFirstCopyNumber);
            if (symbolBytes < 0)
                return {QStringLiteral("the KiCad library with models of %1 parts cannot be "
                                       "written")
                            .arg(size)};
            Test::FolderOpenWatch watch(output + QLatin1Char('/') + kLibrary +
                                        QStringLiteral(".pretty"));
            if (!watch.isValid())
                return {watch.error()};
            const RunFigures figures =
                convertOne(home, part, output, cacheRoot, QStringLiteral("kicad"),
                           withModels ? models : QStringList());
            bool whole = true;
            const QHash<QString, int> opens = watch.opens(&whole);
            complete = complete && whole;
            if (!withModels) {
                plainRuns.append(figures);
                continue;
            }
            modelRuns.append(figures);
            opened.append(int(opens.size()));
            for (auto it = opens.cbegin(); it != opens.cend(); ++it) {
                if (!ownFootprints.contains(it.key()) && !strangers.contains(it.key()))
                    strangers.append(it.key());
            }
        }
    }
    std::sort(opened.begin(), opened.end());
    const RunFigures plain = median(plainRuns);
    const RunFigures withModels = median(modelRuns);
    out() << Qt::endl
          << "One new part with its 3D model into a KiCad library of " << size
          << " parts with models (median of " << rounds << ")" << Qt::endl;
    printHeader();
    printRow(QStringLiteral("kicad, no model"), plain);
    printRow(QStringLiteral("kicad --3d-model"), withModels);
    const qint64 extra = withModels.readBytes - plain.readBytes;
    out() << QStringLiteral("    symbol library %1 MB; the run with the model opens %2 footprint "
                            "files of the library (it writes %3: %4) and reads %5 MB more than "
                            "without; its footprint and model files alone are %6 bytes")
                 .arg(megabytes(symbolBytes))
                 .arg(opened.value(opened.size() / 2))
                 .arg(ownFootprints.size())
                 .arg(ownFootprints.join(QStringLiteral(", ")))
                 .arg(megabytes(extra))
                 .arg(ownBytes)
          << Qt::endl;
    QStringList faults;
    if (!plain.ok || !withModels.ok)
        faults << QStringLiteral("a KiCad run over the library with models fails");
    if (!complete)
        faults << QStringLiteral("the kernel dropped reports of opened footprint files");
    if (!strangers.isEmpty())
        faults << QStringLiteral("the run with a model opens %1 footprint files it does not "
                                 "write, such as %2")
                      .arg(strangers.size())
                      .arg(strangers.mid(0, 3).join(QStringLiteral(", ")));
    const qint64 bound = 2 * ownBytes + kModelsReadSlackBytes;
    if (extra > bound)
        faults << QStringLiteral("the run with a model reads %1 MB more than without (bound %2 "
                                 "MB: twice its own footprint and model files, and 2 MB)")
                      .arg(megabytes(extra), megabytes(bound));
    return faults;
}

// One part converted over a library of `size` parts that the run replaces (a library the
// format writes whole), against the same run into an empty folder.
QStringList runReplace(const QString &scratch, const QString &cacheRoot, const QStringList &parts,
                       int size, int rounds, const QString &format, const QString &title)
{
    const QString templateFolder = QDir(scratch).filePath(format + QStringLiteral("-template"));
    if (!convertBatch(scratch, parts.mid(0, size), templateFolder, cacheRoot, format))
        return {QStringLiteral("the %1 library cannot be made").arg(title)};
    // The first part after the library's that the format takes (a writer may refuse a part).
    QString part;
    for (qsizetype i = size; i < parts.size() && part.isEmpty(); ++i) {
        const QString probeHome = freshFolder(scratch, format + QStringLiteral("-probe"));
        if (convertOne(probeHome, parts.at(i), probeHome + QStringLiteral("/out"), cacheRoot,
                       format)
                .ok)
            part = parts.at(i);
    }
    if (part.isEmpty())
        return {QStringLiteral("no part after the library's converts into %1").arg(title)};
    QList<RunFigures> empty;
    QList<RunFigures> full;
    for (int round = 0; round < rounds; ++round) {
        const QString emptyHome = freshFolder(scratch, format + QStringLiteral("-empty"));
        empty.append(
            convertOne(emptyHome, part, emptyHome + QStringLiteral("/out"), cacheRoot, format));
        const QString fullHome = freshFolder(scratch, format + QStringLiteral("-full"));
        if (!linkTree(templateFolder, fullHome + QStringLiteral("/out")))
            return {QStringLiteral("the %1 library cannot be linked").arg(title)};
        full.append(
            convertOne(fullHome, part, fullHome + QStringLiteral("/out"), cacheRoot, format));
    }
    const RunFigures over = median(full);
    const RunFigures alone = median(empty);
    out() << Qt::endl
          << "One part replacing a " << title << " library (median of " << rounds << ")"
          << Qt::endl;
    printHeader();
    printRow(format + QStringLiteral(" into an empty folder"), alone);
    printRow(format + QStringLiteral(" over %1 parts").arg(size), over);
    const double ratio = alone.cpuS > 0 ? over.cpuS / alone.cpuS : 0;
    out() << QStringLiteral("    CPU over the library is %1 times CPU into an empty folder")
                 .arg(ratio, 0, 'f', 2)
          << Qt::endl;
    QStringList faults;
    if (!over.ok || !alone.ok)
        faults << QStringLiteral("a %1 run fails").arg(title);
    if (ratio > kReplaceBound)
        faults << QStringLiteral("%1 over %2 parts costs %3 times an empty folder (bound %4)")
                      .arg(format)
                      .arg(size)
                      .arg(ratio, 0, 'f', 2)
                      .arg(kReplaceBound);
    return faults;
}

// Makes `count` finished backup sets in the home `home`: one from two real runs into one
// folder, the others copies of it, each naming an output folder of its own (a copy of the
// first run's output). False when the program leaves no set.
bool makeBackupSets(const QString &home, const QString &cacheRoot, const QString &part, int count)
{
    const QString output = home + QStringLiteral("/out-0");
    for (int run = 0; run < 2; ++run) {
        if (!convertOne(home, part, output, cacheRoot, QStringLiteral("kicad")).ok)
            return false;
    }
    QString setPath;
    QDirIterator sets(home, {QStringLiteral("manifest.json")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (sets.hasNext()) {
        const QString manifest = sets.next();
        if (manifest.contains(QLatin1String("/backups/")))
            setPath = QFileInfo(manifest).absolutePath();
    }
    if (setPath.isEmpty())
        return false;
    const QString setName = QFileInfo(setPath).fileName();
    const QString backups = QFileInfo(setPath).absolutePath();
    const QByteArray manifest = readFile(setPath + QStringLiteral("/manifest.json"));
    const qint64 number = readFile(setPath + QStringLiteral("/.number")).trimmed().toLongLong();
    for (int i = 1; i < count; ++i) {
        const QString copyOutput = home + QStringLiteral("/out-%1").arg(i);
        const QString copyName = setName + QStringLiteral("-%1").arg(i);
        const QString copyPath = QDir(backups).filePath(copyName);
        if (!linkTree(output, copyOutput) || !linkTree(setPath, copyPath))
            return false;
        // Every path and name of the set is made the copy's own.
        QByteArray text = manifest;
        text.replace(QFile::encodeName(output) + '"', QFile::encodeName(copyOutput) + '"');
        text.replace(QFile::encodeName(output) + '/', QFile::encodeName(copyOutput) + '/');
        text.replace(QFile::encodeName(setPath) + '/', QFile::encodeName(copyPath) + '/');
        text.replace(setName.toUtf8() + '"', copyName.toUtf8() + '"');
        QFile::remove(copyPath + QStringLiteral("/manifest.json"));
        QFile::remove(copyPath + QStringLiteral("/.number"));
        if (!writeFile(copyPath + QStringLiteral("/manifest.json"), text) ||
            (number > 0 &&
             !writeFile(copyPath + QStringLiteral("/.number"), QByteArray::number(number + i))))
            return false;
    }
    QFile::remove(QDir(backups).filePath(QStringLiteral(".sequence")));
    return true;
}

QStringList runStart(const QString &scratch, const QString &cacheRoot, const QString &part,
                     int count, int rounds)
{
    const QString bare = freshFolder(scratch, QStringLiteral("start-none"));
    const QString full = freshFolder(scratch, QStringLiteral("start-sets"));
    if (!makeBackupSets(full, cacheRoot, part, count))
        return {QStringLiteral("no backup set could be made")};
    // The first start after the copies may prune or settle them: not measured.
    Test::runProgram({QStringLiteral("--version")}, full, full + QStringLiteral(".log"));
    qint64 left = 0;
    QDirIterator sets(full, {QStringLiteral("manifest.json")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (sets.hasNext())
        left += sets.next().contains(QLatin1String("/backups/")) ? 1 : 0;
    QList<RunFigures> none;
    QList<RunFigures> with;
    for (int round = 0; round < rounds; ++round) {
        none.append(
            Test::runProgram({QStringLiteral("--version")}, bare, bare + QStringLiteral(".log")));
        with.append(
            Test::runProgram({QStringLiteral("--version")}, full, full + QStringLiteral(".log")));
    }
    const RunFigures alone = median(none);
    const RunFigures sets1000 = median(with);
    out() << Qt::endl
          << "corvane --version (median of " << rounds << "; " << left
          << " backup sets after the first start)" << Qt::endl;
    printHeader();
    printRow(QStringLiteral("no backup set"), alone);
    printRow(QStringLiteral("%1 finished backup sets").arg(count), sets1000);
    const double ratio = alone.cpuS > 0 ? sets1000.cpuS / alone.cpuS : 0;
    out() << QStringLiteral("    CPU with the sets is %1 times CPU without").arg(ratio, 0, 'f', 2)
          << Qt::endl;
    QStringList faults;
    if (ratio > kStartBound)
        faults << QStringLiteral("--version with %1 backup sets costs %2 times none (bound %3)")
                      .arg(count)
                      .arg(ratio, 0, 'f', 2)
                      .arg(kStartBound);
    return faults;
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

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);
    const QStringList arguments = QCoreApplication::arguments();
    const QList<int> sizes = parseSizes(arguments.value(1, QStringLiteral("1000,10000,30000")));
    const int rounds = arguments.value(2, QStringLiteral("3")).toInt();
    const QStringList sections =
        arguments.value(3, QStringLiteral("kicad,models,altium,librepcb,start"))
            .split(QLatin1Char(','));
    if (sizes.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "usage: bench_OnePartIntoLibrary [kicad sizes [rounds [sections]]]\n");
        return 2;
    }
    const int altiumParts = environmentNumber("CORVANE_BENCH_ALTIUM_PARTS", 10000);
    const int backupSets = environmentNumber("CORVANE_BENCH_BACKUP_SETS", 1000);
    const int librePcbParts = environmentNumber("CORVANE_BENCH_LIBREPCB_PARTS", 10000);
    const int modelParts = environmentNumber("CORVANE_BENCH_MODEL_PARTS", 10000);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // The cache code resolves its trash and defaults under the home folder: keep it inside.
    qputenv("HOME", scratch.path().toLocal8Bit());
    const QString cacheRoot = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(cacheRoot);
    out() << "Processors available: " << Test::availableProcessors() << ", program "
          << Test::benchProgram() << Qt::endl;
    int cached = kTemplateParts + 1;
    if (sections.contains(QStringLiteral("altium")))
        cached = std::max(cached, altiumParts + kSparePartsAfterLibrary);
    if (sections.contains(QStringLiteral("librepcb")))
        cached = std::max(cached, librePcbParts + kSparePartsAfterLibrary);
    double storeS = 0;
    // The template of the library with models needs no network: every model is in the cache.
    const QStringList parts = Test::storeCachedParts(
        cacheRoot, std::max(cached, kTemplateParts + kSparePartsAfterLibrary), kFirstPartNumber,
        &storeS,
        sections.contains(QStringLiteral("models")) ? Test::CachedModels::SharedForAll
                                                    : Test::CachedModels::Shared);
    if (parts.size() < std::max(cached, kTemplateParts + kSparePartsAfterLibrary)) {
        std::fprintf(stderr, "Only %lld parts could be cached\n",
                     static_cast<long long>(parts.size()));
        return 1;
    }
    out() << QStringLiteral("Cache of %1 parts stored in %2 s")
                 .arg(parts.size())
                 .arg(storeS, 0, 'f', 1)
          << Qt::endl;

    QStringList faults;
    if (sections.contains(QStringLiteral("kicad")))
        faults << runKicad(scratch.path(), cacheRoot, parts, sizes, rounds);
    if (sections.contains(QStringLiteral("models")))
        faults << runKicadModels(scratch.path(), cacheRoot, parts, modelParts, rounds);
    if (sections.contains(QStringLiteral("altium")))
        faults << runReplace(scratch.path(), cacheRoot, parts, altiumParts, rounds,
                             QStringLiteral("altium"), QStringLiteral("Altium"));
    if (sections.contains(QStringLiteral("librepcb")))
        faults << runReplace(scratch.path(), cacheRoot, parts, librePcbParts, rounds,
                             QStringLiteral("librepcb"), QStringLiteral("LibrePCB"));
    if (sections.contains(QStringLiteral("start")))
        faults << runStart(scratch.path(), cacheRoot, parts.at(kTemplateParts), backupSets, rounds);

    if (!faults.isEmpty() || qEnvironmentVariableIntValue("CORVANE_BENCH_KEEP") != 0) {
        scratch.setAutoRemove(false);
        out() << "Kept in " << scratch.path() << Qt::endl;
    }
    for (const QString &fault : std::as_const(faults))
        out() << "FAIL: " << fault << Qt::endl;
    if (faults.isEmpty())
        out() << "All bounds held" << Qt::endl;
    return faults.isEmpty() ? 0 : 1;
}

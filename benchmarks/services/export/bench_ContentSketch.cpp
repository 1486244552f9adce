// What the content sketch of a library costs at a commit (the differences of the run's library
// from the one it replaces) and at a start (which of the two a file is nearer), for the three
// kinds of library file it reads: a text library, a zip archive of text members (stored, as the
// Xpedition writer packs one, and deflated, as a user's tool packs it again) and a compound
// document of one storage a part (as an Altium library). Each library is written twice, the
// second with a tenth of its parts changed, and read from the page cache. Rounds are
// interleaved; the median CPU time (user and system) of each case is shown with the rate by CPU
// time, and what a read of each took from the file system (bytes and read calls) and the peak
// of memory it added.
//
// Usage: bench_ContentSketch [megabytes [rounds]]
//        bench_ContentSketch files RUNS BEFORE [rounds]
//   megabytes  size of each library's content, default 40
//   rounds     default 3
//   files      the two versions of a library given (a real one a run wrote, say) in place of
//              those written here; their differences are printed, so that two builds compare

#include "export/altium/OLECompoundWriter.h"
#include "export/ascii/StoredZipWriter.h"
#include "services/export/commit/ContentSketch.h"
#include "support/BenchmarkSupport.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Corvane;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Part `i` of a library as a text library lays it out: a line that starts it and its lines
// indented below it; `changed` gives it other values.
QByteArray part(int i, bool changed)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray v = changed ? "7" : "3";
    QByteArray text = "(footprint \"PART_" + n + "\" (version 2024" + v + ")\n";
    text += "  (descr \"Part " + n + " of the library, made for the benchmark\")\n";
    for (int pad = 1; pad <= 8; ++pad) {
        const QByteArray p = QByteArray::number(pad);
        text += "  (pad \"" + p + "\" smd rect (at " + p + ".27 -" + n.right(3) + ".5" + v +
                ") (size 0.6 1.2) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n";
    }
    text += "  (fp_line (start -1.5 -2." + v + ") (end 1.5 -2." + v +
            ") (stroke (width 0.12) (type solid)) (layer \"F.SilkS\"))\n)\n";
    return text;
}

// The parts of a library of about `bytes`; every tenth changed in the second version.
QList<QByteArray> parts(qint64 bytes, bool second)
{
    QList<QByteArray> all;
    qint64 total = 0;
    for (int i = 0; total < bytes; ++i) {
        all.append(part(i, second && i % 10 == 0));
        total += all.last().size();
    }
    return all;
}

bool writeText(const QString &path, const QList<QByteArray> &all)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &one : all) {
        if (file.write(one) != one.size())
            return false;
    }
    return true;
}

bool writeStoredZip(const QString &path, const QList<QByteArray> &all)
{
    StoredZipWriter writer;
    for (int i = 0; i < all.size(); ++i) {
        if (!writer.addFile(QStringLiteral("PART_%1_Cell.hkp").arg(i), all.at(i)))
            return false;
    }
    return writer.writeTo(path);
}

bool writeDeflatedZip(const QString &path, const QList<QByteArray> &all)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (int i = 0; i < all.size(); ++i) {
        QuaZipFile member(&zip);
        if (!member.open(QIODevice::WriteOnly,
                         QuaZipNewInfo(QStringLiteral("PART_%1_Cell.hkp").arg(i))) ||
            member.write(all.at(i)) != all.at(i).size())
            return false;
        member.close();
        if (member.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

bool writeCompound(const QString &path, const QList<QByteArray> &all)
{
    OLECompoundWriter writer;
    if (!writer.initialize() || !writer.addStream(QStringLiteral("FileHeader"), "HEADER\n"))
        return false;
    // A storage of ten parts: a stream large enough to lie outside the mini stream.
    for (int i = 0; i < all.size(); i += 10) {
        QByteArray data;
        for (int j = i; j < std::min<int>(i + 10, all.size()); ++j)
            data += all.at(j);
        const QString storage = QStringLiteral("PART_%1").arg(i);
        if (!writer.addStorage(storage) || !writer.addStream(storage, QStringLiteral("Data"), data))
            return false;
    }
    return writer.saveToFile(path);
}

struct Case
{
    const char *name;
    QString runs;   // the run's library
    QString before; // the one it replaces
    QList<double> differencesCpu = {};
    QList<double> nearerCpu = {};
    qint64 readBytes = 0;
    qint64 readCalls = 0;
    qint64 peakKiB = 0;
    QString result = QString();
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool given = args.value(1) == QLatin1String("files");
    const qint64 megabytes = given ? 0 : args.value(1, QStringLiteral("40")).toLongLong();
    const int rounds = args.value(given ? 4 : 2, QStringLiteral("3")).toInt();
    if ((given ? args.size() < 4 : megabytes <= 0) || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_ContentSketch [megabytes [rounds]]\n"
                             "       bench_ContentSketch files RUNS BEFORE [rounds]\n");
        return 2;
    }
    QTemporaryDir scratch;
    QList<Case> cases;
    if (given) {
        cases.append({"files", args.at(2), args.at(3)});
    } else {
        const QList<QByteArray> first = parts(megabytes * 1000 * 1000, false);
        const QList<QByteArray> second = parts(megabytes * 1000 * 1000, true);
        cases = {{"text library", scratch.filePath("runs.kicad_sym"),
                  scratch.filePath("before.kicad_sym")},
                 {"zip, stored", scratch.filePath("runs_Footprints.zip"),
                  scratch.filePath("before_Footprints.zip")},
                 {"zip, deflated", scratch.filePath("runs-deflated.zip"),
                  scratch.filePath("before-deflated.zip")},
                 {"compound document", scratch.filePath("runs.PcbLib"),
                  scratch.filePath("before.PcbLib")}};
        const std::function<bool(const QString &, const QList<QByteArray> &)> writers[] = {
            writeText, writeStoredZip, writeDeflatedZip, writeCompound};
        for (int i = 0; i < cases.size(); ++i) {
            if (!scratch.isValid() || !writers[i](cases[i].runs, second) ||
                !writers[i](cases[i].before, first)) {
                std::fprintf(stderr, "Cannot write the libraries of %s\n", cases[i].name);
                return 2;
            }
        }
    }
    // A first pass puts everything into the page cache, and counts what a read takes.
    for (Case &one : cases) {
        const qint64 bytesBefore = Test::processFigure("/proc/self/io", "rchar:");
        const qint64 callsBefore = Test::processFigure("/proc/self/io", "syscr:");
        Test::resetPeakResident();
        const qint64 rss = Test::processFigure("/proc/self/status", "VmRSS:");
        one.result = ContentSketch::differences(one.runs, one.before);
        one.peakKiB = Test::processFigure("/proc/self/status", "VmHWM:") - rss;
        one.readBytes = Test::processFigure("/proc/self/io", "rchar:") - bytesBefore;
        one.readCalls = Test::processFigure("/proc/self/io", "syscr:") - callsBefore;
    }
    for (int round = 0; round < rounds; ++round) {
        for (Case &one : cases) {
            double before = Test::cpuSeconds();
            const QString differences = ContentSketch::differences(one.runs, one.before);
            one.differencesCpu.append(Test::cpuSeconds() - before);
            before = Test::cpuSeconds();
            const ContentSketch::Nearer nearer = ContentSketch::nearer(one.runs, differences);
            one.nearerCpu.append(Test::cpuSeconds() - before);
            // The run's library is nearer itself (two files given may hold nothing apart).
            if (differences != one.result || (nearer != ContentSketch::Nearer::First && !given)) {
                std::fprintf(stderr, "%s: the sketch differs from round to round\n", one.name);
                return 1;
            }
        }
    }
    std::printf("%-20s %9s %14s %13s %9s %9s %10s %9s\n", "case", "file MB", "differences s",
                "MB/s (CPU)", "nearer s", "read MB", "reads", "peak MiB");
    for (const Case &one : std::as_const(cases)) {
        const double fileMb =
            double(QFileInfo(one.runs).size() + QFileInfo(one.before).size()) / 2e6;
        const double cpu = median(one.differencesCpu);
        std::printf("%-20s %9.1f %14.3f %13.0f %9.3f %9.1f %10lld %9.1f\n", one.name, fileMb, cpu,
                    2 * fileMb / std::max(cpu, 1e-6), median(one.nearerCpu),
                    double(one.readBytes) / 1e6, static_cast<long long>(one.readCalls),
                    double(one.peakKiB) / 1024.0);
    }
    if (given)
        std::printf("%s\n", qPrintable(cases.first().result));
    return 0;
}

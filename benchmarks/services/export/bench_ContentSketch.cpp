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
// A library written again as it was (a run converting the parts its library already holds) meets
// itself: a large compound document laid out as the Altium writer lays out a footprint library
// (a storage a part, its records and its 3D model's packed bytes) and a large zip archive of
// stored members (as the Xpedition writer packs its cells) are each read against a copy of
// their bytes and against themselves, beside a plain read of the same bytes (both files read
// and compared a block at a time).
//
// Usage: bench_ContentSketch [megabytes [rounds [large]]]
//        bench_ContentSketch files RUNS BEFORE [rounds]
//   megabytes  size of each library's content, default 40
//   rounds     default 3
//   large      size of the compound document meeting itself, default 250 (the zip's is two
//              fifths of it); 0 for none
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
#include <cstring>
#include <functional>
#include <random>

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

// A footprint library of about `bytes` as the Altium writer lays one out: a storage a part with
// its header, parameters, wide strings and primitive records, and a storage of the parts' 3D
// models, each model's packed bytes a stream (which look like noise to the sketch).
bool writeLargeCompound(const QString &path, qint64 bytes)
{
    OLECompoundWriter writer;
    if (!writer.initialize() ||
        !writer.addStream(QStringLiteral("FileHeader"), "PCB 6.0 Binary\n") ||
        !writer.addStorage(QStringLiteral("Library")) ||
        !writer.addStorage(QStringLiteral("Library"), QStringLiteral("Models")))
        return false;
    std::mt19937_64 noise(20240917);
    qint64 total = 0;
    for (int i = 0; total < bytes; ++i) {
        const QString storage = QStringLiteral("PART_%1").arg(i);
        QByteArray records;
        for (int pad = 0; pad < 60; ++pad) {
            records += char(2);
            records += "|NAME=" + QByteArray::number(pad + 1) +
                       "|X=" + QByteArray::number(i * 13 + pad) +
                       "mil|Y=" + QByteArray::number(pad * 7) +
                       "mil|XSIZE=24mil|YSIZE=48mil|LAYER=TOP|SHAPE=RECTANGLE|";
            records += QByteArray(64, char(pad));
        }
        QByteArray model(200 * 1024, Qt::Uninitialized);
        for (qsizetype at = 0; at + 8 <= model.size(); at += 8) {
            const quint64 word = noise();
            std::memcpy(model.data() + at, &word, 8);
        }
        if (!writer.addStorage(storage) ||
            !writer.addStream(storage, QStringLiteral("Header"), QByteArray("\x3c\0\0\0", 4)) ||
            !writer.addStream(storage, QStringLiteral("Parameters"),
                              "|PATTERN=PART_" + QByteArray::number(i) +
                                  "|HEIGHT=39.37mil|DESCRIPTION=Part of the benchmark|") ||
            !writer.addStream(storage, QStringLiteral("WideStrings"), "|ENCODEDTEXT0=80,49|") ||
            !writer.addStream(storage, QStringLiteral("Data"), records) ||
            !writer.addStream(QStringLiteral("Library/Models"), QString::number(i), model))
            return false;
        total += records.size() + model.size();
    }
    return writer.saveToFile(path);
}

// A stored zip of about `bytes` as the Xpedition writer packs its cells: text members of ten
// parts each.
bool writeLargeStoredZip(const QString &path, qint64 bytes)
{
    const QList<QByteArray> all = parts(bytes, false);
    StoredZipWriter writer;
    for (int i = 0; i < all.size(); i += 10) {
        QByteArray cell;
        for (int j = i; j < std::min<int>(i + 10, all.size()); ++j)
            cell += all.at(j);
        if (!writer.addFile(QStringLiteral("PART_%1_Cell.hkp").arg(i), cell))
            return false;
    }
    return writer.writeTo(path);
}

bool copyFile(const QString &from, const QString &to)
{
    return QFile::copy(from, to);
}

// Reads the two files a block at a time and compares them: what a byte compare costs.
bool sameBytes(const QString &first, const QString &second)
{
    QFile one(first);
    QFile two(second);
    if (!one.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !two.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || one.size() != two.size())
        return false;
    QByteArray a(1 << 20, Qt::Uninitialized);
    QByteArray b(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 readA = one.read(a.data(), a.size());
        const qint64 readB = two.read(b.data(), b.size());
        if (readA != readB || readA < 0)
            return false;
        if (readA == 0)
            return true;
        if (std::memcmp(a.constData(), b.constData(), size_t(readA)) != 0)
            return false;
    }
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

// A library meeting itself: against a copy of its bytes, against itself, and a plain read.
struct SelfCase
{
    const char *name;
    QString file;
    QString copy;
    QList<double> copyCpu = {};
    QList<double> selfCpu = {};
    QList<double> plainCpu = {};
    qint64 copyRead = 0;
    qint64 selfRead = 0;
    qint64 plainRead = 0;
    QString result = QString();
};

// What `run` read from the file system, in bytes.
qint64 bytesRead(const std::function<void()> &run)
{
    const qint64 before = Test::processFigure("/proc/self/io", "rchar:");
    run();
    return Test::processFigure("/proc/self/io", "rchar:") - before;
}

double cpuOf(const std::function<void()> &run)
{
    const double before = Test::cpuSeconds();
    run();
    return Test::cpuSeconds() - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool given = args.value(1) == QLatin1String("files");
    const qint64 megabytes = given ? 0 : args.value(1, QStringLiteral("40")).toLongLong();
    const int rounds = args.value(given ? 4 : 2, QStringLiteral("3")).toInt();
    const qint64 large = given ? 0 : args.value(3, QStringLiteral("250")).toLongLong();
    if ((given ? args.size() < 4 : megabytes <= 0) || rounds <= 0 || large < 0) {
        std::fprintf(stderr, "usage: bench_ContentSketch [megabytes [rounds [large]]]\n"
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
    QList<SelfCase> selfCases;
    if (large > 0) {
        selfCases = {{"compound, itself", scratch.filePath("large.PcbLib"),
                      scratch.filePath("large-copy.PcbLib")},
                     {"zip, itself", scratch.filePath("large_Footprints.zip"),
                      scratch.filePath("large-copy_Footprints.zip")}};
        if (!writeLargeCompound(selfCases[0].file, large * 1000 * 1000) ||
            !writeLargeStoredZip(selfCases[1].file, large * 1000 * 1000 * 2 / 5) ||
            !copyFile(selfCases[0].file, selfCases[0].copy) ||
            !copyFile(selfCases[1].file, selfCases[1].copy)) {
            std::fprintf(stderr, "Cannot write the large libraries\n");
            return 2;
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
    for (SelfCase &one : selfCases) {
        one.copyRead =
            bytesRead([&] { one.result = ContentSketch::differences(one.file, one.copy); });
        QString itself;
        one.selfRead = bytesRead([&] { itself = ContentSketch::differences(one.file, one.file); });
        one.plainRead = bytesRead([&] { sameBytes(one.file, one.copy); });
        if (itself != one.result || !sameBytes(one.file, one.copy)) {
            std::fprintf(stderr, "%s: a copy and the file itself differ\n", one.name);
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (SelfCase &one : selfCases) {
            QString copy;
            QString itself;
            one.copyCpu.append(
                cpuOf([&] { copy = ContentSketch::differences(one.file, one.copy); }));
            one.selfCpu.append(
                cpuOf([&] { itself = ContentSketch::differences(one.file, one.file); }));
            one.plainCpu.append(cpuOf([&] { sameBytes(one.file, one.copy); }));
            if (copy != one.result || itself != one.result) {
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
    if (!selfCases.isEmpty())
        std::printf("\n%-20s %9s %10s %10s %10s %11s %11s %11s\n", "meeting itself", "file MB",
                    "copy s", "itself s", "plain s", "copy MB", "itself MB", "plain MB");
    for (const SelfCase &one : std::as_const(selfCases)) {
        std::printf("%-20s %9.1f %10.3f %10.3f %10.3f %11.1f %11.1f %11.1f\n", one.name,
                    double(QFileInfo(one.file).size()) / 1e6, median(one.copyCpu),
                    median(one.selfCpu), median(one.plainCpu), double(one.copyRead) / 1e6,
                    double(one.selfRead) / 1e6, double(one.plainRead) / 1e6);
    }
    if (given)
        std::printf("%s\n", qPrintable(cases.first().result));
    return 0;
}

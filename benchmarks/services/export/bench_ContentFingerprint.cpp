// What a commit fingerprint costs: the content fingerprint over one large file (an Altium
// library of 10,000 parts is about 638 MB) and over a footprint folder of many small files, all
// read from the page cache, and the identity fingerprint of that folder (a walk of its entries,
// what a library folder that only moves by renames is described by). Rounds are interleaved;
// the median CPU time (user and system) and wall time of each case are shown, with the rate by
// CPU time.
//
// Usage: bench_ContentFingerprint [megabytes [files [rounds]]]
//   megabytes  size of the large file, default 638
//   files      files of 3 KB in the folder, default 10000
//   rounds     default 3
//
// Exits 1 when the fast fingerprint of the large file costs 0.3 s of CPU or more per 638 MB, or
// when the identity of the folder costs as much CPU as its content fingerprint.

#include "services/export/commit/ContentFingerprint.h"
#include "support/BenchmarkSupport.h"
#include "utils/ContentHash.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Corvane;

namespace {

struct Figures
{
    double cpu = 0;
    double wall = 0;
};

Figures measure(const std::function<QString()> &work, QString *result)
{
    QElapsedTimer wall;
    const double cpuBefore = Test::cpuSeconds();
    wall.start();
    *result = work();
    return {Test::cpuSeconds() - cpuBefore, double(wall.nsecsElapsed()) / 1e9};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool writeRandomFile(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(638);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0;) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const qint64 piece = std::min<qint64>(left, block.size());
        if (file.write(block.constData(), piece) != piece)
            return false;
        left -= piece;
    }
    return file.flush();
}

bool writeFolder(const QString &path, int files)
{
    if (!QDir().mkpath(path))
        return false;
    QRandomGenerator random(10000);
    QByteArray content(3000, Qt::Uninitialized);
    for (int i = 0; i < files; ++i) {
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        QFile file(path + QStringLiteral("/PART_%1.kicad_mod").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 638;
    const int files = args.size() > 2 ? args.at(2).toInt() : 10000;
    const int rounds = args.size() > 3 ? args.at(3).toInt() : 3;
    if (megabytes <= 0 || files <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_ContentFingerprint [megabytes [files [rounds]]]\n");
        return 2;
    }

    QTemporaryDir scratch;
    const QString large = scratch.filePath(QStringLiteral("Large.PcbLib"));
    const QString folder = scratch.filePath(QStringLiteral("Large.pretty"));
    const qint64 largeBytes = megabytes * 1000 * 1000;
    // What writing the folder costs, against which its walks are set.
    const double writeStarted = Test::cpuSeconds();
    const bool folderWritten = scratch.isValid() && writeFolder(folder, files);
    const double folderWriteCpu = Test::cpuSeconds() - writeStarted;
    if (!folderWritten || !writeRandomFile(large, largeBytes)) {
        std::fprintf(stderr, "Cannot write the scratch files\n");
        return 2;
    }
    const qint64 folderBytes = qint64(files) * 3000;

    struct Case
    {
        const char *name;
        QString path;
        qint64 bytes;
        bool byIdentity;
        QList<double> cpu;
        QList<double> wall;
        QString result;
    };
    QList<Case> cases{{"file, content", large, largeBytes, false, {}, {}, {}},
                      {"folder, content", folder, folderBytes, false, {}, {}, {}},
                      {"folder, identity", folder, folderBytes, true, {}, {}, {}}};
    // A first pass puts everything into the page cache.
    for (const Case &one : std::as_const(cases))
        ContentFingerprint::of(one.path);
    for (int round = 0; round < rounds; ++round) {
        for (Case &one : cases) {
            const Figures figures = measure(
                [&] {
                    return one.byIdentity ? ContentFingerprint::identityOf(one.path)
                                          : ContentFingerprint::of(one.path);
                },
                &one.result);
            one.cpu.append(figures.cpu);
            one.wall.append(figures.wall);
        }
    }

    std::printf("%-28s %10s %10s %10s  %s\n", "case", "CPU s", "wall s", "MB/s (CPU)",
                "fingerprint");
    for (const Case &one : std::as_const(cases)) {
        const double cpu = median(one.cpu);
        std::printf("%-28s %10.3f %10.3f %10.0f  %s\n", one.name, cpu, median(one.wall),
                    double(one.bytes) / 1e6 / std::max(cpu, 1e-6), qPrintable(one.result));
    }

    std::printf("writing the folder: %.3f s CPU; its identity walk costs %.0f %% of that\n",
                folderWriteCpu, 100.0 * median(cases.at(2).cpu) / std::max(folderWriteCpu, 1e-6));

    // The hash alone, over memory.
    QByteArray memory(256 << 20, '\x5a');
    QElapsedTimer timer;
    const double before = Test::cpuSeconds();
    timer.start();
    const quint64 sum = ContentHash::hash(memory);
    const double hashCpu = Test::cpuSeconds() - before;
    std::printf("ContentHash over 256 MiB in memory: %.3f s CPU, %.0f MB/s (%016llx)\n", hashCpu,
                double(memory.size()) / 1e6 / std::max(hashCpu, 1e-6),
                static_cast<unsigned long long>(sum));

    const double perLibrary = median(cases.at(0).cpu) * 638.0 / double(megabytes);
    if (median(cases.at(2).cpu) >= median(cases.at(1).cpu)) {
        std::printf("FAIL: the identity of the folder costs as much as its content\n");
        return 1;
    }
    if (perLibrary >= 0.3) {
        std::printf("FAIL: the fast fingerprint costs %.3f s CPU per 638 MB (bound 0.3 s)\n",
                    perLibrary);
        return 1;
    }
    std::printf("OK: the fast fingerprint costs %.3f s CPU per 638 MB (bound 0.3 s)\n", perLibrary);
    return 0;
}

// Speed of the EasyEDA OBJ to VRML conversion on the largest saved OBJ model, in megabytes of
// OBJ text per second: the conversion alone, then the whole file write. Also times the OBJ check
// and the lowest-z scans that run before a model is placed. Run by hand:
// ./bench_ObjToVrml [rounds]

#include "export/core/Exporter3DModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Best time of `rounds` runs, in seconds.
double bestSeconds(int rounds, const std::function<void()> &run)
{
    // Starts at the largest value so that the first round always replaces it. This needs at least
    // one round, which main ensures by raising the count to 1 or more.
    qint64 best = std::numeric_limits<qint64>::max();
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        // Restarted each round, so a round is timed alone and one slowed by other load cannot
        // spoil the best.
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed());
    }
    return double(best) / 1e9;
}

QString megabytesPerSecond(qint64 bytes, double seconds)
{
    // A megabyte here is 1024 * 1024 bytes: 5242880 bytes in 0.05 s give "100.0".
    return QString::number(double(bytes) / (1024.0 * 1024.0) / seconds, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Text that is no number converts to 0 and so runs one round, as do 0 and negative counts; 30
    // applies only without an argument.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;

    const QDir folder(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    const QFileInfoList models =
        folder.entryInfoList({QStringLiteral("*.obj")}, QDir::Files, QDir::Size);
    if (models.isEmpty()) {
        out << "No OBJ models found below " << folder.path() << Qt::endl;
        return 1;
    }
    const QFileInfo largest = models.first(); // sorted by size, largest first
    QFile file(largest.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        out << "Cannot read " << largest.absoluteFilePath() << Qt::endl;
        return 1;
    }
    const QByteArray obj = file.readAll();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "No temporary folder" << Qt::endl;
        return 1;
    }
    qInstallMessageHandler(dropMessage);

    Model3DIr model;
    // Decoded once, outside the timed calls, so that no figure includes this step.
    model.objText = QString::fromUtf8(obj);
    const QString target = dir.filePath(QStringLiteral("model.wrl"));
    Exporter3DModel exporter;

    // The checksum takes in results of the timed calls and is printed at the end, so the compiler
    // cannot drop their work as unused.
    qsizetype checksum = Exporter3DModel::generateWrlContent(model, obj).size(); // warm-up
    const double convert = bestSeconds(
        rounds, [&] { checksum += Exporter3DModel::generateWrlContent(model, obj).size(); });
    bool written = true;
    // The export stands before the && so that it still runs after a failed round; one failure
    // keeps `written` false to the end.
    const double write =
        bestSeconds(rounds, [&] { written = exporter.exportToWrl(model, target) && written; });
    const double check =
        bestSeconds(rounds, [&] { checksum += Exporter3DModel::isValidObjData(obj) ? 1 : 0; });
    const double objBottom =
        bestSeconds(rounds, [&] { checksum += qsizetype(Exporter3DModel::objMinZ(obj)); });
    QFile wrlFile(target);
    // Reads back what the write rounds left at the target. If it cannot be opened, the text is
    // empty and its rate prints as 0.0.
    const QByteArray wrl = wrlFile.open(QIODevice::ReadOnly) ? wrlFile.readAll() : QByteArray();
    const double wrlBottom =
        bestSeconds(rounds, [&] { checksum += qsizetype(Exporter3DModel::wrlMinZ(wrl)); });

    out << "Model: " << largest.fileName() << ", " << obj.size() << " bytes of OBJ, " << wrl.size()
        << " bytes of VRML; best of " << rounds << " rounds" << Qt::endl;
    out << "OBJ to VRML text:        " << megabytesPerSecond(obj.size(), convert) << " MB/s ("
        << QString::number(convert * 1e3, 'f', 2) << " ms)" << Qt::endl;
    // Measured against the OBJ size, not the bytes written, so that it compares directly with the
    // conversion alone.
    out << "OBJ to VRML file:        " << megabytesPerSecond(obj.size(), write) << " MB/s ("
        << QString::number(write * 1e3, 'f', 2) << " ms)" << (written ? "" : " WRITE FAILED")
        << Qt::endl;
    out << "OBJ check:               " << megabytesPerSecond(obj.size(), check) << " MB/s"
        << Qt::endl;
    out << "Lowest z of the OBJ:     " << megabytesPerSecond(obj.size(), objBottom) << " MB/s"
        << Qt::endl;
    // This scan reads the VRML text, so its rate is based on that size.
    out << "Lowest z of the VRML:    " << megabytesPerSecond(wrl.size(), wrlBottom) << " MB/s"
        << Qt::endl;
    out << "Checksum: " << checksum << Qt::endl;
    return written ? 0 : 1;
}

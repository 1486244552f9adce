// What a trim of the component cache costs as the user's trash fills: a cache of 1,000 parts
// (metadata and CAD answer each) trimmed to nothing, with an empty trash and with a trash that
// already holds about 15,000 entries of the cache's own names ("component.json",
// "component.json-0001", ..., "cad_data.json-7499", as earlier trims left them when each moved
// file kept its name), each way of moving to the trash:
//
//   unique names   the cache's trash (CacheTrash): every entry under a name of its own
//   kept names     the platform's trash (QFile::moveToTrash), which keeps each entry's name
//                  and tries "name-0001", "name-0002", ... until one is free: the cache's way
//                  before it had a trash of its own
//
// Each figure is the wall time of one trim pass in milliseconds, the best and the worst of
// several rounds (each on a fresh cache and a fresh trash), so that the spread shows.
//
// Run by hand: ./bench_CacheTrim [parts] [--filled=N] [--rounds=N] [--unique-only]
// The caches and trashes are made in a temporary folder, which also serves as home, so that
// nothing reaches the user's own trash. Log messages are dropped.

#include "services/cache/CacheSelfHealer.h"
#include "support/BenchmarkSupport.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

using namespace Corvane;
using Corvane::Test::buildResistorCache;
using Corvane::Test::cachePartNumber;
using Corvane::Test::writeFile;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// A trash at `trash` holding `entries` entries of the cache's names, each with its info file.
bool fillTrash(const QString &trash, int entries)
{
    if (!QDir().mkpath(trash + QStringLiteral("/files")) ||
        !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    for (int i = 0; i < entries; ++i) {
        const QString base =
            i % 2 == 0 ? QStringLiteral("component.json") : QStringLiteral("cad_data.json");
        const int number = i / 2;
        const QString name =
            number == 0 ? base : base + QStringLiteral("-%1").arg(number, 4, 10, QLatin1Char('0'));
        if (!writeFile(trash + QStringLiteral("/files/") + name, "{}") ||
            !writeFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                       "[Trash Info]\nPath=/gone/" + name.toUtf8() +
                           "\nDeletionDate=2024-01-01T00:00:00\n"))
            return false;
    }
    return true;
}

// The platform's trash, as the cache used it before it had its own.
bool platformTrash(const QString &path, QString *error)
{
    QFile entry(path);
    if (entry.moveToTrash())
        return true;
    *error = entry.errorString();
    return false;
}

struct Spread
{
    double best = std::numeric_limits<double>::max();
    double worst = 0;
    bool ok = true;
};

// Rounds of one trim pass of a fresh `parts`-part cache to nothing, each with a fresh trash of
// `filled` entries.
Spread trimRounds(const QString &work, int parts, int filled, int rounds, bool unique)
{
    Spread spread;
    static int serial = 0;
    for (int round = 0; round < rounds && spread.ok; ++round) {
        const QString folder = work + QStringLiteral("/round-%1").arg(++serial);
        const QString data = folder + QStringLiteral("/data");
        const QString root = folder + QStringLiteral("/cache");
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        if (!buildResistorCache(root, parts) ||
            !fillTrash(data + QStringLiteral("/Trash"), filled)) {
            spread.ok = false;
            break;
        }
        CacheSelfHealer healer(root, unique ? TrashFunction() : TrashFunction(platformTrash));
        QElapsedTimer timer;
        timer.start();
        const qint64 left = healer.trimToLimit(0);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Every part went, its two files and its folder.
        const int moved = int(QDir(data + QStringLiteral("/Trash/files"))
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                  .size()) -
                          filled;
        if (left != 0 || moved != parts * 3) {
            spread.ok = false;
            break;
        }
        spread.best = std::min(spread.best, ms);
        spread.worst = std::max(spread.worst, ms);
        QDir(folder).removeRecursively();
    }
    return spread;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/corvane-bench-trim-XXXXXX"));
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessage);

    int parts = 1000;
    int filled = 15000;
    int rounds = 3;
    bool uniqueOnly = false;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--filled=")))
            filled = std::max(0, argument.mid(9).toInt());
        else if (argument.startsWith(QLatin1String("--rounds=")))
            rounds = std::max(1, argument.mid(9).toInt());
        else if (argument == QLatin1String("--unique-only"))
            uniqueOnly = true;
        else if (argument.toInt() > 0)
            parts = argument.toInt();
    }

    QTextStream out(stdout);
    out << "Trim of a " << parts << "-part cache to nothing, " << rounds
        << " rounds, milliseconds (best .. worst)\n";
    out << QStringLiteral("%1 %2 %3\n")
               .arg(QStringLiteral("trash way"), -14)
               .arg(QStringLiteral("empty trash"), 22)
               .arg(QStringLiteral("%1 entries").arg(filled), 22);
    for (const bool unique : {true, false}) {
        if (!unique && uniqueOnly)
            break;
        QString row = QStringLiteral("%1").arg(
            unique ? QStringLiteral("unique names") : QStringLiteral("kept names"), -14);
        for (const int entries : {0, filled}) {
            const Spread spread = trimRounds(home.path(), parts, entries, rounds, unique);
            if (!spread.ok) {
                out << row << " failed\n";
                return 1;
            }
            row += QStringLiteral(" %1").arg(
                QStringLiteral("%1 .. %2").arg(spread.best, 0, 'f', 0).arg(spread.worst, 0, 'f', 0),
                22);
        }
        out << row << '\n';
        out.flush();
    }
    return 0;
}

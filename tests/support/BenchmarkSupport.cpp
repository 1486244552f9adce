/*
 * Gives benchmarks their measurements and their input data. The figures come from /proc and
 * getrusage() and describe the calling process itself, so a cost is found by reading before and
 * after the work. Waiting is done by pumping Qt events until a condition holds. Input is made from
 * the saved answers: they are loaded, imported into export items and multiplied under new names,
 * or one resistor answer is written out many times as a cache folder built by hand.
 */
#include "BenchmarkSupport.h"

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "import/EasyedaImporter.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <sys/resource.h>

namespace Corvane::Test {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line has the form "VmRSS: 1234 kB", so the number is the first word after the label.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 peakResidentKiB()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return usage.ru_maxrss; // kilobytes on Linux
}

// `name` is matched as the start of a line and cut off by its length, so it has to include the
// colon; without it the number would not parse and the result would be 0.
qint64 processFigure(const char *file, const QByteArray &name)
{
    QFile proc(QString::fromLatin1(file));
    if (!proc.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : proc.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // The value 5 is the kernel's request to reset the peak alone. Resetting before a step lets
    // VmHWM show the peak of that step.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any event, and one that comes true in the last round still counts.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects given to deleteLater() alone (an event loop deletes
        // them when control comes back to it), so without this every delegate a view let go
        // of would live on for the whole benchmark.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runEventsFor(int ms)
{
    // The condition never holds, so the time-out is the normal way out and its false result is
    // ignored.
    waitFor([] { return false; }, ms);
}

qsizetype countFiles(const QString &folder)
{
    qsizetype count = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QList<FixtureAnswer> loadFixtureAnswers()
{
    QList<FixtureAnswer> answers;
    const QDir folder(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    for (const QFileInfo &info :
         folder.entryInfoList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name)) {
        // An answer without a usable result comes back empty and is left out, which keeps the
        // promise that `result` is never empty.
        const QJsonObject result = readAnswerResult(info.absoluteFilePath());
        if (!result.isEmpty())
            answers.append({info.baseName(), result});
    }
    return answers;
}

QList<LibraryExportItem> loadFixtureItems()
{
    QList<LibraryExportItem> items;
    for (const FixtureAnswer &answer : loadFixtureAnswers()) {
        const auto symbol = EasyedaImporter::importSymbolData(answer.result);
        const auto footprint = EasyedaImporter::importFootprintData(answer.result);
        // Both halves are needed for an item, so an answer with only one of them is dropped and
        // the list can be shorter than that of the answers.
        if (!symbol || !footprint)
            continue;
        LibraryExportItem item;
        item.lcscId = answer.id;
        item.symbol = buildSymbolIr(*symbol);
        item.footprint = buildFootprintIr(*footprint);
        items.append(item);
    }
    return items;
}

QList<LibraryExportItem> repeatedItems(const QList<LibraryExportItem> &items, int count)
{
    QList<LibraryExportItem> copies;
    // The emptiness test also guards the modulo and the division below against a zero size.
    for (int i = 0; i < count && !items.isEmpty(); ++i) {
        // The remainder picks the item and the quotient numbers the round: with 3 items, index 7
        // gives item 1 with the suffix "_2". The first round gets "_0", so no copy keeps its
        // original name.
        LibraryExportItem item = items.at(i % items.size());
        const QString copy = QStringLiteral("_%1").arg(i / items.size());
        item.lcscId += copy;
        item.symbol.name += copy;
        item.footprint.name += copy;
        copies.append(item);
    }
    return copies;
}

QString cachePartNumber(int index)
{
    // The offset keeps the numbers at six digits for indexes up to 899999; index 42 gives
    // "C100042".
    return QStringLiteral("C%1").arg(100000 + index);
}

QByteArray resistorAnswerOf(const QString &id)
{
    const QJsonObject answer =
        QJsonDocument::fromJson(
            readFile(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda/C25744.json")))
            .object();
    // The replacement works on the serialized text, so it reaches the part number wherever it
    // occurs, at any depth and inside longer strings.
    return QJsonDocument(answer.value(QStringLiteral("result")).toObject())
        .toJson(QJsonDocument::Compact)
        .replace("C25744", id.toLatin1());
}

bool buildResistorCache(const QString &root, int parts)
{
    // Asking for the number the answer already has yields the text unchanged, to serve as the
    // template for the parts below.
    const QByteArray cad = resistorAnswerOf(QStringLiteral("C25744"));
    // An empty object serializes to "{}", two bytes, so a size below 3 means the fixture gave no
    // result.
    if (cad.size() < 3 || !QDir().mkpath(root + QStringLiteral("/model3d")))
        return false;
    // These marker files name the owner, format and version of the root and of its model folder.
    // They are written before any part, so a failure here leaves no part folders behind.
    if (!writeFile(root + QStringLiteral("/.corvane-cache.json"),
                   R"({"format":"root","owner":"Corvane","version":1})") ||
        !writeFile(root + QStringLiteral("/model3d/.corvane-model3d.json"),
                   R"({"format":"model3d","owner":"Corvane","version":1})"))
        return false;
    for (int i = 0; i < parts; ++i) {
        const QString id = cachePartNumber(i);
        const QString folder = root + QLatin1Char('/') + id;
        const QJsonObject metadata{{"cacheOwner", "Corvane"},
                                   {"cacheEntryVersion", 1},
                                   {"lcscId", id},
                                   {"name", QStringLiteral("Resistor %1").arg(i)},
                                   {"manufacturer", "Maker"},
                                   {"datasheetFormat", "pdf"},
                                   {"cachedAt", "2024-01-01T00:00:00"}};
        // The chain stops at the first failure, and what was written until then stays on disk.
        // replace() changes its array in place, so it works on a copy; otherwise the template
        // would lose "C25744" after the first part and later parts would carry the wrong number.
        if (!QDir().mkpath(folder) ||
            !writeFile(folder + QStringLiteral("/component.json"),
                       QJsonDocument(metadata).toJson(QJsonDocument::Indented)) ||
            !writeFile(folder + QStringLiteral("/cad_data.json"),
                       QByteArray(cad).replace("C25744", id.toLatin1())))
            return false;
    }
    return true;
}

} // namespace Corvane::Test

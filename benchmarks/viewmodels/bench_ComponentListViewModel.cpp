// The component list under a large bill of materials:
// - addComponentsBatch of 1000 and 5000 parts that are all in the component cache: the time to
//   the last row, the time until every row is validated, the longest gap of a 10 ms timer on
//   the GUI thread, and how many count signals the list sent;
// - memory per row once every row holds three preview images as the service delivers them
//   (Base64 text of 900 x 900 JPEG files).
//
// Usage: bench_ComponentListViewModel [parts...]   (default 1000 5000)
//
// Filling the cache is not measured; it writes every part through the cache, which syncs each
// file to disk, and takes minutes for 5000 parts on a busy disk. TMPDIR=/dev/shm shortens it.

#include "model/ComponentData.h"
#include "services/cache/ComponentCacheService.h"
#include "services/component/CadDataParser.h"
#include "services/component/ComponentService.h"
#include "support/BenchmarkSupport.h"
#include "support/ServiceTestData.h"
#include "support/ServiceTestEnvironment.h"
#include "support/TestSupport.h"
#include "viewmodels/ComponentListItemData.h"
#include "viewmodels/ComponentListViewModel.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace Corvane;
using namespace Corvane::Test;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Puts `count` parts into the process's component cache, as the service stores a fetched part:
// the small saved answers in turn under part numbers of their own.
QStringList fillCache(int count, int offset)
{
    static const QStringList saved{"C25744", "C14663", "C2848306", "C8545", "C46749", "C131337"};
    QList<CadParseResult> parsed;
    for (const QString &part : saved) {
        const QJsonObject envelope = QJsonDocument::fromJson(savedAnswer(part + ".json")).object();
        parsed << CadDataParser(part, envelope.value("result").toObject());
    }
    ComponentCacheService *cache = ComponentCacheService::instance();
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const QString part = QStringLiteral("C%1").arg(2000000 + offset + i);
        const CadParseResult &source = parsed.at(i % parsed.size());
        ComponentData data = source.data;
        data.lcscId = part;
        const quint64 generation = cache->cacheGeneration();
        cache->saveComponentMetadata(part, data, generation, true);
        cache->saveCadData(part, QJsonDocument(source.cadData).toJson(QJsonDocument::Compact),
                           generation);
        parts << part;
    }
    cache->waitForPendingSaves();
    return parts;
}

int rowsValidating(const ComponentListViewModel &list)
{
    int count = 0;
    for (const QString &id : list.getAllComponentIds()) {
        const ComponentListItemData *row = list.findItem(id);
        count += row && row->validationPhase() == QLatin1String("validating") ? 1 : 0;
    }
    return count;
}

bool runBatch(int count, int offset)
{
    QElapsedTimer fill;
    fill.start();
    const QStringList parts = fillCache(count, offset);
    const double fillSeconds = fill.nsecsElapsed() / 1e9;

    ComponentService service;
    ComponentListViewModel list(&service);
    QElapsedTimer clock;
    qint64 lastRowMs = -1;
    int countSignals = 0;
    int filteredSignals = 0;
    int insertBlocks = 0;
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, &list, [&] {
        ++insertBlocks;
        if (list.componentCount() == count)
            lastRowMs = clock.elapsed();
    });
    QObject::connect(&list, &ComponentListViewModel::componentCountChanged, &list,
                     [&] { ++countSignals; });
    QObject::connect(&list, &ComponentListViewModel::filteredCountChanged, &list,
                     [&] { ++filteredSignals; });
    bool cycleDone = false;
    QObject::connect(&list, &ComponentListViewModel::previewFetchRequested, &list,
                     [&] { cycleDone = true; });

    qint64 longestGap = 0;
    qint64 lastTick = 0;
    QTimer meter;
    meter.setInterval(10);
    QObject::connect(&meter, &QTimer::timeout, &list, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });

    clock.start();
    meter.start();
    list.addComponentsBatch(parts);
    const bool settled = waitFor([&] { return cycleDone && rowsValidating(list) == 0; }, 600000);
    const qint64 settledMs = clock.elapsed();
    // The last count refresh follows the last outcome.
    waitFor([] { return false; }, 400);
    meter.stop();

    out() << QStringLiteral("\n== addComponentsBatch of %1 cached parts ==\n").arg(count);
    out() << QStringLiteral("cache filled in %1 s\n").arg(fillSeconds, 0, 'f', 2);
    out() << QStringLiteral("last row after %1 ms in %2 insertion blocks; every row validated "
                            "after %3 ms (%4 parts/s)\n")
                 .arg(lastRowMs)
                 .arg(insertBlocks)
                 .arg(settledMs)
                 .arg(count * 1000.0 / qMax<qint64>(1, settledMs), 0, 'f', 0);
    out() << QStringLiteral("longest GUI-thread gap of the 10 ms timer: %1 ms\n").arg(longestGap);
    out() << QStringLiteral("count signals: %1 componentCountChanged, %2 filteredCountChanged; "
                            "valid rows %3 of %4\n")
                 .arg(countSignals)
                 .arg(filteredSignals)
                 .arg(list.validCount())
                 .arg(count);
    out().flush();
    return settled && list.validCount() == count;
}

QByteArray previewJpeg(int seed)
{
    QImage image(900, 900, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 120, 230));
    QPainter painter(&image);
    for (int i = 0; i < 60; ++i) {
        painter.setPen(QColor::fromHsv((seed * 13 + i * 29) % 360, 200, 120));
        painter.drawEllipse(QPoint((i * 97 + seed * 31) % 900, (i * 53) % 900), 40 + i, 25 + i);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

bool runPreviewMemory(int count)
{
    ComponentService service;
    ComponentListViewModel list(&service);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QStringLiteral("C%1").arg(3000000 + i);
    // No cache and no server route: every row fails at once; rows are what is measured.
    const qint64 before = residentKiB();
    list.addComponentsBatch(parts);
    waitFor([&] { return list.componentCount() == count && rowsValidating(list) == 0; }, 120000);
    waitFor([] { return false; }, 300);
    const qint64 withRows = residentKiB();

    const QByteArray jpegs[3] = {previewJpeg(0), previewJpeg(1), previewJpeg(2)};
    for (const QString &part : std::as_const(parts)) {
        // A fresh text per row, as each part's files are read and encoded on their own.
        QStringList encoded;
        for (const QByteArray &jpeg : jpegs)
            encoded << QString::fromLatin1(jpeg.toBase64());
        emit service.previewImagesReady(part, encoded);
    }
    waitFor([&] { return list.findItem(parts.last())->previewImageCount() == 3; }, 60000);
    const qint64 withPreviews = residentKiB();

    out() << QStringLiteral("\n== memory of %1 rows ==\n").arg(count);
    out() << QStringLiteral("JPEG files of %1, %2 and %3 bytes\n")
                 .arg(jpegs[0].size())
                 .arg(jpegs[1].size())
                 .arg(jpegs[2].size());
    out() << QStringLiteral("rows without previews: %1 KiB per row\n")
                 .arg(double(withRows - before) / count, 0, 'f', 2);
    out() << QStringLiteral("three previews: %1 KiB per row more (the Base64 text as UTF-16 is "
                            "%2 KiB)\n")
                 .arg(double(withPreviews - withRows) / count, 0, 'f', 1)
                 .arg((jpegs[0].toBase64().size() + jpegs[1].toBase64().size() +
                       jpegs[2].toBase64().size()) *
                          2 / 1024.0,
                      0, 'f', 1);
    out().flush();
    return list.findItem(parts.last())->previewImageCount() == 3;
}

} // namespace

int main(int argc, char *argv[])
{
    isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << qMax(1, QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.isEmpty())
        counts = {1000, 5000};

    QString error;
    ServiceTestEnvironment environment;
    if (!environment.start(&error) || !environment.beginTest(&error)) {
        std::fprintf(stderr, "bench_ComponentListViewModel: cannot set up the services: %s\n",
                     qPrintable(error));
        return 1;
    }
    out() << QStringLiteral("bench_ComponentListViewModel: %1 CPU cores\n")
                 .arg(QThread::idealThreadCount());
    bool ok = true;
    int offset = 0;
    for (int count : std::as_const(counts)) {
        ok = runBatch(count, offset) && ok;
        offset += count;
    }
    ok = runPreviewMemory(1000) && ok;
    environment.endTest();
    return ok ? 0 : 1;
}

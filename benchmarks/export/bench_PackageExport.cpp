// Speed of the Eagle and Allegro writers on a large run: the saved components answers each
// writer accepts are repeated under distinct part numbers, symbol and footprint names up to
// 1,000 components (or the count given), and written as one Eagle full library and one Allegro
// full import package (with STEP bytes), into a temporary folder. Reported in components per
// second. Run by hand: ./bench_PackageExport [components]
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/package/ExporterAllegroFootprint.h"
#include "export/package/ExporterEagleFootprint.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The fixture items, each 3D model with 64 KiB of STEP bytes.
QList<LibraryExportItem> loadItems()
{
    QList<LibraryExportItem> items = Test::loadFixtureItems();
    for (LibraryExportItem &item : items) {
        for (Model3DIr &model : item.footprint.models)
            model.stepData = QByteArray(64 * 1024, 'S');
    }
    return items;
}

using Writer = std::function<bool(const QList<LibraryExportItem> &, const QString &)>;

void measure(QTextStream &out, const QString &label, const QList<LibraryExportItem> &all, int count,
             const QString &target, const Writer &write)
{
    QList<LibraryExportItem> accepted;
    for (const LibraryExportItem &item : all) {
        if (write({item}, target + QStringLiteral("-probe")))
            accepted.append(item);
    }
    const QList<LibraryExportItem> items = Test::repeatedItems(accepted, count);
    QElapsedTimer timer;
    timer.start();
    const bool written = write(items, target);
    const qint64 nanoseconds = timer.nsecsElapsed();
    out << label << ": " << items.size() << " components (" << accepted.size() << " of "
        << all.size() << " answers accepted) in " << nanoseconds / 1000000 << " ms, "
        << (nanoseconds > 0 ? double(items.size()) * 1e9 / double(nanoseconds) : 0.0)
        << " components/s" << (written ? "" : " (FAILED)") << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;

    qInstallMessageHandler(dropMessage);
    const QList<LibraryExportItem> all = loadItems();
    if (all.isEmpty()) {
        out << "No components answers found below " << CORVANE_TEST_FIXTURES_DIR << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    measure(out, QStringLiteral("Eagle full library"), all, count, dir.filePath("lib.lbr"),
            [](const QList<LibraryExportItem> &items, const QString &path) {
                ExporterEagleFootprint exporter;
                return exporter.exportFullLibrary(items, QStringLiteral("bench"), path, true,
                                                  QString());
            });
    measure(out, QStringLiteral("Allegro import package"), all, count, dir.filePath("lib_Allegro"),
            [](const QList<LibraryExportItem> &items, const QString &path) {
                ExporterAllegroFootprint exporter;
                return exporter.exportFullLibrary(items, QStringLiteral("bench"), path, true,
                                                  QString());
            });
    return 0;
}

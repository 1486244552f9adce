// Speed of the Eagle and Allegro writers on a large run: the saved components answers each
// writer accepts are repeated under distinct part numbers, symbol and footprint names up to
// 1,000 components (or the count given), and written as one Eagle full library and one Allegro
// full import package (with STEP bytes), into a temporary folder. Reported in components per
// second. Run by hand: ./bench_PackageExport [components]
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/core/FootprintIrBuilder.h"
#include "export/core/SymbolIrBuilder.h"
#include "export/package/ExporterAllegroFootprint.h"
#include "export/package/ExporterEagleFootprint.h"
#include "import/EasyedaImporter.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

QList<LibraryExportItem> loadItems()
{
    QList<LibraryExportItem> items;
    const QDir folder(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    for (const QFileInfo &info :
         folder.entryInfoList({QStringLiteral("C*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject result = Test::readAnswerResult(info.absoluteFilePath());
        if (result.isEmpty())
            continue;
        LibraryExportItem item;
        item.lcscId = info.baseName();
        item.symbol = buildSymbolIr(*EasyedaImporter::importSymbolData(result));
        item.footprint = buildFootprintIr(*EasyedaImporter::importFootprintData(result));
        for (Model3DIr &model : item.footprint.models)
            model.stepData = QByteArray(64 * 1024, 'S');
        items.append(item);
    }
    return items;
}

// The accepted items repeated up to `count`, each copy under its own names.
QList<LibraryExportItem> repeated(const QList<LibraryExportItem> &accepted, int count)
{
    QList<LibraryExportItem> items;
    for (int i = 0; i < count && !accepted.isEmpty(); ++i) {
        LibraryExportItem item = accepted.at(i % accepted.size());
        const QString copy = QStringLiteral("_%1").arg(i / accepted.size());
        item.lcscId += copy;
        item.symbol.name += copy;
        item.footprint.name += copy;
        items.append(item);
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
    const QList<LibraryExportItem> items = repeated(accepted, count);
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

// Speed of the LibrePCB export: 500 complete components (the saved components answers,
// repeated with unique part numbers, symbol and footprint names) are written as one native
// library, every file committed through a save file, as a run writes them. Reported in
// components per second and files per second. Run by hand:
// ./bench_LibrePcbExport [components] [folder]
// With a folder the library is written there and kept, else into a temporary folder.
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/core/SymbolIrBuilder.h"
#include "export/librepcb/ExporterLibrePcbLibrary.h"
#include "import/EasyedaImporter.h"
#include "model/ComponentData.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The answers the native library accepts (multi-unit symbols are refused), as export items.
QList<LibraryExportItem> loadItems()
{
    QList<LibraryExportItem> items;
    const QDir folder(QStringLiteral(CORVANE_TEST_FIXTURES_DIR "/easyeda"));
    for (const Test::FixtureAnswer &answer : Test::loadFixtureAnswers()) {
        ComponentData component;
        component.lcscId = answer.id;
        component.symbolData = EasyedaImporter::importSymbolData(answer.result);
        component.footprintData = EasyedaImporter::importFootprintData(answer.result);
        LibraryExportItem item = buildLibraryExportItem(component);
        // The model's OBJ text where it is saved; the others are written without model.
        QFile obj(folder.filePath(answer.id + QStringLiteral(".obj")));
        if (!item.footprint.models.isEmpty() && obj.open(QIODevice::ReadOnly))
            item.footprint.models.first().objText = QString::fromUtf8(obj.readAll());
        else
            item.footprint.models.clear();
        if (item.symbol.partCount == 1)
            items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int wanted = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 500;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QTextStream out(stdout);

    const QList<LibraryExportItem> sources = loadItems();
    if (sources.isEmpty()) {
        out << "no components answers found\n";
        return 1;
    }
    QList<LibraryExportItem> items;
    for (int i = 0; i < wanted; ++i) {
        LibraryExportItem item = sources.at(i % sources.size());
        const QString suffix = QStringLiteral("_%1").arg(i);
        item.lcscId = QStringLiteral("C%1").arg(900000 + i);
        item.symbol.name += suffix;
        item.footprint.name += suffix;
        items.append(item);
    }

    const QString library = QDir(folder).filePath(QStringLiteral("bench.lplib"));
    qInstallMessageHandler(dropMessage);
    ExporterLibrePcbLibrary exporter;
    QElapsedTimer timer;
    timer.start();
    const bool ok =
        exporter.exportFullLibrary(items, QStringLiteral("bench"), library, true, QString());
    const qint64 nanoseconds = timer.nsecsElapsed();
    qInstallMessageHandler(nullptr);
    if (!ok) {
        out << "export failed: " << exporter.diagnostics().value(exporter.diagnostics().size() - 1)
            << "\n";
        return 1;
    }
    const qsizetype files = Test::countFiles(library);
    const double seconds = double(nanoseconds) / 1e9;
    out << QStringLiteral("%1 components, %2 files in %3 s: %4 components/s, %5 files/s\n")
               .arg(items.size())
               .arg(files)
               .arg(seconds, 0, 'f', 3)
               .arg(double(items.size()) / seconds, 0, 'f', 1)
               .arg(double(files) / seconds, 0, 'f', 1);
    return 0;
}

// Speed of the Horizon export: a pool of 1,000 complete components (the saved components
// answers repeated under distinct keys, with distinct footprint names) is written to disk, and
// Horizon's own module then indexes it. Reported in components per second, with the number of
// files written and the time of Horizon's pool update beside it.
// Run by hand: ./bench_HorizonPool [components] [folder]
// CORVANE_HORIZON_PYTHON names the interpreter with Horizon's module (default
// /usr/bin/python3); without the module the update is reported as skipped.

#include "export/horizon/ExporterHorizonLibrary.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "support/BenchmarkSupport.h"
#include "support/HorizonTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Corvane;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments();
    const int wanted = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 1000;
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 2 ? arguments.at(2) : temporary.path();
    if (qEnvironmentVariableIsEmpty("CORVANE_HORIZON_PYTHON"))
        qputenv("CORVANE_HORIZON_PYTHON", "/usr/bin/python3");

    const QList<Test::FixtureComponent> fixtures = Test::loadFixtureComponents();
    if (fixtures.isEmpty()) {
        out << "no fixtures found\n";
        return 1;
    }
    QList<LibraryExportItem> items;
    for (int i = 0; i < wanted; ++i) {
        LibraryExportItem item = fixtures.at(i % fixtures.size()).item;
        const QString suffix = QStringLiteral("-%1").arg(i);
        item.lcscId += suffix;
        item.footprint.name += suffix;
        items.append(item);
    }

    const QString pool = QDir(folder).filePath(QStringLiteral("bench.pool"));
    QDir(pool).removeRecursively();
    ExporterHorizonLibrary exporter;
    QElapsedTimer clock;
    clock.start();
    if (!exporter.exportFullLibrary(items, QStringLiteral("bench"), pool, false, QString())) {
        out << "export failed: " << exporter.diagnostics().join(QStringLiteral("; ")) << '\n';
        return 1;
    }
    const qint64 exportNs = clock.nsecsElapsed();
    out << "Horizon export: " << items.size() << " components in " << exportNs / 1000000 << " ms, "
        << QString::number(items.size() * 1e9 / double(exportNs), 'f', 1) << " components/s, "
        << Test::countFiles(pool) << " files\n";

    QString why;
    if (!Test::horizonModuleAvailable(&why)) {
        out << "Pool.update: skipped (" << why << ")\n";
        return 0;
    }
    QStringList messages;
    clock.restart();
    const bool updated = updateHorizonPool(pool, messages);
    out << "Pool.update: " << (updated ? "ok" : "FAILED") << " in " << clock.elapsed() << " ms"
        << (messages.isEmpty() ? QString() : QStringLiteral(" (") + messages.join("; ") + ')')
        << '\n';
    return updated ? 0 : 1;
}

// Time and memory of one library writer alone, driven as the export stages drive it: the parts
// are made one at a time as the writer asks for them (the saved answers of
// tests/fixtures/easyeda that the writer accepts, repeated under names of their own), so the
// memory above the starting point is what the writer itself holds. Combined formats (Allegro,
// Eagle, CADSTAR, LibrePCB, Horizon) write one full library; the others a footprint library
// and a symbol library (OrCAD only the symbols). Run one target per process to see its own
// peak; sizes are written in turn, so the peak at the larger size is the one that counts.
//
// Run by hand: ./bench_LibraryWriters <target> [sizes] [folder]
//   target  kicad, altium, xpedition, allegro, pads, eagle, pcad, cadstar, orcad, librepcb,
//           horizon
//   sizes   comma-separated part counts, default 1000,10000
//   folder  where the libraries are written and kept (to diff two builds' output); a
//           temporary folder by default
//
// Log messages are dropped instead of written, so the figures measure the export.

#include "export/core/ExporterFactory.h"
#include "support/BenchmarkSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Corvane;

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

const QStringList kTargets{
    QStringLiteral("kicad"),    QStringLiteral("altium"),  QStringLiteral("xpedition"),
    QStringLiteral("allegro"),  QStringLiteral("pads"),    QStringLiteral("eagle"),
    QStringLiteral("pcad"),     QStringLiteral("cadstar"), QStringLiteral("orcad"),
    QStringLiteral("librepcb"), QStringLiteral("horizon")};

bool isCombined(TargetFormat format)
{
    return format == TargetFormat::Allegro || format == TargetFormat::Eagle ||
           format == TargetFormat::Cadstar || format == TargetFormat::LibrePcb ||
           format == TargetFormat::Horizon;
}

// The n-th part of a run over `base`: the copies of the r-th round carry "_r".
LibraryExportItem itemAt(const QList<LibraryExportItem> &base, qsizetype n)
{
    LibraryExportItem item = base.at(n % base.size());
    const QString copy = QStringLiteral("_%1").arg(n / base.size());
    item.lcscId += copy;
    item.symbol.name += copy;
    item.footprint.name += copy;
    return item;
}

// Writes `count` parts of `base` into folder/<name>; false when the writer refuses.
bool writeLibrary(TargetFormat format, const QList<LibraryExportItem> &base, qsizetype count,
                  const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    if (isCombined(format)) {
        const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(format);
        const QString path = QDir(folder).filePath(name + writer->fileExtension());
        return writer->exportFullLibraryFrom(
            count, [&base](qsizetype i) { return itemAt(base, i); }, name, path, false, folder);
    }
    bool ok = true;
    if (const std::unique_ptr<IFootprintExporter> writer = createFootprintExporter(format)) {
        const QString path = QDir(folder).filePath(name + writer->fileExtension());
        ok = writer->exportFootprintLibraryFrom(
                 count, [&base](qsizetype i) { return itemAt(base, i).footprint; }, name, path,
                 false, false, QString(), QString(), false, folder) &&
             ok;
    }
    if (const std::unique_ptr<ISymbolExporter> writer = createSymbolExporter(format)) {
        const QString path = QDir(folder).filePath(name + writer->fileExtension());
        ok = writer->exportSymbolLibraryFrom(
                 count, [&base](qsizetype i) { return itemAt(base, i).symbol; }, name, path, false,
                 false, QString()) &&
             ok;
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString target = arguments.value(1).toLower();
    const qsizetype index = kTargets.indexOf(target);
    if (index < 0) {
        out() << "usage: bench_LibraryWriters <" << kTargets.join(QLatin1Char('|'))
              << "> [sizes] [folder]\n";
        return 2;
    }
    const auto format = static_cast<TargetFormat>(index);
    QList<int> sizes;
    for (const QString &text : arguments.value(2, QStringLiteral("1000,10000"))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.append(qMax(1, text.toInt()));
    QTemporaryDir scratch;
    const QString root = arguments.size() > 3 ? arguments.at(3) : scratch.path();

    qInstallMessageHandler(dropMessage);
    QList<LibraryExportItem> base;
    for (LibraryExportItem item : Test::loadFixtureItems()) {
        item.footprint.models.clear();
        const QString probe = QDir(scratch.path()).filePath(QStringLiteral("probe/") + item.lcscId);
        if (writeLibrary(format, {item}, 1, probe, QStringLiteral("probe")))
            base.append(item);
    }
    if (base.isEmpty()) {
        out() << "no saved answer is accepted by " << target << "\n";
        return 1;
    }
    out() << target << ": " << base.size() << " accepted answers\n";

    bool ok = true;
    for (const int size : std::as_const(sizes)) {
        const qint64 before = Test::residentKiB();
        const double cpuBefore = Test::cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        const QString folder = QDir(root).filePath(QStringLiteral("%1-%2").arg(target).arg(size));
        const bool written = writeLibrary(format, base, size, folder, QStringLiteral("bench"));
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        const double cpu = Test::cpuSeconds() - cpuBefore;
        const qint64 peak = Test::peakResidentKiB();
        ok = ok && written;
        out() << QStringLiteral("%1 %2 parts: %3 s wall, %4 s cpu, %5 ms/part, peak %6 MB, "
                                "above start %7 MB%8\n")
                     .arg(target)
                     .arg(size)
                     .arg(wall, 0, 'f', 3)
                     .arg(cpu, 0, 'f', 3)
                     .arg(wall * 1000.0 / size, 0, 'f', 3)
                     .arg(double(peak) / 1024.0, 0, 'f', 1)
                     .arg(double(peak - before) / 1024.0, 0, 'f', 1)
                     .arg(written ? QString() : QStringLiteral(" (REFUSED)"));
        out().flush();
    }
    return ok ? 0 : 1;
}

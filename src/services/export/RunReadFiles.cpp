/*
 * Works out from the options which files a run would read, and checks each for a kind that would
 * make a read wait. The refusal method walks the list from paths in order and stops at the first
 * such file, so the order of the list decides which one is named; Horizon's settings are looked at
 * last.
 */
#include "services/export/RunReadFiles.h"

#include "export/core/NotRegularFileText.h"
#include "export/core/TargetFormat.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "services/export/ExportPaths.h"
#include "services/export/KiCadLibraryTableManager.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace Corvane {

QStringList RunReadFiles::paths(const ExportOptions &options)
{
    const QString output = resolveOutputDirectory(options);
    const QString library = resolveLibraryName(options);
    const QDir folder(output);
    QStringList paths;
    const bool kicad = options.targetFormat == int(TargetFormat::KiCad);
    if (kicad)
        paths << folder.filePath(library + QStringLiteral(".kicad_sym"));
    // Depends on the model option alone, whatever the target format.
    if (options.exportModel3D)
        paths << folder.filePath(library + QStringLiteral(".3dmodels/manifest.json"));
    if (options.targetFormat == int(TargetFormat::Horizon))
        paths << folder.filePath(library + QStringLiteral(".pool/pool.json"));
    if (kicad) {
        // The tables are listed only when a project directory is found for the output folder, and
        // each only with its own export: a run of symbols alone lists sym-lib-table but not
        // fp-lib-table.
        const QString project = KiCadLibraryTableManager::findProjectDirectory(output);
        if (!project.isEmpty()) {
            if (options.exportSymbol)
                paths << QDir(project).filePath(QStringLiteral("sym-lib-table"));
            if (options.exportFootprint)
                paths << QDir(project).filePath(QStringLiteral("fp-lib-table"));
        }
    }
    return paths;
}

QString RunReadFiles::refusal(const ExportOptions &options)
{
    for (const QString &path : paths(options)) {
        // Through a link: a link to a FIFO is read as the FIFO.
        const RegularFileRead::Kind kind = RegularFileRead::waitingKindAt(QFile::encodeName(path));
        if (kind != RegularFileRead::Kind::None)
            return NotRegularFileText::text(path, kind);
    }
    // Horizon's module reads its own settings when the run has it update the pool.
    if (options.targetFormat == int(TargetFormat::Horizon))
        return horizonSettingsRefusal(
            horizonPythonEnvironment(QProcessEnvironment::systemEnvironment()));
    return QString();
}

} // namespace Corvane

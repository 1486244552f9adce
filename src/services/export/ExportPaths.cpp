#include "services/export/ExportPaths.h"

#include "utils/FileUtils.h"

#include <QDir>

namespace Corvane {

QString resolveOutputDirectory(const ExportOptions &options)
{
    if (options.outputPath.isEmpty())
        return QDir::currentPath() + QStringLiteral("/export");
    return options.outputPath;
}

QString resolveLibraryName(const ExportOptions &options)
{
    if (options.libName.trimmed().isEmpty())
        return QStringLiteral("Corvane");
    // The name becomes the stem of files and folders: never a path of its own.
    return FileUtils::sanitizeFileName(options.libName);
}

} // namespace Corvane

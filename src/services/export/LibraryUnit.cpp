/*
 * Turns a target, folder and library name into one text key.
 */
#include "services/export/LibraryUnit.h"

#include "export/core/TargetFormat.h"

#include <QDir>

namespace Corvane {

QString LibraryUnit::of(int targetFormat, const QString &outputDirectory,
                        const QString &libraryName)
{
    switch (static_cast<TargetFormat>(targetFormat)) {
    case TargetFormat::Pads:
    case TargetFormat::Altium:
    case TargetFormat::Pcad:
    case TargetFormat::Xpedition:
        // The number keeps targets that share a folder and name apart; cleaning makes "/a/./b" and
        // "/a/b" agree.
        return QString::number(targetFormat) + QLatin1Char(':') +
               QDir::cleanPath(QDir(outputDirectory).absoluteFilePath(libraryName));
    // Numbers outside the enum end here too.
    default:
        return QString();
    }
}

} // namespace Corvane

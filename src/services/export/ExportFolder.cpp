/*
 * Creates export folders through FileMoves and turns a failure into one fixed text, which is
 * logged and handed to the caller.
 */
#include "services/export/ExportFolder.h"

#include "services/export/commit/FileMoves.h"

#include <QDebug>
#include <QDir>

namespace Corvane {

bool ExportFolder::make(const QString &path, QString *failure)
{
    // Cleared first, so that the reason read after a failure cannot be left over from an earlier
    // call.
    FileMoves::clearLastError();
    if (FileMoves::makePath(path))
        return true;
    const QString text = notMadeText(path, FileMoves::lastError());
    qWarning().noquote() << "ExportFolder:" << text;
    if (failure != nullptr)
        *failure = text;
    return false;
}

QString ExportFolder::notMadeText(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot create the folder %1: %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace Corvane

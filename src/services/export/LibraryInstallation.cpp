#include "services/export/LibraryInstallation.h"

#include "export/horizon/HorizonPoolTooling.h"
#include "services/export/commit/FileMoves.h"
#include "utils/FolderMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <filesystem>
#include <system_error>

namespace Corvane {

namespace {

const QString kProjectMarker = QStringLiteral(".librepcb-project");
const QString kToolingMissing =
    QStringLiteral("Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）");

QMutex toolingMutex;
// Horizon's own module through our runner, unless a test installs something else.
HorizonPoolTooling installedTooling{
    [](const QString &pool, QStringList &notes) { return updateHorizonPool(pool, notes); },
    [](const QString &pool, QStringList &notes) { return registerHorizonPool(pool, notes); }};
bool defaultTooling = true;

HorizonPoolTooling currentTooling()
{
    QMutexLocker locker(&toolingMutex);
    return installedTooling;
}

} // namespace

QString findLibrePcbProjectDirectory(const QString &outputPath)
{
    const QFileInfo info(outputPath);
    QString start = info.isFile() ? info.absolutePath() : info.absoluteFilePath();
    start = QDir::cleanPath(start);
    if (QFileInfo(QDir(start).filePath(kProjectMarker)).isFile())
        return start;
    if (QFileInfo(start).fileName() != QLatin1String("library"))
        return QString();
    const QString parent = QDir::cleanPath(start + QStringLiteral("/.."));
    if (QFileInfo(QDir(parent).filePath(kProjectMarker)).isFile())
        return parent;
    return QString();
}

QString findLibrePcbWorkspaceRoot(const QString &projectDirectory)
{
    if (projectDirectory.isEmpty())
        return QString();
    QString current = QDir::cleanPath(projectDirectory);
    for (int level = 0; level < 6; ++level) {
        const QDir dir(current);
        if (QFileInfo(dir.filePath(QStringLiteral("data/libraries"))).isDir() &&
            QFileInfo(dir.filePath(QStringLiteral("projects"))).isDir())
            return current;
        const QString parent = QDir::cleanPath(current + QStringLiteral("/.."));
        if (parent == current)
            break;
        current = parent;
    }
    return QString();
}

QString resolveLibrePcbLibraryPaths(const QString &workspaceRoot, const QString &libraryName)
{
    QString name = QFileInfo(libraryName.trimmed()).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Corvane");
    if (!name.endsWith(QLatin1String(".lplib"), Qt::CaseInsensitive))
        name += QStringLiteral(".lplib");
    return QDir(workspaceRoot).filePath(QStringLiteral("data/libraries/local/") + name);
}

bool copyDirectoryTree(const QString &source, const QString &destination, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    const QString linkInside = QStringLiteral("it holds a symbolic link");
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isSymLink())
        return fail(linkInside);
    if (!sourceInfo.isDir())
        return true;
    FileMoves::clearLastError();
    if (!FileMoves::makePath(destination))
        return fail(FileMoves::lastError());
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &info : entries) {
        const QString target = QDir(destination).filePath(info.fileName());
        if (info.isSymLink())
            return fail(linkInside);
        if (info.isDir()) {
            if (!copyDirectoryTree(info.filePath(), target, reason))
                return false;
            continue;
        }
        // The system's own copy, whose failure says why in its words.
        std::error_code error;
        const std::filesystem::path to = FileMoves::fsPath(target);
        std::filesystem::remove(to, error);
        if (!error)
            std::filesystem::copy_file(FileMoves::fsPath(info.filePath()), to, error);
        if (error)
            return fail(QString::fromLocal8Bit(error.message().c_str()));
    }
    return true;
}

bool mergeLibrePcbProjectLibrary(const QString &stagedLibrary, const QString &projectLibrary,
                                 const QString &mergeDirectory, QString *reason)
{
    if (!copyDirectoryTree(projectLibrary, mergeDirectory, reason))
        return false;
    // The merge folder exists even when the project had no library yet.
    if (!FolderMaker::make(mergeDirectory, reason))
        return false;
    for (const char *folder : {"cmp", "dev", "pkg", "sym"}) {
        const QString name = QString::fromLatin1(folder);
        const QString from = QDir(stagedLibrary).filePath(name);
        if (!QFileInfo(from).isDir() && !QFileInfo(from).isSymLink())
            continue;
        if (!copyDirectoryTree(from, QDir(mergeDirectory).filePath(name), reason))
            return false;
    }
    return true;
}

void setHorizonPoolTooling(const HorizonPoolTooling &tooling)
{
    QMutexLocker locker(&toolingMutex);
    installedTooling = tooling;
    defaultTooling = false;
}

bool updateHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes)
{
    const HorizonPoolTooling tooling = currentTooling();
    if (!tooling.updatePool) {
        notes.append(kToolingMissing);
        return false;
    }
    return tooling.updatePool(poolDirectory, notes);
}

bool checkHorizonPoolToolingReady(QStringList &notes)
{
    {
        QMutexLocker locker(&toolingMutex);
        if (!defaultTooling)
            return true;
    }
    return checkHorizonPython(notes);
}

bool registerHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes)
{
    const HorizonPoolTooling tooling = currentTooling();
    if (!tooling.registerPool) {
        notes.append(kToolingMissing);
        return false;
    }
    return tooling.registerPool(poolDirectory, notes);
}

} // namespace Corvane

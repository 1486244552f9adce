/*
 * Builds the paths a commit uses and checks them, by comparing text and, where links or folders
 * matter, by asking the file system. isSafeEntry() is the gate for one entry: it tests the form of
 * its three paths, then where the backup and the temporary path lie, and leaves the final path to
 * isAllowedFinalPath(). The prefix test of isInside() relies on cleaned paths, which
 * cleanAbsolute() makes and isSafeAbsolute() demands.
 */
#include "services/export/commit/CommitPaths.h"

#include "core/i18n/WriterMessages.h"
#include "services/export/KiCadLibraryTableManager.h"
#include "services/export/LibraryInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

namespace Corvane {

namespace {

// Guards backupRootOverride, which one thread may set while another reads it in backupRoot().
QMutex backupRootMutex;
QString backupRootOverride;

const QString kStagingMarkers = QStringLiteral("staging");

// Whether `final` is where a library table of the KiCad project `outputRoot` belongs to lies:
// in the project's folder, which is the root or holds it.
bool isProjectTablePlace(const QFileInfo &final, const QString &outputRoot)
{
    if (!KiCadLibraryTableManager::isTableFileName(final.fileName()))
        return false;
    const QString project = KiCadLibraryTableManager::findProjectDirectory(outputRoot);
    // The arguments of isInside() are turned round here: the root must lie inside the table's
    // folder. With the root /p/out and the project /p, a table in /p passes; a project folder
    // below the root does not.
    return !project.isEmpty() && QDir::cleanPath(project) == final.path() &&
           (final.path() == outputRoot || CommitPaths::isInside(outputRoot, final.path()));
}

} // namespace

QString CommitPaths::backupRoot()
{
    {
        QMutexLocker locker(&backupRootMutex);
        if (!backupRootOverride.isEmpty())
            return backupRootOverride;
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QDir::separator() + QStringLiteral(".corvane");
    return QDir(base).filePath(QStringLiteral("backups"));
}

void CommitPaths::setBackupRootForTesting(const QString &path)
{
    QMutexLocker locker(&backupRootMutex);
    backupRootOverride = path;
}

QString CommitPaths::stagingMarkersFolder()
{
    // path() drops the last component, so /data/backups gives /data/staging, and an override of
    // the root moves the markers too.
    return QFileInfo(backupRoot()).path() + QLatin1Char('/') + kStagingMarkers;
}

QString CommitPaths::stagingMarkerPath(const QString &stagingName)
{
    return stagingMarkersFolder() + QLatin1Char('/') + stagingName;
}

QString CommitPaths::newStagingName()
{
    // A 64-bit number in base 16 has 1 to 16 lower-case digits, the range isStagingName() accepts.
    return kStagingPrefix + QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool CommitPaths::isStagingName(const QString &name)
{
    static const QRegularExpression folderName(QStringLiteral("^corvane-run-[0-9a-f]{1,16}$"));
    return folderName.match(name).hasMatch();
}

QString CommitPaths::cleanAbsolute(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // cleanPath() works on the text alone, so links stay unresolved; noLinkBelow() looks for them.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool CommitPaths::isInside(const QString &path, const QString &root)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    // The slash at the end keeps siblings out: /a/library/x does not start with /a/lib/. The size
    // test turns down the root itself written with a slash.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// No component below root, the path itself included, is a symbolic link.
bool CommitPaths::noLinkBelow(const QString &path, const QString &root)
{
    // Climbs one folder at a time: for /o/a/b below /o it tests /o/a/b, then /o/a, and stops at
    // /o, which may itself be a link. A path outside the root skips the loop and gives true, so
    // this result does not show that the path is inside.
    QString current = path;
    while (isInside(current, root)) {
        if (QFileInfo(current).isSymLink())
            return false;
        current = QFileInfo(current).path();
    }
    return true;
}

bool CommitPaths::isSafeAbsolute(const QString &path)
{
    // Comparing with the cleaned form turns down doubled slashes and a slash at the end: /a//b
    // cleans to /a/b and differs.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
           !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Whether a final path may be replaced by a transaction of the given output root: inside the
// root, the library table of the KiCad project the root belongs to, or the LibrePCB workspace
// library that a project at the root installs into.
bool CommitPaths::isAllowedFinalPath(const QString &finalPath, const QString &outputRoot,
                                     QString *reason)
{
    // Tested first because the project's folder may lie above the root. A link or a folder in the
    // table's place falls through to the rules below.
    const QFileInfo final(finalPath);
    if (!final.isSymLink() && !final.isDir() && isProjectTablePlace(final, outputRoot))
        return true;
    if (isInside(finalPath, outputRoot)) {
        if (!noLinkBelow(finalPath, outputRoot)) {
            *reason = CommitMessages::text(
                          QT_TRANSLATE_NOOP("CommitMessages", "通往最终路径的途中有符号链接：%1"))
                          .arg(finalPath);
            return false;
        }
        return true;
    }
    const QString workspace = findLibrePcbWorkspaceRoot(outputRoot);
    if (!workspace.isEmpty()) {
        const QString libraries =
            QDir::cleanPath(workspace + QStringLiteral("/data/libraries/local"));
        // Only a direct child of the libraries folder passes, and a link anywhere between the
        // workspace and the path refuses it.
        if (QFileInfo(finalPath).path() == libraries && noLinkBelow(finalPath, workspace))
            return true;
    }
    *reason =
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "最终路径在输出文件夹之外：%1"))
            .arg(finalPath);
    return false;
}

bool CommitPaths::isLinkedProjectTable(const QString &finalPath, const QString &outputRoot)
{
    const QFileInfo final(finalPath);
    return final.isSymLink() && isProjectTablePlace(final, outputRoot);
}

QString CommitPaths::backupName(int index, const QString &finalPath)
{
    // Index 7 and /o/parts.lib give 0007_parts.lib; the index keeps apart equal file names from
    // different folders. The file name goes in last, so a %1 in it stays as it is.
    return QStringLiteral("%1_%2")
        .arg(index, 4, 10, QLatin1Char('0'))
        .arg(QFileInfo(finalPath).fileName());
}

// "<output root>/.tmp/corvane-backup-<set name>": where the backups of the set go that are
// kept beside their targets.
QString CommitPaths::besideFolder(const QString &outputRoot, const QString &setDir)
{
    return outputRoot + QStringLiteral("/.tmp/") + kBesidePrefix + QFileInfo(setDir).fileName();
}

// Checks one manifest entry before recovery touches anything.
bool CommitPaths::isSafeEntry(const TransactionEntry &entry, int index, const QString &setDir,
                              const QString &outputRoot, QString *reason, bool linkedTableAllowed)
{
    for (const QString &path : {entry.finalPath, entry.backupPath, entry.tempPath}) {
        if (!isSafeAbsolute(path)) {
            *reason = CommitMessages::text(
                          QT_TRANSLATE_NOOP("CommitMessages", "路径不是规范的绝对路径：%1"))
                          .arg(path);
            return false;
        }
    }
    // Worked out anew from the entry's place in the list, so the order of entries must stay the
    // one their backup paths were made with.
    const QString name = backupName(index, entry.finalPath);
    const QString beside = besideFolder(outputRoot, setDir);
    const bool inSet = entry.backupPath == setDir + QLatin1Char('/') + name;
    const bool besideTarget = entry.backupPath == beside + QLatin1Char('/') + name &&
                              noLinkBelow(entry.backupPath, outputRoot);
    if (!inSet && !besideTarget) {
        *reason = CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "意外的备份路径：%1"))
                      .arg(entry.backupPath);
        return false;
    }
    const QString tempDir = outputRoot + QStringLiteral("/.tmp");
    // Links are looked for from the output root down, so .tmp itself may not be one either.
    if (!isInside(entry.tempPath, tempDir) || !noLinkBelow(entry.tempPath, outputRoot)) {
        *reason = CommitMessages::text(
                      QT_TRANSLATE_NOOP("CommitMessages", "临时路径在暂存文件夹之外：%1"))
                      .arg(entry.tempPath);
        return false;
    }
    // This has to come before isAllowedFinalPath(), which refuses a final path that is a link.
    if (linkedTableAllowed && isLinkedProjectTable(entry.finalPath, outputRoot))
        return true;
    return isAllowedFinalPath(entry.finalPath, outputRoot, reason);
}

QString CommitPaths::native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace Corvane

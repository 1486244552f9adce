/*
 * Finds the LibrePCB project and workspace that an output path belongs to, copies and merges
 * library folders, and passes Horizon pool work to a replaceable set of functions. Copying is
 * recursive and stops at the first failure, leaving what was copied so far in the destination. A
 * merge builds the complete library in a separate folder, while addLibrePcbElements changes the
 * project library itself, one rename per element. The only shared state is the Horizon tooling,
 * which is guarded by toolingMutex and copied out before it is called.
 */
#include "services/export/LibraryInstallation.h"

#include "core/i18n/WriterMessages.h"
#include "export/horizon/HorizonPoolTooling.h"
#include "services/export/commit/CommitOwnership.h"
#include "services/export/commit/FileMoves.h"
#include "utils/FolderListing.h"
#include "utils/FolderMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace Corvane {

namespace {

const QString kProjectMarker = QStringLiteral(".librepcb-project");
// The folders of a library's elements that a project library is merged from.
constexpr const char *kElementFolders[] = {"cmp", "dev", "pkg", "sym"};
const QString kToolingMissing =
    QStringLiteral("Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）");

// Guards the two variables below, which setHorizonPoolTooling changes together.
QMutex toolingMutex;
// Horizon's own module through our runner (with the run's stop), unless a test installs
// something else.
HorizonPoolTooling installedTooling;
bool defaultTooling = true;

// Returns a copy so that the lock is not held while a tool runs, and a tooling installed meanwhile
// does not change the one in use.
HorizonPoolTooling currentTooling()
{
    QMutexLocker locker(&toolingMutex);
    return installedTooling;
}

bool isDefaultTooling()
{
    QMutexLocker locker(&toolingMutex);
    return defaultTooling;
}

// The default tooling's limits for a run: it stops with the run.
HorizonToolLimits limitsOfRun(const RunStop &stop)
{
    return HorizonToolLimits(stop);
}

} // namespace

QString findLibrePcbProjectDirectory(const QString &outputPath)
{
    const QFileInfo info(outputPath);
    // A file stands for the folder it lies in. A path that does not exist yet is not a file
    // either, so it is taken as a folder.
    QString start = info.isFile() ? info.absolutePath() : info.absoluteFilePath();
    start = QDir::cleanPath(start);
    if (QFileInfo(QDir(start).filePath(kProjectMarker)).isFile())
        return start;
    // Only one step up is tried, and only from a folder named exactly "library". With the marker
    // in "/work/board", the path "/work/board/library" gives "/work/board", but
    // "/work/board/library/sub" gives an empty string.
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
    // Six folders are tested: the project itself and five above it. For "/ws/projects/board" the
    // first two passes look at "board" and "projects", and the third finds both folders in "/ws".
    for (int level = 0; level < 6; ++level) {
        const QDir dir(current);
        if (QFileInfo(dir.filePath(QStringLiteral("data/libraries"))).isDir() &&
            QFileInfo(dir.filePath(QStringLiteral("projects"))).isDir())
            return current;
        const QString parent = QDir::cleanPath(current + QStringLiteral("/.."));
        // Once going up no longer changes the path, there is no ancestor left to test.
        if (parent == current)
            break;
        current = parent;
    }
    return QString();
}

QString resolveLibrePcbLibraryPaths(const QString &workspaceRoot, const QString &libraryName)
{
    // Keeping only the last path element stops a library name from leading out of the "local"
    // folder: "../x" becomes "x", and "parts/" becomes empty and falls back to the default below.
    QString name = QFileInfo(libraryName.trimmed()).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Corvane");
    // The test ignores case, so "Foo.LPLIB" does not get a second ending.
    if (!name.endsWith(QLatin1String(".lplib"), Qt::CaseInsensitive))
        name += QStringLiteral(".lplib");
    return QDir(workspaceRoot).filePath(QStringLiteral("data/libraries/local/") + name);
}

namespace {

// copyDirectoryTree of folders given as the system names them.
bool copyTreeBytes(const QByteArray &source, const QByteArray &destination, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    const auto systemSaid = [](int code) {
        return QString::fromLocal8Bit(std::generic_category().message(code).c_str());
    };
    // Every entry, whatever bytes its name holds (FolderListing): a merge that left one out
    // would drop it from the library.
    QList<FolderListing::Entry> entries;
    // errno has to be read straight after the failed call, before another call can change it.
    if (!FolderListing::list(source, &entries))
        return fail(systemSaid(errno));
    for (const FolderListing::Entry &entry : std::as_const(entries)) {
        const QByteArray from = FolderListing::join(source, entry.name);
        const QByteArray to = FolderListing::join(destination, entry.name);
        switch (entry.kind) {
        // Following a link could bring in files from outside the source, and a link to a parent
        // folder would make the recursion endless.
        case FolderListing::Kind::Link:
            return fail(QStringLiteral("it holds a symbolic link"));
        case FolderListing::Kind::Other:
            return fail(
                ExportServiceMessages::text(
                    QT_TRANSLATE_NOOP("ExportServiceMessages",
                                      "%1 不是文件、文件夹或链接，无法复制"))
                    .arg(QDir::toNativeSeparators(QFile::decodeName(source) + QLatin1Char('/') +
                                                  FolderListing::readableName(entry.name))));
        case FolderListing::Kind::Folder:
            // Each call expects its destination folder to exist, so the subfolder is made before
            // the recursion enters it. copyDirectoryTree does the same for the top folder.
            if (!FileMoves::makeFolder(to))
                return fail(FileMoves::lastError());
            // The inner call has already filled in the reason, so it is passed up unchanged.
            if (!copyTreeBytes(from, to, reason))
                return false;
            break;
        case FolderListing::Kind::File: {
            // The system's own copy, whose failure says why in its words.
            std::error_code error;
            const std::filesystem::path target(to.toStdString());
            // copy_file without options fails on an existing target, so the old file goes first.
            // This also takes away a link at the target instead of writing through it. A target
            // that is not there is no error for remove(), but a folder with content is, and it
            // fails the copy.
            std::filesystem::remove(target, error);
            if (!error)
                std::filesystem::copy_file(std::filesystem::path(from.toStdString()), target,
                                           error);
            if (error)
                return fail(QString::fromLocal8Bit(error.message().c_str()));
            break;
        }
        }
    }
    return true;
}

} // namespace

bool copyDirectoryTree(const QString &source, const QString &destination, QString *reason)
{
    const QFileInfo sourceInfo(source);
    // Tested before isDir(), which follows links and would take a link to a folder for the folder
    // itself.
    if (sourceInfo.isSymLink()) {
        if (reason != nullptr)
            *reason = QStringLiteral("it holds a symbolic link");
        return false;
    }
    if (!sourceInfo.isDir())
        return true;
    // Cleared so that an error left over from earlier work is not reported as the reason for this
    // copy.
    FileMoves::clearLastError();
    if (!FileMoves::makePath(destination)) {
        if (reason != nullptr)
            *reason = FileMoves::lastError();
        return false;
    }
    return copyTreeBytes(QFile::encodeName(source), QFile::encodeName(destination), reason);
}

bool mergeLibrePcbProjectLibrary(const QString &stagedLibrary, const QString &projectLibrary,
                                 const QString &mergeDirectory, QString *reason)
{
    // The project's own library goes in first and the staged elements on top, so a staged file
    // replaces one of the same name. Folders are merged file by file: if the project has "sym/a/x"
    // and the staged library has "sym/a/y", the result holds both.
    if (!copyDirectoryTree(projectLibrary, mergeDirectory, reason))
        return false;
    // The merge folder exists even when the project had no library yet.
    if (!FolderMaker::make(mergeDirectory, reason))
        return false;
    for (const char *folder : kElementFolders) {
        const QString name = QString::fromLatin1(folder);
        const QString from = QDir(stagedLibrary).filePath(name);
        // A missing element folder is skipped, but a link is let through on purpose:
        // copyDirectoryTree refuses it, and the merge fails instead of quietly leaving out those
        // elements.
        if (!QFileInfo(from).isDir() && !QFileInfo(from).isSymLink())
            continue;
        if (!copyDirectoryTree(from, QDir(mergeDirectory).filePath(name), reason))
            return false;
    }
    return true;
}

QStringList librePcbElementsOf(const QString &stagedLibrary)
{
    QStringList elements;
    for (const char *folder : kElementFolders) {
        const QString name = QString::fromLatin1(folder);
        // A folder that does not exist lists nothing. The kinds are visited in alphabetical order
        // and each listing is sorted by name, for example "cmp/1a", "cmp/2b", "sym/0c".
        const QStringList found = QDir(QDir(stagedLibrary).filePath(name))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &element : found)
            elements.append(name + QLatin1Char('/') + element);
    }
    return elements;
}

bool holdsLibrePcbElements(const QString &projectLibrary, const QStringList &elements)
{
    // An empty list gives true. Only the presence of each folder is tested, not what is in it.
    return std::all_of(elements.cbegin(), elements.cend(),
                       [&projectLibrary](const QString &element) {
                           return QFileInfo(QDir(projectLibrary).filePath(element)).isDir();
                       });
}

// Unlike `added`, `reason` must be given, and it should come in empty, because an empty text is
// what marks a failure that has not been explained yet.
bool addLibrePcbElements(const QString &fromLibrary, const QString &projectLibrary,
                         const QStringList &elements, bool *added, QString *reason)
{
    // Reset first so that every return leaves a definite value. It turns true with the first
    // rename and stays so if a later element fails, since the earlier ones remain in the library.
    if (added != nullptr)
        *added = false;
    for (const QString &element : elements) {
        // Split at the first slash: "sym/ab12" gives "sym" and "ab12". "sym/a/b" gives the name
        // "a/b", which the test below refuses, as it does "sym/..", which would mean the library
        // folder itself.
        const QString kind = element.section(QLatin1Char('/'), 0, 0);
        const QString name = element.section(QLatin1Char('/'), 1);
        const bool known =
            std::any_of(std::begin(kElementFolders), std::end(kElementFolders),
                        [&kind](const char *folder) { return kind == QLatin1String(folder); });
        if (!known || name.isEmpty() || name.contains(QLatin1Char('/')) ||
            name == QLatin1String(".") || name == QLatin1String("..")) {
            *reason = ExportServiceMessages::text(
                          QT_TRANSLATE_NOOP("ExportServiceMessages", "不是元素文件夹：%1"))
                          .arg(element);
            return false;
        }
        // Asked anew for each element, just before the library is touched, so a refusal that
        // arises partway stops the remaining ones.
        if (!CommitOwnership::check()) {
            *reason = CommitOwnership::refusal();
            return false;
        }
        const QString from = QDir(fromLibrary).filePath(element);
        const QString to = QDir(projectLibrary).filePath(element);
        // Neither case is a failure, and neither sets `added`.
        if (FileMoves::occupied(to) || !QFileInfo(from).isDir())
            continue;
        // Copied beside the library, where no reader of the library looks, and renamed into
        // place: a reader finds the element whole or not at all.
        const QString copy = QFileInfo(projectLibrary).path() + QStringLiteral("/.corvane-") +
                             kind + QLatin1Char('-') + name;
        // The order matters: a leftover from an interrupted run is removed first, or its files
        // would be mixed into the new copy. Then the kind's folder is made, which the rename needs
        // as its parent, and the element is copied last.
        if ((FileMoves::occupied(copy) && !FileMoves::removeAny(copy)) ||
            !FolderMaker::make(QDir(projectLibrary).filePath(kind), reason) ||
            !copyDirectoryTree(from, copy, reason)) {
            // Making the folder and copying give their own reason. A leftover that could not be
            // removed gives none, so the last file error stands in.
            if (reason->isEmpty())
                *reason = FileMoves::lastError();
            FileMoves::removeAny(copy);
            return false;
        }
        if (!FileMoves::renamePlain(copy, to)) {
            *reason = FileMoves::lastError();
            FileMoves::removeAny(copy);
            return false;
        }
        if (added != nullptr)
            *added = true;
    }
    return true;
}

// Both variables change under one lock. Nothing sets defaultTooling back, so an installed tooling
// stays for the rest of the process unless another replaces it.
void setHorizonPoolTooling(const HorizonPoolTooling &tooling)
{
    QMutexLocker locker(&toolingMutex);
    installedTooling = tooling;
    defaultTooling = false;
}

bool updateHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes,
                                     const RunStop &stop)
{
    // Only the default tooling is given the run's stop. An installed function does not receive it
    // and has to end by itself.
    if (isDefaultTooling())
        return updateHorizonPool(poolDirectory, notes, limitsOfRun(stop));
    const HorizonPoolTooling tooling = currentTooling();
    if (!tooling.updatePool) {
        notes.append(kToolingMissing);
        return false;
    }
    return tooling.updatePool(poolDirectory, notes);
}

bool checkHorizonPoolToolingReady(QStringList &notes, const RunStop &stop)
{
    // Ready even if its members are empty: a missing function shows only when the update or the
    // registration asks for it and adds its note.
    if (!isDefaultTooling())
        return true;
    return checkHorizonPython(notes, stop);
}

bool registerHorizonPoolThroughTooling(const QString &poolDirectory, QStringList &notes,
                                       const RunStop &stop)
{
    if (isDefaultTooling())
        return registerHorizonPool(poolDirectory, notes, limitsOfRun(stop));
    const HorizonPoolTooling tooling = currentTooling();
    // Each member is tested on its own, so a tooling may offer the update without the
    // registration.
    if (!tooling.registerPool) {
        notes.append(kToolingMissing);
        return false;
    }
    return tooling.registerPool(poolDirectory, notes);
}

} // namespace Corvane

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <functional>

namespace Corvane {

// Small stateless helper of the user interface: converts between local paths and the file
// URLs of QML dialogs, makes paths absolute, tests for folders and opens a folder in the
// desktop's file manager. Its static sanitizeFileName() turns arbitrary component and library
// names into names that are safe as file names on every platform.
class FileUtils : public QObject
{
    Q_OBJECT

public:
    // Hands a file URL of a folder to the desktop and says whether the desktop took it.
    using FolderOpener = std::function<bool(const QUrl &folderUrl)>;

    explicit FileUtils(QObject *parent = nullptr);

    // Opens an existing folder in the file manager; false for an empty path, a path that is
    // not an existing folder, or when the desktop refuses it. Never creates the folder.
    Q_INVOKABLE bool openFolder(const QString &path);

    // Absolute, cleaned form of the path; "" for an empty path.
    Q_INVOKABLE QString toAbsolutePath(const QString &path);

    // File URL of a local path; a text that already is a file URL passes unchanged; an
    // empty URL for an empty text.
    Q_INVOKABLE QUrl localPathToFileUrl(const QString &path);

    // Local path of a file URL; "" for an invalid URL or one of another scheme.
    Q_INVOKABLE QString urlToLocalPath(const QUrl &url);

    // Whether the path names an existing directory; false for "".
    Q_INVOKABLE bool pathExists(const QString &path);

    // Safe file-name stem for any text: never empty, never "." or "..", free of path and
    // wildcard characters and of the characters of forbiddenNameCharacters, and never one of
    // the reserved device names of Windows. May be called from any thread.
    static QString sanitizeFileName(const QString &name);

    // The characters no name may hold, each once in the order they first appear, written as
    // "U+202E": those of isControlOrFormatCharacter (TextUtils), the one rule for them:
    // control characters (C0, DEL, C1), format characters (Unicode category Cf: the marks,
    // embeddings, overrides and isolates that turn text around, zero-width spaces and joiners,
    // the byte order mark, ...), the line and paragraph separators U+2028 and U+2029, and half
    // a surrogate pair. sanitizeFileName() removes them (the window's library-name field goes
    // through it); the command line refuses a library name that holds any. Empty for a name
    // without them.
    static QStringList forbiddenNameCharacters(QStringView name);

    // Replaces the way folders reach the desktop (tests install a recorder so that no file
    // manager starts). An empty function restores the default, QDesktopServices::openUrl.
    static void setFolderOpener(FolderOpener opener);

private:
    bool openFolderInFileManager(const QString &absolutePath);
};

} // namespace Corvane

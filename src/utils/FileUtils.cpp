/*
 * Turns text into paths, file URLs and safe file names, and hands folders to the desktop.
 * openFolder() makes its path absolute, checks that a folder is there, and passes it through
 * openFolderInFileManager(), which asks the installed opener or, when none is set,
 * QDesktopServices. That opener is state shared by the whole process, not by one object. The name
 * functions walk their text by code point with codePointAt(), so a surrogate pair is judged as one
 * character.
 */
#include "utils/FileUtils.h"

#include "utils/TextUtils.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace Corvane {

namespace {

const QString kUnnamedComponent = QStringLiteral("unnamed_component");

// A function-local static, made on first use. It starts as an empty function, which means the
// desktop services are used.
FileUtils::FolderOpener &folderOpener()
{
    static FileUtils::FolderOpener opener;
    return opener;
}

// Compiled at once, so that threads sharing the expression afterwards only read it.
QRegularExpression compiledExpression(const QString &pattern)
{
    QRegularExpression expression(pattern);
    expression.optimize();
    return expression;
}

// Path separators, drive colon, wildcards and the other characters Windows refuses.
const QRegularExpression &replacedCharacters()
{
    // \x5C is the backslash and \x22 the double quote, written as hex escapes to spare a second
    // layer of escaping.
    static const QRegularExpression expression =
        compiledExpression(QStringLiteral("[\\x5C/:*?\\x22<>|]"));
    return expression;
}

const QStringList &reservedDeviceNames()
{
    static const QStringList names = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL")};
        // Numbers run from 1 to 9, so the list ends with 22 names: four fixed ones, COM1 to COM9
        // and LPT1 to LPT9.
        for (int i = 1; i <= 9; ++i) {
            list << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return list;
    }();
    return names;
}

bool isOnlyDots(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.')) {
            return false;
        }
    }
    return !name.isEmpty();
}

// Absolute form shared by toAbsolutePath() and openFolder().
QString absoluteCleanPath(const QString &path)
{
    // QDir takes an empty path for the current directory, so without this test "" would come back
    // as the working directory.
    if (path.isEmpty()) {
        return QString();
    }
    // Both branches drop "." and ".." parts and doubled separators: "/a//b/../c" gives "/a/c". A
    // relative path is resolved against the process's working directory at the time of the call.
    if (QDir::isRelativePath(path)) {
        const QString absolute = QDir(path).absolutePath();
        qDebug() << "FileUtils::toAbsolutePath: Converting relative path" << path << "to"
                 << absolute;
        return absolute;
    }
    return QDir::cleanPath(path);
}

bool isFileScheme(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

} // namespace

FileUtils::FileUtils(QObject *parent)
    : QObject(parent)
{}

bool FileUtils::openFolder(const QString &path)
{
    if (path.isEmpty()) {
        qWarning() << "FileUtils::openFolder: Path is empty";
        return false;
    }
    const QString absolute = absoluteCleanPath(path);
    if (!absolute.isEmpty() && QDir(absolute).exists()) {
        qDebug() << "FileUtils::openFolder: Opening folder:" << absolute;
        return openFolderInFileManager(absolute);
    }
    qWarning() << "FileUtils::openFolder: Path does not exist:" << absolute;
    return false;
}

QString FileUtils::toAbsolutePath(const QString &path)
{
    return absoluteCleanPath(path);
}

QUrl FileUtils::localPathToFileUrl(const QString &path)
{
    if (path.isEmpty()) {
        return QUrl();
    }
    // A Windows path such as "C:/parts" parses with the scheme "c" and a plain path with none, so
    // both fall through to fromLocalFile(), which takes the text as a path and not as URL syntax.
    const QUrl parsed(path, QUrl::TolerantMode);
    if (isFileScheme(parsed)) {
        return parsed;
    }
    return QUrl::fromLocalFile(path);
}

QString FileUtils::urlToLocalPath(const QUrl &url)
{
    return isFileScheme(url) ? url.toLocalFile() : QString();
}

bool FileUtils::pathExists(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    return QDir(path).exists();
}

QString FileUtils::sanitizeFileName(const QString &name)
{
    // The characters no name may hold go first, so that what is left around them is trimmed.
    QString result;
    result.reserve(name.size());
    qsizetype length = 1;
    for (qsizetype i = 0; i < name.size(); i += length) {
        if (!isControlOrFormatCharacter(codePointAt(name, i, &length)))
            result += QStringView(name).mid(i, length);
    }
    // Each refused character becomes its own underscore: "a/b:c" gives "a_b_c".
    result.replace(replacedCharacters(), QStringLiteral("_"));
    result = result.trimmed();

    // "." and ".." would name the folder itself or its parent; any run of dots is refused too.
    if (result.isEmpty() || isOnlyDots(result)) {
        return kUnnamedComponent;
    }
    // Compared after trimming and without regard to case, so " nul " ends as "nul_safe". Only a
    // whole name matches; "console" stays as it is.
    if (reservedDeviceNames().contains(result, Qt::CaseInsensitive)) {
        result += QStringLiteral("_safe");
    }
    return result;
}

QStringList FileUtils::forbiddenNameCharacters(QStringView name)
{
    QStringList found;
    qsizetype length = 1;
    for (qsizetype i = 0; i < name.size(); i += length) {
        const char32_t codePoint = codePointAt(name, i, &length);
        if (!isControlOrFormatCharacter(codePoint))
            continue;
        // Padded to at least four digits: 0x7 gives "U+0007", 0xE0001 gives "U+E0001".
        const QString shown =
            QStringLiteral("U+") +
            QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
        if (!found.contains(shown))
            found << shown;
    }
    return found;
}

void FileUtils::setFolderOpener(FolderOpener opener)
{
    folderOpener() = std::move(opener);
}

bool FileUtils::openFolderInFileManager(const QString &absolutePath)
{
    const QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(absolutePath));
    qDebug() << "FileUtils::openFolderInFileManager: Opening with desktop services:" << url;
    const FolderOpener &opener = folderOpener();
    // Calling an empty std::function throws, so it is tested first.
    const bool opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        qWarning() << "FileUtils::openFolderInFileManager: Desktop services could not open:"
                   << QDir::toNativeSeparators(absolutePath);
    }
    return opened;
}

} // namespace Corvane

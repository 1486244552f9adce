/*
 * Settles the process's HOME and XDG base folders by rewriting the environment that later path
 * lookups read. settle() judges HOME by its text alone, turns to the account database when that
 * fails, and takes the database's folder only if it also exists on disk. The outcome is kept in
 * two file-level variables that source() and logText() return; they have no lock, so settle() must
 * finish before a second thread starts.
 */
#include "main/HomeFolder.h"

#include "utils/UnshownText.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

HomeFolder::Source settledSource = HomeFolder::Source::Environment;
QString settledLog;

// The XDG base folders the program's locations come from; each must be absolute.
const char *const kBaseFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                            "XDG_STATE_HOME"};

#ifdef Q_OS_UNIX
// stat() follows symbolic links, so a home that is a link to a folder counts; a failed call, as
// for a missing path, gives false.
bool isFolder(const QByteArray &path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}
#endif

} // namespace

// Counts how deep the path ends below the root, from its text alone: "/home/../.." goes 1, 0, 0
// and is refused, "/../srv" goes 0, 1 and is accepted. Whether the folder exists is not asked
// here.
bool HomeFolder::isUsable(const QByteArray &path)
{
    if (!path.startsWith('/'))
        return false;
    // The root however it is written: "/", "//", "/./", "/..".
    int depth = 0;
    for (const QByteArray &step : path.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..")
            depth = qMax(0, depth - 1);
        else
            ++depth;
    }
    return depth > 0;
}

QByteArray HomeFolder::accountDatabaseHome()
{
#ifdef Q_OS_UNIX
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 where the system states no limit. The size is only a first guess: each
    // ERANGE doubles it, and from 16384 six doublings reach 1 MiB, where another ERANGE gives the
    // empty result.
    if (size <= 0)
        size = 16384;
    for (;;) {
        QByteArray buffer(qsizetype(size), Qt::Uninitialized);
        struct passwd entry = {};
        struct passwd *found = nullptr;
        const int error =
            ::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found);
        if (error == ERANGE && size < (1L << 20)) {
            size *= 2;
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return QByteArray();
        // `found->pw_dir` points into `buffer`, which is freed on return, so the text is copied
        // out.
        return QByteArray(found->pw_dir);
    }
#else
    return QByteArray();
#endif
}

void HomeFolder::settle()
{
#ifdef Q_OS_UNIX
    QStringList log;
    const QByteArray given = qgetenv("HOME");
    settledSource = Source::Environment;
    if (!isUsable(given)) {
        const QByteArray database = accountDatabaseHome();
        const QString shownGiven = qEnvironmentVariableIsSet("HOME")
                                       ? QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(given))
                                       : QStringLiteral("unset");
        // A home the database names and the system does not have ("/nonexistent") would be
        // made by the first write, at the root of the file system.
        if (isUsable(database) && isFolder(database)) {
            qputenv("HOME", database);
            settledSource = Source::AccountDatabase;
            log << CORVANE_FOR_LOG(
                       QStringLiteral("HOME is %1, which names no home folder: the account's home "
                                      "folder from the account database is used, %2"))
                       .arg(shownGiven, QString::fromLocal8Bit(database));
        } else {
            // Qt would take the root for the home folder; the start is refused instead.
            qunsetenv("HOME");
            settledSource = Source::None;
        }
    }
    for (const char *variable : kBaseFolderVariables) {
        const QByteArray folder = qgetenv(variable);
        // An unset variable reads as empty too; neither needs removing.
        if (folder.isEmpty() || folder.startsWith('/'))
            continue;
        qunsetenv(variable);
        log << CORVANE_FOR_LOG(QStringLiteral("%1 is relative (\"%2\") and is ignored"))
                   .arg(QString::fromLatin1(variable), QString::fromLocal8Bit(folder));
    }
    settledLog = log.join(QStringLiteral("; "));
#endif
}

HomeFolder::Source HomeFolder::source()
{
    return settledSource;
}

QString HomeFolder::logText()
{
    return settledLog;
}

} // namespace Corvane

#pragma once

#include <QByteArray>
#include <QString>

namespace Corvane {

// The home folder of the account that runs the program, settled for the whole process before
// anything asks Qt where the configuration, data, cache and log belong (QStandardPaths and
// QDir::homePath read HOME and the XDG base folders themselves, at every call).
//
// A HOME that is unset, empty, relative or the root of the file system names no home folder:
// such a start takes the account's home from the system's account database, as a login shell
// and other programs do, and sets HOME to it for this process and the programs it starts. Where
// the database has no usable home either (no entry, an empty or relative folder, the root, a
// folder that does not exist), source() is None and the start is refused before anything is
// written: nothing is ever put at the root of the file system. XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME and XDG_STATE_HOME holding a relative path are ignored, as the XDG base directory
// specification asks: the defaults below the home folder hold instead.
//
// On platforms other than Unix, nothing is changed.
class HomeFolder
{
public:
    enum class Source {
        Environment,     // HOME named a usable folder
        AccountDatabase, // HOME did not; the account database's home was set as HOME
        None,            // neither names a usable folder: the start is refused
    };

    // Settles HOME and the XDG base folders as described above. Called first thing in main,
    // while the process has one thread (it changes the environment).
    static void settle();

    // What settle() found; Environment before it has run.
    static Source source();
    // What settle() changed, in English for the log; empty when it changed nothing.
    static QString logText();

    // Whether `path` names a home folder the program may keep its files below: an absolute
    // path other than the root of the file system (also written as "//" or "/.").
    static bool isUsable(const QByteArray &path);
    // The home folder the account database holds for the account geteuid() names; empty
    // without an entry.
    static QByteArray accountDatabaseHome();
};

} // namespace Corvane

#pragma once

#include <QLoggingCategory>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace Corvane {

// Severity of a log record; a record is written when its level is at least the
// level configured for it. Off is only used as a threshold that silences everything.
enum class LogLevel : int {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warn = 3,
    Error = 4,
    Fatal = 5,
    Off = 6,
};

// The part of the program a record comes from. These are bit flags: a record may
// carry a combination, and None and All are the empty and the full set.
enum class LogModule : int {
    None = 0,
    Core = 1,
    Network = 2,
    Export = 4,
    UI = 8,
    Parser = 16,
    KiCad = 32,
    EasyEDA = 64,
    Pipeline = 128,
    Worker = 256,
    Config = 512,
    I18N = 1024,
    All = -1,
};

constexpr LogModule operator|(LogModule a, LogModule b)
{
    return static_cast<LogModule>(static_cast<int>(a) | static_cast<int>(b));
}

// Printed name of a level: "TRACE" ... "OFF", "UNKNOWN" for any other value.
QString logLevelName(int level);

// Printed name of a set of module flags: the single names ("Core", "All", "None"),
// or the names of the known flags joined by "|" in ascending order; a value without
// any known flag prints as an empty string.
QString logModuleName(int module);

// One log line before it is formatted. Copied by value, also through queued signals.
struct LogRecord
{
    int level = static_cast<int>(LogLevel::Info);
    int module = static_cast<int>(LogModule::Core);
    QString message;
    QString file;     // source file of the log site
    QString function; // qualified function name of the log site
    int line = 0;
    Qt::HANDLE threadId = nullptr;
    qint64 timestamp = 0; // milliseconds since the epoch
    QString threadName;   // empty unless the logging thread was given a name
    // The record repeats in English a line the user is shown in their own language (a notice,
    // logged through toldToUserLog): a log file keeps it, the console leaves it out, as it
    // shows the user's line itself.
    bool toldToUser = false;
};

// The category of the log lines that repeat in English what the user is told in their own
// language, such as a library table left unchanged; qCWarning(toldToUserLog) and the like.
// Silenced until the logger takes Qt's messages over.
Q_DECLARE_LOGGING_CATEGORY(toldToUserLog)

} // namespace Corvane

Q_DECLARE_METATYPE(Corvane::LogRecord)

#pragma once

#include "core/logging/IAppender.h"
#include "core/logging/LogTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QStringView>
#include <QThreadStorage>

#include <atomic>
#include <type_traits>

namespace Corvane {

// The process-wide logging core. It decides which records are wanted, hands each
// one to every registered appender (with the text of the appender's formatter) and
// takes over Qt's own message output, so qDebug() ... qFatal() of the whole program
// end up in the same appenders.
//
// A log site that logs directly tests isEnabled first, fills each "{}" of its
// template with formatArg and then calls log; logf and the CORVANE_LOG_* macros
// below do all of that in one call.
class Logger : public QObject
{
    Q_OBJECT

public:
    ~Logger() override;

    static Logger *instance();

    void setLevel(int level);
    void setLevel(LogLevel level) { setLevel(static_cast<int>(level)); }
    int level() const;

    // A level for records whose module value is exactly `module`, in place of the
    // global level. Nothing in the program sets one; the global level decides.
    void setModuleLevel(int module, int level);
    void clearModuleLevels();

    bool isEnabled(int level, int module) const;
    bool isEnabled(LogLevel level, LogModule module) const
    {
        return isEnabled(static_cast<int>(level), static_cast<int>(module));
    }

    // Builds one record and hands it to the appenders when its level is wanted.
    // `file` and `function` are UTF-8 and may be null. A thread that is already
    // inside log() (an appender that logs, for instance) does not reach the appenders
    // again: its record goes to the previous Qt message handler, or to standard error.
    // `toldToUser`: the record repeats a line the user is shown (LogRecord::toldToUser).
    void log(int level, int module, const QString &message, const char *file, const char *function,
             int line, bool toldToUser = false);
    void log(LogLevel level, LogModule module, const QString &message, const char *file,
             const char *function, int line)
    {
        log(static_cast<int>(level), static_cast<int>(module), message, file, function, line);
    }

    // Puts `argument` into the first unfilled "{}" of `message`. Text inserted by an
    // earlier call is never searched again, even when it contains braces; log()
    // restores those braces before the record is dispatched. A message without a
    // free "{}" is left unchanged.
    static void formatArg(QString &message, const QString &argument);

    // The text of a message after formatArg, with inserted braces restored. log()
    // does this itself; use it only for a message that is shown somewhere else.
    static QString finishedMessage(const QString &message);

    // The text a log argument is given: strings as they are (byte strings as UTF-8),
    // numbers in decimal, truth values as 1 or 0.
    template<typename T>
    static QString argumentText(const T &value);

    // The qualified function name without return type and parameters, from the text
    // of Q_FUNC_INFO ("void Corvane::Cache::trim(int)" gives "Corvane::Cache::trim").
    static QByteArray functionName(const char *prettyFunction);

    // Tests the level, fills one "{}" of the template per argument and logs.
    template<typename... Args>
    void logf(LogLevel level, LogModule module, const char *file, const char *function, int line,
              const QString &messageTemplate, const Args &...args);

    // Registers an appender; the same object is not added twice.
    void addAppender(const QSharedPointer<IAppender> &appender);
    void removeAppender(const QSharedPointer<IAppender> &appender);

    void flushAll();
    void closeAll();

    // The name written for the calling thread's records (placeholder "threadname").
    void setCurrentThreadName(const QString &name);

    static void installQtMessageHandler();
    static void restoreQtMessageHandler();
    static void qtMessageHandler(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message);

    // Called by the appenders' writer threads: whatever such a thread logs, also
    // through Qt's message functions, goes straight to the previous Qt handler or to
    // standard error and never waits for the appender mutex.
    static void bypassCurrentThread();

signals:
    // Emitted on the logging thread for every accepted record, before the appenders
    // receive it.
    void logRecord(const Corvane::LogRecord &record);

private:
    Logger();

    static void writeBypassed(int level, const QString &message, const char *file,
                              const char *function, int line);

    std::atomic<int> m_level{static_cast<int>(LogLevel::Info)};
    QHash<int, int> m_moduleLevels;
    mutable QReadWriteLock m_moduleLevelsLock;
    QList<QSharedPointer<IAppender>> m_appenders;
    QMutex m_appenderMutex;
    QThreadStorage<QString> m_threadNames;
};

template<typename T>
QString Logger::argumentText(const T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        return QString::number(value ? 1 : 0);
    else if constexpr (std::is_arithmetic_v<T>)
        return QString::number(value);
    else if constexpr (std::is_enum_v<T>)
        return QString::number(static_cast<qint64>(value));
    else if constexpr (std::is_convertible_v<const T &, const char *>)
        return QString::fromUtf8(static_cast<const char *>(value));
    else if constexpr (std::is_same_v<T, QByteArray>)
        return QString::fromUtf8(value);
    else if constexpr (std::is_same_v<T, QStringView>)
        return value.toString();
    else
        return QString(value);
}

template<typename... Args>
void Logger::logf(LogLevel level, LogModule module, const char *file, const char *function,
                  int line, const QString &messageTemplate, const Args &...args)
{
    if (!isEnabled(level, module))
        return;
    QString message = messageTemplate;
    (formatArg(message, argumentText(args)), ...);
    log(level, module, message, file, functionName(function).constData(), line);
}

} // namespace Corvane

// Log with the call site's file, function and line, building nothing when the level
// is not wanted: CORVANE_LOG_INFO(Core, "Disk cache limit set to: {} MB", limit);
#define CORVANE_LOG(levelName, moduleName, ...)                                                    \
    do {                                                                                           \
        Corvane::Logger *corvaneLogger = Corvane::Logger::instance();                              \
        if (corvaneLogger->isEnabled(Corvane::LogLevel::levelName,                                 \
                                     Corvane::LogModule::moduleName))                              \
            corvaneLogger->logf(Corvane::LogLevel::levelName, Corvane::LogModule::moduleName,      \
                                __FILE__, Q_FUNC_INFO, __LINE__, __VA_ARGS__);                     \
    } while (false)

#define CORVANE_LOG_TRACE(moduleName, ...) CORVANE_LOG(Trace, moduleName, __VA_ARGS__)
#define CORVANE_LOG_DEBUG(moduleName, ...) CORVANE_LOG(Debug, moduleName, __VA_ARGS__)
#define CORVANE_LOG_INFO(moduleName, ...) CORVANE_LOG(Info, moduleName, __VA_ARGS__)
#define CORVANE_LOG_WARN(moduleName, ...) CORVANE_LOG(Warn, moduleName, __VA_ARGS__)
#define CORVANE_LOG_ERROR(moduleName, ...) CORVANE_LOG(Error, moduleName, __VA_ARGS__)
#define CORVANE_LOG_FATAL(moduleName, ...) CORVANE_LOG(Fatal, moduleName, __VA_ARGS__)

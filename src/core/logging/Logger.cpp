#include "core/logging/Logger.h"

#include "utils/TextUtils.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

#include <algorithm>
#include <cstdio>

namespace Corvane {

namespace {

// Braces of an inserted argument are held as these two Unicode noncharacters
// (reserved for a program's internal use) until the message is finished, so that a
// later formatArg call cannot find a "{}" inside text that an earlier one inserted.
constexpr char16_t insertedOpenBrace = 0xFDD0;
constexpr char16_t insertedCloseBrace = 0xFDD1;

// Whether Logger::qtMessageHandler is installed, and the handler it replaced.
std::atomic<bool> g_handlerInstalled{false};
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

// Set while the thread runs Logger::qtMessageHandler.
thread_local bool t_inQtHandler = false;
// Set while the thread runs Logger::log, and for good on the appenders' writer threads.
thread_local bool t_inLog = false;

class FlagGuard
{
public:
    explicit FlagGuard(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

int levelForMessageType(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return static_cast<int>(LogLevel::Debug);
    case QtWarningMsg:
        return static_cast<int>(LogLevel::Warn);
    case QtCriticalMsg:
        return static_cast<int>(LogLevel::Error);
    case QtFatalMsg:
        return static_cast<int>(LogLevel::Fatal);
    case QtInfoMsg:
        break;
    }
    return static_cast<int>(LogLevel::Info);
}

// The Qt message type under which a record of `level` is passed on to the previous
// handler. Fatal becomes critical: handing a record on must never end the process.
QtMsgType messageTypeForLevel(int level)
{
    if (level <= static_cast<int>(LogLevel::Debug))
        return QtDebugMsg;
    if (level == static_cast<int>(LogLevel::Info))
        return QtInfoMsg;
    if (level == static_cast<int>(LogLevel::Warn))
        return QtWarningMsg;
    return QtCriticalMsg;
}

void writeRecursiveLine(const QString &message)
{
    std::fprintf(stderr, "[RECURSIVE] %s\n", message.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace

Logger::Logger()
{
    qRegisterMetaType<LogRecord>("Corvane::LogRecord");
}

Logger::~Logger()
{
    // Qt messages raised while the process ends must not reach a destroyed logger.
    restoreQtMessageHandler();
    closeAll();
}

Logger *Logger::instance()
{
    static Logger logger;
    return &logger;
}

void Logger::setLevel(int level)
{
    m_level.store(level, std::memory_order_relaxed);
}

int Logger::level() const
{
    return m_level.load(std::memory_order_relaxed);
}

void Logger::setModuleLevel(int module, int level)
{
    QWriteLocker locker(&m_moduleLevelsLock);
    m_moduleLevels.insert(module, level);
}

void Logger::clearModuleLevels()
{
    QWriteLocker locker(&m_moduleLevelsLock);
    m_moduleLevels.clear();
}

bool Logger::isEnabled(int level, int module) const
{
    QReadLocker locker(&m_moduleLevelsLock);
    const auto it = m_moduleLevels.constFind(module);
    if (it != m_moduleLevels.constEnd())
        return level >= it.value();
    return level >= m_level.load(std::memory_order_relaxed);
}

void Logger::log(int level, int module, const QString &message, const char *file,
                 const char *function, int line, bool toldToUser)
{
    if (!isEnabled(level, module))
        return;

    // Messages carry the user's paths and file contents; a terminal that shows the log, and a
    // reader of the file, would act on their control characters. Line feeds separate the lines
    // of one message and stay.
    const QString text = escapeControlCharactersInLines(finishedMessage(message));
    if (t_inLog) {
        // This thread already holds the appender mutex (or is a writer thread):
        // taking it again would dead-lock.
        writeBypassed(level, text, file, function, line);
        return;
    }
    FlagGuard inLog(t_inLog);

    LogRecord record;
    record.level = level;
    record.module = module;
    record.message = text;
    record.file = file ? QString::fromUtf8(file) : QString();
    record.function = function ? QString::fromUtf8(function) : QString();
    record.line = line;
    record.toldToUser = toldToUser;
    record.timestamp = QDateTime::currentMSecsSinceEpoch();
    record.threadId = QThread::currentThreadId();
    if (m_threadNames.hasLocalData())
        record.threadName = m_threadNames.localData();

    emit logRecord(record);

    QMutexLocker locker(&m_appenderMutex);
    for (const QSharedPointer<IAppender> &appender : std::as_const(m_appenders)) {
        const QSharedPointer<IFormatter> formatter = appender->formatter();
        appender->append(record, formatter ? formatter->format(record) : record.message);
    }
}

void Logger::writeBypassed(int level, const QString &message, const char *file,
                           const char *function, int line)
{
    const QtMessageHandler previous = g_previousHandler.load();
    if (previous) {
        const QMessageLogContext context(file, line, function, "default");
        previous(messageTypeForLevel(level), context, message);
        return;
    }
    writeRecursiveLine(message);
}

void Logger::formatArg(QString &message, const QString &argument)
{
    const qsizetype at = message.indexOf(QLatin1String("{}"));
    if (at < 0)
        return;
    QString inserted = argument;
    for (QChar &c : inserted) {
        if (c == QLatin1Char('{'))
            c = QChar(insertedOpenBrace);
        else if (c == QLatin1Char('}'))
            c = QChar(insertedCloseBrace);
    }
    message.replace(at, 2, inserted);
}

QString Logger::finishedMessage(const QString &message)
{
    const auto isMarker = [](QChar c) {
        return c == QChar(insertedOpenBrace) || c == QChar(insertedCloseBrace);
    };
    if (std::none_of(message.cbegin(), message.cend(), isMarker))
        return message;
    QString text = message;
    for (QChar &c : text) {
        if (c == QChar(insertedOpenBrace))
            c = QLatin1Char('{');
        else if (c == QChar(insertedCloseBrace))
            c = QLatin1Char('}');
    }
    return text;
}

QByteArray Logger::functionName(const char *prettyFunction)
{
    if (!prettyFunction)
        return QByteArray();
    const QByteArray text(prettyFunction);

    // The parameter list opens at the first "(" that does not belong to "operator()".
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '(')
            continue;
        if (text.left(i).endsWith("operator") && i + 1 < text.size() && text.at(i + 1) == ')') {
            ++i;
            continue;
        }
        end = i;
        break;
    }
    if (end < 0)
        end = text.size();

    // The name starts after the last blank outside template brackets (the blank that
    // follows the return type).
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        const char c = text.at(i);
        if (c == '>') {
            ++depth;
        } else if (c == '<') {
            if (depth > 0)
                --depth;
        } else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return text.mid(start, end - start);
}

void Logger::addAppender(const QSharedPointer<IAppender> &appender)
{
    if (!appender)
        return;
    QMutexLocker locker(&m_appenderMutex);
    for (const QSharedPointer<IAppender> &existing : std::as_const(m_appenders)) {
        if (existing.data() == appender.data())
            return;
    }
    m_appenders.append(appender);
}

void Logger::removeAppender(const QSharedPointer<IAppender> &appender)
{
    QMutexLocker locker(&m_appenderMutex);
    m_appenders.removeIf([&appender](const QSharedPointer<IAppender> &existing) {
        return existing.data() == appender.data();
    });
}

void Logger::flushAll()
{
    QMutexLocker locker(&m_appenderMutex);
    for (const QSharedPointer<IAppender> &appender : std::as_const(m_appenders))
        appender->flush();
}

void Logger::closeAll()
{
    QMutexLocker locker(&m_appenderMutex);
    for (const QSharedPointer<IAppender> &appender : std::as_const(m_appenders))
        appender->close();
}

void Logger::setCurrentThreadName(const QString &name)
{
    m_threadNames.setLocalData(name);
}

void Logger::installQtMessageHandler()
{
    if (g_handlerInstalled.load())
        return;
    t_inQtHandler = false;
    g_previousHandler.store(qInstallMessageHandler(&Logger::qtMessageHandler));
    g_handlerInstalled.store(true);
}

void Logger::restoreQtMessageHandler()
{
    if (!g_handlerInstalled.load())
        return;
    qInstallMessageHandler(g_previousHandler.load());
    g_previousHandler.store(nullptr);
    g_handlerInstalled.store(false);
    t_inQtHandler = false;
}

void Logger::qtMessageHandler(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (t_inQtHandler || t_inLog) {
        // Raised while this thread is already logging (an appender that warns, or a
        // writer thread): logging it again could take the appender mutex twice.
        const QtMessageHandler previous = g_previousHandler.load();
        if (previous)
            previous(type, context, message);
        else
            writeRecursiveLine(message);
        return;
    }
    FlagGuard inHandler(t_inQtHandler);

    const int level = levelForMessageType(type);
    const int module = static_cast<int>(LogModule::Core);
    Logger *logger = instance();
    if (!logger->isEnabled(level, module))
        return;

    const QString category = context.category ? QString::fromUtf8(context.category) : QString();
    const bool toldToUser = category == QLatin1String(toldToUserLog().categoryName());
    const QString text = (category.isEmpty() || category == QLatin1String("default") || toldToUser)
                             ? message
                             : QStringLiteral("[%1] %2").arg(category, message);
    logger->log(level, module, text, context.file ? context.file : "",
                context.function ? context.function : "", context.line < 0 ? 0 : context.line,
                toldToUser);

    if (type == QtFatalMsg)
        logger->flushAll();
}

void Logger::bypassCurrentThread()
{
    t_inLog = true;
}

} // namespace Corvane

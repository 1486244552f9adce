/*
 * Prints formatted log records on the process's standard streams, Error and above on standard
 * error and the rest on standard output. append() filters, colours and encodes a record, then
 * writes it under the console mutex or, in async mode, queues it for an AppenderWorker with a
 * leading byte that names the stream. The worker's thread strips that byte and writes the rest.
 * flush() and close() turn to the worker first and touch the streams themselves only if it was not
 * given up on.
 */
#include "core/logging/ConsoleAppender.h"

#include "core/logging/AppenderWorker.h"
#include "utils/UnshownText.h"

#include <QMutexLocker>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace Corvane {

namespace {

// A queue entry is a bare byte array, so its first byte carries the stream: the error line "x\n"
// is queued as 01 78 0A and two bytes are printed.
constexpr char standardOutputTag = 0x00;
constexpr char standardErrorTag = 0x01;

const QString resetSequence = QStringLiteral("\033[0m");

void writeToStream(FILE *stream, const char *data, qsizetype size)
{
    // Write errors are ignored: there is nowhere left to report them.
    if (std::fwrite(data, 1, static_cast<size_t>(size), stream) != static_cast<size_t>(size))
        std::clearerr(stream);
    std::fflush(stream);
}

bool consoleShowsColor()
{
    // In a file or a pipe the escape sequences would stand as stray characters.
    if (!::isatty(STDOUT_FILENO))
        return false;
    const QByteArray term = qgetenv("TERM");
    return !term.isEmpty() && term != "dumb";
}

} // namespace

bool ConsoleAppender::setUpColor()
{
    // The answer is found once per process and shared by every appender; a later change of TERM
    // has no effect.
    static QMutex mutex;
    static bool tried = false;
    static bool succeeded = false;
    QMutexLocker locker(&mutex);
    if (!tried) {
        tried = true;
        succeeded = consoleShowsColor();
    }
    return succeeded;
}

ConsoleAppender::ConsoleAppender(bool useColor, bool async)
    : m_async(async)
    , m_consoleMutex(std::make_shared<QMutex>())
{
    m_colorOn = useColor && setUpColor();

    m_foreground = {
        {static_cast<int>(LogLevel::Trace), QStringLiteral("\033[90m")},
        {static_cast<int>(LogLevel::Debug), QStringLiteral("\033[36m")},
        {static_cast<int>(LogLevel::Info), QStringLiteral("\033[37m")},
        {static_cast<int>(LogLevel::Warn), QStringLiteral("\033[33m")},
        {static_cast<int>(LogLevel::Error), QStringLiteral("\033[31m")},
        {static_cast<int>(LogLevel::Fatal), QStringLiteral("\033[37m")},
    };
    // A level without an entry yields an empty string, so only Fatal gets a background.
    m_background = {
        {static_cast<int>(LogLevel::Fatal), QStringLiteral("\033[41m")},
    };

    if (m_async) {
        AppenderWorker::Output output;
        output.write = [](const QByteArray &entry) {
            FILE *stream = entry.at(0) == standardErrorTag ? stderr : stdout;
            writeToStream(stream, entry.constData() + 1, entry.size() - 1);
        };
        output.reportOverflow = [] {
            static const char warning[] =
                CORVANE_FOR_LOG("[WARNING] Log queue overflow, some messages were dropped\n");
            // The size less one leaves out the terminating zero.
            writeToStream(stdout, warning, sizeof(warning) - 1);
        };
        // The lambda shares ownership of the mutex, since an abandoned writer thread may still
        // flush after this appender is destroyed.
        output.flush = [mutex = m_consoleMutex] {
            QMutexLocker locker(mutex.get());
            std::fflush(stdout);
            std::fflush(stderr);
        };
        // The writer thread flushes after every line; unbuffered streams keep lines
        // written on other paths (a crash handler, plain printf) in order with them.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        // The thread starts inside this constructor, so the output functions must be complete by
        // now.
        m_worker =
            std::make_unique<AppenderWorker>(std::move(output), maxQueueLength, flushTimeoutMs,
                                             stopTimeoutMs, QStringLiteral("CorvaneConsoleLog"));
    }
}

ConsoleAppender::~ConsoleAppender()
{
    close();
}

void ConsoleAppender::append(const LogRecord &record, const QString &formattedText)
{
    // A line the user is shown in their own language is not shown again in English.
    if (record.level < m_minimumLevel || record.toldToUser)
        return;
    QString line = formattedText;
    if (m_colorOn)
        line = m_background.value(record.level) + m_foreground.value(record.level) + line +
               resetSequence;
    // The newline follows the reset sequence, so no colour runs into the next line.
    line += QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    const bool toStandardError = record.level >= static_cast<int>(LogLevel::Error);

    if (m_worker) {
        QByteArray entry;
        entry.reserve(bytes.size() + 1);
        entry.append(toStandardError ? standardErrorTag : standardOutputTag).append(bytes);
        m_worker->enqueue(entry);
        return;
    }
    QMutexLocker locker(m_consoleMutex.get());
    writeToStream(toStandardError ? stderr : stdout, bytes.constData(), bytes.size());
}

void ConsoleAppender::flush()
{
    if (m_worker) {
        // A writer that is stuck, or was given up on, holds the streams; flushing
        // them here would block as long as it does.
        if (m_worker->isAbandoned())
            return;
        if (m_worker->isRunning() && !m_worker->flush())
            return;
    }
    QMutexLocker locker(m_consoleMutex.get());
    std::fflush(stdout);
    std::fflush(stderr);
}

// Stopping first lets the worker write its queue before the final flush. A second call, as from
// the destructor, finds no thread to wait for.
void ConsoleAppender::close()
{
    if (m_worker)
        m_worker->stop();
    flush();
}

} // namespace Corvane

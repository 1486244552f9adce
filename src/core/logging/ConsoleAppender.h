#pragma once

#include "core/logging/IAppender.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace Corvane {

class AppenderWorker;

// Writes log lines to standard output, and lines of level Error and above to
// standard error, with ANSI colours per level when asked for and the console shows
// them (standard output is a terminal and TERM is set and not "dumb"). Synchronous,
// or with a writer thread that keeps slow consoles off the logging threads. A record that
// repeats a line the user is shown in their own language (LogRecord::toldToUser) is not
// written: the console shows that line itself.
class ConsoleAppender : public IAppender
{
public:
    static constexpr int maxQueueLength = 1000;
    static constexpr int flushTimeoutMs = 3000;
    static constexpr int stopTimeoutMs = 2000;

    ConsoleAppender(bool useColor, bool async);
    ~ConsoleAppender() override;

    void append(const LogRecord &record, const QString &formattedText) override;
    void flush() override;
    void close() override;

    // Records below `level` (a LogLevel value) are not written; all are by default. The quiet
    // console shows errors only while a log file still takes every record of the logger's level.
    void setMinimumLevel(int level) { m_minimumLevel = level; }
    int minimumLevel() const { return m_minimumLevel; }

    bool isColorEnabled() const { return m_colorOn; }
    bool isAsync() const { return m_async; }

private:
    // The first console appender that asks for colour checks the console once for
    // the whole process; a failed check is not repeated.
    static bool setUpColor();

    bool m_colorOn = false;
    bool m_async = false;
    std::atomic<int> m_minimumLevel{0};
    // Serialises direct writes and stream flushes; shared with the writer thread.
    std::shared_ptr<QMutex> m_consoleMutex;
    std::unique_ptr<AppenderWorker> m_worker;
    QHash<int, QString> m_foreground;
    QHash<int, QString> m_background;
};

} // namespace Corvane

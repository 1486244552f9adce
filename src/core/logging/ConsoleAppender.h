#pragma once

#include "core/logging/IAppender.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

namespace Corvane {

class AppenderWorker;

// Writes log lines to standard output, and lines of level Error and above to
// standard error, with ANSI colours per level when asked for and the console shows
// them (standard output is a terminal and TERM is set and not "dumb"). Synchronous,
// or with a writer thread that keeps slow consoles off the logging threads.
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

    bool isColorEnabled() const { return m_colorOn; }
    bool isAsync() const { return m_async; }

private:
    // The first console appender that asks for colour checks the console once for
    // the whole process; a failed check is not repeated.
    static bool setUpColor();

    bool m_colorOn = false;
    bool m_async = false;
    // Serialises direct writes and stream flushes; shared with the writer thread.
    std::shared_ptr<QMutex> m_consoleMutex;
    std::unique_ptr<AppenderWorker> m_worker;
    QHash<int, QString> m_foreground;
    QHash<int, QString> m_background;
};

} // namespace Corvane

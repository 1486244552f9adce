#pragma once

#include "core/logging/IAppender.h"
#include "core/logging/LogFileFailure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace Corvane {

class AppenderWorker;

// Writes log lines to one file and rolls it over once it reaches its size limit:
// the full file becomes "<base>_<yyyyMMdd_HHmmss>_<n>.<suffix>" beside it (n the
// first number not yet taken), the oldest backups are deleted so that at most
// `maxFiles` files remain, and a new file starts under the old name. The path must
// be free of ".." and "~" and lie under one of a few well-known folders. Synchronous,
// or with a writer thread. Failures never reach the logger: the appender disables
// itself and keeps the reason in lastError().
class FileAppender : public IAppender
{
public:
    static constexpr int maxQueueLength = 10000;
    static constexpr int flushTimeoutMs = 5000;
    static constexpr int stopTimeoutMs = 3000;

    FileAppender(const QString &path, qint64 maxFileSize, int maxFiles, bool async);
    ~FileAppender() override;

    void append(const LogRecord &record, const QString &formattedText) override;
    void flush() override;
    void close() override;

    bool isEnabled() const;
    QString lastError() const;
    // Why the file could not be opened when the appender was made, for the user: the system's
    // reason for a file that would not open (a folder, no permission), else what kept it from
    // being tried. Of kind None when it was opened.
    LogFileFailure openFailure() const { return m_openFailure; }
    // The absolute path of the log file; empty when the path was refused.
    QString filePath() const;
    qint64 maxFileSize() const;
    int maxFiles() const;
    bool isAsync() const { return m_async; }

    // Bounds of the writer thread's flush and stop waits, for callers that cannot
    // wait the default 5 s and 3 s.
    void setWorkerTimeouts(int flushTimeoutMs, int stopTimeoutMs);

    // Whether `path` may be used as a log file; when it may, `absolutePath` receives
    // its absolute form.
    static bool isSafePath(const QString &path, QString *absolutePath = nullptr);
    // Whether the absolute path lies below one of allowedRoots(), compared by whole
    // path components.
    static bool isUnderAllowedRoot(const QString &absolutePath);
    // The application folder, the writable application data, local data and
    // temporary locations, the home folder and the current folder, cleaned; never the
    // file-system root itself.
    static QStringList allowedRoots();

    // The absolute path of backup `number` of the log file rolled over at `time`.
    static QString backupFileName(const QString &logPath, const QDateTime &time, int number);
    // Whether `fileName` (a name in the log file's folder) counts as a backup of it.
    static bool isBackupName(const QString &logPath, const QString &fileName);

private:
    class LogFile;

    std::shared_ptr<LogFile> m_file;
    std::unique_ptr<AppenderWorker> m_worker;
    bool m_async = false;
    LogFileFailure m_openFailure;
};

} // namespace Corvane

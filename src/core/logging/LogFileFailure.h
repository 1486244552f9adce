#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace Corvane {

// Why a log file could not be opened, as the file appender found it: what kept it from being
// opened, the path concerned and, for a file the system would not open, the system's reason.
// It is carried from the appender to whoever tells the user, who says it in the run's language;
// logText() is the English the log writes.
class LogFileFailure
{
public:
    enum class Kind {
        None,                   // the file was opened
        NotBelowAllowedFolders, // the path lies outside the folders a log file may be written to
        CannotCreateFolder,     // the folder that would hold the file could not be made
        SystemError,            // the system would not open the file (a folder, no permission)
        UnreadPipe,             // a FIFO that no program reads, or a socket: it would hold the run
    };

    LogFileFailure() = default;

    // A path outside `allowedFolders` (empty when the path left them after it was checked, as
    // through a link).
    static LogFileFailure notBelowAllowedFolders(const QString &path,
                                                 const QStringList &allowedFolders);
    // `folder`, which would hold the log file, could not be made.
    static LogFileFailure cannotCreateFolder(const QString &folder);
    // The system refused `path`: its error number (0 when unknown), Qt's kind of file error and
    // the system's own words ("Is a directory").
    static LogFileFailure systemError(const QString &path, int errorCode,
                                      QFileDevice::FileError fileError, const QString &reason);

    // `path` is a FIFO that no program reads (or, with `socket`, a socket): opening it for
    // writing would wait for a reader.
    static LogFileFailure unreadPipe(const QString &path, bool socket);

    Kind kind() const { return m_kind; }
    bool isFailure() const { return m_kind != Kind::None; }
    // The log file's path, or the folder that could not be made.
    QString path() const { return m_path; }
    QStringList allowedFolders() const { return m_allowedFolders; }
    // Whether an unread pipe is a socket (else a FIFO).
    bool isSocket() const { return m_socket; }
    int errorCode() const { return m_errorCode; }
    QFileDevice::FileError fileError() const { return m_fileError; }
    // The system's words for a system error; empty for the other kinds.
    QString systemReason() const { return m_systemReason; }

    // The reason in the log's English: "not below the folders a log file may be written to
    // (<folders>)", "cannot create the folder <folder>", or the system's words. Empty for None.
    QString logText() const;

private:
    Kind m_kind = Kind::None;
    QString m_path;
    QStringList m_allowedFolders;
    int m_errorCode = 0;
    QFileDevice::FileError m_fileError = QFileDevice::NoError;
    QString m_systemReason;
    bool m_socket = false;
};

} // namespace Corvane

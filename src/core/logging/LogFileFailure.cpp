/*
 * Builds the value that records why a log file did not open, and words it for the log. Each
 * factory starts from a default object of kind None and sets just the fields its kind uses, so the
 * others keep their empty or zero defaults. logText() chooses its wording by the kind.
 */
#include "core/logging/LogFileFailure.h"

#include "utils/UnshownText.h"

namespace Corvane {

LogFileFailure LogFileFailure::notBelowAllowedFolders(const QString &path,
                                                      const QStringList &allowedFolders)
{
    LogFileFailure failure;
    failure.m_kind = Kind::NotBelowAllowedFolders;
    failure.m_path = path;
    failure.m_allowedFolders = allowedFolders;
    return failure;
}

LogFileFailure LogFileFailure::cannotCreateFolder(const QString &folder)
{
    LogFileFailure failure;
    failure.m_kind = Kind::CannotCreateFolder;
    failure.m_path = folder;
    return failure;
}

LogFileFailure LogFileFailure::systemError(const QString &path, int errorCode,
                                           QFileDevice::FileError fileError, const QString &reason)
{
    LogFileFailure failure;
    failure.m_kind = Kind::SystemError;
    failure.m_path = path;
    failure.m_errorCode = errorCode;
    failure.m_fileError = fileError;
    failure.m_systemReason = reason;
    return failure;
}

// FIFO and socket share one kind because FileAppender's non-blocking probe meets ENXIO for both;
// the flag selects the wording.
LogFileFailure LogFileFailure::unreadPipe(const QString &path, bool socket)
{
    LogFileFailure failure;
    failure.m_kind = Kind::UnreadPipe;
    failure.m_path = path;
    failure.m_socket = socket;
    return failure;
}

QString LogFileFailure::logText() const
{
    switch (m_kind) {
    case Kind::None:
        return QString();
    case Kind::NotBelowAllowedFolders: {
        const QString text =
            CORVANE_FOR_LOG(QStringLiteral("not below the folders a log file may be written to"));
        // Folders "/tmp" and "/home/ann" append " (/tmp, /home/ann)"; an empty list leaves out the
        // brackets. One arg() call takes both values, so a "%1" inside a folder name stays as it
        // is.
        return m_allowedFolders.isEmpty() ? text
                                          : QStringLiteral("%1 (%2)").arg(
                                                text, m_allowedFolders.join(QStringLiteral(", ")));
    }
    case Kind::CannotCreateFolder:
        return CORVANE_FOR_LOG(QStringLiteral("cannot create the folder ")) + m_path;
    case Kind::SystemError:
        // Carries no path: FileAppender puts it in front when it composes lastError().
        return m_systemReason;
    case Kind::UnreadPipe:
        return m_socket ? CORVANE_FOR_LOG(QStringLiteral("a socket"))
                        : CORVANE_FOR_LOG(QStringLiteral("a FIFO that no program reads"));
    }
    return QString();
}

} // namespace Corvane

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Corvane {

// Reads a small text file (a part list, a CSV or text BOM) as UTF-8 lines, within bounds: only a
// regular file (after following links) is opened, so a device, a FIFO or a folder is refused
// before any read; a file larger than the size bound or a line longer than the line bound is
// refused without reading past the bound. Line ends "\n" and "\r\n" are removed, and a UTF-8
// byte order mark at the start is dropped.
class LineFileReader
{
public:
    // A list of a hundred thousand parts, or a BOM of that many rows with long descriptions,
    // stays well inside these.
    static constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    enum class Status {
        Ok,
        Missing,        // nothing at the path
        NotRegularFile, // a folder, a device, a FIFO, a socket
        TooLarge,       // more bytes than the size bound
        CannotOpen,     // exists but cannot be read
        LineTooLong,    // a line longer than the line bound (`lineNumber` says which)
    };

    struct Result
    {
        Status status = Status::Ok;
        QStringList lines;
        qint64 lineNumber = 0; // the offending line (from 1) for LineTooLong
        qint64 fileBytes = 0;  // the size seen, for TooLarge
        QString errorText;     // the system's reason, for CannotOpen
    };

    static Result read(const QString &path, qint64 maxBytes = MaxFileBytes,
                       qsizetype maxLineLength = MaxLineLength);

    // Only the checks of the path that come before reading (Missing, NotRegularFile, TooLarge).
    static Status checkPath(const QString &path, qint64 maxBytes, qint64 *fileBytes = nullptr);
};

} // namespace Corvane

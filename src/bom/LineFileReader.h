#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <functional>

namespace Corvane {

// Reads a small text file (a part list, a CSV or text BOM) as lines, within bounds: only a
// regular file (after following links) is opened, so a device, a FIFO or a folder is refused
// before any read; a file larger than the size bound or a line longer than the line bound is
// refused without reading past the bound. "\n", "\r\n" and a lone "\r" each end a line and are
// removed. The text is UTF-8 (a byte order mark at the start is dropped), or UTF-16 when it
// starts with a UTF-16 byte order mark (little or big endian: what Windows programs save as
// "Unicode"); UTF-16 that is cut off (an odd number of bytes) or holds a surrogate without its
// pair is refused. forEachLine() hands the lines over one at a time, so what a caller keeps of a
// large file is up to the caller: the reader itself holds the file's bytes and one line (and, for
// UTF-16, the decoded text).
class LineFileReader
{
public:
    // A list of a hundred thousand parts, or a BOM of that many rows with long descriptions,
    // stays well inside these.
    static constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
    static constexpr qsizetype MaxLineLength = 64 * 1024;

    enum class Status {
        Ok,
        Missing,           // nothing at the path
        NotRegularFile,    // a folder, a device, a FIFO, a socket
        TooLarge,          // more bytes than the size bound
        CannotOpen,        // exists but cannot be read
        LineTooLong,       // a line longer than the line bound (`lineNumber` says which)
        Utf16Truncated,    // UTF-16 by its byte order mark, but an odd number of bytes
        Utf16BadSurrogate, // UTF-16 with a surrogate without its pair (`lineNumber` says where)
    };

    struct Result
    {
        Status status = Status::Ok;
        QStringList lines;
        qint64 lineNumber = 0; // the offending line (from 1) for LineTooLong, Utf16BadSurrogate
        qint64 fileBytes = 0;  // the size seen, for TooLarge
        QString errorText;     // the system's reason, for CannotOpen
    };

    static Result read(const QString &path, qint64 maxBytes = MaxFileBytes,
                       qsizetype maxLineLength = MaxLineLength);

    // Calls `line` with each line (its number from 1) in order; `lines` of the result stays
    // empty. A line longer than the bound stops the reading there, after the lines before it
    // were handed over.
    using LineHandler = std::function<void(QStringView line, qint64 lineNumber)>;
    static Result forEachLine(const QString &path, const LineHandler &line,
                              qint64 maxBytes = MaxFileBytes,
                              qsizetype maxLineLength = MaxLineLength);

    // Only the checks of the path that come before reading (Missing, NotRegularFile, TooLarge).
    static Status checkPath(const QString &path, qint64 maxBytes, qint64 *fileBytes = nullptr);

private:
    // The lines of a file that starts with a UTF-16 byte order mark (`bytes` holds it).
    static Result forEachUtf16Line(const QByteArray &bytes, bool littleEndian,
                                   const LineHandler &line, qsizetype maxLineLength);
};

} // namespace Corvane

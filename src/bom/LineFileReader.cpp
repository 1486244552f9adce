#include "bom/LineFileReader.h"

#include "utils/RegularFileCheck.h"
#include "utils/RegularFileRead.h"

#include <QFile>
#include <QStringDecoder>

#include <limits>

namespace Corvane {

namespace {

// Whether a line holds a high surrogate not followed by a low one, or a low one not after a
// high one (QStringDecoder keeps both as they are).
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

LineFileReader::Status LineFileReader::checkPath(const QString &path, qint64 maxBytes,
                                                 qint64 *fileBytes)
{
    switch (checkRegularFile(path, maxBytes, fileBytes)) {
    case RegularFileStatus::Ok:
        break;
    case RegularFileStatus::Missing:
        return Status::Missing;
    case RegularFileStatus::NotRegularFile:
        return Status::NotRegularFile;
    case RegularFileStatus::TooLarge:
        return Status::TooLarge;
    }
    return Status::Ok;
}

LineFileReader::Result LineFileReader::read(const QString &path, qint64 maxBytes,
                                            qsizetype maxLineLength)
{
    QStringList lines;
    Result result = forEachLine(
        path, [&lines](QStringView line, qint64) { lines << line.toString(); }, maxBytes,
        maxLineLength);
    if (result.status == Status::Ok)
        result.lines = std::move(lines);
    return result;
}

LineFileReader::Result LineFileReader::forEachLine(const QString &path, const LineHandler &line,
                                                   qint64 maxBytes, qsizetype maxLineLength)
{
    Result result;
    result.status = checkPath(path, maxBytes, &result.fileBytes);
    if (result.status != Status::Ok)
        return result;

    // Opened without a wait: a FIFO or a device put in its place since the look is refused too.
    QFile file;
    const RegularFileRead opened = RegularFileRead::open(path, std::numeric_limits<qint64>::max(),
                                                         &file, RegularFileRead::Links::Follow);
    if (opened.outcome == RegularFileRead::Outcome::NotRegularFile) {
        result.status = Status::NotRegularFile;
        return result;
    }
    if (!opened.ok()) {
        result.status = Status::CannotOpen;
        result.errorText = opened.reason;
        return result;
    }
    // The file may have grown since it was checked: read one byte past the bound at most.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        result.status = Status::TooLarge;
        result.fileBytes = qMax<qint64>(bytes.size(), file.size());
        return result;
    }
    file.close();

    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF"))
        return forEachUtf16Line(bytes, littleEndian, line, maxLineLength);

    // Each line is decoded on its own, so that a file of millions of short lines costs its bytes
    // and one line at a time, not a string per line. A line ends at "\n", "\r\n" or a lone
    // "\r" (older Mac programs save so); a UTF-8 sequence never contains either byte, so
    // splitting before decoding is safe.
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qint64 lineNumber = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        qsizetype next = end + 1;
        if (end < size && data[end] == '\r' && next < size && data[next] == '\n')
            ++next;
        ++lineNumber;
        const QString text = QString::fromUtf8(data + start, end - start);
        if (text.size() > maxLineLength) {
            result.status = Status::LineTooLong;
            result.lineNumber = lineNumber;
            return result;
        }
        line(text, lineNumber);
        start = next;
    }
    return result;
}

LineFileReader::Result LineFileReader::forEachUtf16Line(const QByteArray &bytes, bool littleEndian,
                                                        const LineHandler &line,
                                                        qsizetype maxLineLength)
{
    Result result;
    result.fileBytes = bytes.size();
    // Two bytes a code unit: an odd count means the file was cut off in the middle of one.
    if (bytes.size() % 2 != 0) {
        result.status = Status::Utf16Truncated;
        return result;
    }
    // The whole text is decoded at once; the byte order mark is not part of it.
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = decoder(QByteArrayView(bytes).sliced(2));

    qsizetype start = 0;
    qint64 lineNumber = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        qsizetype next = end + 1;
        if (end < size && text.at(end) == u'\r' && next < size && text.at(next) == u'\n')
            ++next;
        ++lineNumber;
        const QStringView lineText = QStringView(text).sliced(start, end - start);
        if (lineText.size() > maxLineLength) {
            result.status = Status::LineTooLong;
            result.lineNumber = lineNumber;
            return result;
        }
        if (hasUnpairedSurrogate(lineText)) {
            result.status = Status::Utf16BadSurrogate;
            result.lineNumber = lineNumber;
            return result;
        }
        line(lineText, lineNumber);
        start = next;
    }
    return result;
}

} // namespace Corvane

#include "bom/LineFileReader.h"

#include <QFile>
#include <QFileInfo>

namespace Corvane {

LineFileReader::Status LineFileReader::checkPath(const QString &path, qint64 maxBytes,
                                                 qint64 *fileBytes)
{
    // QFileInfo follows links, so a link to /dev/zero is a device here, and stat() never blocks
    // on a FIFO the way open() does.
    const QFileInfo info(path);
    if (!info.exists())
        return Status::Missing;
    if (!info.isFile())
        return Status::NotRegularFile;
    if (fileBytes)
        *fileBytes = info.size();
    if (info.size() > maxBytes)
        return Status::TooLarge;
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

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = Status::CannotOpen;
        result.errorText = file.errorString();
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

} // namespace Corvane

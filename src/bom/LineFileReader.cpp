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
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    const QString text = QString::fromUtf8(bytes);
    bytes.clear();
    qsizetype start = 0;
    qint64 lineNumber = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        ++lineNumber;
        qsizetype length = end - start;
        if (length > 0 && text.at(end - 1) == QLatin1Char('\r'))
            --length;
        if (length > maxLineLength) {
            result.status = Status::LineTooLong;
            result.lineNumber = lineNumber;
            result.lines.clear();
            return result;
        }
        result.lines << text.mid(start, length);
        start = next;
    }
    return result;
}

} // namespace Corvane

/*
 * Collects text in a memory buffer that is emptied into a temporary file when it reaches the
 * limit, and later copies the whole out to a QIODevice. A failed open or write of the temporary
 * file is remembered and makes later copies fail, so a section that lost text is not delivered
 * with a gap. writeSpooledFile and spooledText both rest on copyTo, one joining the sections in a
 * file, the other in a string.
 */
#include "export/ascii/AsciiSpool.h"

#include "export/ascii/AsciiText.h"
#include "utils/CheckedFileWrite.h"

#include <QBuffer>
#include <QFile>

namespace Corvane {

void AsciiSpool::append(const char *data, qsizetype size)
{
    if (m_failed || m_keep == Keep::Nothing)
        return;
    // Twice the limit, because the piece that crosses the limit is added before the flush:
    // 1,000,000 bytes held plus a piece of 100,000 fit without a reallocation.
    if (m_buffer.capacity() < kBufferLimit)
        m_buffer.reserve(2 * kBufferLimit);
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferLimit)
        flushBuffer();
}

bool AsciiSpool::flushBuffer()
{
    if (m_failed)
        return false;
    if (m_buffer.isEmpty())
        return true;
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>();
        if (!m_file->open()) {
            m_file.reset();
            m_failed = true;
            m_buffer.clear();
            return false;
        }
    }
    if (m_file->write(m_buffer) != m_buffer.size()) {
        m_failed = true;
        m_buffer.clear();
        return false;
    }
    m_buffer.resize(0); // keeps its capacity for the next megabyte
    return true;
}

bool AsciiSpool::copyTo(QIODevice &out)
{
    if (m_failed)
        return false;
    // A section that stayed below the limit has no file and is written straight from the buffer.
    // With a file, the tail still in the buffer must be flushed before the rewind, or the copy
    // would lack its end.
    if (m_file) {
        if (!flushBuffer() || !m_file->flush() || !m_file->seek(0))
            return false;
        while (!m_file->atEnd()) {
            const QByteArray chunk = m_file->read(kBufferLimit);
            // An empty chunk before the end means a failed read; without this test the loop would
            // not end.
            if (chunk.isEmpty() || !writeAllBytes(out, chunk))
                return false;
        }
        return true;
    }
    return writeAllBytes(out, m_buffer);
}

bool writeSpooledFile(const QString &path, const QList<AsciiSpool *> &sections, bool text,
                      const QString &openMessage, const QString &ioMessage, QStringList &messages)
{
    const auto filled = [&path](const QString &message) {
        return message.contains(QLatin1String("%1")) ? message.arg(path) : message;
    };
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (text)
        mode |= QIODevice::Text;
    if (!file.open(mode)) {
        messages.append(
            withSystemReason(filled(openMessage), CheckedFileWrite::whyNotOpened(file)));
        return false;
    }
    bool written = true;
    for (AsciiSpool *section : sections)
        written = written && section->copyTo(file);
    const bool flushed = written && file.flush();
    // The reason of a failed write or flush, asked before the close forgets it; a section
    // lost before (its temporary file) has none of this file's.
    QString reason;
    if ((!written || !flushed) && file.error() != QFileDevice::NoError)
        reason = CheckedFileWrite::reasonOf(file);
    file.close();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
        if (reason.isEmpty() && file.error() != QFileDevice::NoError)
            reason = CheckedFileWrite::reasonOf(file);
        messages.append(withSystemReason(filled(ioMessage), reason));
        return false;
    }
    return true;
}

QString spooledText(const QList<AsciiSpool *> &sections)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    for (AsciiSpool *section : sections) {
        if (!section->copyTo(buffer))
            return QString();
    }
    return QString::fromUtf8(buffer.data());
}

} // namespace Corvane

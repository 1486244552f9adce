/*
 * Builds a ZIP by hand in two stages. addFile puts each entry's local header and bytes into a
 * temporary file and keeps a small record; writeArchive later copies that file out and appends the
 * central directory and end record made from the records. archive and writeTo both ask
 * withinLimits first, because the narrowing casts rely on it. A failed temporary file is kept as a
 * flag and surfaces when the archive is asked for.
 */
#include "export/ascii/StoredZipWriter.h"

#include "export/ascii/AsciiText.h"
#include "utils/CheckedFileWrite.h"

#include <QBuffer>
#include <QFile>

#include <zlib.h>

namespace Corvane {

namespace {

// Low byte first, as ZIP wants. Higher bits are dropped silently, so the range has to be checked
// elsewhere.
void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Low half first: 0x04034B50 comes out as the bytes 50 4B 03 04.
void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

constexpr qint64 kMax16 = 0xFFFF;
constexpr qint64 kMax32 = 0xFFFFFFFFLL;

} // namespace

// Splitting at '/' makes a doubled or trailing slash show up as an empty part, so "a//b" and "a/"
// are refused.
bool StoredZipWriter::isValidEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

quint32 StoredZipWriter::crc32(const QByteArray &data)
{
    // zlib's CRC-32 (the ZIP one) works through several bytes at a time.
    return quint32(
        ::crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size())));
}

bool StoredZipWriter::addFile(const QString &name, const QByteArray &data)
{
    if (!isValidEntryName(name) || m_names.contains(name))
        return false;
    m_names.insert(name);
    Record record;
    record.name = name.toUtf8();
    record.crc = crc32(data);
    record.size = data.size();
    // Taken before the header is written, so it points at the header. An entry "a.1" of 10 bytes
    // takes 30 + 3 + 10 = 43 bytes, which puts the next one at 43.
    record.offset = m_spilled;
    m_records.append(record);
    // After one failure nothing more is written; names and records are still kept, so duplicates
    // are still refused.
    if (m_spillFailed)
        return true;
    if (!m_spill) {
        m_spill = std::make_unique<QTemporaryFile>();
        if (!m_spill->open()) {
            m_spill.reset();
            m_spillFailed = true;
            return true;
        }
    }
    QByteArray header;
    header.reserve(30 + record.name.size());
    put32(header, 0x04034B50u);
    put16(header, 20);
    put16(header, 0); // flags
    put16(header, 0); // stored
    put16(header, 0); // time
    put16(header, 0); // date
    put32(header, record.crc);
    // Stored data has equal compressed and uncompressed sizes, hence the same value twice.
    put32(header, quint32(record.size));
    put32(header, quint32(record.size));
    put16(header, quint32(record.name.size()));
    put16(header, 0);
    header += record.name;
    if (m_spill->write(header) != header.size() || m_spill->write(data) != data.size())
        m_spillFailed = true;
    m_spilled += header.size() + data.size();
    return true;
}

// Covers what is known per entry. The directory's size and offset are checked in writeArchive,
// once the directory is built.
bool StoredZipWriter::withinLimits() const
{
    if (m_spillFailed || m_records.size() > kMax16)
        return false;
    for (const Record &record : m_records) {
        if (record.name.size() > kMax16 || record.size > kMax32 || record.offset > kMax32)
            return false;
    }
    return true;
}

bool StoredZipWriter::writeArchive(QIODevice &out) const
{
    if (m_spill) {
        // Pushes buffered bytes to the file before reading it back from the start.
        if (!m_spill->flush() || !m_spill->seek(0))
            return false;
        while (!m_spill->atEnd()) {
            const QByteArray chunk = m_spill->read(1024 * 1024);
            if (chunk.isEmpty() || !writeAllBytes(out, chunk))
                return false;
        }
        // Puts the position back at the end, so that a later addFile appends rather than
        // overwrites.
        if (!m_spill->seek(m_spilled))
            return false;
    }
    QByteArray directory;
    for (const Record &record : m_records) {
        put32(directory, 0x02014B50u);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, record.crc);
        put32(directory, quint32(record.size));
        put32(directory, quint32(record.size));
        put16(directory, quint32(record.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        // The temporary file is copied to the very start of the archive, so its offsets hold there
        // unchanged.
        put32(directory, quint32(record.offset));
        directory += record.name;
    }
    // Measured before the end record joins the same buffer, since that record must not count
    // itself.
    const qint64 directorySize = directory.size();
    if (m_spilled > kMax32 || directorySize > kMax32)
        return false;
    put32(directory, 0x06054B50u);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, quint32(m_records.size()));
    put16(directory, quint32(m_records.size()));
    put32(directory, quint32(directorySize));
    put32(directory, quint32(m_spilled));
    put16(directory, 0);
    return writeAllBytes(out, directory);
}

QByteArray StoredZipWriter::archive() const
{
    if (!withinLimits())
        return QByteArray();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!writeArchive(buffer))
        return QByteArray();
    return buffer.data();
}

bool StoredZipWriter::writeTo(const QString &filePath, QString *reason) const
{
    if (!withinLimits())
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason != nullptr)
            *reason = CheckedFileWrite::whyNotOpened(file);
        return false;
    }
    const bool written = writeArchive(file);
    const bool flushed = written && file.flush();
    // Asked before the close, which forgets the reason of a failed flush.
    QString why;
    if (file.error() != QFileDevice::NoError)
        why = CheckedFileWrite::reasonOf(file);
    file.close();
    // Closing can fail on its own; an earlier reason is kept, being nearer the cause.
    if (why.isEmpty() && file.error() != QFileDevice::NoError)
        why = CheckedFileWrite::reasonOf(file);
    const bool ok = written && flushed && file.error() == QFileDevice::NoError;
    if (!ok && reason != nullptr)
        *reason = why;
    return ok;
}

} // namespace Corvane

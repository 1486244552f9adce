#include "export/ascii/StoredZipWriter.h"

#include <QFile>

#include <limits>

namespace Corvane {

namespace {

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

constexpr qint64 kMax16 = 0xFFFF;
constexpr qint64 kMax32 = 0xFFFFFFFFLL;

} // namespace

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
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

bool StoredZipWriter::addFile(const QString &name, const QByteArray &data)
{
    if (!isValidEntryName(name))
        return false;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.name == name)
            return false;
    }
    m_entries.append({name, data});
    return true;
}

QByteArray StoredZipWriter::archive() const
{
    if (m_entries.size() > kMax16)
        return QByteArray();
    struct Central
    {
        QByteArray name;
        quint32 crc;
        quint32 size;
        quint32 offset;
    };
    QByteArray out;
    QList<Central> records;
    for (const Entry &entry : m_entries) {
        const QByteArray name = entry.name.toUtf8();
        const qint64 offset = out.size();
        if (name.size() > kMax16 || entry.data.size() > kMax32 || offset > kMax32)
            return QByteArray();
        const quint32 crc = crc32(entry.data);
        put32(out, 0x04034B50u);
        put16(out, 20);
        put16(out, 0); // flags
        put16(out, 0); // stored
        put16(out, 0); // time
        put16(out, 0); // date
        put32(out, crc);
        put32(out, quint32(entry.data.size()));
        put32(out, quint32(entry.data.size()));
        put16(out, quint32(name.size()));
        put16(out, 0);
        out += name;
        out += entry.data;
        records.append({name, crc, quint32(entry.data.size()), quint32(offset)});
    }
    const qint64 directory = out.size();
    for (const Central &record : std::as_const(records)) {
        put32(out, 0x02014B50u);
        put16(out, 20);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, record.crc);
        put32(out, record.size);
        put32(out, record.size);
        put16(out, quint32(record.name.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, record.offset);
        out += record.name;
    }
    const qint64 directorySize = out.size() - directory;
    if (directory > kMax32 || directorySize > kMax32)
        return QByteArray();
    put32(out, 0x06054B50u);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(records.size()));
    put16(out, quint32(records.size()));
    put32(out, quint32(directorySize));
    put32(out, quint32(directory));
    put16(out, 0);
    return out;
}

bool StoredZipWriter::writeTo(const QString &filePath) const
{
    const QByteArray bytes = archive();
    if (bytes.isEmpty())
        return false; // even an empty archive has its 22-byte end record
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    const bool flushed = file.flush();
    file.close();
    return written && flushed && file.error() == QFileDevice::NoError;
}

} // namespace Corvane

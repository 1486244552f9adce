#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

namespace Corvane {

// Appends the elements of an Altium stream to a byte array owned by the caller: little-endian
// numbers, Latin-1 strings with length prefixes (cut to 255 bytes; characters above U+00FF
// become '?'), size-prefixed blocks and text records. Blocks nest: beginBlock leaves a
// placeholder header that the matching endBlock fills with the payload length and the flag.
class AltiumStreamWriter
{
public:
    explicit AltiumStreamWriter(QByteArray &target)
        : m_target(target)
    {}

    void beginBlock(quint8 flag);
    void endBlock();

    void writeByte(quint8 value) { *grow(1) = static_cast<char>(value); }
    void writeInt16(qint16 value) { writeUInt16(static_cast<quint16>(value)); }
    void writeUInt16(quint16 value) { qToLittleEndian(value, grow(2)); }
    void writeInt32(qint32 value) { writeUInt32(static_cast<quint32>(value)); }
    void writeUInt32(quint32 value) { qToLittleEndian(value, grow(4)); }
    void writeDouble(double value);
    // Bytes held elsewhere than the target.
    void writeBytes(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(grow(bytes.size()), bytes.data(), size_t(bytes.size()));
    }
    void writeZeros(qsizetype count) { writeRepeatedByte(0, count); }
    // `count` times the same byte, or the same number.
    void writeRepeatedByte(quint8 value, qsizetype count);
    void writeRepeatedInt32(qint32 value, qsizetype count);
    // uint8 length, then the Latin-1 bytes.
    void writePascalString(const QString &text);
    // uint32 length + 1, uint8 length, then the Latin-1 bytes.
    void writeSizedPascalString(const QString &text);
    // A block of flag 0 around uint8 length, the Latin-1 bytes and a NUL.
    void writeCStringBlock(const QString &text);
    // uint32 byte count + 1, the bytes, a NUL.
    void writeTextRecord(const QByteArray &bytes);

    // The Latin-1 form that the string writers store: at most 255 bytes.
    static QByteArray latin1Cut(const QString &text);

    qsizetype size() const { return m_target.size(); }

private:
    // Room for `count` more bytes at the end of the target; where they begin.
    char *grow(qsizetype count)
    {
        const qsizetype at = m_target.size();
        m_target.resize(at + count);
        return m_target.data() + at;
    }

    QByteArray &m_target;
    QList<qsizetype> m_blocks; // offsets of the open block headers, innermost last
};

} // namespace Corvane

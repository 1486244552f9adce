/*
 * Builds binary stream data by growing the caller's byte array at its end, so elements land in
 * call order. The composite writers reduce to the same few primitives, and only closing a block
 * goes back to change bytes already written. Open blocks are tracked as offsets rather than
 * pointers, because growing the array may move its storage.
 */
#include "export/altium/AltiumStreamWriter.h"

#include <QtEndian>

#include <cstring>

namespace Corvane {

void AltiumStreamWriter::beginBlock(quint8 flag)
{
    m_blocks.append(m_target.size());
    writeByte(flag);
    writeZeros(3);
}

void AltiumStreamWriter::endBlock()
{
    if (m_blocks.isEmpty())
        return;
    const qsizetype offset = m_blocks.takeLast();
    // The flag waits in the header's first byte until the payload length is known, then moves to
    // the top byte. Flag 1 with 5 payload bytes gives 0x01000005, stored as 05 00 00 01.
    const auto flag = static_cast<quint8>(m_target.at(offset));
    const auto payload = static_cast<quint32>(m_target.size() - offset - 4);
    const quint32 header = (payload & 0xFFFFFFu) | (quint32(flag) << 24);
    qToLittleEndian(header, m_target.data() + offset);
}

void AltiumStreamWriter::writeRepeatedByte(quint8 value, qsizetype count)
{
    if (count > 0)
        std::memset(grow(count), value, size_t(count));
}

void AltiumStreamWriter::writeRepeatedInt32(qint32 value, qsizetype count)
{
    if (count <= 0)
        return;
    char bytes[4];
    qToLittleEndian(static_cast<quint32>(value), bytes);
    char *out = grow(4 * count);
    for (qsizetype i = 0; i < count; ++i, out += 4)
        std::memcpy(out, bytes, 4);
}

void AltiumStreamWriter::writeDouble(double value)
{
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    qToLittleEndian(bits, grow(8));
}

QByteArray AltiumStreamWriter::latin1Cut(const QString &text)
{
    // The cut keeps the length within the single byte that the string writers put before the text.
    return text.toLatin1().left(255);
}

void AltiumStreamWriter::writePascalString(const QString &text)
{
    const QByteArray bytes = latin1Cut(text);
    writeByte(static_cast<quint8>(bytes.size()));
    writeBytes(bytes);
}

void AltiumStreamWriter::writeSizedPascalString(const QString &text)
{
    const QByteArray bytes = latin1Cut(text);
    // The outer size also counts the inner length byte: "AB" stores 3, then 2, then the two
    // characters.
    writeUInt32(static_cast<quint32>(bytes.size() + 1));
    writeByte(static_cast<quint8>(bytes.size()));
    writeBytes(bytes);
}

void AltiumStreamWriter::writeCStringBlock(const QString &text)
{
    const QByteArray bytes = latin1Cut(text);
    beginBlock(0);
    writeByte(static_cast<quint8>(bytes.size()));
    writeBytes(bytes);
    writeByte(0);
    endBlock();
}

void AltiumStreamWriter::writeTextRecord(const QByteArray &bytes)
{
    writeUInt32(static_cast<quint32>(bytes.size() + 1));
    writeBytes(bytes);
    writeByte(0);
}

} // namespace Corvane

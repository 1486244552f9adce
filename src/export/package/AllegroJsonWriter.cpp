/*
 * Produces indented JSON in a byte buffer that is used as a plain memory area with its own fill
 * mark. Values and opening brackets pass through beforeValue, which decides from the container
 * stack and the after-key flag whether a comma, a line break and indentation are due. Closing a
 * container pops the stack and may hand the gathered text to the device. The caller keeps the
 * order: a key only inside an open object, one value after each key, a matching end for each
 * begin, and finish last when there is a device.
 */
#include "export/package/AllegroJsonWriter.h"

#include "export/core/DecimalText.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvane {

namespace {

constexpr qsizetype kSendSize = 256 * 1024;

char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

} // namespace

AllegroJsonWriter::AllegroJsonWriter(QIODevice *device)
    : m_device(device)
{
    // With a device the buffer starts a little above the sending threshold, since the text is only
    // sent when a container closes and may run past the threshold by then.
    m_text.resize(device ? kSendSize + 4096 : 4096);
}

// The text is written through a pointer into room made ahead: QByteArray's own append of a few
// bytes goes through its general insert, which costs more than the text it adds.
char *AllegroJsonWriter::room(qsizetype count)
{
    // At least doubling keeps repeated growth cheap, and the maximum covers a single request
    // larger than that. Growing may move the buffer, so a pointer from an earlier call must not be
    // used afterwards.
    if (m_text.size() - m_used < count)
        m_text.resize(std::max(2 * m_text.size(), m_used + count));
    return m_text.data() + m_used;
}

void AllegroJsonWriter::put(const char *bytes, qsizetype count)
{
    std::memcpy(room(count), bytes, size_t(count));
    used(count);
}

qsizetype AllegroJsonWriter::writeIndent(char *at) const
{
    const qsizetype width = 4 * m_empty.size();
    std::memset(at, ' ', size_t(width));
    return width;
}

void AllegroJsonWriter::indent()
{
    const qsizetype width = 4 * m_empty.size();
    used(writeIndent(room(width)));
}

// An element of an array is placed on its own line; a member's value follows its key.
void AllegroJsonWriter::beforeValue()
{
    // The value stays on the line of its key, which has already written the comma and the
    // indentation.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.isEmpty())
        return;
    // The first element needs no line break, because the opening bracket was written with one.
    if (!m_empty.last())
        put(",\n", 2);
    m_empty.last() = false;
    indent();
}

void AllegroJsonWriter::key(QLatin1String name)
{
    // ",\n", the indentation, the quoted name and ": ".
    char *const start = room(2 + 4 * m_empty.size() + name.size() + 4);
    // Needs an open container, as the top of the stack is read. The room is for the longest case;
    // a first member skips the comma and line break, so only the bytes really written are taken.
    char *at = start;
    if (!m_empty.last()) {
        *at++ = ',';
        *at++ = '\n';
    }
    m_empty.last() = false;
    at += writeIndent(at);
    // Keys are this writer's own plain names: nothing in them needs escaping.
    *at++ = '"';
    std::memcpy(at, name.data(), size_t(name.size()));
    at += name.size();
    *at++ = '"';
    *at++ = ':';
    *at++ = ' ';
    used(at - start);
    m_afterKey = true;
}

void AllegroJsonWriter::member(QLatin1String name, double number)
{
    key(name);
    // This overload does not pass through beforeValue and must clear the flag itself, or the next
    // element would be placed as if it followed a key.
    m_afterKey = false;
    // Not a JSON number: written as null, as QJsonDocument does.
    if (std::isfinite(number))
        used(DecimalText::writeShortest(number, room(DecimalText::kShortestSize)));
    else
        put("null", 4);
}

void AllegroJsonWriter::beginObject()
{
    beforeValue();
    put("{\n", 2);
    m_empty.append(true);
}

void AllegroJsonWriter::endObject()
{
    if (!m_empty.last())
        put('\n');
    // Popped before indenting, so that the bracket lines up with the line that opened the
    // container.
    m_empty.removeLast();
    indent();
    put('}');
    if (m_empty.isEmpty())
        put('\n');
    sendIfLarge();
}

void AllegroJsonWriter::beginArray()
{
    beforeValue();
    put("[\n", 2);
    m_empty.append(true);
}

void AllegroJsonWriter::endArray()
{
    if (!m_empty.last())
        put('\n');
    m_empty.removeLast();
    indent();
    put(']');
    sendIfLarge();
}

void AllegroJsonWriter::value(double number)
{
    beforeValue();
    // Not a JSON number: written as null, as QJsonDocument does.
    if (std::isfinite(number))
        used(DecimalText::writeShortest(number, room(DecimalText::kShortestSize)));
    else
        put("null", 4);
}

void AllegroJsonWriter::value(int number)
{
    beforeValue();
    const QByteArray text = QByteArray::number(number);
    put(text.constData(), text.size());
}

void AllegroJsonWriter::value(bool flag)
{
    beforeValue();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
}

void AllegroJsonWriter::value(const QString &text)
{
    beforeValue();
    put('"');
    escaped(text);
    put('"');
}

void AllegroJsonWriter::value(QLatin1String text)
{
    beforeValue();
    put('"');
    for (const char c : text) {
        const auto unit = static_cast<uchar>(c);
        // Latin-1 codes equal the first 256 Unicode code points, so the upper half needs two UTF-8
        // bytes: 0xE9 becomes 0xC3 0xA9.
        if (unit < 0x80) {
            escapedAscii(unit);
        } else {
            put(char(0xc0 | (unit >> 6)));
            put(char(0x80 | (unit & 0x3f)));
        }
    }
    put('"');
}

void AllegroJsonWriter::value(const QStringList &texts)
{
    beginArray();
    for (const QString &text : texts)
        value(text);
    endArray();
}

void AllegroJsonWriter::escapedAscii(uint unit)
{
    if (unit >= 0x20 && unit != '"' && unit != '\\') {
        put(char(unit));
        return;
    }
    put('\\');
    switch (unit) {
    case '"':
        put('"');
        break;
    case '\\':
        put('\\');
        break;
    case '\b':
        put('b');
        break;
    case '\f':
        put('f');
        break;
    case '\n':
        put('n');
        break;
    case '\r':
        put('r');
        break;
    case '\t':
        put('t');
        break;
    default:
        put("u00", 3);
        put(hexDigit(unit >> 4));
        put(hexDigit(unit & 0xf));
    }
}

// UTF-8; '"', '\\' and control characters escaped (\b \f \n \r \t, else \u00xx), and a lone
// surrogate written as its \uxxxx escape.
void AllegroJsonWriter::escaped(QStringView text)
{
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t unit = *at++;
        if (unit < 0x80) {
            escapedAscii(unit);
        } else if (unit < 0x800) {
            put(char(0xc0 | (unit >> 6)));
            put(char(0x80 | (unit & 0x3f)));
        } else if (!QChar::isSurrogate(unit)) {
            put(char(0xe0 | (unit >> 12)));
            put(char(0x80 | ((unit >> 6) & 0x3f)));
            put(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && at != end && QChar::isLowSurrogate(*at)) {
            // The pair is joined and its second unit consumed: D83D DE00 is U+1F600, written as F0
            // 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(unit, *at++);
            put(char(0xf0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3f)));
            put(char(0x80 | ((code >> 6) & 0x3f)));
            put(char(0x80 | (code & 0x3f)));
        } else {
            put("\\u", 2);
            put(hexDigit((unit >> 12) & 0xf));
            put(hexDigit((unit >> 8) & 0xf));
            put(hexDigit((unit >> 4) & 0xf));
            put(hexDigit(unit & 0xf));
        }
    }
}

void AllegroJsonWriter::sendIfLarge()
{
    if (m_device && m_used >= kSendSize) {
        // After one failed or short write nothing more is sent, yet the buffer is still emptied,
        // so memory stays bounded until finish reports the failure.
        if (!m_failed && m_device->write(m_text.constData(), m_used) != m_used)
            m_failed = true;
        m_used = 0; // the room stays
    }
}

const QByteArray &AllegroJsonWriter::bytes()
{
    // Cuts off the spare room. The reference is to the live buffer, so later writes change what it
    // shows.
    m_text.resize(m_used);
    return m_text;
}

bool AllegroJsonWriter::finish()
{
    if (!m_device)
        return true;
    if (!m_failed && m_used > 0 && m_device->write(m_text.constData(), m_used) != m_used)
        m_failed = true;
    m_used = 0; // the room stays
    return !m_failed;
}

} // namespace Corvane

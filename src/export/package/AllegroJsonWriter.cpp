#include "export/package/AllegroJsonWriter.h"

#include "export/core/DecimalText.h"

#include <QIODevice>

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
    m_text.reserve(device ? kSendSize + 4096 : 4096);
}

// Appends by copying into the grown array: QByteArray's own append of several bytes goes
// through its general insert, which costs more than the text it adds.
void AllegroJsonWriter::put(const char *bytes, qsizetype count)
{
    const qsizetype at = m_text.size();
    m_text.resize(at + count);
    std::memcpy(m_text.data() + at, bytes, size_t(count));
}

void AllegroJsonWriter::indent()
{
    static const QByteArray spaces(256, ' ');
    qsizetype width = 4 * m_empty.size();
    for (; width > spaces.size(); width -= spaces.size())
        put(spaces.constData(), spaces.size());
    put(spaces.constData(), width);
}

// An element of an array is placed on its own line; a member's value follows its key.
void AllegroJsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.isEmpty())
        return;
    if (!m_empty.last())
        put(",\n", 2);
    m_empty.last() = false;
    indent();
}

void AllegroJsonWriter::key(QLatin1String name)
{
    if (!m_empty.last())
        put(",\n", 2);
    m_empty.last() = false;
    indent();
    // Keys are this writer's own plain names: nothing in them needs escaping.
    m_text.append('"');
    put(name.data(), name.size());
    put("\": ", 3);
    m_afterKey = true;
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
        m_text.append('\n');
    m_empty.removeLast();
    indent();
    m_text.append('}');
    if (m_empty.isEmpty())
        m_text.append('\n');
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
        m_text.append('\n');
    m_empty.removeLast();
    indent();
    m_text.append(']');
    sendIfLarge();
}

void AllegroJsonWriter::value(double number)
{
    beforeValue();
    // Not a JSON number: written as null, as QJsonDocument does.
    if (std::isfinite(number))
        DecimalText::appendShortest(m_text, number);
    else
        put("null", 4);
}

void AllegroJsonWriter::value(int number)
{
    beforeValue();
    put(QByteArray::number(number));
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
    m_text.append('"');
    escaped(text);
    m_text.append('"');
}

void AllegroJsonWriter::value(QLatin1String text)
{
    beforeValue();
    m_text.append('"');
    for (const char c : text) {
        const auto unit = static_cast<uchar>(c);
        if (unit < 0x80) {
            escapedAscii(unit);
        } else {
            m_text.append(char(0xc0 | (unit >> 6)));
            m_text.append(char(0x80 | (unit & 0x3f)));
        }
    }
    m_text.append('"');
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
        m_text.append(char(unit));
        return;
    }
    m_text.append('\\');
    switch (unit) {
    case '"':
        m_text.append('"');
        break;
    case '\\':
        m_text.append('\\');
        break;
    case '\b':
        m_text.append('b');
        break;
    case '\f':
        m_text.append('f');
        break;
    case '\n':
        m_text.append('n');
        break;
    case '\r':
        m_text.append('r');
        break;
    case '\t':
        m_text.append('t');
        break;
    default:
        put("u00", 3);
        m_text.append(hexDigit(unit >> 4));
        m_text.append(hexDigit(unit & 0xf));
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
            m_text.append(char(0xc0 | (unit >> 6)));
            m_text.append(char(0x80 | (unit & 0x3f)));
        } else if (!QChar::isSurrogate(unit)) {
            m_text.append(char(0xe0 | (unit >> 12)));
            m_text.append(char(0x80 | ((unit >> 6) & 0x3f)));
            m_text.append(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && at != end && QChar::isLowSurrogate(*at)) {
            const char32_t code = QChar::surrogateToUcs4(unit, *at++);
            m_text.append(char(0xf0 | (code >> 18)));
            m_text.append(char(0x80 | ((code >> 12) & 0x3f)));
            m_text.append(char(0x80 | ((code >> 6) & 0x3f)));
            m_text.append(char(0x80 | (code & 0x3f)));
        } else {
            put("\\u", 2);
            m_text.append(hexDigit((unit >> 12) & 0xf));
            m_text.append(hexDigit((unit >> 8) & 0xf));
            m_text.append(hexDigit((unit >> 4) & 0xf));
            m_text.append(hexDigit(unit & 0xf));
        }
    }
}

void AllegroJsonWriter::sendIfLarge()
{
    if (m_device && m_text.size() >= kSendSize) {
        if (!m_failed && m_device->write(m_text) != m_text.size())
            m_failed = true;
        m_text.resize(0); // keeps its capacity
    }
}

bool AllegroJsonWriter::finish()
{
    if (!m_device)
        return true;
    if (!m_failed && !m_text.isEmpty() && m_device->write(m_text) != m_text.size())
        m_failed = true;
    m_text.resize(0); // keeps its capacity
    return !m_failed;
}

} // namespace Corvane

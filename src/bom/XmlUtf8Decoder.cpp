#include "bom/XmlUtf8Decoder.h"

#include <QRegularExpression>

namespace Corvane {

namespace {

// An XML declaration ends within this many bytes, or is taken for none that can be read.
constexpr qsizetype kMostDeclarationBytes = 4096;
// An encoding's name is kept for a report up to this many characters.
constexpr qsizetype kMostEncodingNameLength = 40;

struct Mark
{
    const char *bytes;
    int size;
    QStringConverter::Encoding encoding;
    bool skipped; // a byte order mark, not the document's first character
    int unit;     // bytes a character of the declaration takes
};

// Byte order marks, then the first characters "<?" in the encodings that tell themselves by
// them; the longer before the shorter.
const Mark kMarks[] = {
    {"\x00\x00\xFE\xFF", 4, QStringConverter::Utf32BE, true, 4},
    {"\xFF\xFE\x00\x00", 4, QStringConverter::Utf32LE, true, 4},
    {"\xEF\xBB\xBF", 3, QStringConverter::Utf8, true, 1},
    {"\xFE\xFF", 2, QStringConverter::Utf16BE, true, 2},
    {"\xFF\xFE", 2, QStringConverter::Utf16LE, true, 2},
    {"\x00\x00\x00\x3C", 4, QStringConverter::Utf32BE, false, 4},
    {"\x3C\x00\x00\x00", 4, QStringConverter::Utf32LE, false, 4},
    {"\x00\x3C\x00\x3F", 4, QStringConverter::Utf16BE, false, 2},
    {"\x3C\x00\x3F\x00", 4, QStringConverter::Utf16LE, false, 2},
};

} // namespace

bool XmlUtf8Decoder::pass(const char *data, qint64 size, QByteArray *out)
{
    if (m_fault != Fault::None)
        return false;
    if (m_decided)
        return decode(data, size, out);
    m_head.append(data, size);
    return decide(false, out) || m_fault == Fault::None;
}

bool XmlUtf8Decoder::finish(QByteArray *out)
{
    if (m_fault != Fault::None)
        return false;
    return m_decided || decide(true, out);
}

bool XmlUtf8Decoder::decide(bool atEnd, QByteArray *out)
{
    // Four bytes tell a mark or the width of the characters.
    if (m_head.size() < 4 && !atEnd)
        return false;
    const Mark *mark = nullptr;
    for (const Mark &candidate : kMarks) {
        if (m_head.startsWith(QByteArrayView(candidate.bytes, candidate.size))) {
            mark = &candidate;
            break;
        }
    }
    const qsizetype skipped = mark != nullptr && mark->skipped ? mark->size : 0;
    const int unit = mark != nullptr ? mark->unit : 1;
    // The declaration is in ASCII letters, whatever the encoding: read at the width of the
    // encoding's characters, as Latin-1 where they are bytes.
    const QByteArrayView rest = QByteArrayView(m_head).sliced(skipped);
    const QString provisional = mark != nullptr && unit > 1
                                    ? QStringDecoder(mark->encoding).decode(rest)
                                    : QString::fromLatin1(rest);
    QString declaration;
    qsizetype declarationBytes = 0;
    if (provisional.size() < 6 && !atEnd && QStringLiteral("<?xml ").startsWith(provisional))
        return false;
    static const QRegularExpression start(QStringLiteral("^<\\?xml[ \\t\\r\\n]"));
    if (start.match(provisional).hasMatch()) {
        // Looked for in the first bytes only, however many came at once.
        const qsizetype end = QStringView(provisional)
                                  .left(kMostDeclarationBytes / unit)
                                  .indexOf(QLatin1String("?>"));
        if (end < 0) {
            if (!atEnd && m_head.size() < kMostDeclarationBytes)
                return false;
            m_fault = Fault::BadDeclaration;
            return false;
        }
        declaration = provisional.left(end + 2);
        declarationBytes = (end + 2) * unit;
    }
    static const QRegularExpression encodingAttribute(
        QStringLiteral("[ \\t\\r\\n]+encoding[ \\t\\r\\n]*=[ \\t\\r\\n]*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch named = encodingAttribute.match(declaration);
    if (mark != nullptr) {
        m_decoder = QStringDecoder(mark->encoding);
        m_encoding = QString::fromLatin1(QStringConverter::nameForEncoding(mark->encoding));
    } else if (named.hasMatch()) {
        m_encoding = named.captured(2).left(kMostEncodingNameLength);
        m_decoder = QStringDecoder(named.captured(2).toLatin1().constData());
    } else {
        m_decoder = QStringDecoder(QStringConverter::Utf8);
        m_encoding = QStringLiteral("UTF-8");
    }
    if (!m_decoder.isValid()) {
        m_fault = Fault::UnsupportedEncoding;
        return false;
    }
    m_decided = true;
    if (named.hasMatch())
        declaration.remove(named.capturedStart(0), named.capturedLength(0));
    out->append(declaration.toUtf8());
    const QByteArray head = std::exchange(m_head, {});
    return decode(head.constData() + skipped + declarationBytes,
                  head.size() - skipped - declarationBytes, out);
}

bool XmlUtf8Decoder::decode(const char *data, qint64 size, QByteArray *out)
{
    const QString text = m_decoder.decode(QByteArrayView(data, size));
    if (m_decoder.hasError()) {
        m_fault = Fault::BadlyEncoded;
        return false;
    }
    out->append(text.toUtf8());
    return true;
}

} // namespace Corvane

/*
 * Builds the text of a LibrePCB file and the names, numbers and identifiers that go into it. The
 * node methods append to one growing body and return the writer, so calls chain; the count of open
 * nodes is the only structure kept, and it lets closeNode and toText balance the parentheses.
 * toText wraps the body in the root name. In discarding mode the same calls keep the count but add
 * no text. The free functions need no writer and turn raw values into tokens or accepted names.
 */
#include "export/librepcb/SExpressionWriter.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <cmath>

namespace Corvane {

SExpressionWriter::SExpressionWriter(const QString &rootName)
    : m_rootName(rootName)
{}

SExpressionWriter &SExpressionWriter::openNode(const QString &name)
{
    // Counted before the discarding test, so that openNodes reports the same depth whether or not
    // text is kept.
    ++m_openNodes;
    if (m_discarding)
        return *this;
    m_body += QLatin1String(" (");
    m_body += name;
    return *this;
}

SExpressionWriter &SExpressionWriter::addToken(const QString &text)
{
    if (m_discarding)
        return *this;
    m_body += QLatin1Char(' ');
    m_body += text;
    return *this;
}

SExpressionWriter &SExpressionWriter::addString(const QString &text)
{
    if (m_discarding)
        return *this;
    m_body += QLatin1Char(' ');
    m_body += quoteLibrePcbString(text);
    return *this;
}

SExpressionWriter &SExpressionWriter::addNumber(double value)
{
    if (m_discarding)
        return *this;
    m_body += QLatin1Char(' ');
    m_body += formatLibrePcbNumber(value);
    return *this;
}

SExpressionWriter &SExpressionWriter::closeNode()
{
    // A surplus close is ignored; otherwise the count would go negative and the body would gain a
    // parenthesis without a partner.
    if (m_openNodes > 0) {
        if (!m_discarding)
            m_body += QLatin1String(" )");
        --m_openNodes;
    }
    return *this;
}

SExpressionWriter &SExpressionWriter::addRawNode(const QString &name, const QString &value)
{
    return openNode(name).addToken(value).closeNode();
}

SExpressionWriter &SExpressionWriter::addStringNode(const QString &name, const QString &value)
{
    return openNode(name).addString(value).closeNode();
}

SExpressionWriter &SExpressionWriter::addNumberNode(const QString &name, double value)
{
    return openNode(name).addNumber(value).closeNode();
}

SExpressionWriter &SExpressionWriter::addPointNode(const QString &name, double x, double y)
{
    return openNode(name).addNumber(x).addNumber(y).closeNode();
}

SExpressionWriter &SExpressionWriter::addNameNode(const QString &text)
{
    return addStringNode(QStringLiteral("name"), text);
}

SExpressionWriter &SExpressionWriter::addDescriptionNode(const QString &text)
{
    return addStringNode(QStringLiteral("description"), text);
}

void SExpressionWriter::writeElementHeader(const QString &identifier, const QString &name,
                                           const QString &description, const QString &rootName,
                                           const QString &generator)
{
    // The body and the node count start afresh, but the discarding mode stays as it was set.
    m_rootName = rootName;
    m_body.clear();
    m_openNodes = 0;
    addToken(identifier);
    addNameNode(name);
    addDescriptionNode(description);
    addStringNode(QStringLiteral("keywords"), QString());
    addStringNode(QStringLiteral("author"), QStringLiteral("Corvane"));
    addStringNode(QStringLiteral("version"), QStringLiteral("0.1"));
    addRawNode(QStringLiteral("created"), m_discarding ? QString() : librePcbTimestamp());
    addRawNode(QStringLiteral("deprecated"), QStringLiteral("false"));
    if (!generator.isEmpty())
        addStringNode(QStringLiteral("generated_by"), generator);
}

QString SExpressionWriter::toText()
{
    // The closing parentheses go into the body for good, so a second call finds no node open and
    // gives the same text.
    while (m_openNodes > 0)
        closeNode();
    if (m_discarding)
        return QString();
    QString text;
    text.reserve(m_rootName.size() + m_body.size() + 3);
    text += QLatin1Char('(');
    text += m_rootName;
    text += m_body;
    text += QLatin1String(")\n");
    return text;
}

QString formatLibrePcbNumber(double value)
{
    // The negated comparison also catches NaN, which is not greater than anything and so becomes
    // 0.0.
    if (!(std::abs(value) > 1e-12))
        return QStringLiteral("0.0");
    // QString::number never consults the locale.
    QString text = QString::number(value, 'f', 6);
    // 10 starts as 10.000000, is cut to "10." and gets one zero back; 2.54 starts as 2.540000 and
    // stops at 2.54. The point ends the cut, so zeros of the whole part stay.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('0');
    return text;
}

QString formatLibrePcbBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString quoteLibrePcbString(const QString &text)
{
    QString escaped = text;
    // Backslashes go first: later, this step would double the ones that the other two replacements
    // add.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString librePcbTimestamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

namespace {

constexpr qsizetype kMaxElementNameLength = 70;
constexpr qsizetype kMaxCircuitNameLength = 32;

bool isCircuitCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           QStringView(u"-_+/!?@#$").contains(c);
}

QString circuitName(const QString &text)
{
    // Decomposing first saves the base letters: an accented e splits into e and a combining mark,
    // and only the mark is dropped below. A superscript two likewise becomes a plain 2.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).trimmed();
    QString cleaned;
    for (const QChar c : decomposed) {
        if (c.isSpace())
            cleaned += QLatin1Char('_');
        else if (isCircuitCharacter(c))
            cleaned += c;
    }
    return cleaned.left(kMaxCircuitNameLength);
}

} // namespace

QString cleanLibrePcbName(const QString &name)
{
    QString mapped;
    for (const QChar c : name.trimmed()) {
        const QChar::Category category = c.category();
        // The two range tests rely on the order of QChar's categories, where the number kinds and
        // the letter kinds each stand together.
        const bool letterOrNumber =
            (category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other) ||
            (category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other);
        if (letterOrNumber || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
            c == QLatin1Char('_'))
            mapped += c;
        else
            mapped += QLatin1Char('_');
    }
    QString collapsed;
    for (const QChar c : std::as_const(mapped)) {
        if (c == QLatin1Char(' ') && (collapsed.isEmpty() || collapsed.endsWith(c)))
            continue;
        collapsed += c;
    }
    collapsed = collapsed.trimmed();
    // A name of blanks alone ends here. Below, the text is trimmed again because the cut at the
    // limit may leave a blank at the end.
    if (collapsed.isEmpty())
        return QStringLiteral("Corvane");
    // LibrePCB refuses element names beyond 70 characters or with outer blanks.
    return collapsed.left(kMaxElementNameLength).trimmed();
}

QString cleanLibrePcbCircuitName(const QString &name, const QString &fallback)
{
    QString cleaned = circuitName(name);
    if (cleaned.isEmpty())
        cleaned = circuitName(fallback);
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("_");
    return cleaned;
}

QString librePcbUuid(const QString &kind, const QString &name, int index)
{
    // The same kind, name and index give the same identifier on every run, so any change to this
    // prefix or to the separators renames all elements.
    QByteArray seed = QByteArrayLiteral("Corvane/LibrePCB/2/");
    seed += kind.toUtf8();
    seed += '/';
    seed += name.toUtf8();
    if (index >= 0) {
        seed += '/';
        seed += QByteArray::number(index);
    }
    QByteArray bytes = QCryptographicHash::hash(seed, QCryptographicHash::Sha1);
    // The upper four bits of byte 6 become 4 and the upper two bits of byte 8 become binary 10:
    // 0xA7 turns into 0x47, and 0xFF into 0xBF.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    // The first 16 bytes as 8-4-4-4-12 lower-case hex digits.
    static const char digits[] = "0123456789abcdef";
    // 32 digits and 4 hyphens fill the array exactly; there is no terminating zero, so the length
    // is passed along below.
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        const quint8 byte = quint8(bytes[i]);
        text[at++] = digits[byte >> 4];
        text[at++] = digits[byte & 0x0F];
    }
    return QString::fromLatin1(text, int(sizeof(text)));
}

} // namespace Corvane

#pragma once

#include <QString>
#include <QStringList>

namespace Corvane {

// Builder of one LibrePCB S-expression file. The whole file is one line: "(" + root name,
// then every token preceded by one space, then ")" and a line feed. Nodes are only runs of
// tokens between "(name" and ")"; toText closes whatever is still open. Numbers, strings and
// identifiers are turned into tokens by the helpers below, never by the caller.
class SExpressionWriter
{
public:
    explicit SExpressionWriter(const QString &rootName = QString());

    SExpressionWriter &openNode(const QString &name);
    // Appends the text unchanged (an identifier, a number, a keyword, a time).
    SExpressionWriter &addToken(const QString &text);
    // Appends the text quoted by quoteLibrePcbString.
    SExpressionWriter &addString(const QString &text);
    // Appends formatLibrePcbNumber of the value.
    SExpressionWriter &addNumber(double value);
    // Does nothing when no node is open.
    SExpressionWriter &closeNode();

    // (name value) with value raw, quoted or a number, closed.
    SExpressionWriter &addRawNode(const QString &name, const QString &value);
    SExpressionWriter &addStringNode(const QString &name, const QString &value);
    SExpressionWriter &addNumberNode(const QString &name, double value);
    SExpressionWriter &addPointNode(const QString &name, double x, double y);
    SExpressionWriter &addNameNode(const QString &text);
    SExpressionWriter &addDescriptionNode(const QString &text);

    // Resets the writer and writes the head every library element shares: the identifier,
    // name, description, empty keywords, author, version, the creation time (UTC now),
    // deprecated false and, for a non-empty generator, generated_by.
    void writeElementHeader(const QString &identifier, const QString &name,
                            const QString &description, const QString &rootName,
                            const QString &generator);

    QString toText();

    // A writer that keeps nothing, for a build that is only asked for its verdict and
    // messages: the structure is followed, no token is made; toText is then empty.
    void setDiscarding(bool discarding) { m_discarding = discarding; }

    int openNodes() const { return m_openNodes; }

private:
    QString m_rootName;
    // Every token so far, each preceded by one blank: the file between the root name and its
    // closing parenthesis. One buffer, not a list of tokens, as elements run to thousands.
    QString m_body;
    int m_openNodes = 0;
    bool m_discarding = false;
};

// Fixed notation with at most six decimals in the C locale, trailing zeros cut but one kept
// after the point ("10.0", "2.54", "-0.0"); "0.0" for magnitudes up to 1e-12.
QString formatLibrePcbNumber(double value);
QString formatLibrePcbBool(bool value);
// Double quotes around the text with backslash, double quote and line feed escaped.
QString quoteLibrePcbString(const QString &text);
// The current UTC time as LibrePCB stamps elements: 2025-01-31T08:15:00.123Z.
QString librePcbTimestamp();

// An element name LibrePCB accepts: letters, digits, blank, '-' and '_' kept, every other
// UTF-16 unit replaced by '_', blanks collapsed and trimmed, at most 70 units and never
// empty ("Corvane").
QString cleanLibrePcbName(const QString &name);

// A circuit identifier LibrePCB accepts as a pin, signal or pad name: [-a-zA-Z0-9_+/!?@#$],
// 1 to 32 characters. The text is decomposed (NFKD) and trimmed, blanks become '_', other
// characters are dropped; an empty result falls back to the cleaned fallback, then to "_".
QString cleanLibrePcbCircuitName(const QString &name, const QString &fallback = QString());

// The name-based identifier of a library element or child: SHA-1 of
// "Corvane/LibrePCB/2/<kind>/<name>[/<index>]" (no index part when index < 0), cut to 16
// bytes, marked as version 4 and RFC 4122 variant, written in the 8-4-4-4-12 form.
QString librePcbUuid(const QString &kind, const QString &name, int index = -1);

} // namespace Corvane

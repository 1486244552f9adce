#include "utils/SvgPathTokenizer.h"

#include "utils/TextUtils.h"

#include <cmath>

namespace Corvane {

bool isSvgCommandLetter(QChar c)
{
    if (c.unicode() > 0x7f) // only ASCII letters ("ſ" upper-cases to "S")
        return false;
    switch (c.toUpper().unicode()) {
    case u'M':
    case u'Z':
    case u'L':
    case u'H':
    case u'V':
    case u'C':
    case u'S':
    case u'Q':
    case u'T':
    case u'A':
        return true;
    default:
        return false;
    }
}

int svgCommandGroupSize(QChar command)
{
    switch (command.toUpper().unicode()) {
    case u'A':
        return 7;
    case u'C':
        return 6;
    case u'Q':
    case u'S':
        return 4;
    case u'T':
        return 2;
    default:
        return 0;
    }
}

bool isSvgNumber(QStringView token, double *value)
{
    double parsed = 0.0;
    if (!readDecimal(token, parsed) || !std::isfinite(parsed))
        return false;
    if (value)
        *value = parsed;
    return true;
}

QList<QStringView> svgPathTokenViews(const QString &pathData)
{
    // One pass over the text: a command letter is a token of its own, white space and commas
    // separate, and a sign right after a digit or a point starts the next number ("1-2").
    const QStringView text(pathData);
    QList<QStringView> parts;
    qsizetype start = -1; // where the pending token starts; -1 for none
    const auto flush = [&parts, &start, text](qsizetype end) {
        if (start >= 0 && end > start)
            parts.append(text.mid(start, end - start));
        start = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char(',')) {
            flush(i);
        } else if (isSvgCommandLetter(c)) {
            flush(i);
            parts.append(text.mid(i, 1));
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && start >= 0 &&
                   ((text.at(i - 1) >= QLatin1Char('0') && text.at(i - 1) <= QLatin1Char('9')) ||
                    text.at(i - 1) == QLatin1Char('.'))) {
            flush(i);
            start = i;
        } else if (start < 0) {
            start = i;
        }
    }
    flush(text.size());

    QList<QStringView> tokens;
    tokens.reserve(parts.size());
    qsizetype i = 0;
    while (i < parts.size()) {
        const QStringView part = parts.at(i);
        tokens << part;
        ++i;
        const int count =
            (part.size() == 1 && part.at(0).isLetter()) ? svgCommandGroupSize(part.at(0)) : 0;
        if (count == 0)
            continue;
        qsizetype taken = 0;
        while (i < parts.size() && !(parts.at(i).size() > 0 && parts.at(i).at(0).isLetter())) {
            if (taken > 0 && taken % count == 0)
                tokens << part;
            tokens << parts.at(i);
            ++taken;
            ++i;
        }
    }
    return tokens;
}

QStringList tokenizeSvgPath(const QString &pathData)
{
    QStringList tokens;
    for (const QStringView token : svgPathTokenViews(pathData))
        tokens << token.toString();
    return tokens;
}

} // namespace Corvane

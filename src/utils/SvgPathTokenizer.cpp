#include "utils/SvgPathTokenizer.h"

#include "utils/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

bool isSvgCommandLetter(QChar c)
{
    // ASCII letters only: no case mapping, so "ſ" (which upper-cases to "S") is none.
    switch (c.unicode()) {
    case u'M':
    case u'm':
    case u'Z':
    case u'z':
    case u'L':
    case u'l':
    case u'H':
    case u'h':
    case u'V':
    case u'v':
    case u'C':
    case u'c':
    case u'S':
    case u's':
    case u'Q':
    case u'q':
    case u'T':
    case u't':
    case u'A':
    case u'a':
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
    parts.reserve(text.size() / 4 + 4); // numbers of a few digits each
    qsizetype start = -1;               // where the pending token starts; -1 for none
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
    // A letter whose numbers come in groups (A, C, Q, S, T) gets repeated below; paths without
    // one (M, L, H, V, Z: every footprint region) keep their parts as they are.
    const auto grouped = [](QStringView part) {
        return part.size() == 1 && part.at(0).isLetter() && svgCommandGroupSize(part.at(0)) > 0;
    };
    if (std::none_of(parts.cbegin(), parts.cend(), grouped))
        return parts;

    QList<QStringView> tokens;
    tokens.reserve(parts.size());
    qsizetype i = 0;
    while (i < parts.size()) {
        const QStringView part = parts.at(i);
        tokens << part;
        ++i;
        const int count = grouped(part) ? svgCommandGroupSize(part.at(0)) : 0;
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

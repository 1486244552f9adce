#include "export/kicad/KicadSymbolLibraryReader.h"

#include <algorithm>

namespace Corvane {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

bool endsAtom(QChar c)
{
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"');
}

// The character an escape sequence of KiCad's reader stands for.
QChar unescaped(QChar c)
{
    switch (c.unicode()) {
    case 'n':
        return QLatin1Char('\n');
    case 'r':
        return QLatin1Char('\r');
    case 't':
        return QLatin1Char('\t');
    default:
        return c;
    }
}

// One open list while reading.
struct Frame
{
    qsizetype begin = 0;
    int line = 0;
    int tokens = 0;  // atoms, strings and lists read inside it so far
    QString head;    // its first token when that is an atom
    QString second;  // its second token when that is an atom or a string
    QString extends; // the parent named by an "(extends ...)" directly inside it
    QList<KicadSymbolLibraryReader::Block> nested; // symbol blocks inside it (top level only)
};

} // namespace

bool KicadSymbolLibraryReader::read(const QString &content)
{
    m_content = content;
    m_error.clear();
    m_version.clear();
    m_symbols.clear();
    m_others.clear();

    QList<Frame> stack;
    bool rootClosed = false;
    int line = 1;
    const auto fail = [this](const QString &message) {
        m_error = message;
        m_symbols.clear();
        m_others.clear();
        m_version.clear();
        return false;
    };
    // A token (atom or string) of the innermost list.
    const auto addToken = [&stack](const QString &token, bool isAtom) {
        Frame &frame = stack.last();
        if (frame.tokens == 0 && isAtom)
            frame.head = token;
        else if (frame.tokens == 1)
            frame.second = token;
        ++frame.tokens;
    };

    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = content.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c.isSpace()) {
            continue;
        } else if (c == QLatin1Char('(')) {
            if (stack.isEmpty() && rootClosed)
                return fail(
                    QStringLiteral("text after the end of the library at line %1").arg(line));
            Frame frame;
            frame.begin = i;
            frame.line = line;
            stack.append(frame);
        } else if (c == QLatin1Char(')')) {
            if (stack.isEmpty())
                return fail(QStringLiteral("unexpected ')' at line %1").arg(line));
            Frame frame = stack.takeLast();
            const int depth = int(stack.size()) + 1; // 1 is the library itself
            if (depth == 1) {
                if (frame.head != QLatin1String("kicad_symbol_lib"))
                    return fail(QStringLiteral("not a KiCad symbol library"));
                rootClosed = true;
                continue;
            }
            ++stack.last().tokens;
            if (depth == 2 && frame.head == QLatin1String("version") && m_version.isEmpty())
                m_version = frame.second;
            if (depth == 3 && frame.head == QLatin1String("extends") &&
                stack.last().head == QLatin1String("symbol"))
                stack.last().extends = frame.second;
            if (depth == 2 && frame.head != QLatin1String("symbol") &&
                frame.head != QLatin1String("version") && frame.head != QLatin1String("generator"))
                m_others.append(Block{frame.head, frame.begin, i + 1, frame.line});
            if (frame.head != QLatin1String("symbol"))
                continue;
            const Block block{frame.second, frame.begin, i + 1, frame.line};
            if (depth > 2) {
                stack[1].nested.append(block); // belongs to the enclosing top-level form
                continue;
            }
            // Nested blocks were collected as they closed (inner ones first): put them in
            // text order.
            std::sort(frame.nested.begin(), frame.nested.end(),
                      [](const Block &a, const Block &b) { return a.begin < b.begin; });
            m_symbols.append(Symbol{block, frame.nested, frame.extends});
        } else if (c == QLatin1Char('"')) {
            if (stack.isEmpty())
                return fail(QStringLiteral("text outside the library at line %1").arg(line));
            const int startLine = line;
            QString value;
            qsizetype j = i + 1;
            for (; j < size; ++j) {
                const QChar d = content.at(j);
                if (d == QLatin1Char('"'))
                    break;
                if (d == QLatin1Char('\n'))
                    ++line;
                if (d == QLatin1Char('\\') && j + 1 < size) {
                    ++j;
                    if (content.at(j) == QLatin1Char('\n'))
                        ++line;
                    value += unescaped(content.at(j));
                } else {
                    value += d;
                }
            }
            if (j >= size)
                return fail(QStringLiteral("unterminated string at line %1").arg(startLine));
            addToken(value, false);
            i = j;
        } else {
            if (stack.isEmpty())
                return fail(QStringLiteral("text outside the library at line %1").arg(line));
            qsizetype j = i;
            while (j < size && !endsAtom(content.at(j)))
                ++j;
            addToken(content.mid(i, j - i), true);
            i = j - 1;
        }
    }
    if (!stack.isEmpty())
        return fail(QStringLiteral("'(' at line %1 is never closed").arg(stack.last().line));
    return true;
}

QStringList KicadSymbolLibraryReader::subSymbolNames() const
{
    QStringList names;
    for (const Symbol &symbol : m_symbols) {
        for (const Block &block : symbol.subSymbols)
            names.append(block.name);
    }
    return names;
}

QString KicadSymbolLibraryReader::blockText(const Block &block) const
{
    return blockText(Symbol{block, {}, {}});
}

QString KicadSymbolLibraryReader::blockText(const Symbol &symbol,
                                            const QSet<QString> &removed) const
{
    const Block &block = symbol.block;
    // The indentation of the block's line, when nothing but blanks stands before it.
    qsizetype lineStart = block.begin;
    while (lineStart > 0 && isBlank(m_content.at(lineStart - 1)))
        --lineStart;
    const bool ownLine = lineStart == 0 || m_content.at(lineStart - 1) == QLatin1Char('\n');
    QString text =
        ownLine ? m_content.mid(lineStart, block.begin - lineStart) : QStringLiteral("  ");

    qsizetype position = block.begin;
    for (const Block &nested : symbol.subSymbols) {
        if (!removed.contains(nested.name) || nested.begin < position)
            continue;
        qsizetype cutBegin = nested.begin;
        qsizetype cutEnd = nested.end;
        // Take the whole line when the nested block stands alone on it.
        qsizetype before = cutBegin;
        while (before > position && isBlank(m_content.at(before - 1)))
            --before;
        qsizetype after = cutEnd;
        while (after < block.end && isBlank(m_content.at(after)))
            ++after;
        if (before > 0 && m_content.at(before - 1) == QLatin1Char('\n') && after < block.end &&
            m_content.at(after) == QLatin1Char('\n')) {
            cutBegin = before;
            cutEnd = after + 1;
        }
        text += m_content.mid(position, cutBegin - position);
        position = cutEnd;
    }
    text += m_content.mid(position, block.end - position);
    text += QLatin1Char('\n');
    return text;
}

} // namespace Corvane

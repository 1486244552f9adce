/*
 * Turns S-expression text into a tree of SexprNode values and answers lookups on it. parseSexpr()
 * makes one pass over the characters with a stack of the lists still open; a finished node joins
 * the innermost open list, or the result when none is open. parseSexprDocument() builds on it and
 * accepts just a single top-level list. The lookups change nothing, and the node pointers they
 * return point into the searched node's own children, so they hold only while that tree lives
 * unchanged.
 */
#include "support/SexprReader.h"

#include <limits>

namespace Corvane::Test {

QString SexprNode::head() const
{
    if (!isList() || children.isEmpty() || children.first().kind != Kind::Atom)
        return QString();
    return children.first().value;
}

QString SexprNode::text(int i) const
{
    // Index 0 is the head itself: in "(at 1 2)", text(1) is "1".
    if (!isList() || i < 0 || i >= children.size() || children.at(i).isList())
        return QString();
    return children.at(i).value;
}

double SexprNode::number(int i) const
{
    bool ok = false;
    // A missing element or a nested list arrives here as "", which fails to convert and so becomes
    // NaN; a quoted number converts like a bare one.
    const double value = text(i).toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

const SexprNode *SexprNode::child(const QString &wanted) const
{
    for (const SexprNode &node : children) {
        if (node.head() == wanted)
            return &node;
    }
    return nullptr;
}

QList<const SexprNode *> SexprNode::lists(const QString &wanted) const
{
    QList<const SexprNode *> found;
    for (const SexprNode &node : children) {
        if (node.head() == wanted)
            found.append(&node);
    }
    return found;
}

QList<const SexprNode *> SexprNode::descendants(const QString &wanted) const
{
    QList<const SexprNode *> found;
    for (const SexprNode &node : children) {
        if (!node.isList())
            continue;
        if (node.head() == wanted)
            found.append(&node);
        // A match is searched as well, so a list nested in one of the same head is also found,
        // after the outer one.
        found += node.descendants(wanted);
    }
    return found;
}

bool SexprNode::hasAtom(const QString &atom) const
{
    for (const SexprNode &node : children) {
        if (node.kind == Kind::Atom && node.value == atom)
            return true;
    }
    return false;
}

namespace {

bool fail(QString *error, const QString &message, int line)
{
    if (error != nullptr)
        *error = QStringLiteral("line %1: %2").arg(line).arg(message);
    return false;
}

} // namespace

// After a failure `nodes` still holds the top-level nodes finished before the fault.
bool parseSexpr(const QString &text, QList<SexprNode> &nodes, QString *error)
{
    nodes.clear();
    QList<SexprNode> stack;
    int line = 1;
    const auto append = [&stack, &nodes](SexprNode node) {
        if (stack.isEmpty())
            nodes.append(std::move(node));
        else
            stack.last().children.append(std::move(node));
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c.isSpace()) {
            continue;
        } else if (c == QLatin1Char('(')) {
            SexprNode list;
            list.line = line;
            stack.append(list);
        } else if (c == QLatin1Char(')')) {
            if (stack.isEmpty())
                return fail(error, QStringLiteral("unexpected ')'"), line);
            // The list leaves the stack before append() looks at it, so it joins its parent and
            // not itself.
            append(stack.takeLast());
        } else if (c == QLatin1Char('"')) {
            SexprNode string;
            string.kind = SexprNode::Kind::String;
            string.line = line;
            qsizetype j = i + 1;
            for (; j < size && text.at(j) != QLatin1Char('"'); ++j) {
                QChar d = text.at(j);
                // Refusing raw line breaks also keeps `line` right, since the outer loop skips the
                // string's characters.
                if (d == QLatin1Char('\n'))
                    return fail(error, QStringLiteral("line break inside a string"), line);
                if (d == QLatin1Char('\\')) {
                    // A backslash as the last character leaves j at size, which is reported below
                    // as an unterminated string.
                    if (++j >= size)
                        break;
                    switch (text.at(j).unicode()) {
                    case '"':
                    case '\\':
                        d = text.at(j);
                        break;
                    case 'n':
                        d = QLatin1Char('\n');
                        break;
                    case 'r':
                        d = QLatin1Char('\r');
                        break;
                    case 't':
                        d = QLatin1Char('\t');
                        break;
                    default:
                        return fail(error, QStringLiteral("unknown escape"), line);
                    }
                }
                string.value += d;
            }
            if (j >= size)
                return fail(error, QStringLiteral("unterminated string"), string.line);
            append(string);
            i = j;
        } else {
            SexprNode atom;
            atom.kind = SexprNode::Kind::Atom;
            atom.line = line;
            qsizetype j = i;
            while (j < size && !text.at(j).isSpace() && text.at(j) != QLatin1Char('(') &&
                   text.at(j) != QLatin1Char(')') && text.at(j) != QLatin1Char('"'))
                ++j;
            atom.value = text.mid(i, j - i);
            append(atom);
            // Steps back to the atom's last character, so that the loop's ++i lands on the
            // delimiter: in "(at 1)" the atom "at" leaves i at 2, and the space at 3 is read next.
            i = j - 1;
        }
    }
    if (!stack.isEmpty())
        return fail(error,
                    QStringLiteral("'(' opened at line %1 is never closed").arg(stack.last().line),
                    line);
    return true;
}

// *error is written only on failure, so a caller that judges by it must pass it in empty.
SexprNode parseSexprDocument(const QString &text, QString *error)
{
    QList<SexprNode> nodes;
    if (!parseSexpr(text, nodes, error))
        return SexprNode();
    if (nodes.size() != 1 || !nodes.first().isList()) {
        if (error != nullptr)
            *error = QStringLiteral("expected exactly one top-level list, found %1 nodes")
                         .arg(nodes.size());
        return SexprNode();
    }
    return nodes.first();
}

} // namespace Corvane::Test

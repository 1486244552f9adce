#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// A node of an S-expression as KiCad reads one: a list, a bare atom or a quoted string
// (escapes resolved).
struct SexprNode
{
    enum class Kind { List, Atom, String };

    Kind kind = Kind::List;
    QString value;             // atom or string text
    QList<SexprNode> children; // list elements
    int line = 0;              // where the node starts, from 1

    bool isList() const { return kind == Kind::List; }
    // The first element of a list when it is an atom ("footprint" for "(footprint ...)").
    QString head() const;
    // Text of element i of a list (atom or string); "" when missing or a list.
    QString text(int i) const;
    // Element i read as a number; NaN when it is not one.
    double number(int i) const;
    // The first child list with the given head, or null.
    const SexprNode *child(const QString &head) const;
    // All child lists with the given head, in order.
    QList<const SexprNode *> lists(const QString &head) const;
    // All lists with the given head anywhere below this node, in document order.
    QList<const SexprNode *> descendants(const QString &head) const;
    // Whether an atom of this text is a direct element of the list ("hide" in "(effects ...)").
    bool hasAtom(const QString &atom) const;
};

// Strict reader of KiCad S-expression files: balanced parentheses, terminated strings,
// escapes \" \\ \n \r \t. Parses the whole text into its top-level nodes. False, with the
// reason and line in *error, on any fault.
bool parseSexpr(const QString &text, QList<SexprNode> &nodes, QString *error = nullptr);

// The one top-level list of a file, or an empty list node with *error set.
SexprNode parseSexprDocument(const QString &text, QString *error = nullptr);

} // namespace Corvane::Test

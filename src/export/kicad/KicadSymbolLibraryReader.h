#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane {

// Reads the block structure of an existing KiCad symbol library (".kicad_sym") so that new
// symbols can be merged into it without touching the user's other symbols.
//
// The text is tokenised the way KiCad reads it: parentheses count only outside double-quoted
// strings, and a backslash inside a string escapes the next character. Blocks are found by
// their real nesting, whatever the line layout (a whole symbol on one line included). A text
// that is not one balanced "(kicad_symbol_lib ...)" form is refused with a reason, so a
// damaged library is never rewritten with parts of it missing.
class KicadSymbolLibraryReader
{
public:
    // One "(symbol ...)" block: its name (the unescaped string after "symbol") and where its
    // text lies in the content, from its "(" up to and including its ")".
    struct Block
    {
        QString name;
        qsizetype begin = 0;
        qsizetype end = 0; // one past the closing parenthesis
        int line = 0;      // line of the opening parenthesis, from 1
    };

    // A top-level symbol block with the symbol blocks nested in it (its units), in order, and
    // the symbol it derives from ("(extends \"parent\")"; empty when none).
    struct Symbol
    {
        Block block;
        QList<Block> subSymbols;
        QString extends;
    };

    // Reads the content. True when it is empty (white space only) or one well-formed symbol
    // library; false with error() set otherwise.
    bool read(const QString &content);

    QString error() const { return m_error; }
    // The library's "(version N)" number; empty when the library names none.
    QString version() const { return m_version; }
    // Top-level symbols in file order.
    const QList<Symbol> &symbols() const { return m_symbols; }
    // The other top-level lists but the header's "(version ...)" and "(generator ...)", in
    // file order ("generator_version", or what a newer file brings); each Block's name is the
    // list's first word.
    const QList<Block> &otherEntries() const { return m_others; }
    // Names of all nested symbol blocks.
    QStringList subSymbolNames() const;

    // The block's text as it stands in the content, preceded by the indentation of its line
    // and followed by a line feed; nested blocks whose names are in `removed` are cut out
    // (with their line when nothing else stands on it).
    QString blockText(const Symbol &symbol, const QSet<QString> &removed = {}) const;
    // The same for one of otherEntries().
    QString blockText(const Block &block) const;

private:
    QString m_content;
    QString m_error;
    QString m_version;
    QList<Symbol> m_symbols;
    QList<Block> m_others;
};

} // namespace Corvane

#pragma once

#include "utils/FileIdentity.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QFileDevice;
class QIODevice;

namespace Corvane {

// Reads the block structure of an existing KiCad symbol library (".kicad_sym") in one streamed
// pass, so that new symbols can be merged into it without touching the user's other symbols
// and without holding the library in memory: what it keeps is an index (each block's name and
// where its bytes lie in the file, and the few properties that tell whose a symbol is); the
// text of a block is copied from the file when the library is written again.
//
// The text is tokenised the way KiCad reads it: parentheses count only outside double-quoted
// strings, and a backslash inside a string escapes the next character. Blocks are found by
// their real nesting, whatever the line layout (a whole symbol on one line included). A text
// that is not one balanced "(kicad_symbol_lib ...)" form is refused with a reason, so a
// damaged library is never rewritten with parts of it missing. A byte-order mark at the start
// is passed over; carriage returns count as blanks (and are left out of copied text).
class KicadSymbolLibraryReader
{
public:
    // One list of the library: its name (for a symbol the unescaped string after "symbol", for
    // another list its first word) and where its bytes lie in the file, from its "(" up to and
    // including its ")".
    struct Block
    {
        QString name;
        qint64 begin = 0;
        qint64 end = 0; // one past the closing parenthesis
        int line = 0;   // line of the opening parenthesis, from 1
        // Where its line starts when nothing but blanks stands before it there; -1 otherwise.
        qint64 lineStart = -1;
        // The line feed that ends its line when nothing but blanks follows it there; -1
        // otherwise.
        qint64 lineEnd = -1;
    };

    // A top-level symbol block with the symbol blocks directly inside it (its units), in order,
    // the symbol it derives from ("(extends \"parent\")"; empty when none), and the values of
    // its own "LCSC Part" and "Footprint" properties (empty when it has none).
    struct Symbol
    {
        Block block;
        QList<Block> subSymbols;
        QString extends;
        QString partNumber;
        QString footprint;
    };

    // A piece of text carried over into a library written again: the bytes [begin, end) of the
    // file read, or, where `text` is not empty, that text.
    struct Span
    {
        qint64 begin = 0;
        qint64 end = 0;
        QByteArray text;
    };

    // Reads the library from the device's current position to its end, in pieces. True when
    // it is empty (white space only) or one well-formed symbol library; false with error()
    // set otherwise. A file device's identity is noted for describes().
    bool read(QIODevice &device);
    // The same, handing `carry` the text of each top-level list but the header's "(version
    // ...)" and "(generator ...)", in file order, as soon as it is read: what a merge that keeps
    // the list copies (its blockSpans(), carriage returns left out). `carry` is not called again
    // once it returns false. Holds the bytes from the last list read on, never the library.
    bool read(QIODevice &device, const std::function<bool(const QByteArray &)> &carry);
    // The same over bytes in memory.
    bool read(const QByteArray &content);

    QString error() const { return m_error; }
    // Whether the text read holds no library at all (white space only).
    bool isEmpty() const { return !m_rootSeen; }
    // The library's "(version N)" number; empty when the library names none.
    QString version() const { return m_version; }
    // Top-level symbols in file order.
    const QList<Symbol> &symbols() const { return m_symbols; }
    // The other top-level lists but the header's "(version ...)" and "(generator ...)", in
    // file order ("generator_version", or what a newer file brings).
    const QList<Block> &otherEntries() const { return m_others; }
    // Names of all units.
    QStringList subSymbolNames() const;
    // Whether the text holds carriage returns (copies leave them out).
    bool hasCarriageReturns() const { return m_carriageReturns; }

    // Whether this index was read from the file now open in `file`, unchanged since (same
    // file, size and modification time).
    bool describes(const QFileDevice &file) const;

    // Every byte read, as it was read: their number and their hash (ContentHash), and, for a
    // file read from its start, the file's identity before the read (invalid when the file had
    // just changed, or is not a file): while the file keeps that identity, it holds what the
    // hash describes.
    qint64 contentSize() const { return m_contentSize; }
    quint64 contentHash() const { return m_contentHash; }
    FileIdentity contentIdentity() const { return m_contentIdentity; }

    // The block's text as it is carried over: preceded by the indentation of its line (two
    // blanks when other text stands before it there) and followed by a line feed; nested
    // blocks whose names are in `removed` are cut out (with their line when nothing else
    // stands on it).
    QList<Span> blockSpans(const Symbol &symbol, const QSet<QString> &removed = {}) const;
    // The same for one of otherEntries().
    QList<Span> blockSpans(const Block &block) const;

    // Hands the text of `spans` to `sink` in pieces, the ranges read from `source` (the device
    // that was read, seekable); a range that follows the previous one in the file is read
    // with it. Carriage returns are left out when `dropCarriageReturns`. False when the
    // source cannot be read or `sink` returns false.
    static bool copySpans(QIODevice &source, const QList<Span> &spans, bool dropCarriageReturns,
                          const std::function<bool(const QByteArray &)> &sink);
    // The text of `spans` out of `content` (the bytes that were read).
    static QByteArray spanText(const QByteArray &content, const QList<Span> &spans);

private:
    class Scanner;

    QString m_error;
    QString m_version;
    QList<Symbol> m_symbols;
    QList<Block> m_others;
    bool m_rootSeen = false;
    bool m_carriageReturns = false;
    // The identity of the file read: device, inode, size and modification time (ns).
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modified = 0;
    qint64 m_contentSize = 0;
    quint64 m_contentHash = 0;
    FileIdentity m_contentIdentity;
};

} // namespace Corvane

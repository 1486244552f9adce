#include "export/kicad/KicadSymbolLibraryReader.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace Corvane {

namespace {

constexpr qint64 kPiece = 1 << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool isSpace(char c)
{
    return isBlank(c) || c == '\n' || c == '\v' || c == '\f';
}

bool endsAtom(char c)
{
    return isSpace(c) || c == '(' || c == ')' || c == '"';
}

// The character an escape sequence of KiCad's reader stands for.
char unescaped(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

// The first two (for a property the first three) tokens of a list are all the reader needs.
enum class Capture { None, Head, Value };

} // namespace

// The state of one pass: fed the file piece by piece, it keeps only the lists still open.
class KicadSymbolLibraryReader::Scanner
{
public:
    explicit Scanner(KicadSymbolLibraryReader &reader)
        : m_reader(reader)
    {}

    // The next piece of the text, which starts at byte `offset` of the file.
    bool feed(const char *data, qint64 size, qint64 offset);
    // After the last piece.
    bool finish();

private:
    // One open list.
    struct Frame
    {
        qint64 begin = 0;
        qint64 lineStart = -1;
        int line = 0;
        int tokens = 0;      // atoms, strings and lists read inside it so far
        QByteArray head;     // its first token when that is an atom
        QByteArray second;   // its second token, where the head asks for it
        QByteArray third;    // its third token, for a property
        QString extends;     // the parent named by an "(extends ...)" directly inside it
        QString partNumber;  // its "LCSC Part" property
        QString footprint;   // its "Footprint" property
        QList<Block> nested; // symbol blocks inside it (top level only)
    };
    // The block closed last, while it is not yet known whether its line goes on.
    enum class Pending { None, Symbol, Nested, Other };

    bool fail(const QString &message);
    bool openList(qint64 position);
    bool closeList(qint64 position);
    void startToken(bool isAtom);
    void endToken();
    void settlePending(qint64 lineFeed);

    KicadSymbolLibraryReader &m_reader;
    std::vector<Frame> m_stack;
    bool m_rootClosed = false;
    bool m_failed = false;
    int m_line = 1;
    qint64 m_lastLineFeed = -1; // where the current line starts, less one
    qint64 m_lastNonBlank = -1; // the last byte that is not a blank or a line feed
    bool m_started = false;

    enum class Mode { Between, Atom, String, Escape };
    Mode m_mode = Mode::Between;
    Capture m_capture = Capture::None;
    QByteArray m_token;
    bool m_tokenIsAtom = false;
    int m_stringLine = 0;

    Pending m_pending = Pending::None;
};

bool KicadSymbolLibraryReader::Scanner::fail(const QString &message)
{
    m_failed = true;
    m_reader.m_error = message;
    m_reader.m_symbols.clear();
    m_reader.m_others.clear();
    m_reader.m_version.clear();
    m_reader.m_rootSeen = false;
    return false;
}

void KicadSymbolLibraryReader::Scanner::settlePending(qint64 lineFeed)
{
    Block *block = nullptr;
    switch (m_pending) {
    case Pending::None:
        return;
    case Pending::Symbol:
        block = &m_reader.m_symbols.last().block;
        break;
    case Pending::Nested:
        block = &m_stack.at(1).nested.last();
        break;
    case Pending::Other:
        block = &m_reader.m_others.last();
        break;
    }
    block->lineEnd = lineFeed;
    m_pending = Pending::None;
}

bool KicadSymbolLibraryReader::Scanner::openList(qint64 position)
{
    if (m_stack.empty() && m_rootClosed)
        return fail(QStringLiteral("text after the end of the library at line %1").arg(m_line));
    Frame frame;
    frame.begin = position;
    frame.line = m_line;
    if (m_lastNonBlank <= m_lastLineFeed)
        frame.lineStart = m_lastLineFeed + 1;
    m_stack.push_back(std::move(frame));
    m_reader.m_rootSeen = true;
    return true;
}

bool KicadSymbolLibraryReader::Scanner::closeList(qint64 position)
{
    if (m_stack.empty())
        return fail(QStringLiteral("unexpected ')' at line %1").arg(m_line));
    Frame frame = std::move(m_stack.back());
    m_stack.pop_back();
    const int depth = int(m_stack.size()) + 1; // 1 is the library itself
    if (depth == 1) {
        if (frame.head != "kicad_symbol_lib")
            return fail(QStringLiteral("not a KiCad symbol library"));
        m_rootClosed = true;
        return true;
    }
    Frame &parent = m_stack.back();
    ++parent.tokens;
    if (depth == 2 && frame.head == "version" && m_reader.m_version.isEmpty())
        m_reader.m_version = QString::fromUtf8(frame.second);
    if (depth == 3 && parent.head == "symbol") {
        if (frame.head == "extends")
            parent.extends = QString::fromUtf8(frame.second);
        else if (frame.head == "property" && frame.second == "LCSC Part" &&
                 parent.partNumber.isEmpty())
            parent.partNumber = QString::fromUtf8(frame.third);
        else if (frame.head == "property" && frame.second == "Footprint" &&
                 parent.footprint.isEmpty())
            parent.footprint = QString::fromUtf8(frame.third);
    }
    const auto block = [&](const QByteArray &name) {
        return Block{QString::fromUtf8(name), frame.begin, position + 1, frame.line,
                     frame.lineStart,         -1};
    };
    if (frame.head != "symbol") {
        if (depth == 2 && frame.head != "version" && frame.head != "generator") {
            m_reader.m_others.append(block(frame.head));
            m_pending = Pending::Other;
        }
        return true;
    }
    if (depth > 2) {
        m_stack.at(1).nested.append(block(frame.second)); // belongs to the enclosing top-level form
        m_pending = Pending::Nested;
        return true;
    }
    // Nested blocks were collected as they closed (inner ones first): put them in text order.
    std::sort(frame.nested.begin(), frame.nested.end(),
              [](const Block &a, const Block &b) { return a.begin < b.begin; });
    m_reader.m_symbols.append(Symbol{block(frame.second), std::move(frame.nested),
                                     std::move(frame.extends), std::move(frame.partNumber),
                                     std::move(frame.footprint)});
    m_pending = Pending::Symbol;
    return true;
}

void KicadSymbolLibraryReader::Scanner::startToken(bool isAtom)
{
    m_tokenIsAtom = isAtom;
    m_token.truncate(0);
    m_capture = Capture::None;
    if (m_stack.empty())
        return;
    const Frame &frame = m_stack.back();
    if (frame.tokens == 0) {
        if (isAtom)
            m_capture = Capture::Head;
    } else if (frame.tokens == 1) {
        if (frame.head == "symbol" || frame.head == "version" || frame.head == "extends" ||
            frame.head == "property")
            m_capture = Capture::Value;
    } else if (frame.tokens == 2 && frame.head == "property" &&
               (frame.second == "LCSC Part" || frame.second == "Footprint")) {
        m_capture = Capture::Value;
    }
}

void KicadSymbolLibraryReader::Scanner::endToken()
{
    Frame &frame = m_stack.back();
    if (m_capture != Capture::None) {
        if (frame.tokens == 0)
            frame.head = m_token;
        else if (frame.tokens == 1)
            frame.second = m_token;
        else
            frame.third = m_token;
    }
    ++frame.tokens;
    m_mode = Mode::Between;
}

bool KicadSymbolLibraryReader::Scanner::feed(const char *data, qint64 size, qint64 offset)
{
    if (m_failed)
        return false;
    qint64 i = 0;
    if (!m_started) {
        m_started = true;
        // A byte-order mark some editors add.
        if (size >= 3 && data[0] == '\xEF' && data[1] == '\xBB' && data[2] == '\xBF') {
            i = 3;
            m_lastLineFeed = offset + 2;
            m_lastNonBlank = offset + 2;
        } else {
            m_lastLineFeed = offset - 1;
        }
    }
    for (; i < size; ++i) {
        const char c = data[i];
        const qint64 position = offset + i;
        if (c == '\r')
            m_reader.m_carriageReturns = true;
        switch (m_mode) {
        case Mode::String:
            if (c == '"') {
                endToken();
                m_lastNonBlank = position;
                continue;
            }
            if (c == '\n') {
                ++m_line;
                m_lastLineFeed = position;
            } else {
                m_lastNonBlank = position;
            }
            if (c == '\\')
                m_mode = Mode::Escape;
            else if (m_capture != Capture::None && c != '\r')
                m_token.append(c);
            continue;
        case Mode::Escape:
            if (c == '\n') {
                ++m_line;
                m_lastLineFeed = position;
            } else {
                m_lastNonBlank = position;
            }
            if (m_capture != Capture::None)
                m_token.append(unescaped(c));
            m_mode = Mode::String;
            continue;
        case Mode::Atom:
            if (!endsAtom(c)) {
                if (m_capture != Capture::None)
                    m_token.append(c);
                m_lastNonBlank = position;
                continue;
            }
            endToken();
            break; // the byte that ends the atom is read as any other
        case Mode::Between:
            break;
        }

        if (c == '\n') {
            ++m_line;
            m_lastLineFeed = position;
            settlePending(position);
            continue;
        }
        if (isBlank(c))
            continue;
        m_pending = Pending::None;
        if (isSpace(c)) {
            m_lastNonBlank = position;
            continue;
        }
        const qint64 lastNonBlank = m_lastNonBlank;
        m_lastNonBlank = position;
        if (c == '(') {
            m_lastNonBlank = lastNonBlank; // a list's own line start is decided before it
            if (!openList(position))
                return false;
            m_lastNonBlank = position;
        } else if (c == ')') {
            if (!closeList(position))
                return false;
        } else if (c == '"') {
            if (m_stack.empty())
                return fail(QStringLiteral("text outside the library at line %1").arg(m_line));
            m_stringLine = m_line;
            startToken(false);
            m_mode = Mode::String;
        } else {
            if (m_stack.empty())
                return fail(QStringLiteral("text outside the library at line %1").arg(m_line));
            startToken(true);
            if (m_capture != Capture::None)
                m_token.append(c);
            m_mode = Mode::Atom;
        }
    }
    return true;
}

bool KicadSymbolLibraryReader::Scanner::finish()
{
    if (m_failed)
        return false;
    if (m_mode == Mode::String || m_mode == Mode::Escape)
        return fail(QStringLiteral("unterminated string at line %1").arg(m_stringLine));
    if (m_mode == Mode::Atom)
        endToken();
    if (!m_stack.empty())
        return fail(QStringLiteral("'(' at line %1 is never closed").arg(m_stack.back().line));
    return true;
}

bool KicadSymbolLibraryReader::read(QIODevice &device)
{
    m_error.clear();
    m_version.clear();
    m_symbols.clear();
    m_others.clear();
    m_rootSeen = false;
    m_carriageReturns = false;
    m_size = -1;
    if (const auto *file = qobject_cast<QFileDevice *>(&device)) {
        struct stat info
        {
        };
        if (::fstat(file->handle(), &info) == 0) {
            m_device = quint64(info.st_dev);
            m_inode = quint64(info.st_ino);
            m_size = qint64(info.st_size);
            m_modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        }
    }

    Scanner scanner(*this);
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 offset = device.pos();
    for (;;) {
        const qint64 got = device.read(piece.data(), piece.size());
        if (got < 0) {
            m_error = QStringLiteral("the library cannot be read: %1").arg(device.errorString());
            m_symbols.clear();
            m_others.clear();
            m_version.clear();
            m_rootSeen = false;
            return false;
        }
        if (got == 0)
            break;
        if (!scanner.feed(piece.constData(), got, offset))
            return false;
        offset += got;
    }
    return scanner.finish();
}

bool KicadSymbolLibraryReader::read(const QByteArray &content)
{
    QByteArray copy = content;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

bool KicadSymbolLibraryReader::describes(const QFileDevice &file) const
{
    struct stat info
    {
    };
    if (m_size < 0 || ::fstat(file.handle(), &info) != 0)
        return false;
    return quint64(info.st_dev) == m_device && quint64(info.st_ino) == m_inode &&
           qint64(info.st_size) == m_size &&
           qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec == m_modified;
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

QList<KicadSymbolLibraryReader::Span> KicadSymbolLibraryReader::blockSpans(const Block &block) const
{
    return blockSpans(Symbol{block, {}, {}, {}, {}});
}

QList<KicadSymbolLibraryReader::Span>
KicadSymbolLibraryReader::blockSpans(const Symbol &symbol, const QSet<QString> &removed) const
{
    const Block &block = symbol.block;
    QList<Span> spans;
    // The indentation of the block's line, when nothing but blanks stands before it.
    qint64 position = block.begin;
    if (block.lineStart >= 0)
        position = block.lineStart;
    else
        spans.append(Span{0, 0, QByteArrayLiteral("  ")});
    for (const Block &nested : symbol.subSymbols) {
        if (!removed.contains(nested.name) || nested.begin < position)
            continue;
        qint64 cutBegin = nested.begin;
        qint64 cutEnd = nested.end;
        // Take the whole line when the nested block stands alone on it.
        if (nested.lineStart >= position && nested.lineStart > block.begin && nested.lineEnd >= 0 &&
            nested.lineEnd < block.end) {
            cutBegin = nested.lineStart;
            cutEnd = nested.lineEnd + 1;
        }
        if (cutBegin > position)
            spans.append(Span{position, cutBegin, {}});
        position = cutEnd;
    }
    // The line feed that follows the block is the file's own where it stands right after it.
    if (block.lineEnd == block.end) {
        spans.append(Span{position, block.end + 1, {}});
    } else {
        if (block.end > position)
            spans.append(Span{position, block.end, {}});
        spans.append(Span{0, 0, QByteArrayLiteral("\n")});
    }
    return spans;
}

bool KicadSymbolLibraryReader::copySpans(QIODevice &source, const QList<Span> &spans,
                                         bool dropCarriageReturns,
                                         const std::function<bool(const QByteArray &)> &sink)
{
    const auto copyRange = [&](qint64 begin, qint64 end) {
        if (!source.seek(begin))
            return false;
        QByteArray piece;
        for (qint64 left = end - begin; left > 0;) {
            piece = source.read(std::min(left, kPiece));
            if (piece.isEmpty())
                return false;
            left -= piece.size();
            if (dropCarriageReturns)
                piece.replace('\r', QByteArray());
            if (!sink(piece))
                return false;
        }
        return true;
    };
    qint64 begin = -1;
    qint64 end = -1;
    for (const Span &span : spans) {
        if (span.text.isEmpty() && span.begin == end) {
            end = span.end; // goes on where the range before ends
            continue;
        }
        if (begin >= 0 && !copyRange(begin, end))
            return false;
        begin = -1;
        end = -1;
        if (!span.text.isEmpty()) {
            if (!sink(span.text))
                return false;
        } else {
            begin = span.begin;
            end = span.end;
        }
    }
    return begin < 0 || copyRange(begin, end);
}

QByteArray KicadSymbolLibraryReader::spanText(const QByteArray &content, const QList<Span> &spans)
{
    QByteArray text;
    for (const Span &span : spans)
        text += span.text.isEmpty() ? content.mid(span.begin, span.end - span.begin) : span.text;
    return text;
}

} // namespace Corvane

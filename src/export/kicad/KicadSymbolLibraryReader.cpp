#include "export/kicad/KicadSymbolLibraryReader.h"

#include "utils/ContentHash.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <sys/stat.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

namespace {

// Removes the carriage returns of `text` (a library written with CRLF line ends); one scan of
// the bytes, none when there are none.
void removeCarriageReturns(QByteArray &text)
{
    if (text.indexOf('\r') < 0)
        return;
    text.truncate(std::remove(text.begin(), text.end(), '\r') - text.begin());
}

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

// What the skipping loop looks for: everything else is passed over.
enum SkipClass : unsigned char { Plain, Open, Close, Quote, LineFeed, Backslash, Return };

constexpr std::array<unsigned char, 256> skipClasses()
{
    std::array<unsigned char, 256> classes{};
    classes[static_cast<unsigned char>('(')] = Open;
    classes[static_cast<unsigned char>(')')] = Close;
    classes[static_cast<unsigned char>('"')] = Quote;
    classes[static_cast<unsigned char>('\n')] = LineFeed;
    classes[static_cast<unsigned char>('\\')] = Backslash;
    classes[static_cast<unsigned char>('\r')] = Return;
    return classes;
}

constexpr std::array<unsigned char, 256> kSkipClasses = skipClasses();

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
    // What a list is, by its first word: the few kinds the reader looks into.
    enum class Kind { Other, Library, Symbol, Version, Generator, Extends, Property };
    static Kind kindOf(const std::string &head);

    // One open list. Frames are kept and reused as lists open and close, so that a library of
    // millions of lists does not allocate for each.
    struct Frame
    {
        qint64 begin = 0;
        qint64 lineStart = -1;
        int line = 0;
        int tokens = 0; // atoms, strings and lists read inside it so far
        Kind kind = Kind::Other;
        std::string head;    // its first token when that is an atom
        std::string second;  // its second token, where the head asks for it
        std::string third;   // its third token, for a property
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
    // Whether nothing inside the list on top, whose first token was just read, is of use.
    bool skipsContent() const;
    // Passes over the content of a skipped list from data[i]; where its closing parenthesis
    // stands, or `size` when the piece ends first.
    qint64 skip(const char *data, qint64 size, qint64 offset, qint64 i);

    Frame &top() { return m_frames[m_depth - 1]; }

    KicadSymbolLibraryReader &m_reader;
    std::vector<Frame> m_frames; // the open lists are the first m_depth
    size_t m_depth = 0;
    bool m_rootClosed = false;
    bool m_failed = false;
    int m_line = 1;
    qint64 m_lastLineFeed = -1; // where the current line starts, less one
    qint64 m_lastNonBlank = -1; // the last byte that is not a blank or a line feed
    bool m_started = false;

    // Skip, SkipString and SkipEscape: inside a list whose content is passed over.
    enum class Mode { Between, Atom, String, Escape, Skip, SkipString, SkipEscape };
    Mode m_mode = Mode::Between;
    std::vector<int> m_skippedLines; // the lines of the lists open inside the skipped one
    std::string *m_token = nullptr;  // where the token being read goes, when it is kept
    int m_stringLine = 0;

    Pending m_pending = Pending::None;
};

KicadSymbolLibraryReader::Scanner::Kind
KicadSymbolLibraryReader::Scanner::kindOf(const std::string &head)
{
    // Told apart by length first: most lists are none of these.
    const std::string_view word(head);
    switch (word.size()) {
    case 6:
        return word == "symbol" ? Kind::Symbol : Kind::Other;
    case 7:
        return word == "extends" ? Kind::Extends
                                 : (word == "version" ? Kind::Version : Kind::Other);
    case 8:
        return word == "property" ? Kind::Property : Kind::Other;
    case 9:
        return word == "generator" ? Kind::Generator : Kind::Other;
    case 16:
        return word == "kicad_symbol_lib" ? Kind::Library : Kind::Other;
    default:
        return Kind::Other;
    }
}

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
        block = &m_frames[1].nested.last();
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
    if (m_depth == 0 && m_rootClosed)
        return fail(QStringLiteral("text after the end of the library at line %1").arg(m_line));
    if (m_depth == m_frames.size())
        m_frames.emplace_back();
    Frame &frame = m_frames[m_depth++];
    frame.begin = position;
    frame.line = m_line;
    frame.lineStart = m_lastNonBlank <= m_lastLineFeed ? m_lastLineFeed + 1 : -1;
    frame.tokens = 0;
    frame.kind = Kind::Other;
    frame.head.clear();
    frame.second.clear();
    frame.third.clear();
    frame.extends.clear();
    frame.partNumber.clear();
    frame.footprint.clear();
    frame.nested.clear();
    m_reader.m_rootSeen = true;
    return true;
}

bool KicadSymbolLibraryReader::Scanner::closeList(qint64 position)
{
    if (m_depth == 0)
        return fail(QStringLiteral("unexpected ')' at line %1").arg(m_line));
    Frame &frame = top();
    --m_depth;
    const size_t depth = m_depth + 1; // 1 is the library itself
    if (depth == 1) {
        if (frame.kind != Kind::Library)
            return fail(QStringLiteral("not a KiCad symbol library"));
        m_rootClosed = true;
        return true;
    }
    Frame &parent = top();
    ++parent.tokens;
    const auto text = [](const std::string &bytes) {
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    };
    const bool symbol = frame.kind == Kind::Symbol;
    if (depth == 2 && frame.kind == Kind::Version && m_reader.m_version.isEmpty())
        m_reader.m_version = text(frame.second);
    if (depth == 3 && parent.kind == Kind::Symbol) {
        if (frame.kind == Kind::Extends)
            parent.extends = text(frame.second);
        else if (frame.kind == Kind::Property && frame.second == "LCSC Part" &&
                 parent.partNumber.isEmpty())
            parent.partNumber = text(frame.third);
        else if (frame.kind == Kind::Property && frame.second == "Footprint" &&
                 parent.footprint.isEmpty())
            parent.footprint = text(frame.third);
    }
    const auto block = [&](const std::string &name) {
        return Block{text(name), frame.begin, position + 1, frame.line, frame.lineStart, -1};
    };
    if (!symbol) {
        if (depth == 2 && frame.kind != Kind::Version && frame.kind != Kind::Generator) {
            m_reader.m_others.append(block(frame.head));
            m_pending = Pending::Other;
        }
        return true;
    }
    if (depth > 2) {
        // A unit: a symbol directly inside a top-level one. One deeper is no unit to KiCad.
        if (depth == 3 && parent.kind == Kind::Symbol) {
            m_frames[1].nested.append(block(frame.second));
            m_pending = Pending::Nested;
        }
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
    m_token = nullptr;
    if (m_depth == 0)
        return;
    Frame &frame = top();
    if (frame.tokens == 0) {
        if (isAtom)
            m_token = &frame.head;
    } else if (frame.tokens == 1) {
        if (frame.kind == Kind::Symbol || frame.kind == Kind::Version ||
            frame.kind == Kind::Extends || frame.kind == Kind::Property)
            m_token = &frame.second;
    } else if (frame.tokens == 2 && frame.kind == Kind::Property &&
               (frame.second == "LCSC Part" || frame.second == "Footprint")) {
        m_token = &frame.third;
    }
}

void KicadSymbolLibraryReader::Scanner::endToken()
{
    Frame &frame = top();
    if (frame.tokens == 0 && m_token == &frame.head)
        frame.kind = kindOf(frame.head);
    ++frame.tokens;
    m_token = nullptr;
    m_mode = Mode::Between;
    if (frame.tokens == 1 && skipsContent()) {
        m_mode = Mode::Skip;
        m_skippedLines.clear();
    }
}

// The index needs the library's top-level lists, and inside a symbol its properties, its
// parent and its units (the symbol lists directly inside it, as KiCad reads units). The rest,
// pins and drawings, most of the bytes, is only passed over for its parentheses, strings and
// lines.
bool KicadSymbolLibraryReader::Scanner::skipsContent() const
{
    const Kind kind = m_frames[m_depth - 1].kind;
    switch (m_depth) {
    case 1:
        return false;
    case 2:
        return kind != Kind::Symbol && kind != Kind::Version;
    case 3:
        return m_frames[1].kind != Kind::Symbol ||
               (kind != Kind::Property && kind != Kind::Extends && kind != Kind::Symbol);
    default:
        return true;
    }
}

qint64 KicadSymbolLibraryReader::Scanner::skip(const char *data, qint64 size, qint64 offset,
                                               qint64 i)
{
    // The character after a backslash in a string is taken as it is, whatever it is.
    const auto escaped = [&](qint64 at) {
        const unsigned char type = kSkipClasses[static_cast<unsigned char>(data[at])];
        if (type == LineFeed) {
            ++m_line;
            m_lastLineFeed = offset + at;
        } else if (type == Return) {
            m_reader.m_carriageReturns = true;
        }
    };
    if (m_mode == Mode::SkipEscape && i < size) {
        escaped(i++);
        m_mode = Mode::SkipString;
    }
    // One byte the loop looks for, at data[at]; `at` moves past an escaped byte. True when it
    // closes the skipped list.
    const auto step = [&](qint64 &at) {
        const unsigned char type = kSkipClasses[static_cast<unsigned char>(data[at])];
        if (type == LineFeed) {
            ++m_line;
            m_lastLineFeed = offset + at;
            return false;
        }
        if (type == Return) {
            m_reader.m_carriageReturns = true;
            return false;
        }
        if (m_mode == Mode::SkipString) {
            if (type == Quote) {
                m_mode = Mode::Skip;
            } else if (type == Backslash) {
                if (at + 1 < size)
                    escaped(++at);
                else
                    m_mode = Mode::SkipEscape; // the piece ends between the two
            }
            return false;
        }
        switch (type) {
        case Quote:
            m_stringLine = m_line;
            m_mode = Mode::SkipString;
            break;
        case Open:
            m_skippedLines.push_back(m_line);
            break;
        case Close:
            if (m_skippedLines.empty()) {
                m_mode = Mode::Between;
                return true; // read as any other byte: it closes the list
            }
            m_skippedLines.pop_back();
            break;
        default:
            break;
        }
        return false;
    };
#ifdef __SSE2__
    // Sixteen bytes at a time: the bytes looked for are found by comparison, and only they
    // are stepped through, in order.
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (size - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, close)),
                _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, lineFeed))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, carriageReturn)));
        unsigned mask = unsigned(_mm_movemask_epi8(found));
        qint64 next = i; // the first byte not yet taken: an escape takes the one after it
        while (mask != 0) {
            qint64 at = i + __builtin_ctz(mask);
            mask &= mask - 1;
            if (at < next)
                continue;
            if (step(at))
                return at;
            next = at + 1;
        }
        i = std::max(i + 16, next);
    }
#endif
    for (; i < size; ++i) {
        if (kSkipClasses[static_cast<unsigned char>(data[i])] != Plain && step(i))
            return i;
    }
    return size;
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
        if (m_mode >= Mode::Skip) {
            i = skip(data, size, offset, i);
            if (i == size)
                break;
        }
        const char c = data[i];
        const qint64 position = offset + i;
        if (c == '\r')
            m_reader.m_carriageReturns = true;
        switch (m_mode) {
        case Mode::String:
            if (c != '"' && c != '\\' && c != '\n' && c != '\r') {
                // The plain run of the string, in one step.
                qint64 j = i + 1;
                while (j < size && data[j] != '"' && data[j] != '\\' && data[j] != '\n' &&
                       data[j] != '\r')
                    ++j;
                if (m_token != nullptr)
                    m_token->append(data + i, size_t(j - i));
                m_lastNonBlank = offset + j - 1;
                i = j - 1;
                continue;
            }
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
            else if (m_token != nullptr && c != '\r')
                m_token->push_back(c);
            continue;
        case Mode::Escape:
            if (c == '\n') {
                ++m_line;
                m_lastLineFeed = position;
            } else {
                m_lastNonBlank = position;
            }
            if (m_token != nullptr)
                m_token->push_back(unescaped(c));
            m_mode = Mode::String;
            continue;
        case Mode::Atom:
            if (!endsAtom(c)) {
                qint64 j = i + 1;
                while (j < size && !endsAtom(data[j]))
                    ++j;
                if (m_token != nullptr)
                    m_token->append(data + i, size_t(j - i));
                m_lastNonBlank = offset + j - 1;
                i = j - 1;
                continue;
            }
            endToken();
            if (m_mode == Mode::Skip) {
                --i; // the byte that ends the atom starts the skipping
                continue;
            }
            break; // the byte that ends the atom is read as any other
        case Mode::Between:
        case Mode::Skip:
        case Mode::SkipString:
        case Mode::SkipEscape:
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
            if (m_depth == 0)
                return fail(QStringLiteral("text outside the library at line %1").arg(m_line));
            m_stringLine = m_line;
            startToken(false);
            m_mode = Mode::String;
        } else {
            if (m_depth == 0)
                return fail(QStringLiteral("text outside the library at line %1").arg(m_line));
            startToken(true);
            if (m_token != nullptr)
                m_token->push_back(c);
            m_mode = Mode::Atom;
        }
    }
    return true;
}

bool KicadSymbolLibraryReader::Scanner::finish()
{
    if (m_failed)
        return false;
    if (m_mode == Mode::String || m_mode == Mode::Escape || m_mode == Mode::SkipString ||
        m_mode == Mode::SkipEscape)
        return fail(QStringLiteral("unterminated string at line %1").arg(m_stringLine));
    if (m_mode == Mode::Atom)
        endToken();
    if (m_depth > 0) {
        const bool inSkipped = m_mode == Mode::Skip && !m_skippedLines.empty();
        return fail(QStringLiteral("'(' at line %1 is never closed")
                        .arg(inSkipped ? m_skippedLines.back() : top().line));
    }
    return true;
}

bool KicadSymbolLibraryReader::read(QIODevice &device)
{
    return read(device, {});
}

bool KicadSymbolLibraryReader::read(QIODevice &device,
                                    const std::function<bool(const QByteArray &)> &carry)
{
    m_error.clear();
    m_version.clear();
    m_symbols.clear();
    m_others.clear();
    m_rootSeen = false;
    m_carriageReturns = false;
    m_size = -1;
    m_contentIdentity = FileIdentity();
    if (const auto *file = qobject_cast<QFileDevice *>(&device)) {
        if (device.pos() == 0)
            m_contentIdentity = FileIdentity::beforeReading(file->handle());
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
    // The bytes are hashed as they pass, so that the content read needs no second read to be
    // told apart from another.
    ContentHash content;
    m_contentSize = 0;
    m_contentHash = content.result();
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 offset = device.pos();
    // For `carry`: the bytes from `windowStart` on, and the top-level lists handed so far.
    // Each list is handed once the next one is complete (its line end is known by then), and
    // the last ones at the end.
    bool carrying = bool(carry);
    QByteArray window;
    qint64 windowStart = offset;
    qsizetype symbolsCarried = 0;
    qsizetype othersCarried = 0;
    const auto handOver = [&](bool all) {
        // The complete lists in file order; the last one waits unless `all`.
        for (;;) {
            const bool symbolLeft = symbolsCarried < m_symbols.size();
            const bool otherLeft = othersCarried < m_others.size();
            const qsizetype left =
                (m_symbols.size() - symbolsCarried) + (m_others.size() - othersCarried);
            if (left == 0 || (left == 1 && !all))
                break;
            const bool isSymbol =
                symbolLeft && (!otherLeft || m_symbols.at(symbolsCarried).block.begin <
                                                 m_others.at(othersCarried).begin);
            const QList<Span> spans = isSymbol ? blockSpans(m_symbols.at(symbolsCarried++))
                                               : blockSpans(m_others.at(othersCarried++));
            QByteArray text;
            for (const Span &span : spans) {
                text.append(span.text.isEmpty()
                                ? QByteArrayView(window).sliced(span.begin - windowStart,
                                                                span.end - span.begin)
                                : QByteArrayView(span.text));
            }
            removeCarriageReturns(text);
            if (!carry(text)) {
                carrying = false;
                return;
            }
        }
        // What is still to be handed lies after the last list handed, from the start of the
        // first list not handed (its line's start when only blanks stand before it there).
        const auto firstByte = [](const Block &block) {
            return block.lineStart >= 0 ? block.lineStart : block.begin;
        };
        qint64 keep = windowStart;
        if (symbolsCarried < m_symbols.size() || othersCarried < m_others.size()) {
            keep = std::min(
                symbolsCarried < m_symbols.size() ? firstByte(m_symbols.at(symbolsCarried).block)
                                                  : offset,
                othersCarried < m_others.size() ? firstByte(m_others.at(othersCarried)) : offset);
        } else if (symbolsCarried + othersCarried > 0) {
            const qint64 symbolEnd =
                symbolsCarried > 0 ? m_symbols.at(symbolsCarried - 1).block.end : 0;
            const qint64 otherEnd = othersCarried > 0 ? m_others.at(othersCarried - 1).end : 0;
            keep = std::max(symbolEnd, otherEnd);
        }
        if (keep > windowStart) {
            window.remove(0, std::min<qint64>(keep - windowStart, window.size()));
            windowStart = keep;
        }
    };
    for (;;) {
        const qint64 got = device.read(piece.data(), piece.size());
        if (got < 0) {
            m_contentIdentity = FileIdentity();
            m_error = QStringLiteral("the library cannot be read: %1").arg(device.errorString());
            m_symbols.clear();
            m_others.clear();
            m_version.clear();
            m_rootSeen = false;
            return false;
        }
        if (got == 0)
            break;
        content.addData(QByteArrayView(piece.constData(), got));
        m_contentSize += got;
        if (carrying)
            window.append(piece.constData(), got);
        if (!scanner.feed(piece.constData(), got, offset)) {
            m_contentIdentity = FileIdentity();
            return false;
        }
        offset += got;
        if (carrying)
            handOver(false);
    }
    m_contentHash = content.result();
    if (!scanner.finish())
        return false;
    if (carrying)
        handOver(true);
    return true;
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
                removeCarriageReturns(piece);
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

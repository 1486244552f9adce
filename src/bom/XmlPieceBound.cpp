#include "bom/XmlPieceBound.h"

#include <cstring>

namespace Corvane {

namespace {

// A text is cut between two characters and outside a reference ("&amp;"), so that what is
// passed of it reads as well-formed: a character's last bytes and a reference's end are passed
// past the bound, a reference up to this many bytes.
constexpr qint64 kMostReferenceBytes = 64;

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

XmlPieceBound::XmlPieceBound(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{}

bool XmlPieceBound::pass(const char *data, qint64 size, QByteArray *out)
{
    if (m_tooLong || m_documentType)
        return false;
    // The bytes passed as they are, from `from` up to the byte at hand, are appended together.
    qint64 from = 0;
    const auto flush = [&](qint64 to) {
        if (to > from)
            out->append(data + from, to - from);
    };
    const auto endPiece = [this] {
        m_state = State::Text;
        m_length = 0;
        m_cut = false;
        m_reference = false;
    };
    for (qint64 at = 0; at < size; ++at) {
        // The rest of a text cut is passed over up to its end, at the speed of a search.
        if (m_state == State::Text && m_cut) {
            const void *end = std::memchr(data + at, '<', size_t(size - at));
            if (end == nullptr) {
                from = size;
                break;
            }
            at = static_cast<const char *>(end) - data;
        }
        const char c = data[at];
        if (m_state == State::Text) {
            if (c == '<') {
                if (m_cut)
                    from = at;
                m_cut = false;
                m_reference = false;
                m_state = State::AfterOpen;
                m_length = 1;
                continue;
            }
            ++m_length;
            // A reference's last byte (";") is in it.
            // A character's last bytes are at most three: bytes that are no UTF-8 are cut as
            // any others.
            const bool continuation = continuationByte(c);
            m_trail = continuation ? m_trail + 1 : 0;
            const bool inCharacter = continuation && m_trail <= 3;
            const bool inReference = m_reference && m_length <= m_maxBytes + kMostReferenceBytes;
            if (c == '&')
                m_reference = true;
            else if (c == ';')
                m_reference = false;
            if (m_length > m_maxBytes && !inCharacter && !inReference) {
                flush(at);
                out->append("<?");
                out->append(kCutMark);
                out->append("?>");
                m_cut = true;
                from = at + 1;
            }
            continue;
        }
        if (++m_length > m_maxBytes) {
            flush(at);
            m_tooLong = true;
            return false;
        }
        switch (m_state) {
        case State::Text:
            break;
        case State::AfterOpen:
            if (c == '!') {
                m_state = State::AfterBang;
            } else if (c == '?') {
                m_state = State::InstructionStart;
            } else {
                m_state = State::Tag;
                m_quote = 0;
                if (c == '>')
                    endPiece();
            }
            break;
        case State::AfterBang:
            // Past "<!" only a comment or a CDATA section is read; anything else is a document
            // type declaration or one of its parts, which ends the stream before it is passed.
            if (c != '-' && c != '[') {
                flush(at);
                m_documentType = true;
                return false;
            }
            m_repeat = 0;
            m_state = c == '-' ? State::Comment : State::CData;
            break;
        case State::InstructionStart:
            m_state = State::Instruction;
            m_repeat = c == '?' ? 1 : 0;
            // The mark's first letter, in capitals: only a cut reads as a cut.
            if (c == kCutMark[0]) {
                flush(at);
                out->append(char(c - 'a' + 'A'));
                from = at + 1;
            }
            break;
        case State::Instruction:
            if (c == '>' && m_repeat == 1)
                endPiece();
            else
                m_repeat = c == '?' ? 1 : 0;
            break;
        case State::Tag:
            if (m_quote != 0) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '>') {
                endPiece();
            }
            break;
        case State::Comment:
        case State::CData: {
            const char repeated = m_state == State::Comment ? '-' : ']';
            if (c == '>' && m_repeat >= 2)
                endPiece();
            else
                m_repeat = c == repeated ? m_repeat + 1 : 0;
            break;
        }
        }
    }
    flush(size);
    return true;
}

} // namespace Corvane

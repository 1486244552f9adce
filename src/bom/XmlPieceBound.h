#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Corvane {

// Bounds each piece of an XML text as it streams, before an XML reader sees it: a reader keeps a
// whole text between two tags (or a whole tag, comment, CDATA section or processing instruction)
// in memory, at two bytes a byte and with a cost that grows faster than its length, so one of a
// few hundred megabytes in a part of a few kilobytes packed would cost gigabytes and a minute.
//
// A text between tags longer than `maxBytes` is passed up to the bound, then the processing
// instruction kCutMark (<?corvane-text-cut?>) in its place and nothing more of it up to its end:
// the reader sees where a text was cut, in its order among the elements. A processing
// instruction of the input whose target begins as the mark's does is passed with its first
// letter in capitals, so that only a cut reads as one. Any other piece past the bound ends the
// stream (pieceTooLong()), and so does a document type declaration ("<!DOCTYPE",
// documentType()): its entities would make a few bytes expand to any length, beyond the reach of
// a bound on what streams in. Costs a fixed amount a byte, whatever the input, which is UTF-8
// (XmlUtf8Decoder makes it so).
class XmlPieceBound
{
public:
    // The target of the processing instruction that stands for the rest of a text cut.
    static constexpr char kCutMark[] = "corvane-text-cut";

    explicit XmlPieceBound(qint64 maxBytes);

    // Passes `size` bytes of the stream from `data` into `out` (appended); false, with
    // pieceTooLong(), where a piece other than a text passes the bound: the bytes up to there
    // are passed, and the stream ends there.
    bool pass(const char *data, qint64 size, QByteArray *out);

    bool pieceTooLong() const { return m_tooLong; }
    bool documentType() const { return m_documentType; }

private:
    enum class State {
        Text,
        AfterOpen,        // past "<"
        AfterBang,        // past "<!"
        Tag,              // a start or end tag, up to ">"
        InstructionStart, // past "<?": the target's first byte comes
        Instruction,      // up to "?>"
        Comment,          // up to "-->"
        CData,            // up to "]]>"
    };

    const qint64 m_maxBytes;
    State m_state = State::Text;
    qint64 m_length = 0;      // of the piece being passed
    bool m_cut = false;       // the text being passed was cut
    bool m_reference = false; // the text is inside a reference ("&amp;")
    int m_trail = 0;          // bytes after a character's first seen in a row
    char m_quote = 0;         // the quote a tag's attribute value is in
    int m_repeat = 0;         // "-" or "]" seen in a row, or "?" just seen, towards a terminator
    bool m_tooLong = false;
    bool m_documentType = false;
};

} // namespace Corvane

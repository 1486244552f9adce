#include "services/export/commit/LineCutter.h"

#include "services/export/commit/SketchPieces.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvane {

namespace {

// What a byte is to the normal form.
enum SketchByte : quint8 { TextByte = 0, BlankByte = 1, LineEndByte = 2 };
constexpr std::array<quint8, 256> kByteKinds = [] {
    std::array<quint8, 256> kinds{};
    for (const unsigned char blank : {' ', '\t', '\f', '\v'})
        kinds[blank] = BlankByte;
    kinds['\n'] = LineEndByte;
    kinds['\r'] = LineEndByte;
    return kinds;
}();

// The blanks and line ends among eight bytes (read little-endian), each flagged by the top
// bit of its byte: 0x09 to 0x0D (tab, line feed, vertical tab, form feed, carriage return)
// and space. Each byte is looked at alone: no carry crosses into the next.
quint64 specialBytes(quint64 word)
{
    constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
    constexpr quint64 kTop = 0x8080808080808080ULL;
    const quint64 low = word & kLow;
    const quint64 from09 = low + 0x7777777777777777ULL; // top bit: 0x09 or more
    const quint64 from0E = low + 0x7272727272727272ULL; // top bit: 0x0E or more
    const quint64 controls = from09 & ~from0E & ~word & kTop;
    const quint64 spaced = word ^ 0x2020202020202020ULL; // a space is 0
    const quint64 spaces = ~(((spaced & kLow) + kLow) | spaced) & kTop;
    return controls | spaces;
}

} // namespace

LineCutter::LineCutter(Form form, QByteArrayView prefix, SketchPieces *sink)
    : m_form(form)
    , m_sink(sink)
{
    m_start.addData(prefix);
    m_line = m_start;
}

void LineCutter::flush()
{
    m_line.addData(QByteArrayView(m_gathered.data(), m_used));
    m_used = 0;
}

void LineCutter::endLine()
{
    if (m_used > 0)
        flush();
    m_sink->add(m_line.result());
    m_line = m_start;
    m_open = false;
    m_space = false;
}

void LineCutter::addExact(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            m_line.addData(bytes.sliced(start));
            m_open = true;
            return;
        }
        m_line.addData(bytes.sliced(start, end - start));
        m_open = true;
        endLine();
        start = end + 1;
    }
}

void LineCutter::addNormal(const unsigned char *at, const unsigned char *const end)
{
    while (at < end) {
        const quint8 kind = kByteKinds[*at];
        if (kind == BlankByte) {
            m_space = m_open;
            ++at;
            continue;
        }
        if (kind == LineEndByte) {
            if (m_open)
                endLine();
            ++at;
            continue;
        }
        if (m_space) {
            if (m_used >= kGathered)
                flush();
            m_gathered[size_t(m_used++)] = ' ';
            m_space = false;
        }
        m_open = true;
        addTextRun(at, end);
    }
}

// Gathers the run of text from `at` (a text byte) up to its first blank or line end, or to
// `end`, and moves `at` past it: sixteen or eight bytes at a time, each block written whole
// (the gathering block has room past its end) and counted as far as the run goes.
void LineCutter::addTextRun(const unsigned char *&at, const unsigned char *const end)
{
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i lastControl = _mm_set1_epi8(0x0D - 0x09);
    const __m128i space = _mm_set1_epi8(' ');
    while (end - at >= 16) {
        if (m_used >= kGathered)
            flush();
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(m_gathered.data() + m_used), bytes);
        const __m128i fromTab = _mm_sub_epi8(bytes, tab);
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, lastControl), fromTab);
        const __m128i spaces = _mm_cmpeq_epi8(bytes, space);
        const uint special = uint(_mm_movemask_epi8(_mm_or_si128(controls, spaces)));
        if (special != 0) {
            const uint text = qCountTrailingZeroBits(special);
            m_used += text;
            at += text;
            return;
        }
        m_used += 16;
        at += 16;
    }
#endif
    while (end - at >= 8) {
        if (m_used >= kGathered)
            flush();
        const quint64 word = qFromUnaligned<quint64>(at);
        qToUnaligned(word, m_gathered.data() + m_used);
        const quint64 special = specialBytes(qFromLittleEndian(word));
        if (special != 0) {
            const uint text = qCountTrailingZeroBits(special) / 8;
            m_used += text;
            at += text;
            return;
        }
        m_used += 8;
        at += 8;
    }
    for (; at < end && kByteKinds[*at] == TextByte; ++at) {
        if (m_used >= kGathered)
            flush();
        m_gathered[size_t(m_used++)] = char(*at);
    }
}

} // namespace Corvane

/*
 * Writes JSON straight into one byte array, with a stack of open levels and a shared list noting
 * where each member's text lies. Every value goes through beginEntry, which writes the separator,
 * indentation and key before the value is appended. When an object ends, closeLevel moves the
 * noted pieces of text into key order if they came otherwise, and then the bracket follows. A text
 * made for a deeper level can be built apart and handed to object().
 */
#include "export/horizon/HorizonJsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <numeric>

namespace Corvane {

namespace {

constexpr int kIndent = 4; // spaces a level, as QJsonDocument::Indented writes

// Whether QJsonDocument writes every character of the text as it is: printable ASCII without
// quote or backslash.
bool plainJsonText(QStringView text)
{
    // An empty text passes as well and is written as two quotes.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\';
    });
}

// The first four UTF-16 units of the text, the first highest, a missing one 0: two texts
// whose heads differ are in the order of their heads.
quint64 keyHead(const QString &key)
{
    // "ab" gives 0x0061006200000000, which sorts before "abc" as the shorter key should. Equal
    // heads decide nothing: "number" and "numbers" share theirs and need the full comparison.
    quint64 head = 0;
    for (qsizetype i = 0; i < 4; ++i)
        head = (head << 16) | (i < key.size() ? key.at(i).unicode() : 0u);
    return head;
}

} // namespace

HorizonJsonText::HorizonJsonText(int depth, Form form)
    : m_compact(form == Form::Compact)
{
    Level base;
    // At a larger depth no brace is written here, because object() of the receiving text adds
    // both.
    base.depth = depth;
    // A document's own braces are written around its members in place.
    if (depth == 0) {
        open('{');
        base.begin = m_text.size();
    }
    m_levels.push_back(base);
}

bool HorizonJsonText::keyBefore(const Member &a, const Member &b)
{
    return a.head != b.head ? a.head < b.head : a.key < b.key;
}

void HorizonJsonText::indent(int depth)
{
    if (m_compact || depth <= 0)
        return;
    const qsizetype at = m_text.size();
    const qsizetype width = qsizetype(depth) * kIndent;
    m_text.resize(at + width);
    // The bytes gained by resize are uninitialised, so the whole width must be filled.
    std::fill_n(m_text.data() + at, width, ' ');
}

void HorizonJsonText::separate()
{
    if (m_compact)
        m_text.append(',');
    else
        m_text.append(",\n", 2);
}

void HorizonJsonText::open(char bracket)
{
    m_text.append(bracket);
    if (!m_compact)
        m_text.append('\n');
}

// The end of a container whose members or elements are written: `level` is its own.
void HorizonJsonText::close(const Level &level)
{
    if (!m_compact) {
        // open() has already broken the line, so an empty container needs no second break and
        // comes out as "{", a line break and "}".
        if (level.count > 0)
            m_text.append('\n');
        indent(level.depth);
    }
    m_text.append(level.array ? ']' : '}');
}

void HorizonJsonText::appendString(QStringView text)
{
    if (plainJsonText(text)) {
        m_text.append('"');
        // Each character here is ASCII and takes one byte, so the text length is also the byte
        // count.
        const qsizetype at = m_text.size();
        m_text.resize(at + text.size());
        char *out = m_text.data() + at;
        for (const QChar c : text)
            *out++ = static_cast<char>(c.unicode());
        m_text.append('"');
        return;
    }
    // Anything else (control characters, quotes, text beyond ASCII, broken UTF-16) exactly as
    // QJsonDocument writes it: taken from the compact text of a one-element array.
    const QByteArray array =
        QJsonDocument(QJsonArray{text.toString()}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets of the array and keeps the quoted string between them.
    m_text.append(array.constData() + 1, array.size() - 2);
}

void HorizonJsonText::beginEntry(const QString *key)
{
    Level &level = m_levels.back();
    Q_ASSERT((key == nullptr) == level.array);
    if (level.count > 0) {
        // The previous member ends before the separator, so its piece can move without carrying a
        // comma along. The last entry of m_members belongs to this object, because closeLevel has
        // removed those of the containers inside it.
        if (!level.array)
            m_members.back().end = m_text.size();
        separate();
    }
    ++level.count;
    // Taken before the indentation, which thus moves together with its member.
    const qsizetype begin = m_text.size();
    indent(level.depth + 1);
    if (key == nullptr)
        return;
    const Member member{*key, keyHead(*key), begin, -1};
    // An equal key also clears the flag, so duplicates take the sorting path that drops them.
    if (level.ordered && m_members.size() > level.firstMember &&
        !keyBefore(m_members.back(), member))
        level.ordered = false;
    m_members.push_back(member);
    appendString(*key);
    if (m_compact)
        m_text.append(':');
    else
        m_text.append(": ", 2);
}

void HorizonJsonText::beginContainer(const QString *key, bool array)
{
    beginEntry(key);
    open(array ? '[' : '{');
    Level level;
    level.array = array;
    // The parent is still the last level at this point; the new one is pushed only once its
    // bracket is written and its start is known.
    level.depth = m_levels.back().depth + 1;
    level.begin = m_text.size();
    level.firstMember = m_members.size();
    m_levels.push_back(level);
}

void HorizonJsonText::closeLevel()
{
    const Level &level = m_levels.back();
    if (level.array)
        return;
    const auto first = m_members.begin() + qsizetype(level.firstMember);
    if (!level.ordered && first != m_members.end()) {
        // No later entry has closed the last member, so its end is set here.
        m_members.back().end = m_text.size();
        // Stable, so that of the members of one key the last written comes last and stays.
        std::vector<qsizetype> order(m_members.end() - first);
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(), [&first](qsizetype a, qsizetype b) {
            return first[a].key < first[b].key;
        });
        QByteArray sorted;
        sorted.reserve(m_text.size() - level.begin);
        // Compact members b:1, a:2, b:3 are sorted as a:2, b:1, b:3. b:1 is skipped because the
        // next key equals its own, which leaves "a":2,"b":3.
        for (size_t i = 0; i < order.size(); ++i) {
            const Member &member = first[order[i]];
            if (i + 1 < order.size()) {
                const Member &next = first[order[i + 1]];
                if (next.head == member.head && next.key == member.key)
                    continue; // the later value of the key stays
            }
            if (!sorted.isEmpty())
                sorted.append(m_compact ? "," : ",\n");
            sorted.append(m_text.constData() + member.begin, member.end - member.begin);
        }
        // Only after the copy, since the pieces are read from m_text. Dropped duplicates may
        // shorten the text, but the enclosing member has no end noted yet, so the offsets outside
        // stay right.
        m_text.truncate(level.begin);
        m_text.append(sorted);
    }
    // Also needed when nothing was sorted, so that the last entry is the enclosing object's member
    // again.
    m_members.erase(first, m_members.end());
}

void HorizonJsonText::integer(const QString &key, qint64 value)
{
    beginEntry(&key);
    // The longest qint64 takes 20 characters with its sign. to_chars writes no terminator, so the
    // length comes from the returned pointer.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, written.ptr - digits);
}

void HorizonJsonText::boolean(const QString &key, bool value)
{
    beginEntry(&key);
    m_text.append(value ? "true" : "false");
}

void HorizonJsonText::string(const QString &key, QStringView value)
{
    beginEntry(&key);
    appendString(value);
}

void HorizonJsonText::beginObject(const QString &key)
{
    beginContainer(&key, false);
}

void HorizonJsonText::beginArray(const QString &key)
{
    beginContainer(&key, true);
}

void HorizonJsonText::object(const QString &key, HorizonJsonText &&members)
{
    Q_ASSERT(members.m_levels.size() == 1 &&
             members.m_levels.front().depth == m_levels.back().depth + 1);
    Q_ASSERT(members.m_compact == m_compact);
    Level level; // the object's, for its end
    level.depth = m_levels.back().depth + 1;
    // Read before members() consumes the text, for close() to tell an empty object from a filled
    // one.
    level.count = members.m_levels.front().count;
    beginEntry(&key);
    open('{');
    // members() puts the keys in order first. They are not entered in this text's list, where the
    // whole object is the value of one member.
    m_text.append(std::move(members).members());
    close(level);
}

void HorizonJsonText::integer(qint64 value)
{
    beginEntry(nullptr);
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, written.ptr - digits);
}

void HorizonJsonText::boolean(bool value)
{
    beginEntry(nullptr);
    m_text.append(value ? "true" : "false");
}

void HorizonJsonText::string(QStringView value)
{
    beginEntry(nullptr);
    appendString(value);
}

void HorizonJsonText::beginObject()
{
    beginContainer(nullptr, false);
}

void HorizonJsonText::beginArray()
{
    beginContainer(nullptr, true);
}

void HorizonJsonText::end()
{
    Q_ASSERT(m_levels.size() > 1);
    // The order matters: members are rearranged before the bracket is appended, and the level is
    // popped only after close() has used it.
    closeLevel();
    close(m_levels.back());
    m_levels.pop_back();
}

bool HorizonJsonText::isEmpty() const
{
    return m_levels.front().count == 0;
}

QByteArray HorizonJsonText::members() &&
{
    Q_ASSERT(m_levels.size() == 1 && m_levels.front().depth > 0);
    // The outermost level is never ended by end(), so its members are put in order here.
    closeLevel();
    return std::move(m_text);
}

QByteArray HorizonJsonText::document() &&
{
    Q_ASSERT(m_levels.size() == 1 && m_levels.front().depth == 0);
    // Sorting comes before the closing brace, which would otherwise be cut off with the old text.
    // An empty indented document gives "{", a line break, "}" and a line break.
    closeLevel();
    close(m_levels.front());
    if (!m_compact)
        m_text.append('\n');
    return std::move(m_text);
}

} // namespace Corvane

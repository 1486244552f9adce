/*
 * Builds the property text of one record while its properties are set, and puts the keys in their
 * written order only on output. An insert runs appendKey, then appendNumber or appendValue, then
 * finish; each appends to one shared byte buffer and notes offsets in an Entry, so these steps
 * cannot change places. Setting a key again adds a second entry, and writtenOrder later drops the
 * earlier one. Output copies the buffer whole when the keys came in written order, else entry by
 * entry, while lookups search the entries from the newest back.
 */
#include "export/altium/AltiumProperties.h"

#include "export/altium/AltiumStreamWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

namespace Corvane {

namespace {

// The keys written before all others, in this order.
constexpr const char *kLeadingKeys[] = {
    "HEADER", "RECORD", "PATTERN", "ISNOTACCESIBLE", "IndexInSheet", "OWNERPARTID", "OwnerPartId",
};
// One past the last leading rank, so such keys sort after all leading ones; compareKeys compares
// the text of keys with this rank only.
constexpr qint32 kOtherKeys = qint32(std::size(kLeadingKeys));
// Insertion may need compares that grow with the square of the count, so longer lists that are out
// of order are sorted instead.
constexpr qsizetype kInsertionSortLimit = 64;

// The length picks the candidates, so memcmp stays within literals exactly as long as the key. The
// numbers are indexes into kLeadingKeys and must change along with it: "OwnerPartId" has 11 bytes,
// fails against rank 5 by case and gets rank 6.
qint32 rankOf(QByteArrayView key)
{
    const auto among = [key](std::initializer_list<qint32> ranks) {
        for (const qint32 rank : ranks) {
            if (std::memcmp(key.data(), kLeadingKeys[rank], size_t(key.size())) == 0)
                return rank;
        }
        return kOtherKeys;
    };
    switch (key.size()) {
    case 6:
        return among({0, 1});
    case 7:
        return among({2});
    case 14:
        return among({3});
    case 12:
        return among({4});
    case 11:
        return among({5, 6});
    default:
        return kOtherKeys;
    }
}

// Latin-1 bytes of `text` at `out` (one per code unit), '?' for what Latin-1 cannot hold; with
// `blanks`, '|' and NUL become ' '. Whether a unit was past Latin-1.
bool putLatin1(char *out, QStringView text, bool blanks)
{
    bool wide = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // U+00B5 fits and stays one byte, while U+03A9 becomes '?'; a surrogate pair is two units
        // and gives two '?'.
        if (unit > 0xFF) {
            *out++ = '?';
            wide = true;
        } else if (blanks && (unit == u'|' || unit == 0)) {
            *out++ = ' ';
        } else {
            *out++ = char(unit);
        }
    }
    return wide;
}

// The bytes at `out`, '|' and NUL as ' ' with `blanks`; whether they were all ASCII.
bool putBytes(char *out, const char *bytes, qsizetype size, bool blanks)
{
    // The OR of all bytes reaches 0x80 as soon as one byte does, so one test after the loop is
    // enough.
    uchar all = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        all |= uchar(c);
        out[i] = blanks && (c == '|' || c == '\0') ? ' ' : c;
    }
    return all < 0x80;
}

// Writes the text at `out`, one byte a character; whether it could: false for UTF-8 beyond
// ASCII, which the caller takes as UTF-16. `wide` learns whether a UTF-16 unit was past
// Latin-1.
bool putText(char *out, QAnyStringView text, bool blanks, bool &wide)
{
    // Each branch writes one byte per unit of the view's own encoding, which is why callers
    // reserve exactly text.size() bytes.
    return text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            // putLatin1 stands left of the || so that it still writes its bytes when an earlier
            // key part has already set `wide`.
            wide = putLatin1(out, view, blanks) || wide;
            return true;
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            putBytes(out, view.data(), view.size(), blanks);
            return true;
        } else {
            return putBytes(out, view.data(), view.size(), blanks);
        }
    });
}

} // namespace

AltiumProperties::AltiumProperties(std::initializer_list<std::pair<QString, QString>> properties)
{
    for (const auto &[key, value] : properties)
        insert(key, value);
}

void AltiumProperties::insert(QAnyStringView key, QAnyStringView value)
{
    Entry entry;
    appendKey({key}, entry);
    appendValue(value, entry);
    finish(entry);
}

void AltiumProperties::insert(QAnyStringView key, qint64 value)
{
    Entry entry;
    appendKey({key}, entry);
    appendNumber(value, entry);
    finish(entry);
}

void AltiumProperties::insert(std::initializer_list<QAnyStringView> keyParts, qint64 value)
{
    Entry entry;
    appendKey(keyParts, entry);
    appendNumber(value, entry);
    finish(entry);
}

// The pointer holds only until the next call, which may move the buffer. The first call stretches
// the size to the inline capacity, and later growth at least doubles it, so appending many small
// pieces seldom reallocates.
char *AltiumProperties::extend(qsizetype count)
{
    if (m_size + count > m_bytes.size())
        m_bytes.resize(std::max({2 * m_bytes.size(), m_size + count, m_bytes.capacity()}));
    char *out = m_bytes.data() + m_size;
    m_size += count;
    return out;
}

void AltiumProperties::appendKey(std::initializer_list<QAnyStringView> keyParts, Entry &entry)
{
    entry.start = qint32(m_size);
    *extend(1) = '|';
    bool wide = false;
    for (const QAnyStringView part : keyParts) {
        if (!putText(extend(part.size()), part, false, wide)) {
            // A part given as UTF-8 beyond ASCII: the key as UTF-16, one byte a code unit.
            m_size = entry.start;
            // Resetting m_size has dropped the '|' and the parts written so far. The joined key is
            // UTF-16, which putText always accepts, so the call below recurses only once.
            QString key;
            for (const QAnyStringView each : keyParts)
                key += each.toString();
            appendKey({key}, entry);
            return;
        }
    }
    entry.keyEnd = qint32(m_size);
    *extend(1) = '=';
    if (wide) {
        // The buffer holds '?' for the lost characters, so two different keys may look alike
        // there; the full key is kept aside for comparing, lookups and the twin. The leading keys
        // are ASCII, so a wide key cannot be one of them.
        QString key;
        for (const QAnyStringView part : keyParts)
            key += part.toString();
        entry.wideKey = qint32(m_wideKeys.size());
        m_wideKeys.append(key);
        entry.rank = kOtherKeys;
    } else {
        entry.rank = rankOf(keyBytes(entry));
    }
}

void AltiumProperties::appendNumber(qint64 value, Entry &entry)
{
    char *out = extend(24);
    // The longest qint64 takes 20 characters with its sign, so 24 suffice; m_size then drops back
    // to the end of the digits.
    m_size = std::to_chars(out, out + 24, value).ptr - m_bytes.constData();
    entry.valueEnd = qint32(m_size);
}

void AltiumProperties::appendValue(QAnyStringView value, Entry &entry)
{
    const qsizetype start = m_size;
    bool wide = false;
    if (!putText(extend(value.size()), value, true, wide)) {
        // UTF-8 beyond ASCII: as UTF-16, one byte a code unit.
        m_size = start;
        appendValue(value.toString(), entry);
        return;
    }
    // Set before the twin is appended, so that output without twins can cut the entry here.
    entry.valueEnd = qint32(m_size);
    if (wide)
        appendTwin(value.toString(), entry);
}

// |%UTF8%KEY=VALUE after the Latin-1 value: the text in full, '|' and NUL blanked as above.
void AltiumProperties::appendTwin(const QString &value, Entry &entry)
{
    // For the key "Text" and the value "10Ω" the entry becomes |Text=10?|%UTF8%Text=10Ω. The key
    // is read back from the entry, so appendKey must have run.
    QString text = value;
    text.replace(u'|', u' ');
    text.replace(QChar(0), u' ');
    const QString key =
        entry.wideKey >= 0 ? m_wideKeys.at(entry.wideKey) : QString::fromLatin1(keyBytes(entry));
    const QByteArray twin = "|%UTF8%" + key.toUtf8() + '=' + text.toUtf8();
    std::memcpy(extend(twin.size()), twin.constData(), size_t(twin.size()));
    m_twins = true;
}

void AltiumProperties::finish(Entry &entry)
{
    entry.end = qint32(m_size);
    // Comparing with the last entry alone is enough: while each key is strictly greater than the
    // one before, the whole list is sorted and free of duplicates. An equal key clears the flag
    // too, since its earlier setting must be left out.
    if (!m_entries.isEmpty() && compareKeys(m_entries.last(), entry) >= 0)
        m_inOrder = false;
    m_entries.append(entry);
}

QByteArrayView AltiumProperties::keyBytes(const Entry &entry) const
{
    return QByteArrayView(m_bytes.constData() + entry.start + 1, entry.keyEnd - entry.start - 1);
}

// Leading keys come first by rank, where equal ranks mean the same key; the rest compare by their
// text. Zero means the same key, which writtenOrder relies on to drop earlier settings.
int AltiumProperties::compareKeys(const Entry &a, const Entry &b) const
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank != kOtherKeys)
        return 0;
    const QByteArrayView ka = keyBytes(a);
    const QByteArrayView kb = keyBytes(b);
    if (a.wideKey < 0 && b.wideKey < 0) {
        // Latin-1 bytes compare as their UTF-16 code units do.
        const int c = std::memcmp(ka.data(), kb.data(), size_t(std::min(ka.size(), kb.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return ka.size() == kb.size() ? 0 : (ka.size() < kb.size() ? -1 : 1);
    }
    // A '?' in the buffer may stand for any wide character, so once either key is wide both are
    // compared as UTF-16.
    const QString wa = a.wideKey >= 0 ? m_wideKeys.at(a.wideKey) : QString::fromLatin1(ka);
    const QString wb = b.wideKey >= 0 ? m_wideKeys.at(b.wideKey) : QString::fromLatin1(kb);
    const int c = wa.compare(wb, Qt::CaseSensitive);
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

QVarLengthArray<qint32, 32> AltiumProperties::writtenOrder() const
{
    QVarLengthArray<qint32, 32> order;
    if (m_inOrder || m_entries.size() <= kInsertionSortLimit) {
        for (qint32 index = 0; index < m_entries.size(); ++index) {
            // Insertion: a record of a primitive holds a few dozen keys, mostly near their
            // place. A key set again takes the place of its earlier setting.
            qsizetype at = order.size();
            // Stays -1 when the loop makes no compare, so entries already in order are simply
            // appended.
            int c = -1;
            while (!m_inOrder && at > 0 &&
                   (c = compareKeys(m_entries[order[at - 1]], m_entries[index])) > 0)
                --at;
            if (at > 0 && c == 0)
                order[at - 1] = index;
            else
                order.insert(at, index);
        }
        return order;
    }
    // A long record (a library's header): sorted, and of the settings of one key, in the
    // order they came, the last kept.
    order.resize(m_entries.size());
    for (qint32 index = 0; index < m_entries.size(); ++index)
        order[index] = index;
    // Stability keeps equal keys in the order they were set, so the last of each run is the newest
    // setting.
    std::stable_sort(order.begin(), order.end(), [this](qint32 a, qint32 b) {
        return compareKeys(m_entries[a], m_entries[b]) < 0;
    });
    QVarLengthArray<qint32, 32> kept;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (k + 1 == order.size() || compareKeys(m_entries[order[k]], m_entries[order[k + 1]]) != 0)
            kept.append(order[k]);
    }
    return kept;
}

QByteArray AltiumProperties::text(bool utf8Twins) const
{
    if (writtenAsSet(utf8Twins))
        return QByteArray(m_bytes.constData(), m_size) + '|';
    QByteArray text;
    // An upper bound: dropped entries and omitted twins only make the text shorter.
    text.reserve(m_size + 1);
    for (const qint32 index : writtenOrder()) {
        const Entry &entry = m_entries[index];
        text.append(m_bytes.constData() + entry.start,
                    (utf8Twins ? entry.end : entry.valueEnd) - entry.start);
    }
    return text.append('|');
}

void AltiumProperties::write(AltiumStreamWriter &stream, bool utf8Twins) const
{
    if (writtenAsSet(utf8Twins)) {
        // The count covers the closing '|' and the NUL: "|RECORD=1" is 9 bytes, so 11 is written.
        stream.writeUInt32(static_cast<quint32>(m_size + 2));
        stream.writeBytes(QByteArrayView(m_bytes.constData(), m_size));
    } else {
        const QVarLengthArray<qint32, 32> order = writtenOrder();
        // The length precedes the text in the stream, so the sizes are summed in a pass of their
        // own.
        qsizetype size = 0;
        for (const qint32 index : order) {
            const Entry &entry = m_entries[index];
            size += (utf8Twins ? entry.end : entry.valueEnd) - entry.start;
        }
        stream.writeUInt32(static_cast<quint32>(size + 2));
        for (const qint32 index : order) {
            const Entry &entry = m_entries[index];
            stream.writeBytes(
                QByteArrayView(m_bytes.constData() + entry.start,
                               (utf8Twins ? entry.end : entry.valueEnd) - entry.start));
        }
    }
    stream.writeByte('|');
    stream.writeByte(0);
}

QStringList AltiumProperties::keys() const
{
    QStringList keys;
    for (const qint32 index : writtenOrder()) {
        const Entry &entry = m_entries[index];
        keys.append(entry.wideKey >= 0 ? m_wideKeys.at(entry.wideKey)
                                       : QString::fromLatin1(keyBytes(entry)));
    }
    return keys;
}

qsizetype AltiumProperties::find(QAnyStringView key) const
{
    const QString wanted = key.toString();
    // Backwards, so that the newest setting of a repeated key is found, the same one that is
    // written.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const Entry &entry = m_entries[i];
        const QString own = entry.wideKey >= 0 ? m_wideKeys.at(entry.wideKey)
                                               : QString::fromLatin1(keyBytes(entry));
        if (own == wanted)
            return i;
    }
    return -1;
}

bool AltiumProperties::contains(QAnyStringView key) const
{
    return find(key) >= 0;
}

QString AltiumProperties::value(QAnyStringView key) const
{
    const qsizetype index = find(key);
    if (index < 0)
        return QString();
    const Entry &entry = m_entries[index];
    // Stops at valueEnd, so the twin is left out and characters past Latin-1 read back as '?'.
    return QString::fromLatin1(m_bytes.constData() + entry.keyEnd + 1,
                               entry.valueEnd - entry.keyEnd - 1);
}

} // namespace Corvane

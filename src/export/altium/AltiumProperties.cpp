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
constexpr qint32 kOtherKeys = qint32(std::size(kLeadingKeys));
constexpr qsizetype kRecordReserve = 256;
constexpr qsizetype kInsertionSortLimit = 64;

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

// The text as UTF-16 when it is given as UTF-8 beyond ASCII; a null string otherwise, when
// each of its bytes is one character.
QString asciiOrUtf16(QAnyStringView text)
{
    QString converted;
    text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (!std::is_same_v<View, QStringView> &&
                      !std::is_same_v<View, QLatin1StringView>) {
            if (!std::all_of(view.begin(), view.end(), [](auto c) { return uchar(c) < 0x80; }))
                converted = view.toString();
        }
    });
    return converted;
}

// Latin-1 bytes of `text` at `out` (one per code unit), '?' for what Latin-1 cannot hold; with
// `blanks`, '|' and NUL become ' '. Whether a unit was past Latin-1.
bool putLatin1(char *out, QStringView text, bool blanks)
{
    bool wide = false;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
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

void putBytes(char *out, QByteArrayView bytes, bool blanks)
{
    for (const char c : bytes)
        *out++ = blanks && (c == '|' || c == '\0') ? ' ' : c;
}

} // namespace

AltiumProperties::AltiumProperties()
{
    m_bytes.reserve(kRecordReserve);
}

AltiumProperties::AltiumProperties(std::initializer_list<std::pair<QString, QString>> properties)
    : AltiumProperties()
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

void AltiumProperties::appendKey(std::initializer_list<QAnyStringView> keyParts, Entry &entry)
{
    qsizetype size = 0;
    bool plain = true; // every part one byte a character
    for (const QAnyStringView part : keyParts) {
        size += part.size();
        plain = plain && asciiOrUtf16(part).isNull();
    }
    if (!plain) {
        // A part given as UTF-8 beyond ASCII: the key as UTF-16, one byte a code unit below.
        QString key;
        for (const QAnyStringView part : keyParts)
            key += part.toString();
        appendKey({key}, entry);
        return;
    }
    entry.start = qint32(m_bytes.size());
    m_bytes.resize(m_bytes.size() + 1 + size + 1);
    char *out = m_bytes.data() + entry.start;
    *out++ = '|';
    bool wide = false;
    for (const QAnyStringView part : keyParts) {
        part.visit([&](auto view) {
            if constexpr (std::is_same_v<decltype(view), QStringView>)
                wide = putLatin1(out, view, false) || wide;
            else
                putBytes(out, QByteArrayView(view.data(), view.size()), false);
        });
        out += part.size();
    }
    *out = '=';
    entry.keyEnd = qint32(m_bytes.size() - 1);
    if (wide) {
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
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    m_bytes.append(digits, result.ptr - digits);
    entry.valueEnd = qint32(m_bytes.size());
}

void AltiumProperties::appendValue(QAnyStringView value, Entry &entry)
{
    const QString converted = asciiOrUtf16(value);
    if (!converted.isNull())
        value = converted;
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + value.size());
    char *out = m_bytes.data() + at;
    bool wide = false;
    value.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            wide = putLatin1(out, view, true);
        else
            putBytes(out, QByteArrayView(view.data(), view.size()), true);
    });
    entry.valueEnd = qint32(m_bytes.size());
    if (wide)
        appendTwin(value.toString(), entry);
}

// |%UTF8%KEY=VALUE after the Latin-1 value: the text in full, '|' and NUL blanked as above.
void AltiumProperties::appendTwin(const QString &value, Entry &entry)
{
    QString text = value;
    text.replace(u'|', u' ');
    text.replace(QChar(0), u' ');
    const QString key =
        entry.wideKey >= 0 ? m_wideKeys.at(entry.wideKey) : QString::fromLatin1(keyBytes(entry));
    m_bytes.append("|%UTF8%").append(key.toUtf8()).append('=').append(text.toUtf8());
    m_twins = true;
}

void AltiumProperties::finish(Entry &entry)
{
    entry.end = qint32(m_bytes.size());
    if (!m_entries.isEmpty() && compareKeys(m_entries.last(), entry) >= 0)
        m_inOrder = false;
    m_entries.append(entry);
}

QByteArrayView AltiumProperties::keyBytes(const Entry &entry) const
{
    return QByteArrayView(m_bytes.constData() + entry.start + 1, entry.keyEnd - entry.start - 1);
}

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
        return m_bytes + '|';
    QByteArray text;
    text.reserve(m_bytes.size() + 1);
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
        stream.writeUInt32(static_cast<quint32>(m_bytes.size() + 2));
        stream.writeBytes(m_bytes);
    } else {
        const QVarLengthArray<qint32, 32> order = writtenOrder();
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
    return QString::fromLatin1(m_bytes.constData() + entry.keyEnd + 1,
                               entry.valueEnd - entry.keyEnd - 1);
}

} // namespace Corvane

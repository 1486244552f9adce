#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

namespace Corvane {

class AltiumStreamWriter;

// The KEY=VALUE properties of one text record of an Altium library, held as the bytes they are
// written as: each property is encoded when it is set, in Latin-1, with '|' and NUL in the
// value as blanks and characters past Latin-1 as '?'; such a value is followed by its
// |%UTF8%KEY=VALUE twin, which a schematic record writes and a footprint record leaves out.
//
// A record is written in one order: HEADER, RECORD, PATTERN, ISNOTACCESIBLE, IndexInSheet,
// OWNERPARTID, OwnerPartId first (when present), then the other keys by UTF-16 code unit,
// case-sensitive ('B' before 'Z' before 'a', "X10" before "X2"). As in a map, a key set again
// keeps its place in that order and takes the last value. Properties set in their written
// order are written as they stand; any other order costs a sort of the keys when written.
class AltiumProperties
{
public:
    AltiumProperties() = default;
    AltiumProperties(std::initializer_list<std::pair<QString, QString>> properties);

    void insert(QAnyStringView key, QAnyStringView value);
    // The value in decimal digits.
    void insert(QAnyStringView key, qint64 value);
    // The key made of its parts in a row ({"X", "12", "_Frac"} for "X12_Frac").
    void insert(std::initializer_list<QAnyStringView> keyParts, qint64 value);

    bool isEmpty() const { return m_entries.isEmpty(); }
    // The keys in their written order.
    QStringList keys() const;
    bool contains(QAnyStringView key) const;
    // The value as written for the key (Latin-1, blanks for '|' and NUL); empty when unset.
    QString value(QAnyStringView key) const;

    // "|KEY=VALUE|...|", with the UTF-8 twins or without them.
    QByteArray text(bool utf8Twins) const;
    // The text as a stream's text record: uint32 length + 1, the text, a NUL.
    void write(AltiumStreamWriter &stream, bool utf8Twins) const;

private:
    struct Entry
    {
        qint32 start = 0;    // the '|' before the key in m_bytes
        qint32 keyEnd = 0;   // the '=' after the key
        qint32 valueEnd = 0; // the end of the Latin-1 value, where its UTF-8 twin begins
        qint32 end = 0;      // the end of the twin
        qint32 rank = 0;     // the place among the leading keys; kOtherKeys for the others
        qint32 wideKey = -1; // the index in m_wideKeys of a key past Latin-1
    };

    void appendKey(std::initializer_list<QAnyStringView> keyParts, Entry &entry);
    void appendNumber(qint64 value, Entry &entry);
    void appendValue(QAnyStringView value, Entry &entry);
    void appendTwin(const QString &value, Entry &entry);
    void finish(Entry &entry);
    QByteArrayView keyBytes(const Entry &entry) const;
    int compareKeys(const Entry &a, const Entry &b) const;
    // The entries in written order, each key once (its last setting).
    QVarLengthArray<qint32, 32> writtenOrder() const;
    bool writtenAsSet(bool utf8Twins) const { return m_inOrder && (utf8Twins || !m_twins); }
    qsizetype find(QAnyStringView key) const;

    // Room for `count` more bytes; where they begin.
    char *extend(qsizetype count);

    // The properties as set, each "|KEY=VALUE" and its twin, in the first m_size bytes (the
    // rest is room to grow into); a record of a primitive fits without a heap allocation.
    QVarLengthArray<char, 512> m_bytes;
    qsizetype m_size = 0;
    QVarLengthArray<Entry, 32> m_entries;
    QStringList m_wideKeys;
    bool m_inOrder = true; // every key after the one before it in written order
    bool m_twins = false;  // some value has a UTF-8 twin
};

} // namespace Corvane

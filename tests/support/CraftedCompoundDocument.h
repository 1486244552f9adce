#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace Corvane::Test {

// A compound document (major version 3, 512-byte sectors) made entry by entry, as no writer
// would make one: storages nested thousands deep, streams sharing one chain, links that run in
// a loop or nowhere. Laid out as the header, the sectors added by addChain() (numbered from 0),
// the directory, the mini stream's table and the allocation table. Only its entries and its
// chains are checked by nothing: what it holds is what the test says.
class CraftedCompoundDocument
{
public:
    static constexpr quint32 kNone = 0xFFFFFFFF; // no entry
    static constexpr quint32 kEnd = 0xFFFFFFFE;  // the end of a chain
    static constexpr quint8 kStorage = 1;
    static constexpr quint8 kStream = 2;
    static constexpr quint8 kRoot = 5;

    struct Entry
    {
        QString name;
        quint8 type = kStream;
        quint32 left = kNone;
        quint32 right = kNone;
        quint32 child = kNone;
        quint32 start = kEnd;
        quint64 size = 0;
    };

    // With its root entry (index 0) alone.
    CraftedCompoundDocument();

    // Adds `bytes` in sectors of their own, each linked to the next; the number of the first.
    quint32 addChain(const QByteArray &bytes);
    // Links the sector `sector` to `next` in the allocation table.
    void link(quint32 sector, quint32 next);
    // The mini stream (64-byte sectors), held by the root, and the links of its sectors.
    void setMiniStream(const QByteArray &bytes, const std::vector<quint32> &links);
    // Adds an entry; its index.
    quint32 add(const Entry &entry);
    Entry &entry(quint32 index) { return m_entries.at(index); }
    qsizetype entries() const { return qsizetype(m_entries.size()); }
    // The mini stream's cutoff the header names (4096 in every real document).
    void setCutoff(quint32 cutoff) { m_cutoff = cutoff; }

    // The document's bytes; empty when its allocation table needs more sectors than the header
    // lists (109: some 7 MB).
    QByteArray bytes() const;

private:
    std::vector<Entry> m_entries;
    QByteArray m_sectors;
    std::vector<quint32> m_links;
    std::vector<quint32> m_miniLinks;
    quint32 m_cutoff = 4096;
};

// `depth` storages, each inside the one before, whose names are `name` (cut to 31 characters
// with a number); the deepest `streams` of them hold a stream "S" of `content` (each the same
// chain) beside the next storage.
QByteArray nestedCompoundDocument(int depth, const QString &name, const QByteArray &content,
                                  int streams);

} // namespace Corvane::Test

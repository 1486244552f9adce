#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Corvane {

// An in-memory ZIP archive of stored (uncompressed) entries, written with one write call:
// no compression, no ZIP64, no extra fields, no comments, time and date 0, so the same
// entries always give the same bytes. Entries keep their order of addition.
class StoredZipWriter
{
public:
    // Appends an entry; false (and nothing added) for a name isValidEntryName refuses or one
    // already present (exact comparison).
    bool addFile(const QString &name, const QByteArray &data);

    // The whole archive; empty when it would exceed the ZIP field limits (65,535 entries,
    // 65,535-byte names, 4 GiB sizes and offsets), which need ZIP64.
    QByteArray archive() const;

    // Writes the archive to filePath (truncating). False when the archive is beyond the field
    // limits, the file cannot be opened, or the write, flush or close fails.
    bool writeTo(const QString &filePath) const;

    // False for the empty name, a leading '/', any backslash, or an empty, "." or ".." part
    // between '/' separators.
    static bool isValidEntryName(const QString &name);

    // CRC-32 as ZIP uses it (reflected 0xEDB88320, preset and final complement).
    static quint32 crc32(const QByteArray &data);

private:
    struct Entry
    {
        QString name;
        QByteArray data;
    };
    QList<Entry> m_entries;
};

} // namespace Corvane

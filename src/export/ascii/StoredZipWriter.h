#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace Corvane {

// A ZIP archive of stored (uncompressed) entries, written with one write call: no
// compression, no ZIP64, no extra fields, no comments, time and date 0, so the same entries
// always give the same bytes. Entries keep their order of addition. The entries' bytes wait in
// a temporary file as they are added, so an archive of thousands of entries is not held in
// memory: only each entry's name, CRC, size and offset are.
class StoredZipWriter
{
public:
    StoredZipWriter() = default;
    StoredZipWriter(const StoredZipWriter &) = delete;
    StoredZipWriter &operator=(const StoredZipWriter &) = delete;

    // Appends an entry; false (and nothing added) for a name isValidEntryName refuses or one
    // already present (exact comparison). When the bytes cannot be set aside the entry is
    // kept as failed: archive and writeTo fail then.
    bool addFile(const QString &name, const QByteArray &data);

    // The whole archive; empty when it would exceed the ZIP field limits (65,535 entries,
    // 65,535-byte names, 4 GiB sizes and offsets), which need ZIP64, or when an entry could
    // not be set aside.
    QByteArray archive() const;

    // Writes the archive to filePath (truncating). False when the archive is beyond the field
    // limits, an entry could not be set aside, the file cannot be opened, or the write, flush
    // or close fails; then `reason` (when given) gets the system's words for a file that could
    // not be opened or written ("No space left on device"), empty for the other failures.
    bool writeTo(const QString &filePath, QString *reason = nullptr) const;

    // False for the empty name, a leading '/', any backslash, or an empty, "." or ".." part
    // between '/' separators.
    static bool isValidEntryName(const QString &name);

    // CRC-32 as ZIP uses it (reflected 0xEDB88320, preset and final complement).
    static quint32 crc32(const QByteArray &data);

private:
    struct Record
    {
        QByteArray name; // UTF-8
        quint32 crc = 0;
        qint64 size = 0;
        qint64 offset = 0; // of the local header
    };
    bool withinLimits() const;
    bool writeArchive(QIODevice &out) const;

    QList<Record> m_records;
    QSet<QString> m_names;
    // The local headers and data of the entries, in order; opened on the first entry.
    std::unique_ptr<QTemporaryFile> m_spill;
    qint64 m_spilled = 0;
    bool m_spillFailed = false;
};

} // namespace Corvane

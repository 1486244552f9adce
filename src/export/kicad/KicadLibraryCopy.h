#pragma once

#include "utils/ContentHash.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace Corvane {

// The top-level lists of an existing KiCad symbol library, written as they are read into a new
// unnamed file after the header a merge gives the library: a merge that keeps the first lists
// as they stand goes on writing after them, so the library is read once, for its index and its
// copy together (KicadSymbolLibraryReader hands the lists over as it reads).
//
// The file has no name until it is put in place: a run that ends or dies before leaves nothing
// behind. Where the file system cannot make such a file, the copy is not valid and the merge
// copies from the library itself. Its bytes are hashed as they are written, with the hash kept
// after each list, so that the finished file needs no read to be told apart from another.
class KicadLibraryCopy
{
public:
    using PieceSink = std::function<void(const QByteArray &)>;

    // An unnamed file on the file system of `folder`.
    explicit KicadLibraryCopy(const QString &folder);
    ~KicadLibraryCopy();
    KicadLibraryCopy(const KicadLibraryCopy &) = delete;
    KicadLibraryCopy &operator=(const KicadLibraryCopy &) = delete;

    // Whether the copy can still be used: made, written without a failure, not yet put in place.
    bool isValid() const { return m_descriptor >= 0 && !m_failed; }

    // The text of the next top-level list; the first comes after `header` (the merged library's
    // header, which the version read before the first list decides). False once writing fails.
    bool add(const QByteArray &header, const QByteArray &text);

    // The header it starts with, and the number of lists after it.
    QByteArray header() const { return m_header; }
    qsizetype listCount() const { return m_ends.isEmpty() ? 0 : m_ends.size() - 1; }

    // Makes the copy the file at `path`, whose folder must be on the same file system: the
    // header and the first `kept` lists stay, `rest` writes what follows (returning false to
    // give up), and the file then takes the place of `path` as a save file does. Once only:
    // the copy is used up whatever comes of it. `size` and `hash` get the file's whole size and
    // ContentHash; false with the reason in `reason`.
    bool finishAs(const QString &path, qsizetype kept,
                  const std::function<bool(const PieceSink &)> &rest, qint64 *size, quint64 *hash,
                  QString *reason);

private:
    // Appends the bytes (through the buffer) and hashes them.
    bool writeAll(const QByteArray &bytes);
    bool flush();
    void close();

    int m_descriptor = -1;
    bool m_failed = false;
    QByteArray m_buffer; // written in large pieces
    QByteArray m_header;
    ContentHash m_hash;
    qint64 m_size = 0;
    // After the header (index 0) and after each list: where the file ends and its hash so far.
    QList<qint64> m_ends;
    QList<ContentHash> m_hashes;
};

} // namespace Corvane

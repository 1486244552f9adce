#pragma once

#include "services/export/commit/LineCutter.h"

#include <QByteArray>
#include <QString>

namespace Corvane {

class SketchPieces;

// Reads what is at a path (a file, or a folder tree) into the pieces of its sketch
// (ContentSketch), counting what the read has cost, in the bytes of its files and the number of
// its entries, against what it may cost: a read past either stops.
//
// A file is read in blocks; in the normal form a zip archive gives the lines of its members
// (each with its name), inflated, and a compound document the lines of its streams (each with
// its path). An archive or document that cannot be read as one, or whose members inflate past
// kMostInflation times its size, is read as bytes.
class ContentReading
{
public:
    static constexpr qint64 kBlockSize = 1 << 20;
    // An archive's or compound document's content is read at most this many times its size: a
    // member that inflates further is no library's (a zip bomb), and the file is read as bytes.
    static constexpr qint64 kMostInflation = 64;

    // The most bytes and entries the read may cost; -1: no bound.
    explicit ContentReading(qint64 maxBytes = -1, qint64 maxEntries = -1)
        : m_maxBytes(maxBytes)
        , m_maxEntries(maxEntries)
    {}

    // Gives the pieces of what is at `path`, a file or a folder tree. False when nothing is
    // there, it cannot be read or it is past what the read may cost. Without a sink, reads it as
    // far and counts it alike, its lines neither cut nor hashed: what tells whether it can be.
    bool addPieces(const QString &path, LineCutter::Form form, SketchPieces *sink);

    // Whether the two paths are files of the same bytes (one file, or two alike), read a block
    // of each at a time no further than the first difference. False where either is no file
    // or cannot be read.
    static bool sameBytes(const QString &first, const QString &second);

    qint64 bytes() const { return m_bytes; }
    qint64 entries() const { return m_entries; }
    // Whether the members of a container passed what the read could take of them (it was then
    // read as bytes, or the read stopped): a read of it with a larger bound may have gone on.
    bool boundMet() const { return m_boundMet; }

private:
    bool take(qint64 moreBytes, qint64 moreEntries);
    bool addLines(const QByteArray &path, const QByteArray &prefix, LineCutter::Form form,
                  SketchPieces *sink);
    bool addFiles(const QByteArray &path, const QByteArray &relative, LineCutter::Form form,
                  SketchPieces *sink);

    qint64 m_bytes = 0;
    qint64 m_entries = 0;
    const qint64 m_maxBytes;
    const qint64 m_maxEntries;
    bool m_stopped = false;
    bool m_boundMet = false;
};

} // namespace Corvane

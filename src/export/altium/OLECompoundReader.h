#pragma once

#include <QByteArray>
#include <QIODevice>

#include <functional>

namespace Corvane {

// Reads the streams of a compound document (major version 3 or 4: 512- or 4096-byte sectors,
// the mini stream for streams below its cutoff), whatever the layout its writer chose: where
// its sectors lie, in what order its directory lists its entries, which sectors are free. Two
// documents laid out differently with the same streams give the same paths and bytes.
//
// Every chain is followed no further than the sectors the device holds, and a chain that runs
// in a loop, a sector past the end or a directory entry reached twice is a damaged document.
// Knows nothing of the formats stored inside.
//
// A document on the device costs at most a fixed amount per byte of the device, however it is
// made, besides what it hands out, which `maxBytes` bounds. Each sector table, the directory
// and the mini stream are read once, each in no more sectors than the device holds (so at most
// one directory entry for each 128 bytes). The link of each sector of a table is followed
// once, however many streams share its chain, and a stream reads only the sectors its size
// takes. The directory's tree is walked with one path, by an explicit stack, whatever its
// depth. The path of each stream counts against `maxBytes` with its bytes: thousands of
// streams nested thousands of storages deep, or sharing one chain, stop at the bound rather
// than cost its square.
class OLECompoundReader
{
public:
    enum class Result {
        Read,
        NotCompound, // it does not begin as a compound document
        Damaged,     // it does, and cannot be read as one
        TooLarge,    // its streams hold more than `maxBytes` together, their paths counted
    };

    // What a reading did: each count, but `handedOut`, at most a fixed multiple of the size of
    // the device; `handedOut` at most `maxBytes`.
    struct Work
    {
        qint64 bytesRead = 0; // from the device
        qint64 links = 0;     // of sector chains, followed
        qint64 entries = 0;   // of the directory, reached in its tree
        qint64 handedOut = 0; // the paths and bytes of the streams given to `stream`
    };

    // Whether `head` (the first bytes of a file) begins as a compound document.
    static bool looksLikeOne(const QByteArray &head);

    // Gives each stream of the document on `device` (open, seekable) to `stream`: its path from
    // the root ("Storage/Stream", the UTF-8 of each name) and its bytes. Stops, TooLarge, before
    // the streams' paths and bytes together would pass `maxBytes`. What the reading did goes to
    // `work` when given.
    static Result
    readStreams(QIODevice *device, qint64 maxBytes,
                const std::function<void(const QByteArray &path, const QByteArray &bytes)> &stream,
                Work *work = nullptr);
};

} // namespace Corvane

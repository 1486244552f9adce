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
class OLECompoundReader
{
public:
    enum class Result {
        Read,
        NotCompound, // it does not begin as a compound document
        Damaged,     // it does, and cannot be read as one
        TooLarge,    // its streams hold more than `maxBytes` together
    };

    // Whether `head` (the first bytes of a file) begins as a compound document.
    static bool looksLikeOne(const QByteArray &head);

    // Gives each stream of the document on `device` (open, seekable) to `stream`: its path from
    // the root ("Storage/Stream", the UTF-8 of each name) and its bytes. Stops, TooLarge, once
    // the streams hold more than `maxBytes` together.
    static Result
    readStreams(QIODevice *device, qint64 maxBytes,
                const std::function<void(const QByteArray &path, const QByteArray &bytes)> &stream);
};

} // namespace Corvane

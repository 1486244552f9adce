#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <functional>

namespace Corvane {

// Reads the members of a zip archive (stored or deflated, with or without Zip64 records) in one
// pass from its start to its end: its central directory first, then each member where it lies,
// inflated a large block at a time. What a read costs is the file's bytes read once, a block of
// each, and the central directory's names, however the archive was crafted: members that
// overlap (one stretch of bytes named twice), an entry that claims more than the file holds or
// a stream that never ends make it damaged, never a longer read.
//
// Knows nothing of what the members hold.
class ZipStreamReader
{
public:
    enum class Result {
        Read,
        NotZip,   // it does not begin as a zip archive
        Damaged,  // it does, and cannot be read as one (or is encrypted, or packed otherwise)
        TooLarge, // its members inflate to more than `maxBytes` together
    };

    // Whether `head` (the first bytes of a file) begins as a zip archive.
    static bool looksLikeOne(const QByteArray &head);

    // Gives each member of the archive on `device` (open, seekable) but a folder's own entry,
    // in the order they lie in the file: its name as its bytes to `member`, then its inflated
    // bytes a block at a time to `bytes`. A member whose bytes fail their check makes the
    // archive damaged, after its bytes were given. Stops, TooLarge, once the members inflate
    // to more than `maxBytes` together.
    static Result readMembers(QIODevice *device, qint64 maxBytes,
                              const std::function<void(const QByteArray &name)> &member,
                              const std::function<void(QByteArrayView bytes)> &bytes);
};

} // namespace Corvane

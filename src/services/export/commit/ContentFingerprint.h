#pragma once

#include "utils/RunStop.h"

#include <QString>

namespace Corvane {

// What a path holds, as one digest: of a file or folder tree, the relative names, kinds, sizes,
// content hashes and link targets (not modes or times). A transaction records the fingerprint
// of what it writes and of what it replaces; recovery changes a final path only while it holds
// one of the two, and finds the staged content by its fingerprint.
//
// A fingerprint is "xxh64:" and sixteen hexadecimal digits: a fast 64-bit hash (ContentHash) of
// the description.
//
// A folder tree that only ever moves by renames (its staging, its place and its backup on one
// file system) may be described by what its entries are instead of what they hold: relative
// name, kind, and for a file its size, inode and modification and change times in nanoseconds,
// which a rename of the tree keeps and any write into a file changes ("ident:" and sixteen
// digits). It costs a walk of the tree's entries, not a read of its files. A copy of the tree
// is another tree by that description. It is sound only where no one can set a change time
// (FileSystemClock::keepsChangeTimes): on FAT or exFAT a file written again and given back its
// modification time (`cp -p`, `touch -d`) would look unchanged.
//
// A tree that also nothing of the program writes into while it is described (what a commit
// replaces) may be described by when it was seen: its root's inode, the names in its root and
// a time of its file system ("since:"). It holds that description while no entry below its
// root changed since that time: a write, a new name, a removal or a rename of an entry sets the
// change time of the entry or of its folder to the time it happened, and no one can set a
// change time back. Making it costs a listing of the root; telling whether a path holds it, a
// walk of the tree. It is made, and held, only on a file system that keeps change times; and
// while that file system's clock reads earlier than the time it records (the clock was set
// back after it was made, so a change since would carry an earlier time), nothing holds it.
class ContentFingerprint
{
public:
    // The digest of what is at the path; empty when nothing is there. Content that cannot be
    // read gets a digest of its own that matches no other.
    static QString of(const QString &path);
    // What of() gives for a file of `size` bytes whose content hashes (ContentHash, seed 0) to
    // `contentHash`: the fingerprint of a file whose bytes were hashed as they were read or
    // written, without reading it again.
    static QString ofFileContent(qint64 size, quint64 contentHash);
    // The description of the folder tree at the path by its entries' identities; empty when
    // nothing is there.
    static QString identityOf(const QString &path);
    // The description of the folder tree at `path` as it is now, by when it was seen. The time
    // is its file system's own: the change time `clockPath` (an entry of the caller's on the same
    // file system, not in the tree) takes when it is touched. On a file system whose change
    // times can be set, the description by content (of()). Empty when nothing is there. The
    // wait for the clock to tick gives up when `stop` is stopped (the tree is then described by
    // its entries, as when the clock does not tick), and is said through it.
    static QString asOfNow(const QString &path, const QString &clockPath, const RunStop &stop);
    // The fingerprint of what is at the path made the way `fingerprint` was, so that the two
    // compare equal exactly when the path holds what `fingerprint` describes.
    static QString ofKind(const QString &path, const QString &fingerprint);
    // Whether `path` holds exactly the content of `fingerprint` (never for an empty one).
    static bool holds(const QString &path, const QString &fingerprint);
};

} // namespace Corvane

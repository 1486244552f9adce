#pragma once

#include <QString>

namespace Corvane {

// What a path holds, as one digest: of a file or folder tree, the relative names, kinds, sizes,
// content hashes and link targets (not modes or times). A transaction records the fingerprint
// of what it writes and of what it replaces; recovery changes a final path only while it holds
// exactly what the transaction wrote there, and finds the previous content by its fingerprint.
//
// A fingerprint names the way it was made: "xxh64:" and sixteen hexadecimal digits (a fast
// 64-bit hash, ContentHash, of the description), made now, or "sha256:" and 64 digits, made by
// earlier versions and still found in their journals. The two never equal each other, and a
// stored fingerprint is always checked the way it was made.
class ContentFingerprint
{
public:
    // The digest of what is at the path; empty when nothing is there. Content that cannot be
    // read gets a digest of its own that matches no other.
    static QString of(const QString &path);
    // The digest of what is at the path made the way `fingerprint` was (the current way when it
    // names no known way), so that it can be compared with it; empty when nothing is there.
    static QString ofLike(const QString &path, const QString &fingerprint);
    // Whether `path` holds exactly the content of `fingerprint` (never for an empty one).
    static bool holds(const QString &path, const QString &fingerprint);
};

} // namespace Corvane

#pragma once

#include <QString>

namespace Corvane {

// A small sketch of what a file or folder tree holds, for telling how much of it another
// content shares, which a fingerprint (ContentFingerprint) cannot: whether a file the user left
// at a path is an edit of one content or of another.
//
// The content is cut into pieces: a file into its lines, a folder tree into the lines of its
// files (each with the file's path below the root). The sketch keeps the kSize smallest
// hashes of the distinct pieces ("sketch:" and those hashes, sixteen hexadecimal digits each,
// joined by "."), so that the share of pieces two contents have in common is estimated from
// the two sketches alone: exactly where each holds fewer pieces than that. Names are taken as
// the bytes they are.
class ContentSketch
{
public:
    static constexpr int kSize = 64;

    // The sketch of what is at the path; empty when nothing is there or it cannot be read.
    static QString of(const QString &path);
    // The share of pieces the contents of two sketches have in common, from 0 (none, or a
    // sketch is empty) to 1 (the same pieces).
    static double resemblance(const QString &first, const QString &second);
};

} // namespace Corvane

#pragma once

#include <QString>

namespace Corvane {

// A small sketch of what a file or folder tree holds, for telling how much of it another
// content shares, which a fingerprint (ContentFingerprint) cannot: whether a file the user left
// at a path is an edit of one content or of another.
//
// The content is cut into pieces: a file into its lines, a folder tree into the lines of its
// files (each with the file's path below the root). Names are taken as the bytes they are, and
// a file is read in blocks: a sketch costs what the content is, never all of it in memory.
//
// Content is read in a form that does not depend on how its tool saved it: a line ends at LF,
// CR LF or CR, the blanks around it are no part of it, each run of blanks inside it is one
// space, and a line of blanks alone is nothing. A zip archive is the lines of its members (each
// with its name), inflated, and a compound document the lines of its streams (each with its
// path): one packed or laid out anew holds the same pieces. An archive or document that cannot
// be read as one, or whose members inflate past 64 times its size, is read as bytes.
//
// A read costs what the file is, however crafted: an archive is read once from its start to its
// end, a member's or stream's path is hashed once for all its lines, and the normal form is
// taken on the bytes as they come. What is kept while reading is what the kind of sketch needs
// (its smallest hashes, the pieces of the other version it holds), never a hash a line: of a
// container, only until it is read whole, dropped where it cannot be.
//
// Two kinds of sketch:
// - of(): the kSize smallest hashes of the distinct pieces ("normal-sketch:" and those hashes,
//   sixteen hexadecimal digits each, joined by "."), so that the share of pieces two contents
//   have in common is estimated from the two sketches alone (resemblance());
// - differences(): what tells two versions of one library apart, the kSize smallest hashes of
//   the pieces only the first holds and of those only the second holds ("normal-differs:", the
//   first list, "/", the second). A library written again is mostly the lines it held before:
//   only those it gained and lost say which version a third content was made from (nearer()).
// The journals of earlier versions hold sketches ("sketch:", "differs:") of lines cut at each
// 0x0A byte, bytes as they are: what is compared with them is read so too.
class ContentSketch
{
public:
    static constexpr int kSize = 64;

    // The sketch of what is at the path; empty when nothing is there or it cannot be read.
    static QString of(const QString &path);
    // The sketch of what is at the path read the way `sketch` was (of(), or an earlier
    // version's), so that the two compare.
    static QString like(const QString &path, const QString &sketch);
    // Whether `text` is a sketch (of(), or an earlier version's), not differences.
    static bool isSketch(const QString &text);
    // The share of pieces the contents of two sketches have in common, from 0 (none, or a
    // sketch is empty) to 1 (the same pieces).
    static double resemblance(const QString &first, const QString &second);

    // The differences of the content at `first` from the one at `second`; empty when `first`
    // cannot be read. of(first) when `second` cannot be read, or holds more than twice the bytes
    // or entries of `first`: it then shares little with it, and is read no further than that.
    // Two files of the same bytes (a library written again as it was) cost a compare of the two
    // and one read of the file, no line of either hashed.
    static QString differences(const QString &first, const QString &second);

    enum class Nearer {
        First,  // it holds half or more of what only the first holds, or more of it than of
                // what only the second holds
        Second, // it holds more of what only the second holds
        Neither // as much of both (none of either, say), or nothing to tell them by
    };
    // Which of the two versions `differences` tells apart the content at `path` is nearer: by
    // the share of the pieces of each that it holds (where a version has none of its own, by
    // the share of the other's it lacks). Holding half or more of the first's is nearer the
    // first, whatever it holds of the second's: most of what it names of the first is then
    // there. Neither where it holds none of either, or cannot be read.
    static Nearer nearer(const QString &path, const QString &differences);
};

} // namespace Corvane

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace Corvane {

// The entries of a folder as the system names them: bytes. A POSIX name is any bytes but '/'
// and NUL; QDir leaves out a name that is not valid UTF-8 (and a decoded one cannot be given
// back: every bad byte becomes U+FFFD), so every listing whose entries are copied, merged,
// backed up, restored, compared or counted goes through this one instead, with paths in the
// system's encoding (QFile::encodeName of a path given as text).
//
// The kind of an entry is what the folder's listing says of it (d_type); the entry itself is
// asked (lstat) only where the file system does not say. A link is never followed.
class FolderListing
{
public:
    enum class Kind { File, Folder, Link, Other };

    struct Entry
    {
        QByteArray name;
        Kind kind = Kind::Other;
    };

    // The entries of the folder at `folder` ("." and ".." aside) in the order the system gives
    // them. False, with errno as the system left it, when the folder cannot be opened or read
    // to its end; `entries` then holds what was read.
    static bool list(const QByteArray &folder, QList<Entry> *entries);
    // The entries one by one, as the system gives them, each to `take` as it is read, until
    // `take` says to stop (false): the rest of the folder is not read, so a look at a few of
    // its entries costs no more than those. True when the folder was read to its end or
    // `take` stopped; false as for list().
    static bool visit(const QByteArray &folder, const std::function<bool(const Entry &)> &take);
    // The same, sorted by their names' bytes.
    static bool listSorted(const QByteArray &folder, QList<Entry> *entries);
    // The kind of the entry at `path` itself (a link is not followed); false when there is none.
    static bool kindOf(const QByteArray &path, Kind *kind);
    // How many entries ("." and ".." too) this process has read from the system's listings of
    // folders so far: what a listing cost, for the tests that bound it.
    static quint64 entriesRead();

    // `folder` + "/" + `name`.
    static QByteArray join(const QByteArray &folder, const QByteArray &name);
    // Whether a name given as text comes back as the same bytes: the only names that a path
    // held as a QString may carry.
    static bool isTextName(const QByteArray &name);
    // The name as a reader sees it in a message: its text, each byte that is not part of valid
    // UTF-8 written as "\xE9".
    static QString readableName(const QByteArray &name);
};

} // namespace Corvane

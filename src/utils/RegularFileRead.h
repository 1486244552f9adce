#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QtGlobal>

class QFile;

namespace Corvane {

// Reads a file under the rule RegularFileCheck applies to the files a user names: a regular file
// of at most a bound, anything else refused with a clear reason. Here the rule is applied to the
// opened file itself, for files that anyone may have put in place (a cache's files): it is opened
// without waiting (a FIFO never holds up the open) and, unless links are followed, never through
// a symbolic link; then the opened file is asked what it is and how large, so that nothing put
// in its place after a look is read instead. No more than the bound is ever read, even from a
// file that grows meanwhile, and a device (/dev/zero) is never read at all.
//
// Stateless; safe on any thread.
class RegularFileRead
{
public:
    enum class Links {
        Refuse, // a symbolic link at the path is refused
        Follow, // the file a link names is read, under the same checks
    };
    enum class Outcome {
        Read,           // `bytes` holds what was asked for
        Missing,        // nothing at the path
        NotRegularFile, // a folder, a device, a FIFO, a socket or (refused) a symbolic link
        TooLarge,       // more bytes than the bound
        Unreadable,     // the system refused the open or the read
    };
    // What stands at the path when it is no regular file (NotRegularFile), for the caller to
    // name in the user's words.
    enum class Kind {
        None, // a regular file, or nothing seen
        Folder,
        Fifo,
        CharacterDevice,
        BlockDevice,
        Socket,
        SymbolicLink, // refused with Links::Refuse
        Other,
    };

    // The whole file.
    static RegularFileRead whole(const QString &path, qint64 maxBytes, Links links = Links::Refuse);
    // The first `count` bytes in `bytes` and the last `count` in `tail` (the same bytes for a file
    // of at most `count`), without reading what lies between.
    static RegularFileRead ends(const QString &path, qint64 maxBytes, qint64 count,
                                Links links = Links::Refuse);

    // Opens the file for a caller that reads it itself (in pieces, through `file`), under the
    // same checks: on Read `file` is open for reading on the very file checked, in blocking mode
    // again (reads of a regular file never wait for a writer), and `size` is its size; `bytes`
    // stays empty. Otherwise `file` is left closed. `mode` is ReadOnly with the caller's flags
    // (Unbuffered, Text).
    static RegularFileRead open(const QString &path, qint64 maxBytes, QFile *file,
                                Links links = Links::Refuse,
                                QIODevice::OpenMode mode = QIODevice::ReadOnly);

    // What stands at `path`, through links, when opening it to read could wait for another
    // program (a FIFO, a socket, a device); None for a regular file, a folder or nothing. Looks
    // without opening it.
    static Kind waitingKindAt(const QByteArray &path);
    // What stands at `path` when it is no regular file (a symbolic link itself when links are
    // refused, else what it leads to); None for a regular file or nothing. Looks without opening
    // it.
    static Kind kindAt(const QByteArray &path, Links links);

    bool ok() const { return outcome == Outcome::Read; }

    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    QByteArray tail;  // ends() only
    qint64 size = -1; // the size of the regular file opened; -1 when none was
    Kind kind = Kind::None;
    // Why the file was not read, for a log line ("a FIFO, not a regular file", "12 MiB, more than
    // the bound of 1 MiB", the system's reason); empty for Read and Missing. Only the system's
    // reason (Unreadable) may be shown to a user, in the language of the display.
    QString reason;
};

} // namespace Corvane

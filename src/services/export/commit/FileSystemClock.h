#pragma once

#include <QString>
#include <QtGlobal>

namespace Corvane {

// What the change times of a file system are worth to a start that must tell whether a folder
// tree changed after a run was killed, and that file system's clock.
//
// On a local file system of the kernel's own (ext4, xfs, btrfs, tmpfs, f2fs, ...) every write,
// new name, removal, rename or mode change sets the change time of the entry or of its folder
// from the kernel's clock, and no call sets it to any other time. Elsewhere it cannot be
// trusted: FAT and exFAT keep no change time (the modification time stands in for it, which
// `touch -d` or `cp -p` set back), NTFS and SMB servers let any program set it, a FUSE file
// system gives whatever its program says, and an NFS client sees the server's file system's
// times (of any kind) through an attribute cache that may be a minute old. An overlay mount
// counts as its layers do: the layers below are never written, and every change lands in the
// upper layer, which must be a local file system of the first kind.
class FileSystemClock
{
public:
    // Whether no one can set the change times of a file system of the type `type` (statfs's
    // f_type). False for every type the table does not name.
    static bool keepsChangeTimes(quint64 type);
    // The same for the file system that holds `path`; false when it cannot be asked.
    static bool keepsChangeTimesAt(const QString &path);
    // The file system's clock at the folder `folder` now, in nanoseconds since the epoch: the
    // change time of an unnamed file made there for the moment (nothing shows in the folder,
    // and nothing is left of it after a kill). Where the folder takes no such file, the
    // kernel's clock, which is a local file system's. False when neither can be read.
    static bool now(const QString &folder, qint64 *nanoseconds);
};

} // namespace Corvane

#pragma once

#include "support/TestSupport.h"

#include <QString>
#include <QTemporaryDir>

namespace Corvane::Test {

// A small file system of the test's own (tmpfs), to fill up or make read-only, mounted in a
// mount namespace of the test program's own so that nothing outside the program sees it.
//
// A program whose tests mount one says so once, at file scope, with
// CORVANE_TEST_SMALL_FILE_SYSTEMS(). Before main, and so before any thread, the program then
// enters a mount namespace of its own; every thread and child process shares it:
// - as root, a mount namespace;
// - as any other account, where the kernel lets it make a user namespace (Debian's default),
//   a user namespace in which the account stays itself (its own user and group ids mapped to
//   themselves, not to root) and a mount namespace owned by it. The program keeps one
//   capability there, to mount (CAP_SYS_ADMIN of that namespace, which reaches nothing outside
//   it), and no other: permissions bind it as they bind the account, the files it writes are
//   the account's, and the programs it starts run with no capability at all;
// - a child scenario of the program (ChildProcess.h) makes none: it shares its parent's.
// Where no namespace can be made (a kernel or a container that forbids user namespaces), the
// program runs as it is and no small file system can be mounted: a test that needs one skips
// with the reason (CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS), every other test runs.
//
// Or a file system made in an image file and mounted through a loop device: exFAT (a file
// system whose change times anyone can set back), by the kernel's driver or, where the kernel
// has none, by the FUSE driver (exfatprogs and exfat-fuse, see scripts/setup-debian.sh), or
// ext4 (e2fsprogs); the loop device goes with the unmount. Only root can: mount(8) runs as a
// child, which has no capability in an account's user namespace, and a loop device is root's.
class SmallFileSystem
{
public:
    // Enters the namespaces; called by CORVANE_TEST_SMALL_FILE_SYSTEMS before main.
    static void enterPrivateMounts();
    // Whether this program can mount small file systems; else why not.
    static bool available();
    static QString unavailableReason();

    enum class Kind { Tmpfs, Exfat, Ext4 };

    // Mounts a file system of `kibibytes` on a new temporary folder (exFAT: at least 4 MiB;
    // ext4: at least 1 MiB). Check isMounted().
    explicit SmallFileSystem(int kibibytes, Kind kind = Kind::Tmpfs);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Fills the file system with a file ("filler") until at most `leftKibibytes` are free.
    bool fill(int leftKibibytes = 0);
    // Gives back the space the filler takes.
    bool empty();
    // Mounts the file system again, read-only or writable (a tmpfs).
    bool setReadOnly(bool readOnly);

private:
    // Makes and mounts the image of an exFAT or ext4 file system; false with m_error set.
    bool mountImage(Kind kind);

    QTemporaryDir m_folder;
    QTemporaryDir m_image;
    int m_kibibytes = 0;
    bool m_mounted = false;
    QString m_error;
};

} // namespace Corvane::Test

// At file scope in a test program whose tests mount small file systems (see above).
#define CORVANE_TEST_SMALL_FILE_SYSTEMS()                                                          \
    __attribute__((constructor)) static void corvaneEnterPrivateMounts()                           \
    {                                                                                              \
        Corvane::Test::SmallFileSystem::enterPrivateMounts();                                      \
    }

// Skips the test (or the row of a table) where this program cannot mount a small file system,
// saying why; fails it under CI.
#define CORVANE_SKIP_WITHOUT_SMALL_FILE_SYSTEMS()                                                  \
    do {                                                                                           \
        if (!Corvane::Test::SmallFileSystem::available())                                          \
            CORVANE_SKIP_OUTSIDE_CI(Corvane::Test::SmallFileSystem::unavailableReason());          \
    } while (false)

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace Corvane::Test {

// A small file system of the test's own (tmpfs), to fill up or make read-only, mounted in a
// mount namespace of the test process's own so that nothing outside the process sees it. Needs
// root, as CI runs the tests.
//
// Or an exFAT file system (a file system whose change times anyone can set back), made in an
// image file and mounted through a loop device by the kernel's driver or, where the kernel has
// none, by the FUSE driver (exfatprogs and exfat-fuse, see scripts/setup-debian.sh); the loop
// device goes with the unmount.
//
// enterPrivateMounts() moves the calling thread, and every thread and child process it starts
// afterwards, into the private namespace: call it from the main thread before the test starts
// any (initTestCase), and only once.
class SmallFileSystem
{
public:
    // False, with the system's reason, when the namespace cannot be made.
    static bool enterPrivateMounts(QString *error);

    enum class Kind { Tmpfs, Exfat };

    // Mounts a file system of `kibibytes` on a new temporary folder (exFAT: at least 4 MiB).
    // Check isMounted().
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
    // Makes and mounts the exFAT image; false with m_error set.
    bool mountExfat();

    QTemporaryDir m_folder;
    QTemporaryDir m_image;
    int m_kibibytes = 0;
    bool m_mounted = false;
    QString m_error;
};

} // namespace Corvane::Test

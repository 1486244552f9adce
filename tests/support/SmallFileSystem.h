#pragma once

#include <QString>
#include <QTemporaryDir>

namespace Corvane::Test {

// A small file system of the test's own (tmpfs), to fill up or make read-only, mounted in a
// mount namespace of the test process's own so that nothing outside the process sees it. Needs
// root, as CI runs the tests.
//
// enterPrivateMounts() moves the calling thread, and every thread and child process it starts
// afterwards, into the private namespace: call it from the main thread before the test starts
// any (initTestCase), and only once.
class SmallFileSystem
{
public:
    // False, with the system's reason, when the namespace cannot be made.
    static bool enterPrivateMounts(QString *error);

    // Mounts a tmpfs of `kibibytes` on a new temporary folder. Check isMounted().
    explicit SmallFileSystem(int kibibytes);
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
    // Mounts the file system again, read-only or writable.
    bool setReadOnly(bool readOnly);

private:
    QTemporaryDir m_folder;
    int m_kibibytes = 0;
    bool m_mounted = false;
    QString m_error;
};

} // namespace Corvane::Test

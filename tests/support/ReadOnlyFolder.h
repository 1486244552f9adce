#pragma once

#include <QString>

namespace Corvane::Test {

// A folder that nothing can be written into while this lasts, as a user's folder on a
// read-only share, in a sandbox's read-only view or made read-only by its owner is. Under root,
// whom file modes do not bind, it is mounted read-only on itself (a read-only bind mount) in the
// test program's own mount namespace (CORVANE_TEST_SMALL_FILE_SYSTEMS, SmallFileSystem.h), which
// the children it starts share; otherwise its mode loses its write bits.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    QString error() const { return m_error; }
    // The folder can be written again.
    bool release();

private:
    QString m_folder;
    bool m_mounted = false;
    int m_mode = -1; // the folder's mode before, when it was changed
    bool m_readOnly = false;
    QString m_error;
};

} // namespace Corvane::Test

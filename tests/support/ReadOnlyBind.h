#pragma once

#include <QString>

namespace Corvane::Test {

// A folder mounted read-only on itself (a read-only bind mount), as a user's folder on a
// read-only share or a sandbox's read-only view is: nothing is written into it, by root either,
// while it lasts. Made in the test process's private mount namespace
// (SmallFileSystem::enterPrivateMounts), which the children it starts share; needs root.
class ReadOnlyBind
{
public:
    explicit ReadOnlyBind(const QString &folder);
    ~ReadOnlyBind();
    ReadOnlyBind(const ReadOnlyBind &) = delete;
    ReadOnlyBind &operator=(const ReadOnlyBind &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    // Takes the mount away: the folder can be written again.
    bool release();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

} // namespace Corvane::Test

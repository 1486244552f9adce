#pragma once

#include <QString>
#include <QtGlobal>

struct stat;

namespace Corvane {

// Who a file is and which version of it, as the file system tells without reading it: device,
// inode, size, and the modification and change times in nanoseconds (a version-control index
// keeps the same to know a file unchanged). Any write, truncation, rename over it, mode or owner
// change moves the change time; a file put in its place has another inode.
//
// An identity taken while a file may still be changing within the same tick of the file
// system's clock is not kept (invalid): a second change in that tick could leave every figure as
// it was.
class FileIdentity
{
public:
    // Invalid: equal to no identity.
    FileIdentity() = default;

    // The entry at the path itself (a link is not followed); invalid when nothing is there.
    static FileIdentity of(const QString &path);
    // The file open as `descriptor`, taken before its content is read: invalid when it changed
    // so lately that a change during the read could go unseen (see above).
    static FileIdentity beforeReading(int descriptor);

    bool isValid() const { return m_valid; }
    qint64 size() const { return m_size; }

    // Invalid identities are equal to none, themselves included.
    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.m_valid && b.m_valid && a.m_device == b.m_device && a.m_inode == b.m_inode &&
               a.m_size == b.m_size && a.m_modifiedNs == b.m_modifiedNs &&
               a.m_changedNs == b.m_changedNs;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }

private:
    // The figures of a file's status.
    static FileIdentity fromStat(const struct stat &info);

    bool m_valid = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    qint64 m_changedNs = 0;
};

} // namespace Corvane

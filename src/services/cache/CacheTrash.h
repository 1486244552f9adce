#pragma once

#include <QString>

namespace Corvane {

// Moves an entry of the cache into the user's trash, as the freedesktop.org trash lays it out:
// the entry in "files/", and beside it "info/<name>.trashinfo", which records where it was and
// when it went, so that it can be put back. The trash is that of the user's home where the
// entry lies on the home's file system, else the one at the top of the entry's own file system
// ("$topdir/.Trash/<uid>" where an administrator made ".Trash", else "$topdir/.Trash-<uid>").
//
// Each entry goes under a name the trash cannot already hold: its folder's name, its own and a
// random suffix, reserved by making its info file exclusively. However many entries of the same
// name the trash holds (every trim sends it another "component.json"), a move costs the same.
class CacheTrash
{
public:
    // Moves `path` (a link is moved as itself, never followed) into the trash; false when it
    // did not get there, with the system's words for why in `reason` ("Permission denied",
    // "Operation not permitted" for an immutable file, "Not a directory" where the trash is a
    // file), the entry then left where it was.
    static bool move(const QString &path, QString *reason);
};

} // namespace Corvane

// Preloaded into a program under test: flock(2) fails with ENOLCK on every file below the folder
// that CORVANE_TEST_NO_FLOCK_BELOW names, as it does on NFS without a lock manager and on some
// FUSE mounts. Elsewhere flock works as the system's does.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool isBelowRefusedFolder(int fd)
{
    const char *folder = std::getenv("CORVANE_TEST_NO_FLOCK_BELOW");
    if (folder == nullptr || *folder == '\0')
        return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = ::readlink(link, target, sizeof target - 1);
    if (size <= 0)
        return false;
    target[size] = '\0';
    const size_t length = std::strlen(folder);
    return std::strncmp(target, folder, length) == 0 &&
           (target[length] == '/' || target[length] == '\0');
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (isBelowRefusedFolder(fd)) {
        errno = ENOLCK;
        return -1;
    }
    return system(fd, operation);
}

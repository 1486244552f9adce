// Preloaded into a program under test: flock(2) fails with ENOLCK on every file below the folder
// that CORVANE_TEST_NO_FLOCK_BELOW names, as it does on NFS without a lock manager and on some
// FUSE mounts. With CORVANE_TEST_NO_RECORD_LOCKS_BELOW, the locks of fcntl(2) (POSIX record
// locks and those of the open file description) fail so as well below the folder it names, as
// where a mount has no lock manager at all. Elsewhere the locks work as the system's do.

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool isBelow(const char *variable, int fd)
{
    const char *folder = std::getenv(variable);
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

bool isLockCommand(int command)
{
    switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
        return true;
    default:
        return false;
    }
}

using Fcntl = int (*)(int, int, ...);

// Every command of fcntl takes one argument at most, an int or a pointer, passed on as a word.
int forward(const char *name, int fd, int command, void *argument)
{
    if (isLockCommand(command) && isBelow("CORVANE_TEST_NO_RECORD_LOCKS_BELOW", fd)) {
        errno = ENOLCK;
        return -1;
    }
    const Fcntl system = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, name));
    return system(fd, command, argument);
}

} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock system = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (isBelow("CORVANE_TEST_NO_FLOCK_BELOW", fd)) {
        errno = ENOLCK;
        return -1;
    }
    return system(fd, operation);
}

extern "C" int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return forward("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return forward("fcntl64", fd, command, argument);
}

// Preloaded into a program under test: counts the entries it reads from the listings of the
// folder CORVANE_TEST_COUNT_LISTING_OF names (opendir, then readdir or readdir64, through any
// code: the program's own, Qt's), and appends each listing's count as a line to the file
// CORVANE_TEST_LISTING_COUNT_FILE names when the listing is closed. "." and ".." count as read.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// One slot of the table of open watched listings. A null dir marks the slot as free, so a slot is
// emptied by resetting the whole struct.
struct Listing
{
    DIR *dir = nullptr;
    long entries = 0;
};

// The table has a fixed size: a watched listing opened while all 64 slots are taken still works
// for the program, but goes uncounted. Slots are read and changed only with listingsMutex held.
constexpr int kListings = 64;
std::mutex listingsMutex;
Listing listings[kListings];

// The watched folder, its links resolved; empty when none is named.
const char *watchedFolder()
{
    static char resolved[PATH_MAX] = {};
    static std::once_flag once;
    // The variable is read once, at the first successful opendir; a later change to it has no
    // effect.
    std::call_once(once, [] {
        const char *named = std::getenv("CORVANE_TEST_COUNT_LISTING_OF");
        // A failed realpath may leave part of a path in the buffer, so it is cleared to keep
        // "empty means no folder" true.
        if (named == nullptr || ::realpath(named, resolved) == nullptr)
            resolved[0] = '\0';
    });
    return resolved;
}

// Both sides are compared as resolved paths, so a relative name or a link to the folder matches
// too, while its subfolders do not.
bool isWatched(const char *name)
{
    const char *watched = watchedFolder();
    char resolved[PATH_MAX];
    return watched[0] != '\0' && ::realpath(name, resolved) != nullptr &&
           std::strcmp(resolved, watched) == 0;
}

// A directory stream that is not in the table belongs to an unwatched folder and is passed over.
void noteRead(DIR *dir)
{
    const std::lock_guard<std::mutex> locker(listingsMutex);
    for (Listing &listing : listings) {
        if (listing.dir == dir) {
            ++listing.entries;
            return;
        }
    }
}

void writeCount(long entries)
{
    const char *file = std::getenv("CORVANE_TEST_LISTING_COUNT_FILE");
    if (file == nullptr)
        return;
    // With O_APPEND the line goes to the end of the file, even when several processes share it.
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%ld\n", entries);
    if (length > 0 && ::write(fd, line, size_t(length)) < 0)
        std::perror("ListingCount");
    ::close(fd);
}

} // namespace

extern "C" DIR *opendir(const char *name)
{
    using OpenDir = DIR *(*)(const char *);
    // RTLD_NEXT looks past this library for the next definition; calling opendir by name would end
    // in this function again.
    static const OpenDir system = reinterpret_cast<OpenDir>(::dlsym(RTLD_NEXT, "opendir"));
    DIR *dir = system(name);
    if (dir != nullptr && isWatched(name)) {
        const int saved = errno;
        const std::lock_guard<std::mutex> locker(listingsMutex);
        for (Listing &listing : listings) {
            if (listing.dir == nullptr) {
                listing = {dir, 0};
                break;
            }
        }
        errno = saved;
    }
    return dir;
}

extern "C" struct dirent *readdir(DIR *dir)
{
    using ReadDir = struct dirent *(*)(DIR *);
    static const ReadDir system = reinterpret_cast<ReadDir>(::dlsym(RTLD_NEXT, "readdir"));
    struct dirent *entry = system(dir);
    // Null means the end or an error and is not counted: a folder of three files read to its end
    // gives 5, with "." and "..".
    if (entry != nullptr)
        noteRead(dir);
    return entry;
}

extern "C" struct dirent64 *readdir64(DIR *dir)
{
    using ReadDir64 = struct dirent64 *(*)(DIR *);
    static const ReadDir64 system = reinterpret_cast<ReadDir64>(::dlsym(RTLD_NEXT, "readdir64"));
    struct dirent64 *entry = system(dir);
    if (entry != nullptr)
        noteRead(dir);
    return entry;
}

extern "C" int closedir(DIR *dir)
{
    using CloseDir = int (*)(DIR *);
    static const CloseDir system = reinterpret_cast<CloseDir>(::dlsym(RTLD_NEXT, "closedir"));
    // Stays -1 for an unwatched stream, which writes no line; a watched one closed unread writes
    // 0.
    long entries = -1;
    {
        // The slot is freed before the system closes the stream. Afterwards another opendir may
        // get the same address, and its reads would be added to the old listing.
        const std::lock_guard<std::mutex> locker(listingsMutex);
        for (Listing &listing : listings) {
            if (listing.dir == dir) {
                entries = listing.entries;
                listing = {};
                break;
            }
        }
    }
    if (entries >= 0)
        writeCount(entries);
    return system(dir);
}

// Preloaded into a program under test: its wall clock (CLOCK_REALTIME, gettimeofday, time) reads
// CORVANE_TEST_CLOCK_OFFSET_S seconds ahead (negative: behind) of the system's, as a machine's
// clock that was set wrong does. The running clocks (CLOCK_MONOTONIC, CLOCK_BOOTTIME) and the
// times the kernel gives files are the system's, as they are on such a machine.

#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

long long offsetSeconds()
{
    static const long long offset = [] {
        const char *text = std::getenv("CORVANE_TEST_CLOCK_OFFSET_S");
        return text == nullptr ? 0LL : std::strtoll(text, nullptr, 10);
    }();
    return offset;
}

bool isWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, struct timespec *time)
{
    using ClockGetTime = int (*)(clockid_t, struct timespec *);
    static const ClockGetTime system =
        reinterpret_cast<ClockGetTime>(::dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = system(clock, time);
    if (result == 0 && time != nullptr && isWallClock(clock))
        time->tv_sec += offsetSeconds();
    return result;
}

extern "C" int gettimeofday(struct timeval *time, void *zone)
{
    using GetTimeOfDay = int (*)(struct timeval *, void *);
    static const GetTimeOfDay system =
        reinterpret_cast<GetTimeOfDay>(::dlsym(RTLD_NEXT, "gettimeofday"));
    const int result = system(time, zone);
    if (result == 0 && time != nullptr)
        time->tv_sec += offsetSeconds();
    return result;
}

extern "C" time_t time(time_t *result)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (result != nullptr)
        *result = now.tv_sec;
    return now.tv_sec;
}

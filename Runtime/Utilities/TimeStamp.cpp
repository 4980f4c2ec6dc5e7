#include "Runtime/Utilities/TimeStamp.h"
#include <sys/time.h>

// Wrapping arithmetic: out-of-range inputs give a wrong stamp, never undefined behaviour.
int64_t UnixSecondsToTimeStamp(int64_t seconds)
{
    return int64_t(uint64_t(seconds) * uint64_t(kTicksPerSecond) + uint64_t(kUnixEpochTicks));
}

int64_t TimeStampToUnixSeconds(int64_t ticks)
{
    return int64_t(uint64_t(ticks) - uint64_t(kUnixEpochTicks)) / kTicksPerSecond;
}

int64_t GetCurrentTimeStamp()
{
    timeval now;
    gettimeofday(&now, nullptr);
    return UnixSecondsToTimeStamp(now.tv_sec) + int64_t(now.tv_usec) * 10;
}

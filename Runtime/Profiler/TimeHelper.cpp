#include "Runtime/Profiler/TimeHelper.h"
#include "Platform/Host/Host.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The monotonic time at which the clock started.
struct StartupTime
{
    StartupTime()
        : seconds(GetMonotonicTime())
    {
    }
    double seconds;
};

RuntimeStatic<StartupTime> s_StartupTime(kMemPermanent, 16, nullptr, nullptr, true);
}

double GetTimeSinceStartup()
{
    // A headless run on the virtual host clock reads that clock, so that it repeats exactly.
    if (HostGetClockKind() == HostClockKind::kVirtual)
        return HostClockNow();
    // The start first: on the first call it is taken now, and the clock must not read before it.
    const double start = s_StartupTime->seconds;
    return GetMonotonicTime() - start;
}

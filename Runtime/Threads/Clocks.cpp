/*
 * Reads the monotonic system clock in nanoseconds and derives engine ticks and seconds from it,
 * unless the host's virtual clock supplies the ticks.
 */
#include "Runtime/Threads/Clocks.h"
#include <ctime>
#include "Platform/Host/Host.h"

namespace
{
uint64_t ReadMonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// Time 0 is the moment the program was loaded.
[[maybe_unused]] const double s_LoadTime = GetMonotonicTime();
}

uint64_t GetHighResolutionTicks()
{
    return ReadMonotonicNanoseconds();
}

bool IsEngineClockVirtual()
{
    return HostGetClockKind() == HostClockKind::kVirtual;
}

uint64_t GetEngineClockTicks()
{
    if (IsEngineClockVirtual())
        return static_cast<uint64_t>(HostClockNow() * 1e9);
    return ReadMonotonicNanoseconds();
}

double GetMonotonicTime()
{
    // Taken on the first call, before the reading below, so the unsigned difference cannot drop
    // below zero.
    static const uint64_t s_Base = ReadMonotonicNanoseconds();
    return static_cast<double>(ReadMonotonicNanoseconds() - s_Base) * 1e-9;
}

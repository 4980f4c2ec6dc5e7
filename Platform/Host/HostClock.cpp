// The host clock: the monotonic system clock, or a virtual one the run loop moves on; and the
// wall clock read on it.
#include "Platform/Host/Host.h"
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The real clock counts from the first reading, taken while the statics initialise.
const double s_RealStart = MonotonicSeconds();
std::atomic<bool> s_Virtual{false};
std::atomic<double> s_VirtualNow{0.0};
}

bool HostParseClockKind(const char* value, HostClockKind& kind)
{
    if (value == nullptr)
        return false;
    if (std::strcmp(value, "real") == 0)
        kind = HostClockKind::kReal;
    else if (std::strcmp(value, "virtual") == 0)
        kind = HostClockKind::kVirtual;
    else
        return false;
    return true;
}

HostClockKind HostGetClockKind()
{
    return s_Virtual.load(std::memory_order_acquire) ? HostClockKind::kVirtual : HostClockKind::kReal;
}

void HostSetClockKind(HostClockKind kind)
{
    s_VirtualNow.store(0.0, std::memory_order_relaxed);
    s_Virtual.store(kind == HostClockKind::kVirtual, std::memory_order_release);
}

double HostClockNow()
{
    if (s_Virtual.load(std::memory_order_acquire))
        return s_VirtualNow.load(std::memory_order_acquire);
    return MonotonicSeconds() - s_RealStart;
}

void HostClockAdvanceTo(double seconds)
{
    if (!s_Virtual.load(std::memory_order_acquire))
        return;
    double current = s_VirtualNow.load(std::memory_order_relaxed);
    while (seconds > current && !s_VirtualNow.compare_exchange_weak(current, seconds, std::memory_order_acq_rel))
    {
    }
}

long long HostWallClockMicroseconds()
{
    if (s_Virtual.load(std::memory_order_acquire))
        return kHostVirtualWallClockStart + std::llround(s_VirtualNow.load(std::memory_order_acquire) * 1e6);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

bool HostParseFrameCount(const char* value, long long& frames)
{
    if (value == nullptr || value[0] < '0' || value[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long count = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != 0 || count < 1)
        return false;
    frames = count;
    return true;
}

#include "Runtime/Utilities/SystemInfo.h"
#include <atomic>
#include "Platform/Host/Host.h"

namespace
{
// 0 means not read yet; both queries are cheap and idempotent, so a race only repeats one.
std::atomic<int> s_ProcessorCount{0};
std::atomic<int> s_PhysicalMemoryMB{0};
}

int GetProcessorCount()
{
    int count = s_ProcessorCount.load(std::memory_order_relaxed);
    if (count == 0)
    {
        count = HostProcessorCount();
        s_ProcessorCount.store(count, std::memory_order_relaxed);
    }
    return count;
}

int GetPhysicalMemoryMB()
{
    int megabytes = s_PhysicalMemoryMB.load(std::memory_order_relaxed);
    if (megabytes == 0)
    {
        megabytes = HostPhysicalMemoryMB();
        s_PhysicalMemoryMB.store(megabytes, std::memory_order_relaxed);
    }
    return megabytes;
}

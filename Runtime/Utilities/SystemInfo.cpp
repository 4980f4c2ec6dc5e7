#include "Runtime/Utilities/SystemInfo.h"
#include <atomic>
#include <unistd.h>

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
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? (int)online : 1;
        s_ProcessorCount.store(count, std::memory_order_relaxed);
    }
    return count;
}

int GetPhysicalMemoryMB()
{
    int megabytes = s_PhysicalMemoryMB.load(std::memory_order_relaxed);
    if (megabytes == 0)
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        megabytes = pages > 0 && pageSize > 0 ? (int)(((unsigned long long)pages * (unsigned long long)pageSize) >> 20) : 1;
        s_PhysicalMemoryMB.store(megabytes, std::memory_order_relaxed);
    }
    return megabytes;
}

#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include <atomic>

namespace
{
std::atomic<bool> s_HasGfxDevice{false};
}

bool HasGfxDevice()
{
    return s_HasGfxDevice.load(std::memory_order_acquire);
}

void SetGfxDeviceAvailable(bool available)
{
    s_HasGfxDevice.store(available, std::memory_order_release);
}

void CompleteAllGraphicsJobs()
{
    // No graphics jobs are recorded yet (there is no graphics job system), so there is nothing to wait for.
}

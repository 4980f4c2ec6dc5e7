/*
 * Keeps two process-wide atomics, an availability flag and a job-completion handler; release
 * stores pair with acquire loads, so a reader on another thread also sees what the setting thread
 * wrote beforehand.
 */
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include <atomic>

namespace
{
std::atomic<bool> s_HasGfxDevice{false};
std::atomic<void (*)()> s_CompleteAllGraphicsJobs{nullptr};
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
    if (void (*handler)() = s_CompleteAllGraphicsJobs.load(std::memory_order_acquire))
        handler();
}

void SetCompleteAllGraphicsJobsHandler(void (*handler)())
{
    s_CompleteAllGraphicsJobs.store(handler, std::memory_order_release);
}

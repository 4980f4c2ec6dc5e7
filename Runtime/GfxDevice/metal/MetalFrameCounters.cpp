/*
 * Keeps the two frame counters as file-local atomics, so the device thread and the completion
 * handlers reach them only through these functions.
 */
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include <atomic>

namespace
{
std::atomic<int32_t> s_SubmittedFrame{1};
std::atomic<int32_t> s_CompletedFrame{0};
}

int32_t GetMetalSubmittedFrame()
{
    return s_SubmittedFrame.load(std::memory_order_acquire);
}

int32_t GetMetalCompletedFrame()
{
    return s_CompletedFrame.load(std::memory_order_acquire);
}

int32_t AdvanceMetalSubmittedFrame()
{
    // fetch_add gives the old value, hence the + 1: the first call moves the counter from 1 to 2
    // and returns 2.
    return s_SubmittedFrame.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void StoreMetalCompletedFrame(int32_t frame)
{
    s_CompletedFrame.store(frame, std::memory_order_release);
}

void SetMetalFrameCountersForTests(int32_t submitted, int32_t completed)
{
    s_SubmittedFrame.store(submitted, std::memory_order_release);
    s_CompletedFrame.store(completed, std::memory_order_release);
}

#pragma once
// The end of a Metal frame: at most four frames in flight. Submitting waits for a free frame,
// gives the frame's command buffer a completion handler that records the frame as completed and
// frees its place (or frees the place at once when the frame made no command buffer), recycles
// per-frame memory, commits and counts the frame as submitted.
#include <cstdint>
#include "Runtime/Threads/BoundedSemaphore.h"

class MetalCommandContext;

class MetalFrameSubmission
{
public:
    static constexpr int32_t kFramesInFlight = 4;

    MetalFrameSubmission();
    // Waits until every submitted frame has completed: their handlers signal this object.
    ~MetalFrameSubmission();
    MetalFrameSubmission(const MetalFrameSubmission&) = delete;
    MetalFrameSubmission& operator=(const MetalFrameSubmission&) = delete;

    // recycle (with its user data) runs after the handler is added and before the commit.
    void Submit(MetalCommandContext& context, void (*recycle)(void* userData), void* userData);
    // Frames that may still be submitted without waiting.
    int32_t GetFreeFrames() const { return m_Semaphore.GetCount(); }

    // The frame index a GPU sample begun now waits for: the submitted-frame counter when it is
    // above the completed-frame index, else the index plus one.
    static int32_t BeginGPUSampleFrame();
    static bool HasGPUFrameCompleted(int32_t frameIndex);

private:
    BoundedSemaphore m_Semaphore;
};

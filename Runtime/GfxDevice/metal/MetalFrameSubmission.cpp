/*
 * Limits the frames in flight with a semaphore: Submit takes a place, and the GPU's completion
 * handler gives it back. The handler also records the frame in the shared counters, which the
 * sample functions read. The handler has to be added before the commit, because Metal accepts none
 * on a committed buffer.
 */
#include "Runtime/GfxDevice/metal/MetalFrameSubmission.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"

MetalFrameSubmission::MetalFrameSubmission()
    : m_Semaphore(kFramesInFlight)
{
    m_Semaphore.Signal(kFramesInFlight);
}

MetalFrameSubmission::~MetalFrameSubmission()
{
    for (int32_t i = 0; i < kFramesInFlight; ++i)
        m_Semaphore.Wait();
}

void MetalFrameSubmission::Submit(MetalCommandContext& context, void (*recycle)(void* userData), void* userData)
{
    m_Semaphore.Wait();
    if (MTLCommandBuffer* commandBuffer = context.GetCommandBuffer(false))
    {
        const int32_t frame = GetMetalSubmittedFrame();
        BoundedSemaphore* semaphore = &m_Semaphore;
        commandBuffer->addCompletedHandler([frame, semaphore](MTLCommandBuffer*) {
            // Stored before the signal, so a thread woken by it already sees the frame as
            // completed.
            StoreMetalCompletedFrame(frame);
            semaphore->Signal(1);
        });
    }
    else
        m_Semaphore.Signal(1);
    if (recycle != nullptr)
        recycle(userData);
    context.Commit(MetalCommandContext::kWaitNone);
    AdvanceMetalSubmittedFrame();
}

int32_t MetalFrameSubmission::BeginGPUSampleFrame()
{
    const int32_t submitted = GetMetalSubmittedFrame();
    const int32_t completed = GetMetalCompletedFrame();
    // The handler can run before Submit advances the counter, which leaves both equal: 3 and 3
    // give 4.
    return submitted > completed ? submitted : completed + 1;
}

bool MetalFrameSubmission::HasGPUFrameCompleted(int32_t frameIndex)
{
    return GetMetalCompletedFrame() >= frameIndex;
}

#pragma once
// The Metal device's frame timing: records filled from the present times the device hands over
// and from the GPU durations of the frame's command buffers, which their completion handlers
// store on the GPU's thread.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/FrameTimingManager.h"

class FrameTimingManagerMetal : public FrameTimingManagerBuffered
{
public:
    // maximumFramesPerSecond: the main screen's maximum frame rate, or null without a screen.
    explicit FrameTimingManagerMetal(int32_t (*maximumFramesPerSecond)() = nullptr)
        : m_MaximumFramesPerSecond(maximumFramesPerSecond)
    {
    }

    float GetDisplayRefreshRate() override;

    // A presented frame, its times in 100-nanosecond ticks since 1970: recorded only when frame
    // timing is on.
    void FramePresented(uint64_t presentStart, uint64_t presentEnd, bool frameTimingEnabled);
    // The GPU duration (seconds) of the frame's render (slot 0) or compute (slot 1) command
    // buffer; any thread.
    void SetGPUTime(int slot, double seconds);
    void SetResolutionScale(float heightScale, float widthScale, uint32_t thirdValue);
    // The history starts again, as at the first frame.
    void Restart();

protected:
    void FillFrameTiming(FrameTimingRecord& destination) override;

private:
    int32_t (*m_MaximumFramesPerSecond)();
    uint64_t m_PreviousPresentEnd = 0;
    uint64_t m_PresentStart = 0;
    uint64_t m_PresentEnd = 0;
    float m_HeightScale = 1.0f;
    float m_WidthScale = 1.0f;
    uint32_t m_ThirdValue = 0;
    std::atomic<double> m_GPUTimes[2] = {0.0, 0.0};
};

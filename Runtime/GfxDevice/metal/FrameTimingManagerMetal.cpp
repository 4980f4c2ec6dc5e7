/*
 * Turns present times and GPU durations into timing records in milliseconds. FramePresented stores
 * a frame's times, then calls OnFramePresented; FillFrameTiming combines them with the latest GPU
 * times and scales.
 */
#include "Runtime/GfxDevice/metal/FrameTimingManagerMetal.h"

float FrameTimingManagerMetal::GetDisplayRefreshRate()
{
    return m_MaximumFramesPerSecond != nullptr ? float(m_MaximumFramesPerSecond()) : 60.0f;
}

void FrameTimingManagerMetal::FramePresented(uint64_t presentStart, uint64_t presentEnd, bool frameTimingEnabled)
{
    if (!frameTimingEnabled)
        return;
    m_PresentStart = presentStart;
    m_PresentEnd = presentEnd;
    OnFramePresented();
    // Moved on only after OnFramePresented, so a record filled during that call still measures
    // from the previous frame's end.
    m_PreviousPresentEnd = presentEnd;
}

void FrameTimingManagerMetal::SetGPUTime(int slot, double seconds)
{
    // Other slots are dropped, keeping the index inside the two-element array.
    if (slot == 0 || slot == 1)
        m_GPUTimes[slot].store(seconds, std::memory_order_relaxed);
}

void FrameTimingManagerMetal::SetResolutionScale(float heightScale, float widthScale, uint32_t thirdValue)
{
    m_HeightScale = heightScale;
    m_WidthScale = widthScale;
    m_ThirdValue = thirdValue;
}

void FrameTimingManagerMetal::Restart()
{
    ResetHistory();
    // Zero marks "no previous frame" for FillFrameTiming.
    m_PreviousPresentEnd = 0;
}

void FrameTimingManagerMetal::FillFrameTiming(FrameTimingRecord& destination)
{
    // The first frame has no predecessor, so it is measured from its own present start.
    if (m_PreviousPresentEnd == 0)
        m_PreviousPresentEnd = m_PresentStart;
    destination.presentStart = m_PresentStart;
    // 10000 ticks make one millisecond: ends 166667 ticks apart give 16.6667.
    destination.cpuFrameTime = double(m_PresentEnd - m_PreviousPresentEnd) / 10000.0;
    destination.presentEnd = m_PresentEnd;
    // Seconds to milliseconds: 0.004 and 0.002 give 6.0. The relaxed loads are independent, so the
    // pair is not one atomic snapshot.
    destination.gpuFrameTime = (m_GPUTimes[0].load(std::memory_order_relaxed) + m_GPUTimes[1].load(std::memory_order_relaxed)) * 1000.0;
    destination.heightScale = m_HeightScale;
    destination.widthScale = m_WidthScale;
    destination.thirdValue = m_ThirdValue;
}

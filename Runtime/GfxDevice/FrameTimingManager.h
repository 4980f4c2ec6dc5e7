#pragma once
// Per-frame timing of presented frames. FrameTimingManager is the interface and does nothing by
// itself; FrameTimingManagerBuffered keeps the last three frames in a ring under a lock, so that
// a capture on one thread sees whole records while another thread presents, and leaves filling
// one record to the backend.
#include <cstdint>
#include "Runtime/Threads/Mutex.h"

struct FrameTimingRecord
{
    uint64_t presentStart; // 100-nanosecond ticks since 1970-01-01
    double cpuFrameTime;   // milliseconds
    uint64_t presentEnd;   // same unit as presentStart
    double gpuFrameTime;   // milliseconds
    float heightScale;     // dynamic-resolution scales
    float widthScale;
    uint32_t thirdValue; // the third value of the dynamic-resolution entry
};

class FrameTimingManager
{
public:
    static constexpr uint32_t kRecordCount = 3;

    virtual ~FrameTimingManager() = default;
    virtual void Capture() {}
    virtual void CaptureLatest(uint32_t maximumCount) { (void)maximumCount; }
    virtual float GetDisplayRefreshRate() { return 0.0f; }
    virtual uint64_t GetGpuTimerRate() { return 0; }
    virtual uint64_t GetCpuTimerRate() { return 0; }

    // The captured records, newest first; the first GetCapturedCount() of them are real frames.
    const FrameTimingRecord& GetCapturedRecord(uint32_t index) const { return m_Captured[index < kRecordCount ? index : 0]; }
    uint32_t GetCapturedCount() const { return m_CapturedCount; }

protected:
    FrameTimingRecord m_Captured[kRecordCount] = {};
    uint32_t m_CapturedCount = 0;
};

class FrameTimingManagerBuffered : public FrameTimingManager
{
public:
    // Copies all three history records, newest first, and counts at most maximumCount of them.
    void CaptureLatest(uint32_t maximumCount) override;
    void Capture() override { CaptureLatest(kRecordCount); }

    // Called by the device right after it presented a frame: the oldest record is replaced.
    void OnFramePresented();
    // Forgets every recorded frame: the history starts again.
    void ResetHistory();

protected:
    virtual void FillFrameTiming(FrameTimingRecord& destination) = 0;

private:
    FrameTimingRecord m_History[kRecordCount] = {};
    uint32_t m_Head = 0; // index of the newest record
    uint32_t m_ValidCount = 0;
    Mutex m_Lock;
};

/*
 * Records each presented frame in a ring and copies it out newest first, with one lock around
 * every access to the history.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

#include <algorithm>

void FrameTimingManagerBuffered::OnFramePresented()
{
    MutexAutoLock lock(m_Lock);
    // The head moves backwards (0, 2, 1, 0), so counting up from it goes from newest to oldest:
    // from head 2 a capture reads 2, 0, 1.
    m_Head = m_Head == 0 ? kRecordCount - 1 : m_Head - 1;
    FillFrameTiming(m_History[m_Head]);
    m_ValidCount = std::min(m_ValidCount + 1, kRecordCount);
}

void FrameTimingManagerBuffered::ResetHistory()
{
    MutexAutoLock lock(m_Lock);
    for (FrameTimingRecord& record : m_History)
        record = FrameTimingRecord();
    m_Head = 0;
    m_ValidCount = 0;
}

void FrameTimingManagerBuffered::CaptureLatest(uint32_t maximumCount)
{
    MutexAutoLock lock(m_Lock);
    for (uint32_t i = 0; i < kRecordCount; ++i)
        m_Captured[i] = m_History[(m_Head + i) % kRecordCount];
    m_CapturedCount = std::min(m_ValidCount, maximumCount);
}

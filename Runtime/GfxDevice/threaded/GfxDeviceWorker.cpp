#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream)
    : m_Stream(stream)
{
    m_SignalSemaphore.Create();
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
}

void GfxDeviceWorker::WaitForPresent(int32_t)
{
    m_PresentSemaphore.WaitForSignal();
}

void GfxDeviceWorker::SetPassedFence(uint32_t fence)
{
    m_PassedFence.store(fence, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // Signed difference: fence values wrap around.
    while (static_cast<int32_t>(fence - GetPassedFence()) > 0)
        m_FenceSemaphore.WaitForSignal();
}

void GfxDeviceWorker::SetStats(const GfxDeviceStats& stats)
{
    m_StatsLock.Lock();
    m_Stats = stats;
    m_StatsLock.Unlock();
}

void GfxDeviceWorker::CopyStats(GfxDeviceStats& out)
{
    m_StatsLock.Lock();
    out = m_Stats;
    m_StatsLock.Unlock();
}

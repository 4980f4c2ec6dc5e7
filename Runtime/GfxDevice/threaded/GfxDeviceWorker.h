#pragma once
// The render-thread half of the threaded device as the client meets it: the real device it
// replays on, the semaphores the client waits on (one signal per waited command, one per
// signalled present, one per passed CPU fence), the passed-fence counter, the GPU-program creation
// queue and the statistics lock. Replaying the stream on a thread of its own is the worker
// thread's work; until it runs, a reader of the stream answers the client through these.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCreateGpuProgramQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PlatformSemaphore.h"

class ThreadedStreamBuffer;

class GfxDeviceWorker
{
public:
    explicit GfxDeviceWorker(ThreadedStreamBuffer* stream);
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void SetRealDevice(GfxDevice* device) { m_RealDevice.store(device, std::memory_order_release); }
    GfxDevice* GetRealDevice() const { return m_RealDevice.load(std::memory_order_acquire); }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }
    GfxCreateGpuProgramQueue& GetProgramQueue() { return m_ProgramQueue; }

    // The client blocks here after a waited command; the render thread signals once per command.
    void WaitForSignal() { m_SignalSemaphore.WaitForSignal(); }
    void SignalCommandDone() { m_SignalSemaphore.Signal(); }

    // Present pacing: one signal per present whose signalPresent byte was 1.
    void WaitForPresent(int32_t index);
    void SignalPresent() { m_PresentSemaphore.Signal(); }

    // CPU fences: the render thread publishes each fence it passed, the client waits for one.
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    void SetPassedFence(uint32_t fence);
    void WaitOnCPUFence(uint32_t fence);

    // The render thread's statistics, copied under the lock.
    void SetStats(const GfxDeviceStats& stats);
    void CopyStats(GfxDeviceStats& out);

private:
    ThreadedStreamBuffer* m_Stream;
    std::atomic<GfxDevice*> m_RealDevice{nullptr};
    PlatformSemaphore m_SignalSemaphore;
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    std::atomic<uint32_t> m_PassedFence{0};
    GfxCreateGpuProgramQueue m_ProgramQueue;
    Mutex m_StatsLock;
    GfxDeviceStats m_Stats;
};

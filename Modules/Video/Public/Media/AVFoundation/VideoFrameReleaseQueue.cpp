#include "Modules/Video/Public/Media/AVFoundation/VideoFrameReleaseQueue.h"
#include <thread>
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr uint32_t kInitialRing = 4;
constexpr uint64_t kMostLive = 64;
}

VideoFrameReleaseQueue::VideoFrameReleaseQueue(VideoFrameReleaseHost& host, void* owner)
    : m_Host(host)
    , m_Owner(owner)
    , m_Ring(kMemVideo, kInitialRing, kMostLive)
{
}

VideoFrameReleaseQueue::~VideoFrameReleaseQueue()
{
    AutoLockT<ReadWriteSpinLock> lock(m_ReadLock);
}

void VideoFrameReleaseQueue::ScheduleRelease(ReleaseFunction release)
{
    const int32_t n = m_Pending.fetch_add(1) + 1;
    if (n > kFinishAbove)
        m_Host.FinishRendering();
    else if (n > kFlushAbove)
        m_Host.FlushCommands();

    // The completion flag lives on the heap so the entry can be copied into the ring.
    std::atomic<bool>* completed = VZ_NEW(std::atomic<bool>, kMemVideo)(false);
    // A full ring is never overwritten: wait for the GPU to complete the oldest releases.
    while (!m_Ring.push_back(Entry{release, completed}))
    {
        m_Host.FinishRendering();
        std::this_thread::yield();
    }
    m_Host.WhenCommandsComplete([this, completed]() { Complete(completed); });
}

void VideoFrameReleaseQueue::Complete(std::atomic<bool>* completed)
{
    completed->store(true, std::memory_order_release);
    // Release from the oldest entry on while entries are complete: a later entry that completes
    // first is only marked and is released behind the earlier one.
    AutoLockT<ReadWriteSpinLock> lock(m_ReadLock);
    while (Entry* oldest = m_Ring.front())
    {
        if (!oldest->completed->load(std::memory_order_acquire))
            break;
        const ReleaseFunction release = oldest->release;
        VZ_DELETE(oldest->completed, kMemVideo);
        m_Ring.pop_front();
        m_Pending.fetch_sub(1);
        void* owner = m_Owner;
        m_Host.RunOnMainQueue([release, owner]() { release(owner); });
    }
}

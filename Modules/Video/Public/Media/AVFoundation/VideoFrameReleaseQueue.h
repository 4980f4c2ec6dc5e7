#pragma once
// The ordered releases of a frame texture cache: each release waits for the GPU commands that
// were queued before it, and releases run on the main queue in the order they were scheduled,
// whatever order the GPU signals completion in. Too many outstanding releases put back-pressure
// on the graphics device: beyond 32 its commands are flushed, beyond 64 the caller waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_ringbuffer.h"

// What the release queue needs of the graphics device and the main queue.
class VideoFrameReleaseHost
{
public:
    virtual ~VideoFrameReleaseHost() = default;
    // Hands the device's queued commands to the GPU.
    virtual void FlushCommands() = 0;
    // Flushes and waits until the GPU has caught up (the rendering thread, for Metal also the
    // current command buffer's completion).
    virtual void FinishRendering() = 0;
    // Calls done once every command queued so far has completed on the GPU, from any thread.
    virtual void WhenCommandsComplete(std::function<void()> done) = 0;
    // Runs work on the main queue later.
    virtual void RunOnMainQueue(std::function<void()> work) = 0;
};

class VideoFrameReleaseQueue
{
public:
    typedef void (*ReleaseFunction)(void* owner);
    static constexpr int32_t kFlushAbove = 32;
    static constexpr int32_t kFinishAbove = 64;

    VideoFrameReleaseQueue(VideoFrameReleaseHost& host, void* owner);
    // Waits for a completion side still walking the ring (the last release may destroy the
    // queue's owner while its completion signal is returning).
    ~VideoFrameReleaseQueue();
    VideoFrameReleaseQueue(const VideoFrameReleaseQueue&) = delete;
    VideoFrameReleaseQueue& operator=(const VideoFrameReleaseQueue&) = delete;

    // Main thread: release(owner) runs on the main queue after the GPU finished the commands
    // queued before this call, and after every release scheduled earlier.
    void ScheduleRelease(ReleaseFunction release);

    int32_t GetPendingCount() const { return m_Pending.load(); }

private:
    struct Entry
    {
        ReleaseFunction release;
        std::atomic<bool>* completed;
    };

    // The completion side: the entry's commands finished.
    void Complete(std::atomic<bool>* completed);

    VideoFrameReleaseHost& m_Host;
    void* m_Owner;
    dynamic_ringbuffer<Entry> m_Ring;
    // Completion signals may arrive on several threads at once: one reads the ring at a time.
    ReadWriteSpinLock m_ReadLock;
    std::atomic<int32_t> m_Pending{0};
};

#pragma once
// Objects handed from any thread to the main thread to run at the end of the current or of the
// next frame. The player loop's end-of-frame step calls RunAll once per frame. A callback object
// decides about its own lifetime: the queues never free it.
#include <atomic>
#include <cstdint>

class AtomicQueue;

class EndOfFrameCallback
{
public:
    virtual void Run() = 0;
    virtual ~EndOfFrameCallback() = default;

    // Queues the callback for this frame's end, or with nextFrame for the end of the frame after
    // it; any thread. With no queues (before start-up or after shutdown) the callback runs at once.
    static void Schedule(EndOfFrameCallback* callback, bool nextFrame);
    // The end-of-frame step; main thread.
    static void RunAll();
};

// The record behind EndOfFrameCallback: two queues and the index of the one the next run empties.
// The process's record is created at start-up and destroyed by the static clean-up.
class EndOfFrameQueues
{
public:
    EndOfFrameQueues();
    // Shutdown: runs both queues (RunAll twice), then destroys them.
    ~EndOfFrameQueues();
    EndOfFrameQueues(const EndOfFrameQueues&) = delete;
    EndOfFrameQueues& operator=(const EndOfFrameQueues&) = delete;

    void Schedule(EndOfFrameCallback* callback, bool nextFrame);
    // Runs the current queue until it is empty, callbacks scheduled for this frame meanwhile
    // included, then makes the other queue current.
    void RunAll();

private:
    // Read by producers on any thread while the main thread flips it.
    std::atomic<int32_t> m_Current{0};
    AtomicQueue* m_Queues[2];
};

#pragma once
// Long-running or blocking work runs on a second job queue with its own 16 low-priority
// workers, so the main queue's workers stay free for the frame's jobs. Work posts results back
// through a lock-free queue of callbacks that the main thread drains once per frame.
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class BackgroundJobQueue
{
public:
    static constexpr int32_t kWorkerCount = 16;
    static constexpr uint64_t kTempStackSize = 32 * 1024;

    BackgroundJobQueue();
    // The workers finish the queued background jobs first; queued main-thread callbacks are dropped.
    ~BackgroundJobQueue();
    BackgroundJobQueue(const BackgroundJobQueue&) = delete;
    BackgroundJobQueue& operator=(const BackgroundJobQueue&) = delete;

    JobFence ScheduleJob(JobFunc function, void* userData, const JobFence& dependency = JobFence(),
                         JobQueue::ScheduleMode mode = JobQueue::kScheduleQueued);
    // Any thread: function(userData) runs during the main thread's next ExecuteMainThreadJobs.
    void ScheduleMainThreadJob(JobFunc function, void* userData);
    // Any thread: function(userData) runs during the first ExecuteMainThreadJobs at least delay
    // seconds (monotonic time) from now, behind the callbacks already queued; jobs that fall due
    // together run in the order they were posted.
    void ScheduleMainThreadJobAfter(double delay, JobFunc function, void* userData);
    // Main thread: runs every queued callback in posting order, also those posted meanwhile.
    void ExecuteMainThreadJobs();

    JobQueue& GetJobQueue() { return *m_JobQueue; }

private:
    // A callback record; it travels in the first payload word of a main-thread queue node.
    struct MainThreadJob
    {
        JobFunc function;
        void* userData;
    };

    struct DelayedJob
    {
        double due;
        JobFunc function;
        void* userData;
    };
    // Moves the delayed jobs that are due into the main-thread queue.
    void QueueDueJobs();

    JobQueue* m_JobQueue;
    AtomicQueue* m_MainThreadJobs;
    AtomicStack m_FreeNodes;
    MemLabelId m_Label;
    Mutex m_DelayedLock;
    dynamic_array<DelayedJob> m_DelayedJobs;
};

void CreateBackgroundJobQueue();
// Null before CreateBackgroundJobQueue and after DestroyBackgroundJobQueue.
BackgroundJobQueue* GetBackgroundJobQueue();
void DestroyBackgroundJobQueue();

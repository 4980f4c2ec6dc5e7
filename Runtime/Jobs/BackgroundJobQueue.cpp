/*
 * Wraps a separate JobQueue for background work and carries callbacks back to the main thread in
 * recycled queue nodes. A posted callback goes into a node from the free stack, or a new one, and
 * the drain returns that node before running the callback. Delayed callbacks wait in an array
 * under a mutex until a drain finds them due and posts them like the others.
 */
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
BackgroundJobQueue* s_BackgroundJobQueue = nullptr;

// A node and its record are one block with the node first, so the queue's last dummy, whichever
// node it is, frees as a whole block. Records move between nodes as the queue hands out its old
// dummies; only node pointers are ever freed.
constexpr size_t kNodeBlockSize = sizeof(AtomicNode) + 16;
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Label(kMemThread)
    , m_DelayedJobs(kMemThread)
{
    void* memory = VZ_MALLOC_ALIGNED(kMemJobScheduler, sizeof(JobQueue), alignof(JobQueue));
    m_JobQueue = new (memory) JobQueue(kWorkerCount, kTempStackSize, -1, "Background Job", "Worker");
    m_JobQueue->SetWorkerPriority(0);
    m_MainThreadJobs = CreateAtomicQueue(m_Label);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // The workers must stop first: a job still finishing may post a callback, which needs the node
    // queue and the free stack alive.
    m_JobQueue->Shutdown(JobQueue::kShutdownFinishQueued);
    VZ_DELETE(m_JobQueue, kMemJobScheduler);
    // Undelivered nodes join the free stack, so a single loop frees them all. Delayed jobs still
    // waiting are dropped with their array.
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
        m_FreeNodes.Push(node);
    while (AtomicNode* node = m_FreeNodes.Pop())
        VZ_FREE(m_Label, node);
    DestroyAtomicQueue(m_MainThreadJobs, m_Label);
}

JobFence BackgroundJobQueue::ScheduleJob(JobFunc function, void* userData, const JobFence& dependency, JobQueue::ScheduleMode mode)
{
    return m_JobQueue->ScheduleJobDepends(function, userData, dependency, mode);
}

void BackgroundJobQueue::ScheduleMainThreadJob(JobFunc function, void* userData)
{
    AtomicNode* node = m_FreeNodes.Pop();
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(VZ_MALLOC(m_Label, kNodeBlockSize));
        // Set just for a new block. A recycled node keeps the record pointer it came back with,
        // which may lie in another node's block.
        node->data[0] = reinterpret_cast<uint8_t*>(node) + sizeof(AtomicNode);
    }
    MainThreadJob* record = static_cast<MainThreadJob*>(node->data[0]);
    record->function = function;
    record->userData = userData;
    m_MainThreadJobs->Enqueue(node);
}

void BackgroundJobQueue::ScheduleMainThreadJobAfter(double delay, JobFunc function, void* userData)
{
    const double due = GetMonotonicTime() + delay;
    AutoLockT<Mutex> lock(m_DelayedLock);
    m_DelayedJobs.push_back(DelayedJob{due, function, userData});
}

void BackgroundJobQueue::QueueDueJobs()
{
    const double now = GetMonotonicTime();
    AutoLockT<Mutex> lock(m_DelayedLock);
    // Compacts in place, keeping posting order. With jobs due now, later and now, the first and
    // third are queued, the second moves to slot 0, and kept ends at 1.
    size_t kept = 0;
    for (size_t i = 0; i < m_DelayedJobs.size(); ++i)
    {
        const DelayedJob job = m_DelayedJobs[i];
        if (job.due <= now)
            ScheduleMainThreadJob(job.function, job.userData);
        else
            m_DelayedJobs[kept++] = job;
    }
    m_DelayedJobs.resize_uninitialized(kept);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    // Runs once per drain, so a delayed job falling due while callbacks run waits for the next
    // drain.
    QueueDueJobs();
    while (AtomicNode* node = m_MainThreadJobs->Dequeue())
    {
        const MainThreadJob* record = static_cast<const MainThreadJob*>(node->data[0]);
        // Copied before the push, because once the node is on the free stack another thread may
        // take it and overwrite the record.
        const MainThreadJob job = *record;
        m_FreeNodes.Push(node);
        job.function(job.userData);
    }
}

void CreateBackgroundJobQueue()
{
    if (s_BackgroundJobQueue == nullptr)
        s_BackgroundJobQueue = VZ_NEW(BackgroundJobQueue, kMemThread)();
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return s_BackgroundJobQueue;
}

void DestroyBackgroundJobQueue()
{
    VZ_DELETE(s_BackgroundJobQueue, kMemThread);
    s_BackgroundJobQueue = nullptr;
}

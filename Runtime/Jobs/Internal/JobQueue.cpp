#include "Runtime/Jobs/Internal/JobQueue.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Jobs/JobExecutionScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "Runtime/Utilities/FormatString.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
// The free lists of group and job records, shared by every queue and emptied with the last one.
Mutex s_PoolMutex;
int32_t s_LiveQueueCount = 0;
// The workers of the live queues: each, and each thread that waits on them, can hold a record
// for a moment after the work it stands for is seen done (see SpareRecordCount).
std::atomic<int32_t> s_PoolWorkerCount{0};
AtomicStack* s_GroupFreeList = nullptr;
AtomicStack* s_JobFreeList = nullptr;

ThreadSpecificValue s_IsWorkerThread;

JobQueue* s_MainQueue = nullptr;

BootConfig::Parameter<int32_t> s_MaxLoopsWithoutJob("max-num-loops-no-job-before-going-idle", 10);

// How long the waiting main thread watches a running group before it sleeps, and how many
// processor pauses lie between two looks at the ready jobs meanwhile.
constexpr uint64_t kMainWatchNanoseconds = 20000;
constexpr uint32_t kMainWatchPauses = 16;

// The waits in a row without a job after which a worker spins sparingly in the next.
constexpr int32_t kIdleWakesBeforeSparingSpin = 3;

// How long an idle worker spins for its next job before it sleeps, at first and at least, and at
// most: a job that comes within moments of the last (the next batch of a parallel loop, a
// dependent job) is taken without a system call, while a worker whose next job is a frame's
// serial work away sleeps after a few microseconds instead of spending the gap spinning (waking
// it costs the signalling thread one system call; the first worker woken wakes the others).
constexpr uint32_t kWorkerSpinNanoseconds = 5000;
constexpr uint32_t kWorkerMaxSpinNanoseconds = 50000;

// The calling thread's wake-up semaphore, made on first need and gone with the thread.
struct WakeUpSemaphore
{
    WakeUpSemaphore() { semaphore.Create(); }
    PlatformSemaphore semaphore;
};

PlatformSemaphore& CurrentThreadWakeUpSemaphore()
{
    thread_local WakeUpSemaphore wakeUp;
    return wakeUp.semaphore;
}

// The function of wake-up nodes in a waiter list; it marks them, it never runs.
void WakeUpWaiter(void*) {}

bool IsWorkerThread()
{
    return s_IsWorkerThread.GetValue() != nullptr;
}

JobNode* NextJob(JobNode* job)
{
    return reinterpret_cast<JobNode*>(AtomicNodeNext(reinterpret_cast<AtomicNode*>(job)));
}

void LinkJob(JobNode* job, JobNode* next)
{
    AtomicNodeSetNext(reinterpret_cast<AtomicNode*>(job), reinterpret_cast<AtomicNode*>(next));
}

// The group's tag as a polling thread sees it: a plain read while it still shows the running tag
// (which leaves the line shared with the thread that completes the group), confirmed by a pair
// read once it moved, which also orders the caller after the completing thread's writes.
uint64_t PollTag(const JobGroup* group, uint32_t runningTag)
{
    const uint64_t tag = group->state.PeekTag();
    return uint32_t(tag) == runningTag ? tag : group->state.LoadTag();
}

// The queue's (or a batch's) reference on a group that no other thread can see yet: a plain
// store, no read-modify-write.
void MarkReferenced(JobGroup* group)
{
    group->remaining.store(group->remaining.load(std::memory_order_relaxed) | JobGroup::kReferencedBit, std::memory_order_relaxed);
}

void LinkJobRelaxed(JobNode* job, JobNode* next)
{
    AtomicNodeSetNextRelaxed(reinterpret_cast<AtomicNode*>(job), reinterpret_cast<AtomicNode*>(next));
}

// A thread that completes a group publishes the completion first and returns the record to its
// free list after it: preempted in between, it still holds a record that its waiter already
// treats as done, and the waiter's next group finds the list one record short. Each thread holds
// at most one such record at a time, so a list that runs dry grows by one spare record per
// worker and one for a waiting thread besides the one asked for: a steady state that fit the
// grown lists then fits them whatever the threads' timing.
int32_t SpareRecordCount()
{
    return s_PoolWorkerCount.load(std::memory_order_relaxed) + 1;
}

void AcquirePools(int32_t workerCount)
{
    MutexAutoLock lock(s_PoolMutex);
    s_PoolWorkerCount.fetch_add(workerCount, std::memory_order_relaxed);
    if (s_LiveQueueCount++ == 0)
    {
        s_GroupFreeList = CreateAtomicStack();
        s_JobFreeList = CreateAtomicStack();
    }
}

void ReleasePools(int32_t workerCount)
{
    MutexAutoLock lock(s_PoolMutex);
    s_PoolWorkerCount.fetch_sub(workerCount, std::memory_order_relaxed);
    if (--s_LiveQueueCount != 0)
        return;
    while (AtomicNode* node = s_GroupFreeList->Pop())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        VZ_DELETE(group, kMemThread);
        VZ_FREE(kMemThread, node);
    }
    while (AtomicNode* job = s_JobFreeList->Pop())
        VZ_FREE(kMemThread, job);
    DestroyAtomicStack(s_GroupFreeList);
    DestroyAtomicStack(s_JobFreeList);
    s_GroupFreeList = s_JobFreeList = nullptr;
}
}

// ---------------------------------------------------------------------------------------------
// Construction and workers

int32_t JobQueue::CalculateWorkerCount(int32_t threadCount, int32_t processorCount)
{
    int32_t count = threadCount == -1 ? processorCount - 1 : threadCount;
    count = std::clamp(count, 0, kMaxWorkers);
    return std::max(count, 1);
}

JobQueue::JobQueue(int32_t workerCount, uint64_t tempStackSize, int32_t firstProcessor, const char* name, const char* secondName, uint64_t stackSize)
    : m_Workers(kMemDynamicArray)
    , m_PoolWorkerCount(std::max(workerCount, 0))
    , m_JobSemaphore(workerCount)
    , m_ParkSemaphore(workerCount)
{
    m_WorkerCounts.store(PackCounts(0, std::max(workerCount, 0)), std::memory_order_relaxed);
    m_JobSemaphore.SetSpinRange(kWorkerSpinNanoseconds, kWorkerMaxSpinNanoseconds);
    AcquirePools(m_PoolWorkerCount);
    m_ReadyJobs = CreateAtomicStack();
    m_ScheduledGroups = CreateAtomicQueue(kMemThread);

    JobGroup* sentinel = CreateJobGroup(0, JobFence());
    sentinel->sentinel.store(true, std::memory_order_relaxed);
    m_DefaultDependency = JobFence(sentinel, uint32_t(sentinel->scheduledTag + 2));

    m_Workers.resize_initialized(size_t(std::max(workerCount, 0)), true);
    // The queue is handed out only once its workers have set themselves up (each thread's
    // temporary stack is allocated as it starts): a worker the system started late would else
    // allocate in the middle of its queue's first work.
    for (int32_t i = 0; i < workerCount; ++i)
    {
        Worker& worker = m_Workers[i];
        worker.queue = this;
        const core::string threadName = FormatString("{0}.{1} {2}", name, secondName, i);
        worker.thread.SetName(threadName.c_str());
        worker.thread.SetTempStackSize(tempStackSize);
        const int32_t processor = firstProcessor < 0 ? -1 : (firstProcessor + i) % 32;
        // Workers that could not start are left out: the count is what the waiters rely on.
        if (worker.thread.Run(&WorkerThreadEntry, &worker, stackSize, processor))
            ++m_WorkerCount;
    }
    while (m_StartedWorkers.load(std::memory_order_acquire) < m_WorkerCount)
        Thread::Sleep(0.0001);
}

JobQueue::~JobQueue()
{
    Shutdown(kShutdownStop);
    ReleasePools(m_PoolWorkerCount);
}

void* JobQueue::WorkerThreadEntry(void* data)
{
    Worker* worker = static_cast<Worker*>(data);
    JobExecutionScope scope(JobExecutionScope::kKindPlain);
    s_IsWorkerThread.SetValue(worker);
    worker->queue->m_StartedWorkers.fetch_add(1, std::memory_order_release);
    worker->queue->WorkerMain();
    s_IsWorkerThread.SetValue(nullptr);
    return nullptr;
}

void JobQueue::WorkerMain()
{
    const int32_t maxEmptyLoops = s_MaxLoopsWithoutJob[0];
    CountActive();
    int32_t emptyLoops = 0;
    // The waits in a row after which this worker ran nothing. One whose last few wakes found the
    // job already taken (mostly by the thread that waits for it) spins in its next wait only when
    // few other workers spin: those take the next signals without a system call, and every
    // further spinner would only add a reader to the semaphore's word that each signal writes.
    // A single wake in vain does not count: a burst of jobs leaves some workers without one.
    int32_t idleWakes = 0;
    bool ranJob = false;
    // From a wake of the job semaphore until it runs a job or goes anywhere but back to that
    // semaphore, the worker stays counted as one of its spinners: it will look at it again within
    // moments, so a job scheduled meanwhile needs no sleeper woken. Before it runs a job (or parks
    // or leaves) it stops; the last spinner to stop wakes sleepers for the units left.
    bool searching = false;
    const auto stopSearching = [&] {
        if (searching)
            m_JobSemaphore.StopSearching();
        searching = false;
    };
    while (m_ShutdownMode.load(std::memory_order_acquire) != kShutdownStop)
    {
        // Once shutting down, workers park no more: the shutdown wakes each of them only once.
        if (m_ShutdownMode.load(std::memory_order_acquire) == kRunning && UncountIfAboveAllowed())
        {
            stopSearching();
            m_ParkSemaphore.Wait();
            CountActive();
            continue;
        }
        if (JobNode* job = PopReadyJob())
        {
            stopSearching();
            ExecuteJob(job, false);
            ranJob = true;
            emptyLoops = 0;
            continue;
        }
        if (AtomicNode* node = m_ScheduledGroups->Dequeue())
        {
            // A group found started by another thread only costs its reference: still searching.
            if (JobNode* first = ActivateDequeuedGroup(node))
            {
                stopSearching();
                RunActivatedGroup(first);
                ranJob = true;
            }
            emptyLoops = 0;
            continue;
        }
        if (m_ShutdownMode.load(std::memory_order_acquire) == kShutdownFinishQueued)
            break;
        if (emptyLoops >= maxEmptyLoops || m_PendingJobs.load(std::memory_order_relaxed) < GetActiveWorkerCount())
        {
            UncountActive();
            idleWakes = ranJob ? 0 : idleWakes + 1;
            m_JobSemaphore.WaitAndSearch(idleWakes >= kIdleWakesBeforeSparingSpin, searching);
            searching = true;
            CountActive();
            ranJob = false;
            emptyLoops = 0;
        }
        else
        {
            // Back to the search within moments: still searching.
            Thread::Sleep(0);
            ++emptyLoops;
        }
    }
    stopSearching();
    UncountActive();
}

bool JobQueue::UncountIfAboveAllowed()
{
    uint64_t counts = m_WorkerCounts.load(std::memory_order_acquire);
    while (ActiveOf(counts) > AllowedOf(counts))
    {
        if (m_WorkerCounts.compare_exchange_weak(counts, counts - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
    return false;
}

int32_t JobQueue::StoreAllowedWorkerCount(int32_t count)
{
    uint64_t counts = m_WorkerCounts.load(std::memory_order_relaxed);
    while (!m_WorkerCounts.compare_exchange_weak(counts, PackCounts(ActiveOf(counts), count), std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
    return AllowedOf(counts);
}

void JobQueue::SetAllowedWorkerCount(int32_t count)
{
    if (m_ShutdownMode.load(std::memory_order_acquire) != kRunning)
        return;
    const int32_t allowed = std::clamp(count, std::min(m_WorkerCount, 1), m_WorkerCount);
    const int32_t before = StoreAllowedWorkerCount(allowed);
    // Parked workers come back through the park semaphore; lowering takes effect as the workers
    // above the number finish their current job.
    if (allowed > before)
        m_ParkSemaphore.Signal(allowed - before);
}

void JobQueue::Shutdown(ShutdownMode mode)
{
    int32_t expected = kRunning;
    if (!m_ShutdownMode.compare_exchange_strong(expected, mode))
        return;
    StoreAllowedWorkerCount(int32_t(m_Workers.size()));
    m_ParkSemaphore.Signal(m_WorkerCount);
    m_JobSemaphore.Signal(m_WorkerCount);
    for (Worker& worker : m_Workers)
        worker.thread.WaitForExit(true);
    m_Workers.clear();
    m_WorkerCount = 0;

    // The sentinel goes back as if it had completed, so its old fences keep testing as done.
    JobGroup* sentinel = m_DefaultDependency.group;
    sentinel->sentinel.store(false, std::memory_order_relaxed);
    sentinel->state.Store(nullptr, sentinel->scheduledTag + 2);
    RecycleGroup(sentinel);

    // Work left behind by a stopping shutdown is dropped; its records go back to the free lists.
    while (AtomicNode* node = m_ScheduledGroups->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->queueNode = node;
        uint64_t tag;
        JobNode* job = static_cast<JobNode*>(group->state.Load(tag));
        if (tag == group->scheduledTag && group->state.CompareAndSwap(job, tag, nullptr, tag + 2))
        {
            while (job != nullptr)
            {
                JobNode* next = NextJob(job);
                RecycleJob(job);
                job = next;
            }
            RecycleGroup(group);
        }
        else
            DropReference(group);
    }
    while (AtomicNode* node = m_ReadyJobs->Pop())
    {
        JobNode* job = reinterpret_cast<JobNode*>(node);
        LinkJobRelaxed(job, nullptr);
        DropJobs(job);
    }
    DestroyAtomicQueue(m_ScheduledGroups, kMemThread);
    DestroyAtomicStack(m_ReadyJobs);
    m_ScheduledGroups = nullptr;
    m_ReadyJobs = nullptr;
}

void JobQueue::DropJobs(JobNode* jobs)
{
    // Each dropped job counts off its group as if it had run, the group's completion function
    // dropped with it. A group so finished completes (its fences test as done, a thread asleep on
    // it wakes) and goes back to the free list once nothing references it; the jobs that waited
    // for it are dropped in turn.
    JobNode* pending = jobs;
    while (pending != nullptr)
    {
        JobNode* job = pending;
        pending = NextJob(job);
        if (WakeIfWaiter(job))
            continue;
        JobGroup* group = job->group;
        group->queue->m_PendingJobs.fetch_sub(1, std::memory_order_relaxed);
        RecycleJob(job);
        uint32_t after = group->remaining.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if ((after & ~JobGroup::kReferencedBit) == 1 && group->completion != nullptr)
            after = group->remaining.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if ((after & ~JobGroup::kReferencedBit) != 0)
            continue;
        if (JobNode* waiters = CompleteAndTakeWaiters(group, group->scheduledTag + 2))
        {
            JobNode* last = waiters;
            while (JobNode* next = NextJob(last))
                last = next;
            LinkJobRelaxed(last, pending);
            pending = waiters;
        }
        if (after == 0)
            RecycleGroup(group);
    }
}

void JobQueue::SetWorkerPriority(int32_t priority)
{
    for (Worker& worker : m_Workers)
        worker.thread.SetPriority(priority);
}

// ---------------------------------------------------------------------------------------------
// Records

JobGroup* JobQueue::AllocateGroup()
{
    JobGroup* group;
    AtomicNode* node = s_GroupFreeList->Pop();
    if (node != nullptr)
    {
        // As with job nodes: the node below is most likely the next group's, and the groups of a
        // batch are taken one after another.
        if (AtomicNode* below = AtomicNodeNext(node))
            __builtin_prefetch(below, 1);
        group = static_cast<JobGroup*>(node->data[0]);
        // Both lines of the record are written next, most likely after another thread recycled it.
        PrefetchForWrite(group);
        PrefetchForWrite(reinterpret_cast<const char*>(group) + kCacheLineSize);
        group->queueNode = node;
    }
    else
    {
        group = NewGroupRecord();
        for (int32_t i = SpareRecordCount(); i > 0; --i)
            s_GroupFreeList->Push(NewGroupRecord()->queueNode);
    }
    group->queue = this;
    return group;
}

JobGroup* JobQueue::NewGroupRecord()
{
    JobGroup* group = VZ_NEW(JobGroup, kMemThread)();
    AtomicNode* node = static_cast<AtomicNode*>(VZ_MALLOC(kMemThread, sizeof(AtomicNode)));
    memset(node, 0, sizeof(AtomicNode));
    node->data[0] = group;
    group->queueNode = node;
    return group;
}

void JobQueue::RecycleGroup(JobGroup* group)
{
    // Written only where they changed: the record's lines may be wanted next by another thread.
    if (group->dependencies != nullptr)
    {
        VZ_FREE(group->dependencyLabel, group->dependencies);
        group->dependencies = nullptr;
        group->dependencyCount = 0;
    }
    if (AtomicNodeData(group->queueNode, 0) != group)
        AtomicNodeSetData(group->queueNode, 0, group);
    s_GroupFreeList->Push(group->queueNode);
}

JobNode* JobQueue::AllocateJob()
{
    if (AtomicNode* node = s_JobFreeList->Pop())
        return reinterpret_cast<JobNode*>(node);
    for (int32_t i = SpareRecordCount(); i > 0; --i)
        s_JobFreeList->Push(static_cast<AtomicNode*>(VZ_MALLOC(kMemThread, sizeof(JobNode))));
    return static_cast<JobNode*>(VZ_MALLOC(kMemThread, sizeof(JobNode)));
}

void JobQueue::RecycleJob(JobNode* job)
{
    s_JobFreeList->Push(reinterpret_cast<AtomicNode*>(job));
}

JobGroup* JobQueue::CreateJobGroup(uint32_t jobCount, const JobFence& dependency)
{
    JobGroup* group = AllocateGroup();
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    for (uint32_t i = 0; i < jobCount; ++i)
    {
        JobNode* job = AllocateJob();
        // The popped node still links to the one below it, most likely the next one popped
        // (for this group or, in a batch, the next): its line starts coming while this one is
        // filled in (nodes come back from the threads that ran them, so each is a transfer from
        // another processor's cache).
        if (JobNode* below = NextJob(job))
            __builtin_prefetch(below, 1);
        // A pop that lost its race may still read the link of a recycled node.
        LinkJobRelaxed(job, nullptr);
        job->function = nullptr;
        job->userData = nullptr;
        job->index = 0;
        job->group = group;
        if (last != nullptr)
            LinkJobRelaxed(last, job);
        else
            first = job;
        last = job;
    }
    group->firstJob = first;
    group->lastJob = last;
    group->jobCount = jobCount;
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependencies = nullptr;
    group->dependencyCount = 0;
    group->dependency = IsRealDependency(dependency) ? dependency : JobFence();
    group->manual = false;
    group->sentinel.store(false, std::memory_order_relaxed);
    group->remaining.store(jobCount, std::memory_order_relaxed);
    // The first job goes in with the tag unchanged. Only this thread changes the pair of a group
    // taken from the free list (swaps through old fences carry older tags), so its tag is read
    // and its pointer written by plain accesses.
    const uint64_t tag = group->state.PeekTag();
    group->state.StoreOwnedPointer(first);
    group->scheduledTag = tag;
    return group;
}

// ---------------------------------------------------------------------------------------------
// Scheduling

bool JobQueue::IsRealDependency(const JobFence& dependency)
{
    return dependency.group != nullptr && !dependency.group->sentinel.load(std::memory_order_relaxed);
}

void JobQueue::WakeWorkers(uint32_t count)
{
    const int32_t wake = int32_t(std::min<uint32_t>(count, uint32_t(m_WorkerCount)));
    if (wake > 0)
        m_JobSemaphore.Signal(wake);
}

void JobQueue::PushReady(JobNode* first, JobNode* last, uint32_t count, const JobQueue* serving)
{
    m_ReadyJobs->PushAll(reinterpret_cast<AtomicNode*>(first), reinterpret_cast<AtomicNode*>(last));
    if (serving != this)
        WakeWorkers(count);
}

JobNode* JobQueue::PopReadyJob()
{
    // Idle workers and waiting threads look here on every pass, mostly to find it empty: a plain
    // read then leaves the head's line shared among them, where a pop would take it to each in
    // turn (a pop asks for the line owned before it reads the head).
    if (m_ReadyJobs->IsEmpty())
        return nullptr;
    return reinterpret_cast<JobNode*>(m_ReadyJobs->Pop());
}

JobNode* JobQueue::Activate(JobGroup* group)
{
    JobNode* first = group->firstJob;
    const uint64_t tag = group->scheduledTag;
    return group->state.CompareAndSwap(first, tag, nullptr, tag + 1) ? first : nullptr;
}

void JobQueue::PlaceJobs(JobGroup* group, JobNode* first, const JobQueue* serving)
{
    if (group->dependencyCount > 0)
    {
        // Every job of a dependency group waits for its own fence. The group cannot complete
        // before its last job is placed, so it may be read until then.
        const JobFence* fences = group->dependencies;
        const int32_t count = group->dependencyCount;
        JobNode* job = first;
        for (int32_t i = 0; i < count; ++i)
        {
            JobNode* next = NextJob(job);
            const JobFence fence = fences[i];
            AttachToDependency(job, job, fence, serving);
            job = next;
        }
        return;
    }
    if (IsRealDependency(group->dependency))
        AttachToDependency(first, group->lastJob, group->dependency, serving);
    else
        group->queue->PushReady(first, group->lastJob, group->jobCount, serving);
}

void JobQueue::AttachToDependency(JobNode* first, JobNode* last, JobFence dependency, const JobQueue* serving)
{
    // The chain's jobs all belong to one group, whose queue runs them.
    JobQueue* owner = first->group->queue;
    uint32_t count = 0;
    for (JobNode* job = first; job != last; job = NextJob(job))
        ++count;
    ++count;

    for (;;)
    {
        if (!IsRealDependency(dependency))
        {
            owner->PushReady(first, last, count, serving);
            return;
        }
        JobGroup* target = dependency.group;
        uint64_t tag;
        void* targetJobs = target->state.Load(tag);
        const uint32_t shortTag = uint32_t(tag);

        if (shortTag == dependency.tag - 2)
        {
            // Only scheduled: start it here. It cannot complete before its own jobs run, so the
            // chain is sure to land in its (empty) waiter list.
            if (!target->state.CompareAndSwap(targetJobs, tag, nullptr, tag + 1))
                continue;
            target->state.ExchangePointerIfTag(reinterpret_cast<AtomicNode*>(first), tag + 1, &last->next);
            JobNode* targetFirst = static_cast<JobNode*>(targetJobs);
            if (target->dependencyCount > 0)
            {
                PlaceJobs(target, targetFirst, serving);
                return;
            }
            first = targetFirst;
            last = target->lastJob;
            count = target->jobCount;
            owner = target->queue;
            dependency = target->dependency;
            continue;
        }
        if (shortTag == dependency.tag - 1)
        {
            if (target->state.ExchangePointerIfTag(reinterpret_cast<AtomicNode*>(first), tag, &last->next))
                return;
            continue;
        }
        owner->PushReady(first, last, count, serving);
        return;
    }
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, ScheduleMode mode)
{
    if (group->jobCount == 0)
    {
        RecycleGroup(group);
        return JobFence();
    }
    // The line written below that other threads had last (the ready stack's head or the queue's
    // last node) is asked for now, so that its transfer overlaps the pending count's.
    if (mode == kScheduleNow)
        m_ReadyJobs->PrefetchForPush();
    else
        m_ScheduledGroups->PrefetchForEnqueue();
    // Once placed the group may complete and be recycled on another thread: read it first.
    const JobFence fence(group, uint32_t(group->scheduledTag + 2));
    const uint32_t jobCount = group->jobCount;
    m_PendingJobs.fetch_add(int32_t(jobCount));
    if (mode == kScheduleNow)
        PlaceJobs(group, Activate(group), this);
    else
    {
        MarkReferenced(group);
        AtomicNodeSetData(group->queueNode, 0, group);
        m_ScheduledGroups->Enqueue(group->queueNode);
    }
    WakeWorkers(jobCount);
    return fence;
}

JobFence JobQueue::ScheduleJobDepends(JobFunc function, void* userData, const JobFence& dependency, ScheduleMode mode)
{
    JobGroup* group = CreateJobGroup(1, dependency);
    JobNode* job = group->firstJob;
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    return ScheduleGroup(group, mode);
}

namespace
{
void FillParallelFor(JobGroup* group, JobForEachFunc function, void* userData, JobFunc completion)
{
    uint32_t i = 0;
    for (JobNode* job = group->firstJob; job != nullptr; job = reinterpret_cast<JobNode*>(job->next), ++i)
    {
        job->function = reinterpret_cast<void*>(function);
        job->userData = userData;
        job->index = JobQueue::kIndexParallelFor | i;
    }
    if (completion != nullptr)
    {
        group->completion = completion;
        group->completionData = userData;
        group->remaining.fetch_add(1, std::memory_order_relaxed);
    }
}
}

JobFence JobQueue::ScheduleJobForEachDepends(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion, const JobFence& dependency,
                                             ScheduleMode mode)
{
    if (count == 0)
        return JobFence();
    JobGroup* group = CreateJobGroup(count, dependency);
    FillParallelFor(group, function, userData, completion);
    return ScheduleGroup(group, mode);
}

JobFence JobQueue::ScheduleDependencies(const JobFence* fences, int32_t count, MemLabelId label)
{
    if (count <= 0)
        return JobFence();
    JobGroup* group = CreateJobGroup(uint32_t(count), JobFence());
    group->dependencies = static_cast<JobFence*>(VZ_MALLOC(label, sizeof(JobFence) * size_t(count)));
    for (int32_t i = 0; i < count; ++i)
        new (&group->dependencies[i]) JobFence(fences[i]);
    group->dependencyLabel = label;
    group->dependencyCount = count;
    uint32_t i = 0;
    for (JobNode* job = group->firstJob; job != nullptr; job = reinterpret_cast<JobNode*>(job->next), ++i)
        job->index = kIndexDependencyJob | i;
    return ScheduleGroup(group, kScheduleNow);
}

JobGroup* JobQueue::BatchJob(JobFunc function, void* userData, const JobFence& dependency, JobGroup* previous)
{
    JobGroup* group = CreateJobGroup(1, dependency);
    JobNode* job = group->firstJob;
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    m_PendingJobs.fetch_add(1);
    MarkReferenced(group);
    AtomicNodeSetData(group->queueNode, 0, group);
    AtomicNodeSetNextRelaxed(group->queueNode, nullptr);
    if (previous != nullptr)
        AtomicNodeSetNext(previous->queueNode, group->queueNode);
    return group;
}

JobGroup* JobQueue::BatchJobForEach(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion, const JobFence& dependency,
                                    JobGroup* previous)
{
    if (count == 0)
        return nullptr;
    JobGroup* group = CreateJobGroup(count, dependency);
    FillParallelFor(group, function, userData, completion);
    m_PendingJobs.fetch_add(int32_t(count));
    MarkReferenced(group);
    AtomicNodeSetData(group->queueNode, 0, group);
    AtomicNodeSetNextRelaxed(group->queueNode, nullptr);
    if (previous != nullptr)
        AtomicNodeSetNext(previous->queueNode, group->queueNode);
    return group;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last, uint32_t jobCount)
{
    if (first == nullptr)
        return;
    m_ScheduledGroups->EnqueueAll(first->queueNode, last->queueNode);
    WakeWorkers(jobCount);
}

// ---------------------------------------------------------------------------------------------
// Running and completing

JobNode* JobQueue::ActivateDequeuedGroup(AtomicNode* node)
{
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    if (group->queueNode != node)
        group->queueNode = node;
    // Tags only grow and this thread holds a reference, so a tag past the scheduled one means the
    // group has been started: seen by a plain read, the line stays shared with the thread that
    // runs the group instead of being taken for a swap that must fail.
    JobNode* first = group->state.PeekTag() == group->scheduledTag ? Activate(group) : nullptr;
    // Else a waiting thread or a dependent group started it first.
    if (first == nullptr)
        DropReference(group);
    return first;
}

void JobQueue::RunActivatedGroup(JobNode* first)
{
    JobGroup* group = first->group;
    if (group->dependencyCount > 0 || IsRealDependency(group->dependency))
    {
        PlaceJobs(group, first, this);
        DropReference(group);
        return;
    }
    if (JobNode* rest = NextJob(first))
        group->queue->PushReady(rest, group->lastJob, group->jobCount - 1, this);
    ExecuteJob(first, true);
}

void JobQueue::DropReference(JobGroup* group)
{
    const uint32_t after = group->remaining.fetch_sub(JobGroup::kReferencedBit, std::memory_order_acq_rel) - JobGroup::kReferencedBit;
    if (after != 0)
        return;
    // The last job has run; its thread may still be completing the group.
    while (PollTag(group, uint32_t(group->scheduledTag + 1)) == group->scheduledTag + 1)
        Thread::YieldProcessor();
    RecycleGroup(group);
}

bool JobQueue::ExecuteJob(JobNode* job, bool dropsReference)
{
    JobGroup* group = job->group;
    group->queue->m_PendingJobs.fetch_sub(1, std::memory_order_relaxed);
    const uint32_t index = job->index;
    if ((index & kIndexDependencyJob) == kIndexDependencyJob)
    {
        // A dependency group's job only waits for its fence.
    }
    else if (index & kIndexTakesIndex)
        reinterpret_cast<JobForEachFunc>(job->function)(job->userData, index & kIndexMask);
    else
        reinterpret_cast<JobFunc>(job->function)(job->userData);
    RecycleJob(job);

    // Once this job is counted off, another thread may finish the group and recycle its record
    // for new work, so what this thread needs of it is read first.
    const JobFunc completion = group->completion;
    void* const completionData = group->completionData;
    const uint32_t subtract = 1 + (dropsReference ? JobGroup::kReferencedBit : 0);
    uint32_t after = group->remaining.fetch_sub(subtract, std::memory_order_acq_rel) - subtract;
    if ((after & ~JobGroup::kReferencedBit) == 1 && completion != nullptr)
    {
        completion(completionData);
        after = group->remaining.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if ((after & ~JobGroup::kReferencedBit) != 0)
        return false;
    CompleteGroup(group, group->scheduledTag + 2);
    if (after == 0)
        RecycleGroup(group);
    return true;
}

JobNode* JobQueue::CompleteAndTakeWaiters(JobGroup* group, uint64_t completeTag)
{
    // Most groups complete with nobody in their waiter list: one swap from (null, running).
    if (group->state.CompareAndSwap(nullptr, completeTag - 1, nullptr, completeTag))
        return nullptr;
    return static_cast<JobNode*>(group->state.TakeAndRetag(completeTag));
}

void JobQueue::CompleteGroup(JobGroup* group, uint64_t completeTag)
{
    if (JobNode* waiters = CompleteAndTakeWaiters(group, completeTag))
        ResumeWaiters(waiters);
}

bool JobQueue::WakeIfWaiter(JobNode* node)
{
    if (node->function != reinterpret_cast<void*>(&WakeUpWaiter))
        return false;
    PlatformSemaphore* semaphore = static_cast<PlatformSemaphore*>(node->userData);
    RecycleJob(node);
    semaphore->Signal();
    return true;
}

void JobQueue::ResumeWaiters(JobNode* waiters)
{
    // Dependent jobs go to their own queue's ready stack, consecutive ones of a queue together.
    JobNode* runFirst = nullptr;
    JobNode* runLast = nullptr;
    uint32_t runCount = 0;
    auto flush = [&] {
        if (runFirst != nullptr)
            runFirst->group->queue->PushReady(runFirst, runLast, runCount, nullptr);
        runFirst = runLast = nullptr;
        runCount = 0;
    };
    for (JobNode* node = waiters; node != nullptr;)
    {
        JobNode* next = NextJob(node);
        if (!WakeIfWaiter(node))
        {
            if (runFirst != nullptr && runFirst->group->queue != node->group->queue)
                flush();
            if (runFirst == nullptr)
                runFirst = node;
            else
                LinkJob(runLast, node);
            runLast = node;
            ++runCount;
        }
        node = next;
    }
    flush();
}

bool JobQueue::ExecuteOneJob()
{
    if (JobNode* job = PopReadyJob())
    {
        ExecuteJob(job, false);
        return true;
    }
    if (AtomicNode* node = m_ScheduledGroups->Dequeue())
    {
        if (JobNode* first = ActivateDequeuedGroup(node))
            RunActivatedGroup(first);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Waiting

bool JobQueue::SleepUntilComplete(JobGroup* group, uint64_t runningTag)
{
    PlatformSemaphore& semaphore = CurrentThreadWakeUpSemaphore();
    JobNode* wakeUp = AllocateJob();
    wakeUp->function = reinterpret_cast<void*>(&WakeUpWaiter);
    wakeUp->userData = &semaphore;
    wakeUp->index = 0;
    wakeUp->group = nullptr;
    if (!group->state.ExchangePointerIfTag(reinterpret_cast<AtomicNode*>(wakeUp), runningTag, &wakeUp->next))
    {
        RecycleJob(wakeUp);
        return false;
    }
    // The thread that completes the group signals exactly once and recycles the node.
    semaphore.WaitForSignal(-1);
    return true;
}

void JobQueue::WaitForJobGroup(JobGroup* group, uint32_t fenceTag, WaitMode mode)
{
    // Empty fences, and the default dependency, which never runs, need no wait.
    if (group == nullptr || group->sentinel.load(std::memory_order_relaxed))
        return;

    // Only scheduled: the waiting thread starts it. A failed swap hands back the pair it found.
    uint64_t tag;
    void* jobs = group->state.PeekForUpdate(tag);
    bool activated = false;
    while (uint32_t(tag) == fenceTag - 2 && !activated)
        activated = group->state.CompareAndSwapObserved(jobs, tag, nullptr, tag + 1);
    if (activated)
    {
        ++tag;
        JobNode* first = static_cast<JobNode*>(jobs);
        if (group->dependencyCount > 0 || IsRealDependency(group->dependency))
            PlaceJobs(group, first, this);
        else if (mode == kWaitRunJobs)
        {
            if (JobNode* rest = NextJob(first))
                group->queue->PushReady(rest, group->lastJob, group->jobCount - 1, this);
            if (ExecuteJob(first, false))
                return;
        }
        else
            group->queue->PushReady(first, group->lastJob, group->jobCount, this);
    }
    else if (uint32_t(tag) != fenceTag - 1)
    {
        // Done (a peeked tag): confirmed by a pair read, which orders this thread after the jobs.
        tag = group->state.LoadTag();
    }

    const bool noWorkers = m_WorkerCount == 0;
    const bool onWorker = IsWorkerThread();
    uint64_t watchUntil = 0;
    for (;; tag = PollTag(group, fenceTag - 1))
    {
        if (uint32_t(tag) != fenceTag - 1)
            return;
        if (mode == kWaitSleep && !onWorker && !noWorkers)
        {
            WakeWorkers(uint32_t(std::max(m_PendingJobs.load(std::memory_order_relaxed), 0)));
            SleepUntilComplete(group, tag);
            continue;
        }
        if (JobNode* job = PopReadyJob())
        {
            // A job of the awaited group that completes it ends the wait (the group cannot have
            // been recycled while its fence was not done).
            const bool awaited = job->group == group;
            if (ExecuteJob(job, false) && awaited)
                return;
            continue;
        }
        if (noWorkers)
        {
            // Nobody else will activate queued groups.
            if (ExecuteOneJob())
                continue;
        }
        else if (CurrentThreadIsMainThread())
        {
            // The main thread watches the tag for a while before it registers a wake-up node: a
            // group that is about to complete then costs its last job no waiter to resume and
            // this thread no wake-up. Ready jobs are looked for between the looks at the tag.
            const uint64_t now = GetHighResolutionTicks();
            if (watchUntil == 0)
                watchUntil = now + kMainWatchNanoseconds;
            if (now < watchUntil)
            {
                for (uint32_t i = 0; i < kMainWatchPauses && uint32_t(group->state.PeekTag()) == fenceTag - 1; ++i)
                    Thread::YieldProcessor();
                continue;
            }
            SleepUntilComplete(group, tag);
            continue;
        }
        Thread::YieldProcessor();
    }
}

// ---------------------------------------------------------------------------------------------
// Manual fences

JobFence JobQueue::CreateManualJobFence()
{
    JobGroup* group = CreateJobGroup(0, JobFence());
    group->manual = true;
    group->state.Store(nullptr, group->scheduledTag + 1);
    return JobFence(group, uint32_t(group->scheduledTag + 2));
}

bool JobQueue::CompleteManualJobFenceGroup(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr)
        return false;
    const uint64_t firstTag = group->state.LoadTag();
    uint64_t tag;
    void* waiters = group->state.Load(tag);
    if (firstTag != tag)
    {
        ErrorString("JobQueue::CompleteManualJobFenceGroup tag changed on another thread");
        return false;
    }
    if (uint32_t(tag) != fence.tag - 1 && uint32_t(tag) != fence.tag - 2)
    {
        ErrorString("JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed");
        return false;
    }
    if (!group->manual)
    {
        ErrorString("JobQueue::CompleteManualJobFenceGroup was called on a non-manual JobFence");
        return false;
    }
    while (uint32_t(tag) == fence.tag - 1)
    {
        if (group->state.CompareAndSwap(waiters, tag, nullptr, tag + 1))
        {
            ResumeWaiters(static_cast<JobNode*>(waiters));
            RecycleGroup(group);
            return true;
        }
        waiters = group->state.Load(tag);
    }
    ErrorString("JobQueue::CompleteManualJobFenceGroup was called on a fence that has already completed.");
    return false;
}

bool JobQueue::HasWaiters(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr || group->sentinel.load(std::memory_order_relaxed))
        return false;
    // While running, the pair's pointer is the list of waiters, null until one comes.
    uint64_t tag = 0;
    const void* waiters = group->state.Load(tag);
    return uint32_t(tag) == fence.tag - 1 && waiters != nullptr;
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr || group->sentinel.load(std::memory_order_relaxed))
        return true;
    const auto pending = [&](uint64_t tag) {
        const uint32_t behind = fence.tag - uint32_t(tag);
        return behind == 1 || behind == 2;
    };
    // Polled by a plain read; a fence found done is confirmed by a pair read, which orders the
    // caller after the group's jobs.
    return !pending(group->state.PeekTag()) && !pending(group->state.LoadTag());
}

// ---------------------------------------------------------------------------------------------
// The main queue

void CreateJobQueue(const char* name, const char* secondName, int32_t threadCount)
{
    if (s_MainQueue != nullptr)
        return;
    const int32_t workers = JobQueue::CalculateWorkerCount(threadCount, GetProcessorCount());
    s_MainQueue = new JobQueue(workers, 256 * 1024, -1, name, secondName);
}

JobQueue& GetJobQueue()
{
    return *s_MainQueue;
}

bool JobQueueExists()
{
    return s_MainQueue != nullptr;
}

void DestroyJobQueue()
{
    delete s_MainQueue;
    s_MainQueue = nullptr;
}

int32_t GetJobWorkerCount()
{
    return s_MainQueue != nullptr ? s_MainQueue->GetWorkerCount() : 0;
}

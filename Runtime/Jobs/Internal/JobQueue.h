#pragma once
// The job queue: small functions ("jobs") run on a pool of worker threads. Jobs are scheduled
// in groups; a group may depend on one earlier group (or, for a dependency group, on several)
// and runs only after it. A scheduled group is identified by a JobFence any thread can wait on;
// waiting threads run queued jobs themselves and only the main thread (or a mode-1 waiter)
// sleeps when nothing is left to run.
//
// A group's state is one (pointer, tag) pair changed by 128-bit compare-and-swap. Scheduled with
// tag T the pointer is its job list; at T + 1 (running) it is the list of waiters (dependent job
// nodes and wake-up nodes); T + 2 is complete. Fences carry T + 2 and tags only grow, so a fence
// stays done after its group has been recycled for new work. Group and job records are recycled
// through lock-free free lists shared by every queue and freed only when the last queue goes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/AtomicPair.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/BoundedSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class JobQueue;

// A job record (40 bytes): the link word first, so job nodes travel through AtomicStacks.
struct JobNode
{
    AtomicNode* next;
    void* function;
    void* userData;
    // Bits 0-28: an index; bit 29: the function takes (user data, index); bits 29 and 30: a
    // parallel-for job; 0xE0000000 | i: the i-th job of a dependency group.
    uint32_t index;
    JobGroup* group;
};
static_assert(sizeof(JobNode) == 40, "a job node is 40 bytes");

// The first cache line holds what every finishing job and the thread that dequeues the group
// touch (state, counts, links); the second what is written only when the group is made.
struct alignas(64) JobGroup
{
    AtomicPointerTagPair state;
    // Jobs not yet finished, + 1 for a completion function; kReferencedBit while the scheduled-group
    // queue or a batch refers to the group.
    std::atomic<uint32_t> remaining{0};
    uint32_t jobCount = 0;
    // The first and last job nodes of the group's list (the first is in the state pair until the
    // group is activated).
    JobNode* firstJob = nullptr;
    JobNode* lastJob = nullptr;
    // The tag while scheduled (T).
    uint64_t scheduledTag = 0;
    // The node through which the group travels in the scheduled-group queue and the free list.
    AtomicNode* queueNode = nullptr;
    // A dependency group's fences, one per job (allocated under dependencyLabel).
    JobFence* dependencies = nullptr;

    JobFunc completion = nullptr;
    void* completionData = nullptr;
    MemLabelId dependencyLabel = kMemTempJobAlloc;
    int32_t dependencyCount = 0;
    JobFence dependency;
    bool manual = false;
    // The queue's default dependency: never runs, and a dependency on it counts as none. Read
    // through fences that may outlive the group's record, hence atomic.
    std::atomic<bool> sentinel{false};
    JobQueue* queue = nullptr;

    static constexpr uint32_t kReferencedBit = 0x80000000u;
};
static_assert(offsetof(JobGroup, completion) == 64, "the fields every job touches share one cache line");

class JobQueue
{
public:
    // Scheduling modes: through the scheduled-group queue (a worker activates the group), or now.
    enum ScheduleMode : int32_t
    {
        kScheduleQueued = 0,
        kScheduleNow = 1,
    };
    // The job system's waiting modes (Jobs.h).
    enum WaitMode : int32_t
    {
        kWaitRunJobs = kJobWaitRunJobs,
        kWaitSleep = kJobWaitSleep,
    };
    enum ShutdownMode : int32_t
    {
        kRunning = 0,
        kShutdownStop = 1,
        kShutdownFinishQueued = 2,
    };

    static constexpr uint32_t kIndexMask = 0x1FFFFFFFu;
    static constexpr uint32_t kIndexTakesIndex = 0x20000000u;
    static constexpr uint32_t kIndexParallelFor = 0x60000000u;
    static constexpr uint32_t kIndexDependencyJob = 0xE0000000u;
    static constexpr int32_t kMaxWorkers = 128;

    // Starts workerCount workers named "{name}.{secondName} {i}"; firstProcessor < 0: no affinity;
    // stackSize 0 gives the threads the default stack.
    JobQueue(int32_t workerCount, uint64_t tempStackSize, int32_t firstProcessor, const char* name, const char* secondName, uint64_t stackSize = 0);
    // Shuts down with kShutdownStop.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Only the first call acts: stops the workers (mode 2 lets them finish what is queued first)
    // and joins them.
    void Shutdown(ShutdownMode mode);

    // A group of jobCount linked job nodes (to be filled by the caller) after the dependency.
    JobGroup* CreateJobGroup(uint32_t jobCount, const JobFence& dependency);
    // An empty fence for a group without jobs (the group is recycled).
    JobFence ScheduleGroup(JobGroup* group, ScheduleMode mode);
    JobFence ScheduleJobDepends(JobFunc function, void* userData, const JobFence& dependency, ScheduleMode mode);
    // function(userData, i) for i in 0..count-1, then completion(userData) once, after all of them.
    JobFence ScheduleJobForEachDepends(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion, const JobFence& dependency,
                                       ScheduleMode mode);
    // Completes when every fence has completed; the fence list is kept under label.
    JobFence ScheduleDependencies(const JobFence* fences, int32_t count, MemLabelId label);

    // A group linked after previous in a batch chain; counted as pending but not visible to the
    // workers until ScheduleGroups. Null (and nothing batched) for zero jobs.
    JobGroup* BatchJob(JobFunc function, void* userData, const JobFence& dependency, JobGroup* previous);
    JobGroup* BatchJobForEach(JobForEachFunc function, void* userData, uint32_t count, JobFunc completion, const JobFence& dependency,
                              JobGroup* previous);
    // Hands a batch chain to the workers at once and wakes up to jobCount of them.
    void ScheduleGroups(JobGroup* first, JobGroup* last, uint32_t jobCount);

    void WaitForJobGroup(JobGroup* group, uint32_t fenceTag, WaitMode mode);
    // A fence that completes only through CompleteManualJobFenceGroup.
    JobFence CreateManualJobFence();
    bool CompleteManualJobFenceGroup(const JobFence& fence);

    // Runs one ready job, or else activates one scheduled group; false when there was nothing.
    bool ExecuteOneJob();
    void SetWorkerPriority(int32_t priority);
    // Lowers or raises the number of workers that may run jobs, without stopping threads: the
    // workers above it sleep on the park semaphore. Clamped to 1..worker count, so that threads
    // that sleep while they wait always have a worker running the jobs they wait for.
    void SetAllowedWorkerCount(int32_t count);
    int32_t GetAllowedWorkerCount() const { return AllowedOf(m_WorkerCounts.load(std::memory_order_relaxed)); }
    int32_t GetActiveWorkerCount() const { return ActiveOf(m_WorkerCounts.load(std::memory_order_relaxed)); }

    // The workers that started.
    int32_t GetWorkerCount() const { return m_WorkerCount; }
    const JobFence& GetDefaultDependency() const { return m_DefaultDependency; }
    int32_t GetPendingJobCount() const { return m_PendingJobs.load(std::memory_order_relaxed); }
    const Thread& GetWorkerThread(int32_t index) const { return m_Workers[index].thread; }

    // Empty fences and sentinel fences are done; otherwise the group's tag has passed running.
    static bool IsFenceDone(const JobFence& fence);
    // The group runs and something waits for it: a sleeping thread or a job scheduled after it.
    static bool HasWaiters(const JobFence& fence);
    // processorCount − 1 for -1, then clamped to 0..128 and raised to at least 1.
    static int32_t CalculateWorkerCount(int32_t threadCount, int32_t processorCount);

private:
    struct Worker
    {
        Thread thread;
        JobQueue* queue = nullptr;
    };

    static void* WorkerThreadEntry(void* worker);
    void WorkerMain();

    // The worker counts are one word: workers active in the low half, workers allowed in the high.
    static int32_t ActiveOf(uint64_t counts) { return int32_t(uint32_t(counts)); }
    static int32_t AllowedOf(uint64_t counts) { return int32_t(uint32_t(counts >> 32)); }
    static uint64_t PackCounts(int32_t active, int32_t allowed) { return uint64_t(uint32_t(active)) | (uint64_t(uint32_t(allowed)) << 32); }
    void CountActive() { m_WorkerCounts.fetch_add(1, std::memory_order_acq_rel); }
    void UncountActive() { m_WorkerCounts.fetch_sub(1, std::memory_order_acq_rel); }
    // Returns the number allowed before.
    int32_t StoreAllowedWorkerCount(int32_t count);
    // When more workers are active than allowed, stops counting the calling worker and returns
    // true: it is to park. One compare-and-swap, so exactly the excess workers park.
    bool UncountIfAboveAllowed();

    // A record from the free list; when the list is empty, a new one, and spare ones for the list.
    JobGroup* AllocateGroup();
    static JobGroup* NewGroupRecord();
    void RecycleGroup(JobGroup* group);
    JobNode* AllocateJob();
    static void RecycleJob(JobNode* job);

    // Jobs go to this queue's ready stack. The thread pushing them serves the queue serving (it
    // goes on to run that queue's jobs, or wakes its workers where scheduling says so); jobs of
    // another queue wake that queue's workers here, since nothing else would.
    void PushReady(JobNode* first, JobNode* last, uint32_t count, const JobQueue* serving);
    void WakeWorkers(uint32_t count);
    // A ready job, or null when there is none.
    JobNode* PopReadyJob();
    // With the group just activated: its jobs go to the ready stack or to its dependencies.
    static void PlaceJobs(JobGroup* group, JobNode* first, const JobQueue* serving);
    // Makes a chain of one group's jobs wait for the dependency, starting not-yet-started
    // dependencies from the root of their chain.
    static void AttachToDependency(JobNode* first, JobNode* last, JobFence dependency, const JobQueue* serving);
    static bool IsRealDependency(const JobFence& dependency);
    // Moves a scheduled group to running; its job list, or null when another thread was first.
    // Only for a thread that owns the group (its creator, or a holder of its queue reference), so
    // that the group cannot be recycled meanwhile.
    static JobNode* Activate(JobGroup* group);
    // The group's first job when this thread activated it; null (its reference dropped) when
    // another thread had started it.
    JobNode* ActivateDequeuedGroup(AtomicNode* node);
    // Places or runs the jobs of a group this thread activated from the scheduled-group queue.
    void RunActivatedGroup(JobNode* first);
    void DropReference(JobGroup* group);
    // Runs a job; true when it completed its group.
    bool ExecuteJob(JobNode* job, bool dropsReference);
    // (null, complete tag) and every waiter resumed.
    static void CompleteGroup(JobGroup* group, uint64_t completeTag);
    // (null, complete tag); the waiter list the group had (null when none).
    static JobNode* CompleteAndTakeWaiters(JobGroup* group, uint64_t completeTag);
    // Signals and recycles a sleeping thread's wake-up node; false for any other job.
    static bool WakeIfWaiter(JobNode* node);
    static void ResumeWaiters(JobNode* waiters);
    // Drops a chain of jobs that a stopping shutdown leaves unrun, and what waited for them.
    void DropJobs(JobNode* jobs);
    // Prepends a wake-up node and sleeps until the group completes; false when it already had.
    bool SleepUntilComplete(JobGroup* group, uint64_t runningTag);

    // Fields read on every pass (written only at construction and shutdown), then the fields
    // written per job or per wake-up, on cache lines of their own: idle workers spin reading the
    // job semaphore, so a write to a neighbour would cost the writer a line transfer.
    AtomicStack* m_ReadyJobs;
    AtomicQueue* m_ScheduledGroups;
    JobFence m_DefaultDependency;
    dynamic_array<Worker> m_Workers;
    // The workers this queue counts into the free lists' spare records, from construction on.
    const int32_t m_PoolWorkerCount;
    // The workers that have set themselves up; the constructor waits for all that it started.
    std::atomic<int32_t> m_StartedWorkers{0};
    int32_t m_WorkerCount = 0;
    std::atomic<int32_t> m_ShutdownMode{kRunning};
    // The job semaphore and the pending count share a line: the scheduling thread writes the
    // count and then signals for every group, and an idle worker reads the count just before it
    // waits on the semaphore, so one transfer of the line serves both sides' accesses.
    alignas(kCacheLineSize) BoundedSemaphore m_JobSemaphore;
    std::atomic<int32_t> m_PendingJobs{0};
    alignas(kCacheLineSize) std::atomic<uint64_t> m_WorkerCounts{0};
    BoundedSemaphore m_ParkSemaphore;
};

// The main job queue.
void CreateJobQueue(const char* name, const char* secondName, int32_t threadCount);
JobQueue& GetJobQueue();
bool JobQueueExists();
void DestroyJobQueue();
int32_t GetJobWorkerCount();

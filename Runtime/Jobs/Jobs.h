#pragma once
// The job system's public face: its start-up and shutdown, and the functions every subsystem
// calls to schedule one job, a list of jobs or a parallel-for job and to complete or test a
// JobFence. Callable from any thread, jobs included.
// The queue itself (Runtime/Jobs/Internal/JobQueue.h) is for the job system's own sources.
#include <cstdint>

struct JobGroup;

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// The handle of a scheduled group: the group and the tag it has once complete. Empty: nothing to wait for.
struct JobFence
{
    JobGroup* group = nullptr;
    uint32_t tag = 0;

    JobFence() = default;
    JobFence(JobGroup* g, uint32_t t)
        : group(g)
        , tag(t)
    {
    }
    bool IsEmpty() const { return group == nullptr; }
    void Clear() { *this = JobFence(); }
    bool operator==(const JobFence& other) const { return group == other.group && tag == other.tag; }
    bool operator!=(const JobFence& other) const { return !(*this == other); }
};

// Schedule flags: the mode of the scheduled group (0 through the scheduled-group queue, 1
// straight to the ready stack or the dependency), and no dependency on the default one.
enum JobScheduleFlags : int32_t
{
    kJobScheduleQueued = 0,
    kJobScheduleNow = 1,
    kJobScheduleNoDefaultDependency = 2,
};

// The main queue ("Job.Worker N", one per spare processor), the background queue and the global batcher.
void InitializeJobSystem();
// Submits the global batcher, stops the main workers and lets the background workers finish.
void StopJobSystemWorkers();
void ShutdownJobSystem();
bool JobSystemExists();

// Waiting modes: run jobs while waiting, or (off the worker threads) sleep until done.
enum JobWaitMode : int32_t
{
    kJobWaitRunJobs = 0,
    kJobWaitSleep = 1,
};

// Waits in the given mode (a JobWaitMode), then clears the fence.
void CompleteJobFence(JobFence& fence, int32_t mode = kJobWaitRunJobs);
void CompleteJobFenceIfSet(JobFence& fence);
// Waits, running jobs meanwhile; the fence stays set.
void WaitForJobFence(const JobFence& fence);
// Waits for all of them at once.
void CompleteJobFences(const JobFence* fences, int32_t count);
// True without a job system, for an empty fence and once the fence's group has completed.
bool IsJobFenceDone(const JobFence& fence);
// True while the fence's group runs and a thread sleeps until it completes or a job waits for it:
// how a test knows that a wait has begun.
bool IsJobFenceAwaited(const JobFence& fence);

// Completes the job the fence still refers to, then schedules function(userData) and stores its fence.
void ScheduleSingleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags = 0);
JobFence ScheduleSingleJobReturningFence(JobFunc function, void* userData, int32_t flags = 0);
// As ScheduleSingleJob, after the dependency (the default one when it is empty).
void ScheduleSingleJobAfter(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags = 0);

struct JobListEntry
{
    JobFunc function;
    void* userData;
};
// One group whose i-th job calls jobs[i].function(jobs[i].userData); nothing for count 0.
void ScheduleJobList(JobFence& fence, const JobListEntry* jobs, int32_t count, const JobFence& dependency, int32_t flags = 0);
// function(userData, i) for every i below count, then completion(userData) once, after them all.
void ScheduleParallelForJob(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion, int32_t flags = 0);
void ScheduleParallelForJobAfter(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion,
                                 const JobFence& dependency, int32_t flags = 0);

// A fence completed by CompleteManualJobFence instead of by jobs.
JobFence CreateManualJobFence();
// Clears the fence on success.
bool CompleteManualJobFence(JobFence& fence);
// Runs one job of the main queue; false when there was none (or no queue).
bool ExecuteJobQueueJob();

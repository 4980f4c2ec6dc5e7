/*
 * Entry points over the global job queue: starting and stopping it, scheduling jobs and waiting on
 * fences. Functions that schedule into a fence variable first complete what it held, then store
 * the new fence, so reusing a variable waits for its previous work. Completing, waiting and
 * querying tolerate a missing queue, but scheduling and creating manual fences need
 * InitializeJobSystem to have run. The flags pick the schedule mode and whether an empty
 * dependency is replaced by the queue's default one.
 */
#include "Runtime/Jobs/Jobs.h"
#include <cstdlib>
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
ProfilerMarker s_CombineJobResultsMarker(kProfilerCategoryInternal, "CombineJobResults");

JobQueue::ScheduleMode ModeOf(int32_t flags)
{
    // The dependency bit is masked out first, so it cannot turn an immediate request into a queued
    // one; every other flag value means queued.
    return (flags & ~kJobScheduleNoDefaultDependency) == kJobScheduleNow ? JobQueue::kScheduleNow : JobQueue::kScheduleQueued;
}

// The given dependency, else the default one unless the flags ask for none.
JobFence DependencyFor(const JobFence& dependency, int32_t flags)
{
    if (!dependency.IsEmpty() || (flags & kJobScheduleNoDefaultDependency) != 0)
        return dependency;
    return GetJobQueue().GetDefaultDependency();
}

// A process that ends with the job system still up (exit without the shutdown) runs its static
// destructors, the boot configuration's among them, while the workers still read them: the
// workers stop first. Registered after every static made before the first start, so it runs
// before their destructors.
void StopJobSystemWorkersAtExit()
{
    if (JobSystemExists())
        StopJobSystemWorkers();
}
}

void InitializeJobSystem()
{
    // A function-local static is initialised once, so starting the system again does not register
    // the handler twice.
    static const bool s_StopsAtExit = std::atexit(&StopJobSystemWorkersAtExit) == 0;
    (void)s_StopsAtExit;
    CreateJobQueue("Job", "Worker", -1);
    CreateBackgroundJobQueue();
    CreateGlobalJobBatcher();
}

void StopJobSystemWorkers()
{
    // Jobs still held by the batcher are handed over before the queues shut down; the main queue
    // stops next, and the background queue finishes what it has queued.
    if (JobBatcher* batcher = GetGlobalJobBatcher())
        batcher->ScheduleBatchedJobs();
    if (JobQueueExists())
        GetJobQueue().Shutdown(JobQueue::kShutdownStop);
    if (BackgroundJobQueue* background = GetBackgroundJobQueue())
        background->GetJobQueue().Shutdown(JobQueue::kShutdownFinishQueued);
}

void ShutdownJobSystem()
{
    DestroyGlobalJobBatcher();
    DestroyBackgroundJobQueue();
    DestroyJobQueue();
}

bool JobSystemExists()
{
    return JobQueueExists();
}

bool IsJobFenceDone(const JobFence& fence)
{
    // Without a queue there is nothing to wait for, so each fence counts as done.
    return !JobQueueExists() || JobQueue::IsFenceDone(fence);
}

bool IsJobFenceAwaited(const JobFence& fence)
{
    return JobQueueExists() && JobQueue::HasWaiters(fence);
}

// The wait reads the group's state once and returns at once for a fence that is done.
void CompleteJobFence(JobFence& fence, int32_t mode)
{
    // Any mode other than sleeping is treated as running jobs while waiting. The fence is cleared
    // even when there was no wait.
    if (!fence.IsEmpty() && JobQueueExists())
        GetJobQueue().WaitForJobGroup(fence.group, fence.tag, mode == JobQueue::kWaitSleep ? JobQueue::kWaitSleep : JobQueue::kWaitRunJobs);
    fence.Clear();
}

void CompleteJobFenceIfSet(JobFence& fence)
{
    if (!fence.IsEmpty())
        CompleteJobFence(fence, JobQueue::kWaitSleep);
}

void WaitForJobFence(const JobFence& fence)
{
    if (!fence.IsEmpty() && JobQueueExists())
        GetJobQueue().WaitForJobGroup(fence.group, fence.tag, JobQueue::kWaitRunJobs);
}

void CompleteJobFences(const JobFence* fences, int32_t count)
{
    if (count <= 0 || !JobQueueExists())
        return;
    // Joins the fences into one, so there is a single wait; the caller's own fences stay set.
    JobFence all = GetJobQueue().ScheduleDependencies(fences, count, kMemTempJobAlloc);
    CompleteJobFence(all);
}

void ScheduleSingleJob(JobFence& fence, JobFunc function, void* userData, int32_t flags)
{
    CompleteJobFence(fence);
    fence = ScheduleSingleJobReturningFence(function, userData, flags);
}

JobFence ScheduleSingleJobReturningFence(JobFunc function, void* userData, int32_t flags)
{
    return GetJobQueue().ScheduleJobDepends(function, userData, DependencyFor(JobFence(), flags), ModeOf(flags));
}

void ScheduleSingleJobAfter(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int32_t flags)
{
    CompleteJobFence(fence);
    fence = GetJobQueue().ScheduleJobDepends(function, userData, DependencyFor(dependency, flags), ModeOf(flags));
}

void ScheduleJobList(JobFence& fence, const JobListEntry* jobs, int32_t count, const JobFence& dependency, int32_t flags)
{
    // An empty list leaves the fence as it was, neither waited for nor cleared.
    if (count <= 0)
        return;
    CompleteJobFence(fence);
    JobQueue& queue = GetJobQueue();
    JobGroup* group = queue.CreateJobGroup(uint32_t(count), DependencyFor(dependency, flags));
    // The group's nodes form a linked list of count entries, which must be filled in before
    // ScheduleGroup receives them.
    JobNode* job = group->firstJob;
    for (int32_t i = 0; i < count; ++i, job = reinterpret_cast<JobNode*>(job->next))
    {
        job->function = reinterpret_cast<void*>(jobs[i].function);
        job->userData = jobs[i].userData;
    }
    fence = queue.ScheduleGroup(group, ModeOf(flags));
}

void ScheduleParallelForJob(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion, int32_t flags)
{
    ScheduleParallelForJobAfter(fence, function, userData, count, completion, JobFence(), flags);
}

void ScheduleParallelForJobAfter(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion,
                                 const JobFence& dependency, int32_t flags)
{
    CompleteJobFence(fence);
    // A negative count becomes 0; cast directly, -1 would turn into 4294967295 iterations.
    fence = GetJobQueue().ScheduleJobForEachDepends(
        function, userData, uint32_t(count > 0 ? count : 0), completion, DependencyFor(dependency, flags), ModeOf(flags));
}

JobFence CreateManualJobFence()
{
    return GetJobQueue().CreateManualJobFence();
}

bool CompleteManualJobFence(JobFence& fence)
{
    // On failure the fence keeps its value; it is cleared only once its group has been completed.
    if (!JobQueueExists() || !GetJobQueue().CompleteManualJobFenceGroup(fence))
        return false;
    fence.Clear();
    return true;
}

bool ExecuteJobQueueJob()
{
    return JobQueueExists() && GetJobQueue().ExecuteOneJob();
}

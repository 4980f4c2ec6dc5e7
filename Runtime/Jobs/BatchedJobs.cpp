/*
 * Builds a private chain of job groups and hands it to the main queue in one step. Each schedule
 * call has the queue make a group linked behind the last pending one, then Append records it and
 * may submit. Pending jobs run no later than the batcher's destruction.
 */
#include "Runtime/Jobs/BatchedJobs.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
JobBatcher* s_GlobalBatcher = nullptr;
}

JobBatcher::JobBatcher(int32_t flags, int32_t batchLimit)
    : m_BatchLimit(batchLimit)
{
    if ((flags & kFlagNoDefaultDependency) == 0 && JobQueueExists())
        m_DefaultDependency = GetJobQueue().GetDefaultDependency();
    // Without a main queue the worker count is 0, so the limit becomes 1 and each append submits.
    if (m_BatchLimit == kBatchLimitWorkerCount)
        m_BatchLimit = std::max(GetJobWorkerCount(), 1);
}

JobBatcher::~JobBatcher()
{
    ScheduleBatchedJobs();
}

void JobBatcher::Append(JobGroup* group, uint32_t jobCount, JobFence& fence)
{
    if (m_FirstPending == nullptr)
        m_FirstPending = group;
    m_LastPending = group;
    // Two tag steps, running then done, lie ahead: scheduled at 10, the fence holds 12. Taken
    // before submission, after which the group may be recycled.
    fence = JobFence(group, uint32_t(group->scheduledTag + 2));
    m_PendingJobs += int32_t(jobCount);
    // Groups are never split: with limit 4 and 3 pending, a loop of 5 submits all 8.
    if (m_BatchLimit != kNoBatchLimit && m_PendingJobs >= m_BatchLimit)
        ScheduleBatchedJobs();
}

void JobBatcher::ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency)
{
    CompleteJobFence(fence);
    JobGroup* group = GetJobQueue().BatchJob(function, userData, DependencyOr(dependency), m_LastPending);
    Append(group, 1, fence);
}

void JobBatcher::ScheduleParallelForJob(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion,
                                        const JobFence& dependency)
{
    CompleteJobFence(fence);
    // A count of zero or less yields no group, and the completion function doesn't run.
    JobGroup* group =
        GetJobQueue().BatchJobForEach(function, userData, uint32_t(std::max(count, 0)), completion, DependencyOr(dependency), m_LastPending);
    if (group != nullptr)
        Append(group, uint32_t(count), fence);
}

void JobBatcher::ScheduleBatchedJobs()
{
    if (m_FirstPending == nullptr)
        return;
    GetJobQueue().ScheduleGroups(m_FirstPending, m_LastPending, uint32_t(m_PendingJobs));
    // A later group must not be linked behind a node the queue already owns.
    m_FirstPending = m_LastPending = nullptr;
    m_PendingJobs = 0;
}

void JobBatcher::CombineDependencies(JobFence& combined, const JobFence* fences, int32_t count, MemLabelId label)
{
    if (count <= 0)
    {
        combined = JobFence();
        return;
    }
    // With one fence the range is empty and the test holds.
    if (std::all_of(fences + 1, fences + count, [&](const JobFence& fence) { return fence == fences[0]; }))
    {
        combined = fences[0];
        return;
    }
    ScheduleBatchedJobs();
    combined = GetJobQueue().ScheduleDependencies(fences, count, label);
}

JobBatcher* GetGlobalJobBatcher()
{
    return s_GlobalBatcher;
}

void CreateGlobalJobBatcher()
{
    if (s_GlobalBatcher == nullptr)
        s_GlobalBatcher = VZ_NEW(JobBatcher, kMemJobScheduler)(0, JobBatcher::kNoBatchLimit);
}

void DestroyGlobalJobBatcher()
{
    // The destructor submits pending groups, so the main queue must still exist if there are some.
    VZ_DELETE(s_GlobalBatcher, kMemJobScheduler);
    s_GlobalBatcher = nullptr;
}

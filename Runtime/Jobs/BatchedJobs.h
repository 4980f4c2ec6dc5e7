#pragma once
// Collects scheduled groups and hands them to the workers in batches. A batcher is owned by one
// thread at a time; its groups become visible to the workers only when the batch is submitted
// (by ScheduleBatchedJobs, by reaching the batch limit, or when the batcher goes).
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/Jobs.h"

class JobBatcher
{
public:
    static constexpr int32_t kNoBatchLimit = -1;
    // At construction: the main queue's worker count (at least 1).
    static constexpr int32_t kBatchLimitWorkerCount = -2;
    // Flag bit 1: no default dependency.
    static constexpr int32_t kFlagNoDefaultDependency = 2;

    JobBatcher(int32_t flags, int32_t batchLimit);
    // Submits what is pending.
    ~JobBatcher();
    JobBatcher(const JobBatcher&) = delete;
    JobBatcher& operator=(const JobBatcher&) = delete;

    // Completes the fence's old job, then batches function(userData) after the dependency (the
    // batcher's default one when empty) and stores the new fence.
    void ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency);
    void ScheduleParallelForJob(JobFence& fence, JobForEachFunc function, void* userData, int32_t count, JobFunc completion,
                                const JobFence& dependency);
    // Hands the pending groups to the workers.
    void ScheduleBatchedJobs();
    // Count 0: empty; one distinct fence: that fence; otherwise the batch is submitted and one
    // dependency group over the fences (kept under label) is the result.
    void CombineDependencies(JobFence& combined, const JobFence* fences, int32_t count, MemLabelId label);

    int32_t GetPendingJobCount() const { return m_PendingJobs; }
    int32_t GetBatchLimit() const { return m_BatchLimit; }

private:
    void Append(JobGroup* group, uint32_t jobCount, JobFence& fence);
    const JobFence& DependencyOr(const JobFence& dependency) const { return dependency.IsEmpty() ? m_DefaultDependency : dependency; }

    JobGroup* m_FirstPending = nullptr;
    JobGroup* m_LastPending = nullptr;
    JobFence m_DefaultDependency;
    int32_t m_BatchLimit;
    int32_t m_PendingJobs = 0;
};

// The main thread's batcher, between InitializeJobSystem and ShutdownJobSystem; null otherwise.
JobBatcher* GetGlobalJobBatcher();
void CreateGlobalJobBatcher();
void DestroyGlobalJobBatcher();

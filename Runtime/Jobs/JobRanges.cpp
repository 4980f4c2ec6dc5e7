/*
 * Cuts an item count into at most 16 contiguous ranges, lets threads drain them one item at a
 * time, and packs items into batches of fixed capacity. The job count sizes the ranges, so an
 * array of 16 holds any split. After the split, items leave a range only through its atomic count,
 * while its first item stays fixed. The split uses plain and relaxed stores, so other
 * synchronisation, such as scheduling the jobs, must publish the ranges to other threads.
 */
#include "Runtime/Jobs/JobRanges.h"
#include <algorithm>
#include "Runtime/Jobs/Internal/JobQueue.h"

namespace
{
// Needs a positive divisor and a non-negative dividend; 64 bits keep the sum of two 32-bit inputs
// from overflowing.
int64_t CeilDivide(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}
}

int32_t CalculateJobCountForWorkers(int32_t itemCount, int32_t minimumPerJob, int32_t workerCount)
{
    if (workerCount <= 0)
        return 1;
    const int64_t minimum = std::max(minimumPerJob, 1);
    const int64_t byItems = CeilDivide(std::max(itemCount, 0), minimum);
    // 1000 items with a minimum of 200 and 5 workers give min(12, 5, 16) = 5.
    return int32_t(std::min<int64_t>({2 * int64_t(workerCount) + 2, byItems, 16}));
}

int32_t CalculateJobCount(int32_t itemCount, int32_t minimumPerJob)
{
    return CalculateJobCountForWorkers(itemCount, minimumPerJob, GetJobWorkerCount());
}

int32_t CalculateJobCountLimitedByWorkers(int32_t itemCount, int32_t minimumPerJob)
{
    const int32_t workers = GetJobWorkerCount();
    return std::max(std::min(CalculateJobCountForWorkers(itemCount, minimumPerJob, workers), workers), 1);
}

int32_t SplitWorkIntoJobRangesForWorkers(JobRange* ranges, int32_t itemCount, int32_t minimumPerJob, int32_t workerCount)
{
    if (itemCount <= 0)
        return 0;
    const int64_t jobs = CalculateJobCountForWorkers(itemCount, minimumPerJob, workerCount);
    const int64_t perJob = CeilDivide(itemCount, jobs);
    // Rounding up can use up the items early: 100 items over 16 jobs make 7 per job and so 15
    // ranges, not 16.
    const int64_t rangeCount = CeilDivide(itemCount, perJob);
    for (int64_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].firstItem = i * perJob;
        ranges[i].itemCount.store(std::min(perJob, itemCount - i * perJob), std::memory_order_relaxed);
        ranges[i].rangeCount = rangeCount;
    }
    return int32_t(rangeCount);
}

int32_t SplitWorkIntoJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumPerJob)
{
    return SplitWorkIntoJobRangesForWorkers(ranges, itemCount, minimumPerJob, GetJobWorkerCount());
}

int64_t TakeFromJobRange(JobRange& range)
{
    int64_t count = range.itemCount.load(std::memory_order_relaxed);
    while (count > 0)
    {
        // A failed exchange reloads count, so the loop tests for empty again; a successful one
        // gives this thread sole claim to the old last item.
        if (range.itemCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
            return range.firstItem + count - 1;
    }
    return -1;
}

int64_t StealFromJobRanges(JobRange* ranges, int32_t rangeCount, int32_t ownRange)
{
    for (int32_t i = rangeCount - 1; i > ownRange; --i)
    {
        const int64_t item = TakeFromJobRange(ranges[i]);
        if (item >= 0)
            return item;
    }
    return -1;
}

int64_t GetJobRangesEnd(const JobRange* ranges, int32_t rangeCount)
{
    for (int32_t i = rangeCount - 1; i >= 0; --i)
    {
        const int64_t count = ranges[i].itemCount.load(std::memory_order_relaxed);
        if (count > 0)
            return ranges[i].firstItem + count;
    }
    return 0;
}

std::pair<int32_t, int32_t> AddJobRangesToBatch(JobBatchPlan& plan, int32_t itemCount, JobBatchRange* ranges, int32_t* batchIndices)
{
    const int32_t firstRange = plan.rangeCount;
    const int32_t perBatch = std::max(plan.itemsPerBatch, 1);
    for (int32_t done = 0; done < itemCount;)
    {
        if (plan.batchCount == 0 || plan.itemsInCurrentBatch == perBatch)
        {
            ++plan.batchCount;
            plan.itemsInCurrentBatch = 0;
        }
        // With capacity 4 and 3 items already in the batch, a call with 6 items takes 1, then 4,
        // then 1.
        const int32_t take = std::min(perBatch - plan.itemsInCurrentBatch, itemCount - done);
        ranges[plan.rangeCount] = JobBatchRange{done, take};
        batchIndices[plan.rangeCount] = plan.batchCount - 1;
        ++plan.rangeCount;
        plan.itemsInCurrentBatch += take;
        done += take;
    }
    return {firstRange, plan.rangeCount - firstRange};
}

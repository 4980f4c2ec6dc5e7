#pragma once
// Splitting N items into ranges for parallel jobs, and taking items from other jobs' ranges.
#include <atomic>
#include <cstdint>
#include <utility>

struct JobRange
{
    int64_t firstItem;
    // Shrinks from the end while other jobs steal from the range.
    std::atomic<int64_t> itemCount;
    int64_t rangeCount;
};

// Job count for the main queue's workers: min(2 × workers + 2, ceil(items / minimum), 16); 1
// without workers. A minimum below 1 counts as 1.
int32_t CalculateJobCount(int32_t itemCount, int32_t minimumPerJob);
int32_t CalculateJobCountForWorkers(int32_t itemCount, int32_t minimumPerJob, int32_t workerCount);
// As above, further limited to the worker count and at least 1.
int32_t CalculateJobCountLimitedByWorkers(int32_t itemCount, int32_t minimumPerJob);

// Writes the ranges (each also carrying the range count) and returns their number; 0 for no items.
int32_t SplitWorkIntoJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumPerJob);
int32_t SplitWorkIntoJobRangesForWorkers(JobRange* ranges, int32_t itemCount, int32_t minimumPerJob, int32_t workerCount);

// One item from the end of the range, or -1 once it is empty (any thread may take from any range).
int64_t TakeFromJobRange(JobRange& range);
// One item from the end of the highest-numbered non-empty range above ownRange, or -1.
int64_t StealFromJobRanges(JobRange* ranges, int32_t rangeCount, int32_t ownRange);
// First item + count of the highest-numbered non-empty range; 0 when all are empty.
int64_t GetJobRangesEnd(const JobRange* ranges, int32_t rangeCount);

// Items spread over batches of at most itemsPerBatch; a batch is opened whenever the current one
// is full (the first call opens batch 0).
struct JobBatchPlan
{
    int32_t itemsPerBatch;
    int32_t batchCount = 0;
    int32_t itemsInCurrentBatch = 0;
    int32_t rangeCount = 0;
};
struct JobBatchRange
{
    int32_t firstItem;
    int32_t itemCount;
};
// Appends one range (items numbered from 0 in this call) and its batch index per piece, at the
// plan's range count; returns (first range, range count).
std::pair<int32_t, int32_t> AddJobRangesToBatch(JobBatchPlan& plan, int32_t itemCount, JobBatchRange* ranges, int32_t* batchIndices);

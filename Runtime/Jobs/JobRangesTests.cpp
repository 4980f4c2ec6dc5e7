/*
 * Checks the range split, stealing and batch packing against hand-worked numbers. The tests pass
 * the worker count explicitly, so the results don't depend on a running job queue.
 */
#include <gtest/gtest.h>
#include "Runtime/Jobs/JobRanges.h"

TEST(JobRanges, SplitFollowsTheJobCountRule)
{
    struct Case
    {
        int32_t items, minimum, workers, ranges, perRange, last;
    };
    // In the first row min(12, 1000, 16) gives 12 jobs, and 1000 / 12 rounds up to 84; eleven full
    // ranges hold 924, leaving 76 for the last.
    const Case cases[] = {
        {1000, 1, 5, 12, 84, 76},
        {1000, 200, 5, 5, 200, 200},
        {1000, 1, 0, 1, 1000, 1000}, // no workers: one range holding everything
        {7, 0, 5, 7, 1, 1},          // a minimum of 0 counts as 1
        {100, 1, 100, 15, 7, 2},     // at most 16 jobs: 7 items each
        {1, 1, 3, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        JobRange ranges[16];
        ASSERT_EQ(c.ranges, SplitWorkIntoJobRangesForWorkers(ranges, c.items, c.minimum, c.workers)) << c.items << "/" << c.minimum;
        int64_t next = 0;
        for (int32_t i = 0; i < c.ranges; ++i)
        {
            // Each range must start where the one before it ended, so the final sum shows that
            // there are no gaps or overlaps.
            EXPECT_EQ(next, ranges[i].firstItem);
            EXPECT_EQ(i + 1 < c.ranges ? c.perRange : c.last, ranges[i].itemCount.load());
            EXPECT_EQ(c.ranges, ranges[i].rangeCount);
            next += ranges[i].itemCount.load();
        }
        EXPECT_EQ(c.items, next);
    }
    JobRange unused[1];
    EXPECT_EQ(0, SplitWorkIntoJobRangesForWorkers(unused, 0, 1, 5));
    EXPECT_EQ(1, CalculateJobCountForWorkers(0, 0, 0));
}

TEST(JobRanges, StealingTakesFromTheEndOfTheHighestNonEmptyRange)
{
    JobRange ranges[4];
    ASSERT_EQ(4, SplitWorkIntoJobRangesForWorkers(ranges, 10, 3, 8)); // 3, 3, 3, 1
    EXPECT_EQ(10, GetJobRangesEnd(ranges, 4));
    EXPECT_EQ(9, StealFromJobRanges(ranges, 4, 0));
    EXPECT_EQ(9, GetJobRangesEnd(ranges, 4));
    EXPECT_EQ(8, StealFromJobRanges(ranges, 4, 0));
    // Own range 1 leaves only ranges 2 and 3 to steal from; range 3 has given up its one item, so
    // range 2 is drained down to item 6.
    EXPECT_EQ(7, StealFromJobRanges(ranges, 4, 1));
    EXPECT_EQ(6, StealFromJobRanges(ranges, 4, 1));
    // Only the own range and those below it have items left.
    EXPECT_EQ(-1, StealFromJobRanges(ranges, 4, 1));
    EXPECT_EQ(5, StealFromJobRanges(ranges, 4, 0));
    for (JobRange& range : ranges)
        range.itemCount.store(0);
    EXPECT_EQ(0, GetJobRangesEnd(ranges, 4));
}

TEST(JobRanges, BatchesFillUpToTheirCapacity)
{
    JobBatchPlan plan;
    plan.itemsPerBatch = 4;
    JobBatchRange ranges[8];
    int32_t batches[8];
    EXPECT_EQ(std::make_pair(0, 1), AddJobRangesToBatch(plan, 3, ranges, batches));
    // One item tops up batch 0, four fill batch 1 and the last opens batch 2; the items are
    // numbered from 0 again.
    EXPECT_EQ(std::make_pair(1, 3), AddJobRangesToBatch(plan, 6, ranges, batches));
    EXPECT_EQ(3, plan.batchCount);
    const int32_t expected[4][3] = {{0, 3, 0}, {0, 1, 0}, {1, 4, 1}, {5, 1, 2}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].firstItem) << i;
        EXPECT_EQ(expected[i][1], ranges[i].itemCount) << i;
        EXPECT_EQ(expected[i][2], batches[i]) << i;
    }
}

#pragma once
// The job split and the combining step the per-object light and probe passes share: each job owns
// a list of entries and writes its nodes' offsets (into its own list) in a shared array; the
// completion appends the job lists in order, rebasing the offsets on the target's length.
#include <cstdint>
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

template<typename Entry>
struct PerObjectListJobs
{
    static constexpr int32_t kMaxJobs = 16;

    // About pairsPerJob node-item pairs per job: the divisor max(1, n / ceil(n × items / pairs)).
    PerObjectListJobs(int32_t nodeCount, int32_t itemCount, int32_t pairsPerJob, int32_t entriesPerNode)
        : offsets(kMemTempJobAlloc)
    {
        const int64_t pairs = int64_t(nodeCount) * itemCount;
        const int64_t jobsByPairs = (pairs + pairsPerJob - 1) / pairsPerJob;
        const int32_t divisor = int32_t(std::max<int64_t>(1, nodeCount / std::max<int64_t>(1, jobsByPairs)));
        jobCount = SplitWorkIntoJobRanges(ranges, nodeCount, divisor);
        offsets.resize_uninitialized(size_t(nodeCount));
        for (int32_t j = 0; j < jobCount; ++j)
        {
            lists[j].set_memory_label(kMemTempJobAlloc);
            lists[j].reserve(size_t(ranges[j].itemCount.load() * entriesPerNode));
        }
    }

    int32_t First(int32_t job) const { return int32_t(ranges[job].firstItem); }
    int32_t End(int32_t job) const { return int32_t(ranges[job].firstItem + ranges[job].itemCount.load()); }

    // Appends every job's list to entries and their rebased offsets to table (whose old final
    // entry, equal to the old length, gives way to the first new offset), then the new length.
    void Combine(dynamic_array<Entry>& entries, dynamic_array<int32_t>& table, uint32_t keptBits) const
    {
        size_t total = entries.size();
        for (int32_t j = 0; j < jobCount; ++j)
            total += lists[j].size();
        entries.reserve(total);
        if (!table.empty())
            table.pop_back();
        for (int32_t j = 0; j < jobCount; ++j)
        {
            const uint32_t base = uint32_t(entries.size());
            for (int32_t node = First(j); node < End(j); ++node)
            {
                const uint32_t offset = uint32_t(offsets[node]);
                table.push_back(int32_t(((offset & ~keptBits) + base) | (offset & keptBits)));
            }
            entries.insert(entries.end(), lists[j].begin(), lists[j].end());
        }
        table.push_back(int32_t(entries.size()));
    }

    int32_t jobCount = 0;
    JobRange ranges[kMaxJobs];
    dynamic_array<Entry> lists[kMaxJobs];
    dynamic_array<int32_t> offsets;
};

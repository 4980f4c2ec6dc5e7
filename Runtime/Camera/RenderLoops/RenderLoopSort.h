#pragma once
// The loops' sort: one introsort over records moved by value, with a comparator per loop, run as
// a job. Ranges above 31 elements are partitioned around a median of three (a median of three
// medians above 64) until the depth budget (the element count, shrunk to 3/4 per partition) runs
// out, when heap sort finishes them; shorter ranges are insertion-sorted. The forward orders
// compare the keys the camera's lists prepared and touch the render nodes only for ties.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Jobs/Jobs.h"

struct RenderNode;

// What one sort did; tests read it.
struct IntroSortStats
{
    int32_t partitions = 0;
    int32_t heapSorts = 0;
    int32_t insertionSorts = 0;
};

namespace introsort_detail
{
constexpr ptrdiff_t kInsertionLimit = 31;
constexpr ptrdiff_t kNintherLimit = 64;

template<typename T, typename Less>
T* MedianOfThree(T* a, T* b, T* c, const Less& less)
{
    if (less(*a, *b))
        return less(*b, *c) ? b : (less(*a, *c) ? c : a);
    return less(*a, *c) ? a : (less(*b, *c) ? c : b);
}

template<typename T, typename Less>
T* ChoosePivot(T* first, T* last, const Less& less)
{
    const ptrdiff_t count = last - first;
    T* middle = first + count / 2;
    T* back = last - 1;
    if (count <= kNintherLimit)
        return MedianOfThree(first, middle, back, less);
    const ptrdiff_t step = count / 8;
    return MedianOfThree(MedianOfThree(first, first + step, first + 2 * step, less),
                         MedianOfThree(middle - step, middle, middle + step, less),
                         MedianOfThree(back - 2 * step, back - step, back, less),
                         less);
}

// Hoare partition around a copy of the pivot: both parts are non-empty.
template<typename T, typename Less>
T* Partition(T* first, T* last, const T& pivot, const Less& less)
{
    T* i = first - 1;
    T* j = last;
    for (;;)
    {
        do
            ++i;
        while (less(*i, pivot));
        do
            --j;
        while (less(pivot, *j));
        if (i >= j)
            return j + 1;
        std::swap(*i, *j);
    }
}

template<typename T, typename Less>
void InsertionSort(T* first, T* last, const Less& less)
{
    for (T* i = first + 1; i < last; ++i)
    {
        T value = std::move(*i);
        T* j = i;
        for (; j > first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}

template<typename T, typename Less>
void Loop(T* first, T* last, ptrdiff_t budget, const Less& less, IntroSortStats* stats)
{
    while (last - first > kInsertionLimit && budget > 0)
    {
        const T pivot = *ChoosePivot(first, last, less);
        T* split = Partition(first, last, pivot, less);
        if (stats != nullptr)
            ++stats->partitions;
        budget = budget / 2 + budget / 4;
        if (split - first < last - split)
        {
            Loop(first, split, budget, less, stats);
            first = split;
        }
        else
        {
            Loop(split, last, budget, less, stats);
            last = split;
        }
    }
    if (last - first > kInsertionLimit)
    {
        std::make_heap(first, last, less);
        std::sort_heap(first, last, less);
        if (stats != nullptr)
            ++stats->heapSorts;
    }
    else if (last - first >= 2)
    {
        InsertionSort(first, last, less);
        if (stats != nullptr)
            ++stats->insertionSorts;
    }
}
}

template<typename T, typename Less>
void IntroSort(T* first, T* last, const Less& less, IntroSortStats* stats = nullptr)
{
    introsort_detail::Loop(first, last, last - first, less, stats);
}

// What the forward orders read beside the items.
struct ForwardSortContext
{
    const RenderObjectData* objects;
    const RenderNode* nodes;
    // Coarse front-to-back buckets (the top byte of the sort distance) before the state keys.
    bool distanceBuckets;
};

// Opaque: sorting value, queue, first pass, distance bucket, then state (static batches together,
// lightmaps, shader, material, pass), instancing key, nearer first.
struct ForwardOpaqueLess
{
    ForwardSortContext context;
    bool operator()(const ForwardDrawItem& a, const ForwardDrawItem& b) const;
};

// Transparent: sorting value, queue, farther first, sorting group, canvas batch order, material
// slot of one node, first pass, distance bucket, then state.
struct ForwardTransparentLess
{
    ForwardSortContext context;
    bool operator()(const ForwardDrawItem& a, const ForwardDrawItem& b) const;
};

// Sorts the items with the opaque or the transparent order as one job after the dependency; the
// job's data comes from TempJob and is freed by the job. The context's arrays must stay alive
// until the fence completes.
JobFence ScheduleForwardSort(ForwardDrawItem* items, uint32_t count, const ForwardSortContext& context, bool opaque, const JobFence& dependency);

namespace introsort_detail
{
template<typename T, typename Less>
struct SortJobData
{
    T* first;
    T* end;
    Less less;
};

template<typename T, typename Less>
void SortJob(void* userData)
{
    SortJobData<T, Less>* data = static_cast<SortJobData<T, Less>*>(userData);
    IntroSort(data->first, data->end, data->less);
    data->~SortJobData<T, Less>();
    VZ_FREE(kMemTempJobAlloc, data);
}
}

// The sort of the other loops' records (depth, replacement and motion-vector items) as one job
// after the dependency; the job's data comes from TempJob and is freed by the job. Without a job
// system the sort runs at once.
template<typename T, typename Less>
JobFence ScheduleIntroSort(T* items, uint32_t count, const Less& less, const JobFence& dependency)
{
    using Data = introsort_detail::SortJobData<T, Less>;
    Data* data = new (VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(Data), alignof(Data))) Data{items, items + count, less};
    JobFence fence;
    if (!JobSystemExists())
    {
        WaitForJobFence(dependency);
        introsort_detail::SortJob<T, Less>(data);
        return fence;
    }
    ScheduleSingleJobAfter(fence, &introsort_detail::SortJob<T, Less>, data, dependency);
    return fence;
}

/*
 * Lets systems learn which transforms changed without visiting every tree. Each system owns one
 * bit in 64-bit masks, and each block keeps per-slot masks of interest and of change plus unions
 * for the whole block. A block with pending changes is queued through QueueHierarchy;
 * ForEachChangedTransform then spreads the queued blocks over jobs, hands the changed slots to a
 * callback in batches and clears the collected bits. The GetAndClear functions for arrays are
 * built on that walk. Type-driven interest comes from a table that maps component types to system
 * bits.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/ComponentTypeInterest.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/ScratchArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeStatic<TransformChangeDispatch> s_TransformChangeDispatch(kMemDefault, 16, "Transform", "TransformChangeDispatch", true, -2);

const char* const kUnit = "Runtime/Transform/TransformChangeDispatch";

// Queue index of a block that a collection job kept queued.
constexpr int32_t kKeptInQueue = -2;

struct ChangedJobShared;

// The slot after slot along the block's links. Slots mostly follow one another, so the link is
// only checked against slot + 1: the walk then goes on along a predicted branch instead of
// waiting for each link's load. The guess is made opaque to the compiler, which would otherwise
// fold both branches back into the plain link.
int32_t NextSlot(const int32_t* nextIndices, int32_t slot)
{
    const int32_t next = nextIndices[slot];
    if (next == slot + 1) [[likely]]
    {
        int32_t guess = slot + 1;
        asm("" : "+r"(guess));
        return guess;
    }
    // A jump to a slot that is not adjacent, or the -1 that ends the walk.
    return next;
}

// The data pointer of one job. Only that job writes keptCount; the scheduling thread reads it
// after the job's fence has completed.
struct ChangedJobRecord
{
    ChangedJobShared* shared;
    int32_t jobIndex;
    int32_t keptCount;
};

// What the jobs of one collection share. It lives in a single allocation together with its ranges
// and records, and the scheduling thread frees it after the last job.
struct ChangedJobShared
{
    uint64_t systems;
    // Points straight into m_Queue's storage, so the queue must not grow or be reordered until
    // every job has finished.
    TransformHierarchy** queue;
    JobRange* ranges;
    int32_t jobCount;
    TransformChangeDispatch::ChangedTransformsCallback callback;
    void* userData;
    // Systems masked out of the pending bits: they neither cause a block to be walked nor keep it
    // in the queue.
    uint64_t hasChangedSystem;
    ChangedJobRecord* records;
};

// Collects the changed slots of the job's blocks and keeps the blocks that still have changes
// for other systems at the front of the job's range.
void ChangedTransformsJob(void* data)
{
    ChangedJobRecord& record = *static_cast<ChangedJobRecord*>(data);
    const ChangedJobShared& shared = *record.shared;
    const JobRange& range = shared.ranges[record.jobIndex];
    const int64_t first = range.firstItem;
    const int64_t count = range.itemCount.load(std::memory_order_relaxed);

    // The batch runs on across the job's blocks, so many small trees share one callback call.
    // These arrays are on the job's stack, so a callback has to copy what it wants to keep.
    TransformAccess accesses[TransformChangeDispatch::kBatchSize];
    uint64_t bits[TransformChangeDispatch::kBatchSize];
    const uint64_t systems = shared.systems;
    int32_t batched = 0;
    int32_t kept = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        TransformHierarchy* hierarchy = shared.queue[first + i];
        uint64_t pending = hierarchy->changedSystems & ~shared.hasChangedSystem;
        if ((pending & systems) != 0)
        {
            // The slot arrays in locals: the stores below could otherwise alias the block's
            // fields, which would be read again for every slot.
            uint64_t* systemChanged = hierarchy->systemChanged;
            const int32_t* nextIndices = hierarchy->nextIndices;
            for (int32_t slot = 0; slot != -1; slot = NextSlot(nextIndices, slot))
            {
                const uint64_t changed = systemChanged[slot];
                const uint64_t collected = changed & systems;
                if (collected == 0)
                    continue;
                // Only the collected bits go. With changed 0b0110 and systems 0b0010, the callback
                // gets 0b0010 and the slot keeps 0b0100 for the other system's own collection.
                systemChanged[slot] = changed & ~systems;
                accesses[batched].hierarchy = hierarchy;
                accesses[batched].index = static_cast<uint32_t>(slot);
                bits[batched] = collected;
                if (++batched == TransformChangeDispatch::kBatchSize)
                {
                    shared.callback(shared.userData, record.jobIndex, accesses, bits, batched);
                    batched = 0;
                    // The callback is code this loop knows nothing about, so the cached array
                    // pointers are read again after it.
                    systemChanged = hierarchy->systemChanged;
                    nextIndices = hierarchy->nextIndices;
                }
            }
            // The whole chain has been walked, so no slot has these bits left and the block's
            // union can drop them, even if no slot turned out to have changed.
            pending &= ~systems;
            hierarchy->changedSystems = pending;
        }
        if (pending != 0)
        {
            // The final position depends on how many blocks the other jobs keep, so this marker
            // stands in until ForEachChangedTransform renumbers the queue.
            hierarchy->dispatchQueueIndex = kKeptInQueue;
            // kept never exceeds i, so this write cannot overwrite an entry the loop has yet to
            // read.
            shared.queue[first + kept] = hierarchy;
            ++kept;
        }
        else
        {
            hierarchy->dispatchQueueIndex = -1;
        }
    }
    // The last batch is usually not full. An empty one is not sent, so a callback always gets a
    // count above zero.
    if (batched != 0)
        shared.callback(shared.userData, record.jobIndex, accesses, bits, batched);
    record.keptCount = kept;
}

// The counter every batch reserves its room with has a cache line of its own, apart from the
// read-only output pointers and from the waiting thread's stack.
struct alignas(64) CollectIntoArrays
{
    std::atomic<size_t> count{0};
    alignas(64) TransformAccess* accesses;
    uint64_t* bits;

    static void Callback(void* userData, int32_t, const TransformAccess* accesses, const uint64_t* changedBits, int32_t count)
    {
        CollectIntoArrays& self = *static_cast<CollectIntoArrays*>(userData);
        // Reserves a stretch of the output for this batch, so jobs can copy at the same time
        // without a lock. If batches of 5 and 3 arrive in that order, they write at 0 and 5. The
        // order of batches from different jobs is not fixed. The arrays must already have room for
        // everything, as nothing here can grow them.
        const size_t at = self.count.fetch_add(size_t(count));
        std::memcpy(static_cast<void*>(self.accesses + at), accesses, sizeof(TransformAccess) * size_t(count));
        if (self.bits != nullptr)
            std::memcpy(self.bits + at, changedBits, sizeof(uint64_t) * size_t(count));
    }
};
}

TransformChangeDispatch& GetTransformChangeDispatch()
{
    return *s_TransformChangeDispatch;
}

TransformChangeDispatch::TransformChangeDispatch(MemLabelId)
{
    for (int32_t i = 0; i < kMaxSystems; ++i)
        m_SystemNames[i] = FormatToString("(unknown %d)", i);
}

// Gives the system the lowest free bit as its handle, or -1 with an error when all are taken. Bit
// k of kindMask subscribes it to change kind k: a mask of 5 sets it in kinds 0 and 2, which
// CacheKindMasks hands to blocks as translation and scale.
int32_t TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kindMask)
{
    int32_t handle = -1;
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        if ((m_RegisteredSystems & (uint64_t(1) << i)) == 0)
        {
            handle = i;
            break;
        }
    }
    if (handle == -1)
    {
        VZ_REPORT(kModeError, "Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
        return -1;
    }
    const uint64_t bit = uint64_t(1) << handle;
    m_SystemNames[handle] = name;
    m_RegisteredSystems |= bit;
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        if ((kindMask & (1u << kind)) != 0)
            m_KindSystems[kind] |= bit;
    return handle;
}

int32_t TransformChangeDispatch::RegisterSystemForTypes(const char* name, const ClassType& base, uint32_t kindMask)
{
    const int32_t handle = RegisterSystem(name, kindMask);
    if (handle == -1)
        return -1;
    const uint64_t bit = uint64_t(1) << handle;
    m_TypeInterestSystems |= bit;
    // This fills only the type table. A slot takes the bit when AddInterestForComponentType or
    // RecalculateInterest runs for it.
    AddClassAndDerivedInterest(m_TypeInterest, base, bit);
    return handle;
}

// Frees the bit for a later RegisterSystem. Since registration only adds bits, the kind masks and
// the type table must be emptied of this one here, or the next owner would inherit its
// subscriptions. The caller's handle becomes -1, which makes a second call do nothing.
void TransformChangeDispatch::UnregisterSystem(int32_t& handle)
{
    if (handle == -1)
        return;
    const uint64_t bit = uint64_t(1) << handle;
    m_SystemNames[handle] = FormatToString("(old %s)", m_SystemNames[handle].c_str());
    m_RegisteredSystems &= ~bit;
    m_PendingSystems &= ~bit;
    if ((m_TypeInterestSystems & bit) != 0)
    {
        for (auto& entry : m_TypeInterest)
            entry.second &= ~bit;
        m_TypeInterestSystems &= ~bit;
    }
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        m_KindSystems[kind] &= ~bit;
    handle = -1;
}

uint64_t TransformChangeDispatch::GetSystemsInterestedIn(uint32_t kindMask) const
{
    uint64_t systems = 0;
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        if ((kindMask & (1u << kind)) != 0)
            systems |= m_KindSystems[kind];
    return systems;
}

// The block holds copies of these masks, so a registration made afterwards reaches it only when
// this runs again.
void TransformChangeDispatch::CacheKindMasks(TransformHierarchy& hierarchy) const
{
    hierarchy.directChangeSystems = m_KindSystems[7];
    hierarchy.translationSystems = m_KindSystems[0];
    hierarchy.rotationSystems = m_KindSystems[1];
    hierarchy.scaleSystems = m_KindSystems[2];
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, int32_t slot, int32_t handle, bool interested)
{
    CacheKindMasks(hierarchy);
    const uint64_t bit = uint64_t(1) << handle;
    if (interested)
    {
        hierarchy.systemInterested[slot] |= bit;
        hierarchy.combinedSystemInterest |= bit;
    }
    else
    {
        // combinedSystemInterest keeps the bit because other slots may still be interested. It is
        // therefore an upper bound on the interest in the block, not an exact union.
        hierarchy.systemInterested[slot] &= ~bit;
        hierarchy.systemChanged[slot] &= ~bit;
    }
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, int32_t slot, int32_t handle) const
{
    return (hierarchy.systemInterested[slot] & (uint64_t(1) << handle)) != 0;
}

// Polls a single slot. The block's changedSystems stays as it is, since other slots may still have
// changes for the system; a later collection may then walk the block and find nothing. A handle of
// -1 reads as unchanged.
bool TransformChangeDispatch::GetAndClearChanged(TransformHierarchy& hierarchy, int32_t slot, int32_t handle)
{
    if (handle < 0)
        return false;
    const uint64_t bit = uint64_t(1) << handle;
    const bool changed = (hierarchy.systemChanged[slot] & bit) != 0;
    hierarchy.systemChanged[slot] &= ~bit;
    return changed;
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    m_PendingSystems |= hierarchy.changedSystems;
    // A block is queued once, however often it changes, and not when its only changes belong to
    // m_HasChangedSystem. Its index in the queue is stored in the block so that it can be removed
    // without a search.
    if (hierarchy.dispatchQueueIndex < 0 && (hierarchy.changedSystems & ~m_HasChangedSystem) != 0)
    {
        hierarchy.dispatchQueueIndex = static_cast<int32_t>(m_Queue.size());
        m_Queue.push_back(&hierarchy);
    }
}

void TransformChangeDispatch::DequeueHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.dispatchQueueIndex;
    if (index < 0)
        return;
    // The last block moves into the gap: taking A out of A, B, C leaves C, B. When the block is
    // itself the last one, it is briefly given its own index again, so the reset to -1 has to come
    // after.
    TransformHierarchy* last = m_Queue.back();
    m_Queue[size_t(index)] = last;
    last->dispatchQueueIndex = index;
    m_Queue.pop_back();
    hierarchy.dispatchQueueIndex = -1;
}

// Returns only when all jobs are done. The callback may run on several threads at once, with the
// job index telling the callers apart, or on this thread alone when there is no batcher.
void TransformChangeDispatch::ForEachChangedTransform(uint64_t systems, ChangedTransformsCallback callback, void* userData)
{
    const int32_t queued = static_cast<int32_t>(m_Queue.size());
    if ((systems & m_PendingSystems) == 0 || queued == 0)
        return;

    const int32_t jobCount = CalculateJobCount(queued, 1);
    ChangedJobShared* shared = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(shared);
    batch.AllocateField<JobRange>(root, offsetof(ChangedJobShared, ranges), size_t(jobCount));
    batch.AllocateField<ChangedJobRecord>(root, offsetof(ChangedJobShared, records), size_t(jobCount));
    batch.Commit(kMemTempJobAlloc);
    // The memory from the batch is raw, so the ranges are constructed in place before the split
    // fills them.
    for (int32_t i = 0; i < jobCount; ++i)
        new (&shared->ranges[i]) JobRange();
    shared->systems = systems;
    shared->queue = m_Queue.data();
    shared->jobCount = SplitWorkIntoJobRanges(shared->ranges, queued, 1);
    shared->callback = callback;
    shared->userData = userData;
    shared->hasChangedSystem = m_HasChangedSystem;
    for (int32_t i = 0; i < shared->jobCount; ++i)
        shared->records[i] = ChangedJobRecord{shared, i, 0};

    ScratchArray<JobFence> dependencies(size_t(queued), kUnit, 174);
    ScratchArray<JobFence> jobFences(size_t(shared->jobCount), kUnit, 175);

    JobBatcher* batcher = GetGlobalJobBatcher();
    for (int32_t job = 0; job < shared->jobCount; ++job)
    {
        // The distinct fences of the job's blocks (consecutive equal ones once), cleared in the blocks.
        const JobRange& range = shared->ranges[job];
        // Each job uses the part of the array that matches its range of blocks. A block adds at
        // most one fence, so the parts cannot overlap.
        JobFence* jobDependencies = dependencies.data() + range.firstItem;
        int32_t fenceCount = 0;
        for (int64_t i = range.firstItem; i < range.firstItem + range.itemCount.load(); ++i)
        {
            JobFence& fence = m_Queue[size_t(i)]->fence;
            if (fence.IsEmpty())
                continue;
            if (fenceCount == 0 || jobDependencies[fenceCount - 1] != fence)
                jobDependencies[fenceCount++] = fence;
            // The collecting job takes over the wait for this fence, and it is completed below
            // before this function returns, so the block no longer needs it.
            fence.Clear();
        }
        if (batcher == nullptr)
        {
            for (int32_t f = 0; f < fenceCount; ++f)
                CompleteJobFence(jobDependencies[f]);
            ChangedTransformsJob(&shared->records[job]);
            continue;
        }
        JobFence dependency;
        batcher->CombineDependencies(dependency, jobDependencies, fenceCount, kMemTempJobAlloc);
        batcher->ScheduleJob(jobFences[size_t(job)], &ChangedTransformsJob, &shared->records[job], dependency);
    }
    if (batcher != nullptr)
    {
        batcher->ScheduleBatchedJobs();
        // Waiting from the last job back: a job no worker has taken yet is run by this thread, and
        // the workers take them from the front, so both work until they meet.
        for (int32_t job = shared->jobCount - 1; job >= 0; --job)
            CompleteJobFence(jobFences[size_t(job)]);
    }

    // Blocks may still be queued for other systems, whose bits stay set.
    m_PendingSystems &= ~systems;

    // Every job kept its still-queued blocks at the front of its range. The gaps below the number
    // kept are filled with kept blocks taken from the end, and the queue is cut to that number.
    // There are as many gaps below the cut as kept blocks beyond it, and those are the last kept
    // blocks, so the donors are simply the kept blocks from the end backwards.
    int64_t kept = 0;
    for (int32_t job = 0; job < shared->jobCount; ++job)
        kept += shared->records[job].keptCount;
    int32_t donorJob = shared->jobCount - 1;
    int64_t donorKept = shared->records[donorJob].keptCount;
    for (int32_t job = 0; job < shared->jobCount; ++job)
    {
        const JobRange& range = shared->ranges[job];
        const int64_t end = std::min(range.firstItem + range.itemCount.load(std::memory_order_relaxed), kept);
        // With ranges 0-3 and 4-7 keeping 2 and 3 blocks, kept is 5 and the gaps are 2 and 3. They
        // receive the blocks at 6 and 5, which leaves entries 0 to 4 filled. The second range has
        // no gap below the cut.
        for (int64_t gap = range.firstItem + shared->records[job].keptCount; gap < end; ++gap)
        {
            while (donorKept == 0)
                donorKept = shared->records[--donorJob].keptCount;
            m_Queue[size_t(gap)] = m_Queue[size_t(shared->ranges[donorJob].firstItem + --donorKept)];
        }
    }
    m_Queue.resize_uninitialized(size_t(kept));
    for (int64_t i = 0; i < kept; ++i)
        m_Queue[size_t(i)]->dispatchQueueIndex = static_cast<int32_t>(i);

    FreeWithLabel(shared, kMemTempJobAlloc);
}

// Counts every transform of each block that has a change for the systems, so one changed slot in a
// tree of 10 counts as 10. The fences are completed first because jobs may still be writing the
// change masks.
size_t TransformChangeDispatch::CountChangedTransformsUpperBound(uint64_t systems)
{
    size_t count = 0;
    for (TransformHierarchy* hierarchy : m_Queue)
    {
        if ((hierarchy->combinedSystemInterest & systems) != 0)
            CompleteJobFence(hierarchy->fence);
        if ((hierarchy->changedSystems & systems) != 0)
            count += hierarchy->deepChildCount[0];
    }
    return count;
}

size_t TransformChangeDispatch::GetAndClearChangedTransforms(int32_t handle, dynamic_array<TransformAccess>& out)
{
    CollectIntoArrays collect;
    const uint64_t systems = uint64_t(1) << handle;
    const size_t bound = CountChangedTransformsUpperBound(systems);
    // Sized for the worst case before the jobs start, then cut to the number actually written.
    out.resize_uninitialized(bound, true);
    if (bound == 0)
        return 0;
    collect.accesses = out.data();
    collect.bits = nullptr;
    ForEachChangedTransform(systems, &CollectIntoArrays::Callback, &collect);
    out.resize_uninitialized(collect.count.load());
    return out.size();
}

size_t TransformChangeDispatch::GetAndClearChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& out,
                                                                     dynamic_array<uint64_t>& outBits)
{
    CollectIntoArrays collect;
    const size_t bound = CountChangedTransformsUpperBound(systems);
    out.resize_uninitialized(bound, true);
    outBits.resize_uninitialized(bound, true);
    if (bound == 0)
        return 0;
    collect.accesses = out.data();
    collect.bits = outBits.data();
    ForEachChangedTransform(systems, &CollectIntoArrays::Callback, &collect);
    out.resize_uninitialized(collect.count.load());
    outBits.resize_uninitialized(collect.count.load());
    return out.size();
}

// Clears the changes as well as reporting them: after a true result, the transforms that changed
// can no longer be collected for these systems.
bool TransformChangeDispatch::GetAndClearAnyChanged(uint64_t systems)
{
    std::atomic<int32_t> batches{0};
    ForEachChangedTransform(
        systems,
        [](void* userData, int32_t, const TransformAccess*, const uint64_t*, int32_t) { static_cast<std::atomic<int32_t>*>(userData)->fetch_add(1); },
        &batches);
    return batches.load() != 0;
}

uint64_t TransformChangeDispatch::TypeInterestOf(uint32_t runtimeTypeIndex) const
{
    auto found = m_TypeInterest.find(static_cast<int32_t>(runtimeTypeIndex));
    return found == m_TypeInterest.end() ? 0 : found->second;
}

void TransformChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type)
{
    auto found = m_TypeInterest.find(static_cast<int32_t>(type.runtimeTypeIndex));
    if (found == m_TypeInterest.end())
        return;
    hierarchy.systemInterested[slot] |= found->second;
    hierarchy.combinedSystemInterest |= found->second;
}

void TransformChangeDispatch::RemoveInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type)
{
    // The type's bits cannot simply be cleared, as another component of the game object may call
    // for the same systems. The interest is worked out again from the components instead.
    if (m_TypeInterest.find(static_cast<int32_t>(type.runtimeTypeIndex)) != m_TypeInterest.end())
        RecalculateInterest(hierarchy, slot);
}

void TransformChangeDispatch::RecalculateInterest(TransformHierarchy& hierarchy, int32_t slot)
{
    const Transform& transform = *hierarchy.transformPointers[slot];
    // Interests set by SetSystemInterested for systems without types survive; type-driven ones are
    // replaced. With interest 0b1011, type systems 0b0011 and components that give 0b0001, the
    // result is 0b1001.
    uint64_t interest = hierarchy.systemInterested[slot] & ~m_TypeInterestSystems;
    interest |= ComponentTypeInterest<uint64_t>(transform, [this](uint32_t index) { return TypeInterestOf(index); });
    hierarchy.systemInterested[slot] = interest;
    // Drops pending changes for systems that have just lost interest in the slot, so they are not
    // reported later.
    hierarchy.systemChanged[slot] &= interest;
    hierarchy.combinedSystemInterest |= interest;
}

/*
 * Serves blocks from spans, each cut into equal slots of one size class and owned by one thread's
 * cache, so the owner works on its slots without a lock. Another thread's free marks the block's
 * header and pushes it on the span's remote list, which the owner empties later. In its cache a
 * span is current, available or full; under m_Mutex it passes to the heap's abandoned lists or its
 * pool of empty spans. Locks nest in one order: s_HeapSlotsMutex, m_Mutex, then the statistics
 * lock.
 */
#include "Runtime/Allocator/ThreadCachedHeap.h"
#include <algorithm>
#include <new>
#include <pthread.h>

namespace detail
{
// Indexed by heap slot number. AttachThreadCache fills only entries below kMaxSpanHeaps, so it
// leaves the extra last one empty.
constinit thread_local HeapThreadSlot t_HeapThreadSlots[ThreadCachedHeap::kMaxSpanHeaps + 1] = {};
// The current span of a size class that has none: it never has a free slot.
constinit ThreadCachedHeap::Span g_NoSpan;
}

namespace
{
using detail::g_NoSpan;

// The first slot starts 8 bytes past a 16-byte boundary, so a 16-byte-aligned block needs no padding.
constexpr size_t kFirstSlotOffset = sizeof(ThreadCachedHeap::Span) + 8;
static_assert((kFirstSlotOffset & 15) == 8, "span slots start 8 bytes past a 16-byte boundary");
// Slots carved from a span's untouched end at a time.
constexpr size_t kCarveSlots = 32;
// Empty spans a heap keeps for reuse before it gives them back to the system.
constexpr int kMaxPooledSpans = 16;

// Scoped lock for the pthread mutexes below, which are constant-initialised and so work before any
// static constructor has run.
class StaticLock
{
public:
    explicit StaticLock(pthread_mutex_t& mutex)
        : m_Mutex(mutex)
    {
        pthread_mutex_lock(&m_Mutex);
    }
    ~StaticLock() { pthread_mutex_unlock(&m_Mutex); }
    StaticLock(const StaticLock&) = delete;
    StaticLock& operator=(const StaticLock&) = delete;

private:
    pthread_mutex_t& m_Mutex;
};

// The identifier tells a heap from an earlier one that had the same slot; a thread may still hold
// a cache pointer from that earlier heap.
struct HeapSlotRecord
{
    ThreadCachedHeap* heap;
    int32_t identifier;
};
pthread_mutex_t s_HeapSlotsMutex = PTHREAD_MUTEX_INITIALIZER;
HeapSlotRecord s_HeapSlots[ThreadCachedHeap::kMaxSpanHeaps];

// Spans that still held blocks when their heap went away: kept, so that those blocks stay readable
// (objects destroyed after the shutdown may still use them).
pthread_mutex_t s_RetainedSpansMutex = PTHREAD_MUTEX_INITIALIZER;
// Chained through next and guarded by the mutex above. The spans stay mapped, since nothing here
// takes them off the list.
ThreadCachedHeap::Span* s_RetainedSpans = nullptr;

// Set once the thread has given its caches back. AttachThreadCache then refuses, so an allocation
// made later in the thread's exit does not create a cache that nobody would release.
constinit thread_local bool t_CachesReleased = false;

// Returns the first free index, or -1 when all are taken; such a heap never gets thread caches.
int TakeHeapSlot(ThreadCachedHeap* heap)
{
    StaticLock lock(s_HeapSlotsMutex);
    for (int i = 0; i < ThreadCachedHeap::kMaxSpanHeaps; ++i)
    {
        if (s_HeapSlots[i].heap == nullptr)
        {
            s_HeapSlots[i] = {heap, heap->GetAllocatorIdentifier()};
            return i;
        }
    }
    return -1;
}
}

// Gives the thread's caches back to their heaps when the thread ends; made on the thread's first cache.
struct ThreadCacheExit
{
    ~ThreadCacheExit() { ThreadCachedHeap::ReleaseThreadCaches(); }
    bool armed = false;
};

namespace
{
thread_local ThreadCacheExit t_CacheExit;
}

// Classes 0 to 7 step by 16 bytes up to 128. After that each doubling is split into four steps:
// class 8 is 128 + 32 = 160, class 11 is 256 and class 12 is 256 + 64 = 320. All are multiples of
// 16, so every slot of a span keeps the first slot's alignment.
size_t ThreadCachedHeap::GetSizeClassBytes(int sizeClass)
{
    if (sizeClass < 8)
        return (size_t)(sizeClass + 1) * 16;
    const int bits = 7 + (sizeClass - 8) / 4;
    return ((size_t)1 << bits) + ((size_t)((sizeClass - 8) % 4 + 1) << (bits - 2));
}

ThreadCachedHeap::ThreadCachedHeap(const char* name, BlockRegistry::NodeCalloc nodeCalloc, BlockRegistry::NodeFree nodeFree, const SpanSource* spans)
    : BaseAllocator(name)
    , m_Registry(nodeCalloc, nodeFree)
    , m_NodeCalloc(nodeCalloc)
    , m_NodeFree(nodeFree)
{
    // Without a span source the heap takes no slot, and AttachThreadCache returns null for it.
    if (spans != nullptr)
    {
        m_SpanSource = *spans;
        m_SpanSlot = TakeHeapSlot(this);
        if (m_SpanSlot >= 0)
            m_ThreadSlot = m_SpanSlot;
    }
}

ThreadCachedHeap::~ThreadCachedHeap()
{
    if (m_SpanSlot >= 0)
    {
        // Taken out of the table first, so that a thread ending now no longer finds this heap. A
        // thread already in ReleaseThreadCaches holds this mutex until its cache is detached. The
        // lock is dropped before m_Mutex is taken, which keeps the lock order.
        StaticLock lock(s_HeapSlotsMutex);
        s_HeapSlots[m_SpanSlot] = {nullptr, 0};
    }
    MutexAutoLock lock(m_Mutex);
    // Each call removes the head of the list and moves its spans to the abandoned lists or the
    // pool, which are emptied below. DetachThreadCache locks m_Mutex again, so the mutex has to be
    // recursive.
    while (m_Caches != nullptr)
        DetachThreadCache(m_Caches);
    for (SpanList& abandoned : m_Abandoned)
    {
        while (Span* span = Pop(abandoned))
        {
            TakeBackRemoteFrees(span);
            if (span->used == 0)
            {
                ReleaseSpan(span);
                continue;
            }
            // The span's memory stays but the registry goes away with the heap, so the registry's
            // own leaves are put back before the span is retained.
            RestoreLeaves(span);
            StaticLock retainedLock(s_RetainedSpansMutex);
            span->next = s_RetainedSpans;
            s_RetainedSpans = span;
        }
    }
    while (Span* span = Pop(m_Pool))
        ReleaseSpan(span);
    m_PoolCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Ownership and statistics.

bool ThreadCachedHeap::SpanBlockIsLive(uintptr_t address)
{
    // A block freed by another thread keeps its registry bit until the owner takes it back; the
    // mark in its header is what shows it as freed.
    return !IsRemoteFreed(ReadHeader((const void*)address));
}

bool ThreadCachedHeap::Contains(const void* ptr) const
{
    bool spanLeaf;
    if (FindLiveLeaf(ptr, spanLeaf) == nullptr)
        return false;
    return !spanLeaf || SpanBlockIsLive((uintptr_t)ptr);
}

// Holds both locks as long as the report lives. FoldThreadStatistics moves counts from a cache to
// the heap totals under the statistics lock, so no count is seen twice or missed between the two
// reads.
ThreadCachedHeap::PendingReport::PendingReport(const ThreadCachedHeap& heap)
    : m_CachesLock(heap.m_Mutex)
    , m_StatisticsLock(heap.GetStatisticsLock())
{
    for (const ThreadCache* cache = heap.m_Caches; cache != nullptr; cache = cache->next)
    {
        const int64_t allocated = cache->pendingAllocated.load(std::memory_order_relaxed);
        m_Counts.allocated += allocated;
        m_Counts.count += cache->pendingCount.load(std::memory_order_relaxed);
        // Only the largest rise is kept, as the caches need not have peaked together. With caches
        // at 100 and 40 bytes and peaks of 150 and 60, the rises are 50 and 20, and 50 is
        // reported.
        const int64_t rise = cache->pendingPeak.load(std::memory_order_relaxed) - allocated;
        if (rise > m_Counts.peakRise)
            m_Counts.peakRise = rise;
    }
}

size_t ThreadCachedHeap::GetAllocatedMemorySize() const
{
    const PendingReport report(*this);
    const PendingCounts& pending = report.m_Counts;
    return BaseAllocator::GetAllocatedMemorySize() + (size_t)pending.allocated;
}

size_t ThreadCachedHeap::GetReservedMemorySize() const
{
    const PendingReport report(*this);
    const PendingCounts& pending = report.m_Counts;
    // The caches keep only sizes and a block count; the overhead of pending blocks is worked out
    // from the count.
    return BaseAllocator::GetReservedMemorySize() + (size_t)(pending.allocated + pending.count * (int64_t)kBlockOverhead);
}

int32_t ThreadCachedHeap::GetNumberOfAllocations() const
{
    const PendingReport report(*this);
    const PendingCounts& pending = report.m_Counts;
    return BaseAllocator::GetNumberOfAllocations() + (int32_t)pending.count;
}

size_t ThreadCachedHeap::GetPeakAllocatedMemorySize() const
{
    // The highest total reached when the caches' counts are taken in one after the other: every
    // one at its current value, and the one whose count stood highest above it at that height.
    const PendingReport report(*this);
    const PendingCounts& pending = report.m_Counts;
    RaisePeakWhileLocked((int64_t)BaseAllocator::GetAllocatedMemorySize() + pending.allocated + pending.peakRise);
    return BaseAllocator::GetPeakAllocatedMemorySize();
}

size_t ThreadCachedHeap::GetBookKeepingMemorySize() const
{
    const PendingReport report(*this);
    const PendingCounts& pending = report.m_Counts;
    return BaseAllocator::GetBookKeepingMemorySize() + (size_t)(pending.count * (int64_t)kBlockOverhead) +
           m_Registry.GetBookKeepingBytes(&SpanBlockIsLive);
}

// Moves the cache's pending counts into the heap totals and zeroes them under the same lock, so
// that a report counts them once. The reserved total grows by the sizes plus kBlockOverhead for
// each block.
void ThreadCachedHeap::FoldThreadStatistics(ThreadCache* cache)
{
    AutoLockT<ReadWriteSpinLock> lock(GetStatisticsLock());
    const int64_t allocated = cache->pendingAllocated.load(std::memory_order_relaxed);
    const int32_t count = cache->pendingCount.load(std::memory_order_relaxed);
    const int64_t overhead = (int64_t)count * (int64_t)kBlockOverhead;
    MergeStatisticsWhileLocked(allocated, overhead, allocated + overhead, count, cache->pendingPeak.load(std::memory_order_relaxed));
    cache->pendingAllocated.store(0, std::memory_order_relaxed);
    cache->pendingPeak.store(0, std::memory_order_relaxed);
    cache->pendingCount.store(0, std::memory_order_relaxed);
}

// Hands ptr back, so that a caller can fold and return its block in one expression.
void* ThreadCachedHeap::FoldThreadStatistics(ThreadCache* cache, void* ptr)
{
    FoldThreadStatistics(cache);
    return ptr;
}

// Records a block that lies outside the spans. False means that no leaf could be made and the
// block is not recorded.
bool ThreadCachedHeap::RegisterDirect(const void* ptr)
{
    uint32_t* leaf = m_Registry.MakeLeaf((uintptr_t)ptr);
    if (leaf == nullptr)
        return false;
    BlockRegistry::SetBit(leaf, (uintptr_t)ptr);
    return true;
}

bool ThreadCachedHeap::UnregisterDirect(const void* ptr)
{
    bool spanLeaf;
    uint32_t* leaf = FindLiveLeaf(ptr, spanLeaf);
    // A block in a span is refused as well; its bit is in the span's own leaf and is cleared along
    // with the return of its slot.
    if (leaf == nullptr || spanLeaf)
        return false;
    BlockRegistry::ClearBit(leaf, (uintptr_t)ptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Thread caches.

ThreadCachedHeap::ThreadCache* ThreadCachedHeap::AttachThreadCache()
{
    // Null here, or when memory runs out, means that the thread has no cache for this heap.
    if (m_SpanSlot < 0 || t_CachesReleased)
        return nullptr;
    void* memory = m_NodeCalloc(1, sizeof(ThreadCache));
    if (memory == nullptr)
        return nullptr;
    ThreadCache* cache = new (memory) ThreadCache();
    // An empty size class points to a shared span without free slots rather than to null, so
    // taking a slot needs no separate null test.
    for (Span*& span : cache->current)
        span = &g_NoSpan;
    for (Span** set : cache->owned)
        std::fill(set, set + kOwnedSpanWays, kNoOwnedSpan);
    {
        // Only the list of caches is shared; the rest of the new cache is still private to this
        // thread.
        MutexAutoLock lock(m_Mutex);
        cache->next = m_Caches;
        if (m_Caches != nullptr)
            m_Caches->previous = cache;
        m_Caches = cache;
    }
    detail::t_HeapThreadSlots[m_SpanSlot] = {GetAllocatorIdentifier(), cache};
    // Touching the thread-local makes the thread register its destructor, which gives the caches
    // back at thread end.
    t_CacheExit.armed = true;
    return cache;
}

void ThreadCachedHeap::ReleaseThreadCaches()
{
    t_CachesReleased = true;
    // Held across the detaching, so that a heap's destructor, which needs this mutex to clear its
    // record, cannot go on while its cache is in use here.
    StaticLock lock(s_HeapSlotsMutex);
    for (int i = 0; i < kMaxSpanHeaps; ++i)
    {
        detail::HeapThreadSlot& slot = detail::t_HeapThreadSlots[i];
        // If the identifier differs or the record is empty, the heap is gone and has already freed
        // this cache, so the pointer is dropped without being read.
        if (slot.cache != nullptr && s_HeapSlots[i].heap != nullptr && s_HeapSlots[i].identifier == slot.heapIdentifier)
            s_HeapSlots[i].heap->DetachThreadCache(slot.cache);
        slot = {0, nullptr};
    }
}

// Runs on the ending thread or in the heap's destructor. The counts are folded first, then every
// span leaves the cache from its three places: current, available and full.
void ThreadCachedHeap::DetachThreadCache(ThreadCache* cache)
{
    MutexAutoLock lock(m_Mutex);
    FoldThreadStatistics(cache);
    for (int sizeClass = 0; sizeClass < kSizeClassCount; ++sizeClass)
    {
        if (cache->current[sizeClass] != &g_NoSpan)
            LeaveSpan(cache->current[sizeClass]);
        while (Span* span = Pop(cache->available[sizeClass]))
            LeaveSpan(span);
        while (Span* span = cache->full[sizeClass].head)
        {
            // The full mark must come off first, or used would not read 0 for an empty span in
            // LeaveSpan.
            UnmarkFull(cache, span);
            LeaveSpan(span);
        }
    }
    if (cache->previous != nullptr)
        cache->previous->next = cache->next;
    else
        m_Caches = cache->next;
    if (cache->next != nullptr)
        cache->next->previous = cache->previous;
    cache->~ThreadCache();
    m_NodeFree(cache);
}

// ---------------------------------------------------------------------------------------------
// Spans.

void ThreadCachedHeap::Push(SpanList& list, Span* span)
{
    span->previous = nullptr;
    span->next = list.head;
    if (list.head != nullptr)
        list.head->previous = span;
    list.head = span;
}

// The span must be on this very list: one without a predecessor is taken for its head. Both links
// end up null.
void ThreadCachedHeap::Unlink(SpanList& list, Span* span)
{
    if (span->previous != nullptr)
        span->previous->next = span->next;
    else
        list.head = span->next;
    if (span->next != nullptr)
        span->next->previous = span->previous;
    span->previous = span->next = nullptr;
}

ThreadCachedHeap::Span* ThreadCachedHeap::Pop(SpanList& list)
{
    Span* span = list.head;
    if (span != nullptr)
        Unlink(list, span);
    return span;
}

// Moves up to 32 slots from the untouched end to the free list, so a span's memory is used only as
// it is needed. With 40 slots left, the calls give 32, then 8, then false.
bool ThreadCachedHeap::Carve(Span* span)
{
    const size_t left = (size_t)(span->end - span->bump) / span->slotBytes;
    if (left == 0)
        return false;
    const size_t count = left < kCarveSlots ? left : kCarveSlots;
    // Linked so that the lowest address is taken first.
    for (size_t i = count; i-- > 0;)
    {
        void* slot = span->bump + i * span->slotBytes;
        *static_cast<void**>(slot) = span->free;
        span->free = slot;
    }
    span->bump += count * span->slotBytes;
    return true;
}

// Takes the whole remote list in one exchange and returns each block to the free list. The acquire
// pairs with the release in FreeRemote and makes the links written by other threads visible. Until
// this runs, such blocks still count in used.
bool ThreadCachedHeap::TakeBackRemoteFrees(Span* span)
{
    void* list = span->remote.exchange(nullptr, std::memory_order_acquire);
    if (list == nullptr)
        return false;
    while (list != nullptr)
    {
        char* user = static_cast<char*>(list);
        // The remote link is in the user memory and the free link at the slot start, so the next
        // block is read before the slot is rewritten.
        list = *reinterpret_cast<void**>(user);
        void* slot = GetBlockStart(user);
        // Cleared before the free link is written. In a slot without padding that link overwrites
        // the header and its freed mark, and with the bit still set the block would look live
        // again.
        BlockRegistry::ClearSpanBit(GetLeaf(span, user), (uintptr_t)user);
        *static_cast<void**>(slot) = span->free;
        span->free = slot;
        --span->used;
    }
    return true;
}

// Frees a block of a span owned by another thread, without a lock. The exchange on the header lets
// only one of several frees of the same block succeed; the others return false and must not push
// it again.
bool ThreadCachedHeap::FreeRemote(void* ptr, Span* span, ThreadCache* cache, size_t& size)
{
    // The header mark makes the block not live at once; the owner takes the slot back later.
    std::atomic_ref<uint64_t> headerWord(*(uint64_t*)((char*)ptr - 8));
    uint64_t header = headerWord.load(std::memory_order_relaxed);
    do
    {
        if (IsRemoteFreed(header))
            return false;
    } while (!headerWord.compare_exchange_weak(header, kRemoteFreedHeader | (header & 1), std::memory_order_acq_rel, std::memory_order_relaxed));
    // The old header value still holds the size, which the mark has replaced in memory.
    size = (size_t)(header >> 1);
    // The release publishes the link stored in the block before the owner can find the block. A
    // failed exchange reloads head, so the link is written anew in each round.
    void* head = span->remote.load(std::memory_order_relaxed);
    do
    {
        *static_cast<void**>(ptr) = head;
    } while (!span->remote.compare_exchange_weak(head, ptr, std::memory_order_release, std::memory_order_relaxed));
    return true;
}

// Succeeds only for the owning thread and when the new size keeps both the size class and the
// padding; needs of 130 and 160 bytes, for example, share the 160-byte class. Each refusal comes
// before the first write, so the block is unchanged and can still be moved.
bool ThreadCachedHeap::ResizeInPlace(void* ptr, uint32_t* leaf, size_t size, size_t alignment, ThreadCache* cache)
{
    Span* span = SpanOfLeaf(leaf, ptr);
    if (cache == nullptr || span->owner.load(std::memory_order_relaxed) != cache || IsRemoteFreed(ReadHeader(ptr)))
        return false;
    const size_t need = GetSpanNeed(size, alignment);
    if (need == 0 || GetSizeClass(need) != span->sizeClass)
        return false;
    void* slot = GetBlockStart(ptr);
    if (GetPadding((uintptr_t)slot, alignment) != GetPaddingOf(ptr))
        return false;
    WriteBlockHeader(slot, size, alignment);
    return true;
}

// The owner field decides who owns a span; the cache's set is a small lookup beside it. If all
// ways of the set are taken, the span is simply not entered there.
void ThreadCachedHeap::TakeOwnership(ThreadCache* cache, Span* span)
{
    span->owner.store(cache, std::memory_order_relaxed);
    Span** set = cache->owned[GetOwnedSetIndex(span)];
    for (int way = 0; way < kOwnedSpanWays; ++way)
    {
        if (set[way] == kNoOwnedSpan)
        {
            set[way] = span;
            return;
        }
    }
}

// The set entry goes before the owner field, so that the cache no longer finds the span as its own
// once another thread may adopt it.
void ThreadCachedHeap::GiveUpOwnership(ThreadCache* cache, Span* span)
{
    Span** set = cache->owned[GetOwnedSetIndex(span)];
    for (int way = 0; way < kOwnedSpanWays; ++way)
    {
        if (set[way] == span)
            set[way] = kNoOwnedSpan;
    }
    span->owner.store(nullptr, std::memory_order_release);
}

void ThreadCachedHeap::MarkFull(ThreadCache* cache, Span* span)
{
    span->state = kSpanFull;
    // While a span is on the full list its used count carries this mark, so it must not be
    // compared with 0 until UnmarkFull has taken the mark off.
    span->used += kFullMark;
    Push(cache->full[span->sizeClass], span);
    ++cache->fullCount[span->sizeClass];
}

// Leaves the state at full; the caller has to place the span elsewhere next.
void ThreadCachedHeap::UnmarkFull(ThreadCache* cache, Span* span)
{
    Unlink(cache->full[span->sizeClass], span);
    --cache->fullCount[span->sizeClass];
    span->used -= kFullMark;
}

void ThreadCachedHeap::MakeCurrent(ThreadCache* cache, Span* span)
{
    span->state = kSpanCurrent;
    cache->current[span->sizeClass] = span;
}

void ThreadCachedHeap::PlaceSpanWithFreeSlots(ThreadCache* cache, Span* span)
{
    // One empty span per size class stays with the thread; further ones go back to the heap.
    span->state = kSpanAvailable;
    if (span->used == 0)
    {
        if (cache->emptyAvailable[span->sizeClass] > 0)
        {
            // Ownership ends before the span enters the pool, where another thread can take it as
            // soon as the lock is free.
            GiveUpOwnership(cache, span);
            MutexAutoLock lock(m_Mutex);
            RetireSpan(span);
            return;
        }
        ++cache->emptyAvailable[span->sizeClass];
    }
    Push(cache->available[span->sizeClass], span);
}

// Called once a slot is back in the span. A full span becomes available, and an available one that
// is now empty is placed anew, so that it is counted as the spare or retired. The current span
// stays where it is, even when empty.
bool ThreadCachedHeap::SlotReturned(ThreadCache* cache, Span* span)
{
    if (span->state == kSpanFull)
    {
        UnmarkFull(cache, span);
        PlaceSpanWithFreeSlots(cache, span);
    }
    else if (span->state == kSpanAvailable && span->used == 0)
    {
        Unlink(cache->available[span->sizeClass], span);
        PlaceSpanWithFreeSlots(cache, span);
    }
    return true;
}

void ThreadCachedHeap::SweepFullSpans(ThreadCache* cache, int sizeClass)
{
    cache->acquiredSinceSweep[sizeClass] = 0;
    for (Span* span = cache->full[sizeClass].head; span != nullptr;)
    {
        // Read first, since the span may move to another list or be released below.
        Span* next = span->next;
        // The plain load spares spans without returned blocks the costlier exchange.
        if (span->remote.load(std::memory_order_relaxed) != nullptr && TakeBackRemoteFrees(span))
        {
            UnmarkFull(cache, span);
            PlaceSpanWithFreeSlots(cache, span);
        }
        span = next;
    }
}

// Finds a span with a free slot for the class, cheapest source first: blocks returned to the
// current span, its untouched end, an available span, then the heap. With 8 full spans, they are
// searched once 2 have been acquired since the last sweep, as 2 * 4 >= 8. Null means that no
// memory was left; the class then stays on g_NoSpan.
ThreadCachedHeap::Span* ThreadCachedHeap::RefillSizeClass(ThreadCache* cache, int sizeClass)
{
    Span* span = cache->current[sizeClass];
    if (span != &g_NoSpan)
    {
        if (TakeBackRemoteFrees(span) || Carve(span))
            return span;
        MarkFull(cache, span);
        cache->current[sizeClass] = &g_NoSpan;
    }
    // Full spans are looked through for blocks other threads gave back once a quarter of their
    // number has been taken anew since the last look, so the looking costs little per span.
    if (cache->available[sizeClass].head == nullptr && cache->fullCount[sizeClass] > 0 &&
        cache->acquiredSinceSweep[sizeClass] * 4 >= cache->fullCount[sizeClass])
        SweepFullSpans(cache, sizeClass);
    if (Span* available = Pop(cache->available[sizeClass]))
    {
        // Keeps the count of empty spans in step with the list, so that the next empty span may
        // stay as the spare.
        if (available->used == 0)
            --cache->emptyAvailable[sizeClass];
        MakeCurrent(cache, available);
        return available;
    }
    ++cache->acquiredSinceSweep[sizeClass];
    span = AcquireSpan(cache, sizeClass);
    if (span != nullptr)
        MakeCurrent(cache, span);
    return span;
}

// Sets up a new or pooled span for a size class. The registry leaves are already in place and stay
// so in the pool, so only the slot data is reset.
void ThreadCachedHeap::InitializeSpan(Span* span, int sizeClass, ThreadCache* cache)
{
    span->free = nullptr;
    span->slotBytes = (uint32_t)GetSizeClassBytes(sizeClass);
    span->bump = (char*)span + kFirstSlotOffset;
    // Rounded down to whole slots, so Carve can never pass the span's end: 1000 bytes left hold 6
    // slots of 160, which end after 960.
    span->end = span->bump + (size_t)((char*)SpanBase(span) + kSpanBytes - span->bump) / span->slotBytes * span->slotBytes;
    span->used = 0;
    span->sizeClass = (uint16_t)sizeClass;
    TakeOwnership(cache, span);
    Carve(span);
}

ThreadCachedHeap::Span* ThreadCachedHeap::AcquireSpan(ThreadCache* cache, int sizeClass)
{
    MutexAutoLock lock(m_Mutex);
    // A span of this size left by a thread that went away, then an empty one, then a new one.
    while (Span* span = Pop(m_Abandoned[sizeClass]))
    {
        TakeOwnership(cache, span);
        TakeBackRemoteFrees(span);
        if (span->free != nullptr || Carve(span))
            return span;
        // An adopted span without a free slot still belongs to this thread now, so it goes to the
        // full list, where later sweeps find its returned blocks.
        MarkFull(cache, span);
    }
    if (Span* span = Pop(m_Pool))
    {
        --m_PoolCount;
        InitializeSpan(span, sizeClass, cache);
        return span;
    }
    void* memory = m_SpanSource.allocate(kSpanBytes, kSpanBytes);
    if (memory == nullptr)
        return nullptr;
    const uintptr_t base = (uintptr_t)memory;
    // Successive spans start at different offsets in their memory, so that their headers do not
    // all compete for the same cache sets. InitializeSpan measures the slots from this shifted
    // start.
    Span* span = new ((char*)memory + (m_NextSpanColour++ % kSpanColours) * kSpanColourStep) Span();
    for (int i = 0; i < kLeavesPerSpan; ++i)
    {
        // Each leaf covers 8 KiB and uses 16 words inside the span itself; the leaf it replaces is
        // saved for RestoreLeaf.
        if (!m_Registry.InstallSpanLeaf(base + ((uintptr_t)i << 13), span->leafWords + i * 16, span->replacedLeaves[i]))
        {
            // Undoes only what was installed: a failure at leaf 3 restores 2, 1 and 0.
            while (--i >= 0)
                m_Registry.RestoreLeaf(base + ((uintptr_t)i << 13), span->replacedLeaves[i]);
            span->~Span();
            m_SpanSource.release(memory);
            return nullptr;
        }
    }
    InitializeSpan(span, sizeClass, cache);
    return span;
}

// Needs m_Mutex held. A span that still has blocks in use is kept by size class, so that a later
// AcquireSpan can adopt it; blocks freed meanwhile wait on its remote list.
void ThreadCachedHeap::LeaveSpan(Span* span)
{
    TakeBackRemoteFrees(span);
    if (span->used == 0)
    {
        RetireSpan(span);
        return;
    }
    // The cache's owned sets are not updated, because DetachThreadCache destroys the cache right
    // afterwards.
    span->owner.store(nullptr, std::memory_order_release);
    span->state = kSpanAbandoned;
    Push(m_Abandoned[span->sizeClass], span);
}

// Needs m_Mutex held and a span without used slots. Up to 16 spans are kept with their leaves
// installed, ready for any size class.
void ThreadCachedHeap::RetireSpan(Span* span)
{
    span->owner.store(nullptr, std::memory_order_release);
    span->state = kSpanPooled;
    if (m_PoolCount < kMaxPooledSpans)
    {
        Push(m_Pool, span);
        ++m_PoolCount;
        return;
    }
    ReleaseSpan(span);
}

void ThreadCachedHeap::RestoreLeaves(Span* span)
{
    for (int i = 0; i < kLeavesPerSpan; ++i)
        m_Registry.RestoreLeaf(SpanBase(span) + ((uintptr_t)i << 13), span->replacedLeaves[i]);
}

void ThreadCachedHeap::ReleaseSpan(Span* span)
{
    // The leaves come out of the registry before the memory is released, because their words are
    // inside the span and a later lookup would read released memory.
    RestoreLeaves(span);
    const uintptr_t base = SpanBase(span);
    span->~Span();
    // The source gets back the address it gave out, which differs from the span's own address when
    // the span was shifted.
    m_SpanSource.release((void*)base);
}

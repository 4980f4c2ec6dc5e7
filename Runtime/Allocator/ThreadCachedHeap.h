#pragma once
// The core of the general heap. Blocks of up to 8 KiB are carved from 64 KiB spans, and each span
// belongs to one thread: that thread allocates from it and frees into it without a lock, writing
// only memory of its own (the span, the registry leaves inside the span and its thread cache).
// A block freed by another thread is marked in its header and handed back through the span's
// atomic list; the owner takes it back when it next runs short of slots of that size. Larger
// blocks, and every block of a heap without spans, come one by one from the system-heap policy
// of the subclass, under the heap's lock.
//
// Statistics: a thread cache counts its own changes and folds them into the shared fields when
// its running total rises 64 KiB above its last fold, and when it goes away; the reports add the
// counts of every cache, so they are exact whenever the threads are at rest.
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/BlockRegistry.h"
#include "Runtime/Threads/Mutex.h"

namespace detail
{
struct HeapThreadSlot;
}

class ThreadCachedHeap : public BaseAllocator
{
public:
    // Bytes of overhead counted per block: the header and the worst padding of a 16-byte alignment.
    static constexpr size_t kBlockOverhead = 23;
    static constexpr size_t kSpanBytes = 64 * 1024;
    static constexpr size_t kMaxSpanSlotBytes = 8 * 1024;
    static constexpr int kSizeClassCount = 32;
    // Heaps with spans at one time; a heap beyond them serves every block from the system heap.
    static constexpr int kMaxSpanHeaps = 8;

    struct SpanSource
    {
        void* (*allocate)(size_t size, size_t alignment);
        void (*release)(void* memory);
    };

    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return (size_t)(ReadHeader(ptr) >> 1); }
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int32_t GetNumberOfAllocations() const override;

    // Block layout inside one block of the underlying heap (at most size + alignment + 7 bytes):
    // [padding p][padding word (p << 1) | 1, only when p != 0][header (size << 1) | (p != 0)][user data].
    static size_t GetPadding(uintptr_t blockStart, size_t alignment) { return (alignment - 1) & (size_t)(-(intptr_t)(blockStart + 8)); }
    static void* WriteBlockHeader(void* blockStart, size_t size, size_t alignment);
    static size_t GetPaddingOf(const void* ptr);
    static void* GetBlockStart(const void* ptr) { return (char*)ptr - 8 - GetPaddingOf(ptr); }

    // Span slots start 8 bytes past a 16-byte boundary, so a block needs size + 8 bytes plus the
    // padding its alignment can take there; 0 when that is more than a span slot holds.
    static size_t GetSpanNeed(size_t size, size_t alignment);
    // The size class of a slot of need bytes (1 to kMaxSpanSlotBytes), and the slot bytes of a class.
    static int GetSizeClass(size_t need);
    static size_t GetSizeClassBytes(int sizeClass);

    bool HasSpans() const { return m_SpanSlot >= 0; }

    struct Span;
    struct ThreadCache;

protected:
    // spans: where spans come from; null for a heap that serves every block from the system heap.
    ThreadCachedHeap(const char* name, BlockRegistry::NodeCalloc nodeCalloc, BlockRegistry::NodeFree nodeFree, const SpanSource* spans);
    ~ThreadCachedHeap() override;

    static uint64_t ReadHeader(const void* ptr)
    {
        return std::atomic_ref<const uint64_t>(*(const uint64_t*)((const char*)ptr - 8)).load(std::memory_order_relaxed);
    }

    // The calling thread's cache for this heap (made on first use); null without spans, or when
    // the thread is past its clean-up.
    ThreadCache* GetThreadCache();
    // A registered span block of need bytes (GetSpanNeed); null when no span can be had.
    void* AllocateInSpan(ThreadCache* cache, size_t need, size_t size, size_t alignment);
    // The registry leaf of a live block of this heap, or null.
    uint32_t* FindLiveLeaf(const void* ptr, bool& spanLeaf) const;
    // Frees a span block found by FindLiveLeaf and gives its size; false when another thread
    // freed it first.
    bool FreeSpanBlock(void* ptr, uint32_t* leaf, ThreadCache* cache, size_t& size);

    // The common paths, in parts: the calling thread's cache without making one (null when it
    // has none), a slot of a span with a free one, the span of an address when the thread owns
    // it, a slot given back by its owner, and the counts (false when they are due for a fold).
    ThreadCache* PeekThreadCache() const;
    // The thread's slot for this heap: its cache is valid when the slot has this heap's identifier.
    const detail::HeapThreadSlot& GetThreadSlot() const;
    static void* TakeSlot(Span* span, size_t size, size_t alignment);
    // The same for a block that needs no padding (alignment 16: slots start 8 past a 16-byte boundary).
    static void* TakeUnpaddedSlot(Span* span, size_t size);
    // The 64 KiB block of an address; a span header lies in the first kilobyte of its block.
    static uintptr_t SpanBase(const void* ptr) { return (uintptr_t)ptr & ~(uintptr_t)(kSpanBytes - 1); }
    // The span of a block, from the registry leaf that FindLiveLeaf found for it in a span.
    static Span* SpanOfLeaf(const uint32_t* leaf, const void* ptr);
    // The thread's owned-span entries for an address (kOwnedSpanWays of them): one is the span of
    // the address when the thread owns it and the span has an entry (IsInSpanBlock tells).
    static Span* const* GetOwnedSet(const ThreadCache* cache, const void* ptr);
    static bool IsInSpanBlock(const Span* span, const void* ptr) { return (((uintptr_t)span ^ (uintptr_t)ptr) >> 16) == 0; }
    // The set of a 64 KiB block.
    static size_t GetOwnedSetIndex(const void* ptr) { return ((uintptr_t)ptr >> 16) & (kOwnedSpanSets - 1); }
    static uint32_t* GetLeaf(Span* span, const void* ptr);
    static BlockRegistry::BitRef GetSpanBit(Span* span, const void* ptr);
    // Gives a slot back to its span once the block's bit is clear; true when the span then needs
    // SlotReturned (it was full, or is now empty and not the current span of its size class).
    static bool ReturnSlot(Span* span, void* ptr, uint64_t header);
    static bool CountAllocation(ThreadCache* cache, size_t size);
    static void CountFree(ThreadCache* cache, size_t size);
    void FoldThreadStatistics(ThreadCache* cache);
    // The fold after an allocation, handing on its block.
    void* FoldThreadStatistics(ThreadCache* cache, void* ptr);
    // A slot came back to a span that was full or is now empty: the span moves between lists (true).
    bool SlotReturned(ThreadCache* cache, Span* span);
    // The remote-freed header with either padding bit: the two highest 64-bit values.
    static bool IsRemoteFreed(uint64_t header) { return header >= ~(uint64_t)1; }
    // Resizes a span block within its slot when the calling thread owns it and the new block has
    // the slot's size class and the same padding.
    bool ResizeInPlace(void* ptr, uint32_t* leaf, size_t size, size_t alignment, ThreadCache* cache);
    // Statistics of countDelta blocks and sizeDelta bytes: counted by the thread's cache or, without
    // one, in the shared fields.
    void Count(ThreadCache* cache, int64_t sizeDelta, int32_t countDelta);

    // Blocks served one by one: their registry entries, under m_Mutex.
    bool RegisterDirect(const void* ptr);
    bool UnregisterDirect(const void* ptr);

    mutable Mutex m_Mutex;

private:
    enum SpanState : uint8_t
    {
        kSpanCurrent,
        kSpanAvailable,
        kSpanFull,
        kSpanAbandoned,
        kSpanPooled,
    };
    struct SpanList
    {
        Span* head = nullptr;
    };
    static constexpr int kLeavesPerSpan = (int)(kSpanBytes >> 13);
    static constexpr int kOwnedSpanSets = 64;
    static constexpr int kOwnedSpanWays = 2;
    static constexpr int32_t kFullMark = 1 << 30;
    // In the last 64 KiB of the address space, where no block of a user pointer lies.
    static inline Span* const kNoOwnedSpan = reinterpret_cast<Span*>(~(uintptr_t)0);
    // Span headers start at one of 16 steps of 64 bytes into their block, in turn: headers at
    // one offset in every 64 KiB block would all fall in the same few sets of the caches, and
    // a thread's current spans would keep evicting each other's headers, leaves and first slots.
    static constexpr size_t kSpanColourStep = 64;
    static constexpr int kSpanColours = 16;
    static constexpr int64_t kFoldBytes = 64 * 1024;
    // A header that no live span block has (its size is above any slot); bit 0 keeps the padding bit.
    static constexpr uint64_t kRemoteFreedHeader = ~(uint64_t)1;

    struct PendingCounts
    {
        int64_t allocated = 0;
        int64_t count = 0;
        // The most any cache's running total stood above its current value since its last fold.
        int64_t peakRise = 0;
    };
    // Reports read the shared fields and the counts of every cache together, under both locks.
    struct PendingReport
    {
        explicit PendingReport(const ThreadCachedHeap& heap);
        MutexAutoLock m_CachesLock;
        AutoLockT<ReadWriteSpinLock> m_StatisticsLock;
        PendingCounts m_Counts;
    };

    static bool SpanBlockIsLive(uintptr_t address);
    static void Push(SpanList& list, Span* span);
    static void Unlink(SpanList& list, Span* span);
    static Span* Pop(SpanList& list);

    ThreadCache* AttachThreadCache();
    void DetachThreadCache(ThreadCache* cache);
    static void ReleaseThreadCaches();
    friend struct ThreadCacheExit;

    // Slow paths of the calling thread's own spans.
    Span* RefillSizeClass(ThreadCache* cache, int sizeClass);
    Span* AcquireSpan(ThreadCache* cache, int sizeClass);
    bool TakeBackRemoteFrees(Span* span);
    static bool Carve(Span* span);
    void SweepFullSpans(ThreadCache* cache, int sizeClass);
    void PlaceSpanWithFreeSlots(ThreadCache* cache, Span* span);
    void MakeCurrent(ThreadCache* cache, Span* span);
    // A full span sits in its thread's full list and carries kFullMark in its used count, so
    // that one test on the count after a free catches both a full span and an empty one.
    static void MarkFull(ThreadCache* cache, Span* span);
    static void UnmarkFull(ThreadCache* cache, Span* span);
    static void TakeOwnership(ThreadCache* cache, Span* span);
    static void GiveUpOwnership(ThreadCache* cache, Span* span);
    // Under m_Mutex.
    void InitializeSpan(Span* span, int sizeClass, ThreadCache* cache);
    void RetireSpan(Span* span);
    void ReleaseSpan(Span* span);
    void RestoreLeaves(Span* span);
    void LeaveSpan(Span* span);
    bool FreeRemote(void* ptr, Span* span, ThreadCache* cache, size_t& size);

    BlockRegistry m_Registry;
    BlockRegistry::NodeCalloc m_NodeCalloc;
    BlockRegistry::NodeFree m_NodeFree;
    SpanSource m_SpanSource{};
    int m_SpanSlot = -1;
    // m_SpanSlot, or for a heap without spans the thread slot that always stays empty.
    int m_ThreadSlot = kMaxSpanHeaps;
    // Under m_Mutex: the thread caches, spans whose thread went away, empty spans kept for reuse.
    ThreadCache* m_Caches = nullptr;
    SpanList m_Abandoned[kSizeClassCount];
    SpanList m_Pool;
    int m_PoolCount = 0;
    // The colour of the next span made (under m_Mutex).
    uint32_t m_NextSpanColour = 0;
};

struct ThreadCachedHeap::Span
{
    // Written by the owning thread only (or under m_Mutex while the span has no owner).
    void* free = nullptr;
    char* bump = nullptr;
    char* end = nullptr;
    uint32_t slotBytes = 0;
    int32_t used = 0;
    uint16_t sizeClass = 0;
    SpanState state = kSpanCurrent;
    Span* previous = nullptr;
    Span* next = nullptr;
    std::atomic<ThreadCache*> owner{nullptr};
    // The registry leaves of the span's address range live in the span, one after the other, so
    // that they read as one bitmap of the span (a span leaf keeps no count: the word after its
    // 16 is the next leaf's first). The leaves they replaced in the registry (null for none) go
    // back when the span goes away.
    uint32_t leafWords[kLeavesPerSpan * 16 + 1] = {};
    uint32_t* replacedLeaves[kLeavesPerSpan] = {};
    // Blocks freed by other threads (linked through their user data), on a line of their own.
    alignas(64) std::atomic<void*> remote{nullptr};
};

struct ThreadCachedHeap::ThreadCache
{
    Span* current[kSizeClassCount];
    // Spans this thread owns, by the address of their 64 KiB block: each block number has a set of
    // two entries, so that two spans of one set (as the system heap's placement often makes) are
    // both found at once; a span whose set is full is found through the registry instead. An
    // empty entry holds kNoOwnedSpan, whose block holds no block of a user pointer.
    Span* owned[kOwnedSpanSets][kOwnedSpanWays];
    // Counts not yet folded into the shared fields: written by the owning thread, read by reports.
    std::atomic<int64_t> pendingAllocated{0};
    std::atomic<int64_t> pendingPeak{0};
    std::atomic<int32_t> pendingCount{0};
    SpanList available[kSizeClassCount];
    SpanList full[kSizeClassCount];
    int32_t fullCount[kSizeClassCount] = {};
    int32_t acquiredSinceSweep[kSizeClassCount] = {};
    int32_t emptyAvailable[kSizeClassCount] = {};
    ThreadCache* previous = nullptr;
    ThreadCache* next = nullptr;
};

namespace detail
{
struct HeapThreadSlot
{
    int32_t heapIdentifier;
    ThreadCachedHeap::ThreadCache* cache;
};
// Per thread and heap slot: the cache, valid while the heap in the slot has that identifier.
// The entry after the last stays empty: heaps without spans look there.
extern constinit thread_local HeapThreadSlot t_HeapThreadSlots[ThreadCachedHeap::kMaxSpanHeaps + 1] __attribute__((tls_model("initial-exec")));
extern constinit ThreadCachedHeap::Span g_NoSpan;
}

inline size_t ThreadCachedHeap::GetSpanNeed(size_t size, size_t alignment)
{
    if ((size | alignment) > kMaxSpanSlotBytes)
        return 0;
    const size_t need = size + 8 + ((alignment - 1) & ~(size_t)15);
    return need <= kMaxSpanSlotBytes ? need : 0;
}

namespace detail
{
// 16-byte steps up to 128, then four classes per doubling.
constexpr int ComputeSizeClass(size_t need)
{
    if (need <= 128)
        return need == 0 ? 0 : (int)((need - 1) >> 4);
    const int bits = 63 - __builtin_clzll(need - 1);
    return 8 + (bits - 7) * 4 + (int)(((need - 1) >> (bits - 2)) & 3);
}
struct SizeClassTable
{
    uint8_t classOfGranule[ThreadCachedHeap::kMaxSpanSlotBytes / 16 + 1];
};
constexpr SizeClassTable MakeSizeClassTable()
{
    SizeClassTable table{};
    for (size_t granule = 0; granule <= ThreadCachedHeap::kMaxSpanSlotBytes / 16; ++granule)
        table.classOfGranule[granule] = (uint8_t)ComputeSizeClass(granule * 16);
    return table;
}
inline constexpr SizeClassTable kSizeClassTable = MakeSizeClassTable();
}

inline int ThreadCachedHeap::GetSizeClass(size_t need)
{
    return detail::kSizeClassTable.classOfGranule[(need + 15) >> 4];
}

inline ThreadCachedHeap::ThreadCache* ThreadCachedHeap::GetThreadCache()
{
    ThreadCache* cache = PeekThreadCache();
    return cache != nullptr || !HasSpans() ? cache : AttachThreadCache();
}

inline void* ThreadCachedHeap::WriteBlockHeader(void* blockStart, size_t size, size_t alignment)
{
    char* start = static_cast<char*>(blockStart);
    const size_t padding = GetPadding((uintptr_t)start, alignment);
    char* user = start + padding + 8;
    if (__builtin_expect(padding != 0, 0))
    {
        if (padding >= 5)
            memset(start, 0xAB, padding - 4);
        const uint32_t paddingWord = (uint32_t)((padding << 1) | 1);
        memcpy(user - 12, &paddingWord, 4);
    }
    const uint64_t header = ((uint64_t)size << 1) | (padding != 0 ? 1 : 0);
    memcpy(user - 8, &header, 8);
    return user;
}

inline size_t ThreadCachedHeap::GetPaddingOf(const void* ptr)
{
    if ((ReadHeader(ptr) & 1) == 0)
        return 0;
    uint32_t paddingWord;
    memcpy(&paddingWord, (const char*)ptr - 12, 4);
    return paddingWord >> 1;
}

inline uint32_t* ThreadCachedHeap::GetLeaf(Span* span, const void* ptr)
{
    return span->leafWords + (((uintptr_t)ptr >> 13) & (kLeavesPerSpan - 1)) * 16;
}

inline BlockRegistry::BitRef ThreadCachedHeap::GetSpanBit(Span* span, const void* ptr)
{
    return {span->leafWords + (((uintptr_t)ptr >> 9) & (kLeavesPerSpan * 16 - 1)), (uint32_t)((uintptr_t)ptr >> 4) & 31};
}

inline const detail::HeapThreadSlot& ThreadCachedHeap::GetThreadSlot() const
{
    return detail::t_HeapThreadSlots[m_ThreadSlot];
}

inline ThreadCachedHeap::ThreadCache* ThreadCachedHeap::PeekThreadCache() const
{
    const detail::HeapThreadSlot& slot = GetThreadSlot();
    return slot.heapIdentifier == GetAllocatorIdentifier() ? slot.cache : nullptr;
}

inline void* ThreadCachedHeap::TakeSlot(Span* span, size_t size, size_t alignment)
{
    void* slot = span->free;
    span->free = *static_cast<void**>(slot);
    ++span->used;
    void* user = WriteBlockHeader(slot, size, alignment);
    BlockRegistry::SetSpanBit(GetLeaf(span, user), (uintptr_t)user);
    return user;
}

inline void* ThreadCachedHeap::TakeUnpaddedSlot(Span* span, size_t size)
{
    void* slot = span->free;
    span->free = *static_cast<void**>(slot);
    ++span->used;
    const uint64_t header = (uint64_t)size << 1;
    memcpy(slot, &header, 8);
    void* user = (char*)slot + 8;
    const BlockRegistry::BitRef bit = GetSpanBit(span, user);
    bit.Store(bit.Set(bit.Load()));
    return user;
}

inline void* ThreadCachedHeap::AllocateInSpan(ThreadCache* cache, size_t need, size_t size, size_t alignment)
{
    const int sizeClass = GetSizeClass(need);
    Span* span = cache->current[sizeClass];
    if (span->free == nullptr && (span = RefillSizeClass(cache, sizeClass)) == nullptr)
        return nullptr;
    return TakeSlot(span, size, alignment);
}

inline ThreadCachedHeap::Span* const* ThreadCachedHeap::GetOwnedSet(const ThreadCache* cache, const void* ptr)
{
    // The set's byte offset straight from the address bits (one shift and one mask).
    constexpr size_t kSetBytes = sizeof(cache->owned[0]);
    static_assert((kSetBytes & (kSetBytes - 1)) == 0 && kSetBytes <= kSpanBytes, "owned-span sets are a power of two of bytes");
    const size_t offset = ((uintptr_t)ptr / (kSpanBytes / kSetBytes)) & ((kOwnedSpanSets - 1) * kSetBytes);
    return reinterpret_cast<Span* const*>(reinterpret_cast<const char*>(cache->owned) + offset);
}

inline ThreadCachedHeap::Span* ThreadCachedHeap::SpanOfLeaf(const uint32_t* leaf, const void* ptr)
{
    const uint32_t* first = leaf - (((uintptr_t)ptr >> 13) & (kLeavesPerSpan - 1)) * 16;
    return (Span*)((const char*)first - offsetof(Span, leafWords));
}

inline bool ThreadCachedHeap::ReturnSlot(Span* span, void* ptr, uint64_t header)
{
    void* slot = (header & 1) == 0 ? (char*)ptr - 8 : GetBlockStart(ptr);
    *static_cast<void**>(slot) = span->free;
    span->free = slot;
    const int32_t used = span->used - 1;
    span->used = used;
    // One test catches both a full span and an empty one; the current span stays where it is
    // when it empties.
    return (uint32_t)(used - 1) >= (uint32_t)(kFullMark - 1) && span->state != kSpanCurrent;
}

inline bool ThreadCachedHeap::CountAllocation(ThreadCache* cache, size_t size)
{
    const int64_t allocated = cache->pendingAllocated.load(std::memory_order_relaxed) + (int64_t)size;
    cache->pendingAllocated.store(allocated, std::memory_order_relaxed);
    cache->pendingCount.store(cache->pendingCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (allocated <= cache->pendingPeak.load(std::memory_order_relaxed))
        return true;
    cache->pendingPeak.store(allocated, std::memory_order_relaxed);
    return allocated < kFoldBytes;
}

inline void ThreadCachedHeap::CountFree(ThreadCache* cache, size_t size)
{
    cache->pendingAllocated.store(cache->pendingAllocated.load(std::memory_order_relaxed) - (int64_t)size, std::memory_order_relaxed);
    cache->pendingCount.store(cache->pendingCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

inline uint32_t* ThreadCachedHeap::FindLiveLeaf(const void* ptr, bool& spanLeaf) const
{
    const uintptr_t address = (uintptr_t)ptr;
    // Blocks start on 16-byte boundaries; any other address is inside some block at best.
    if (ptr == nullptr || (address & 15) != 0)
        return nullptr;
    uint32_t* leaf = m_Registry.FindLeaf(address, spanLeaf);
    if (leaf == nullptr || !BlockRegistry::TestBit(leaf, address))
        return nullptr;
    return leaf;
}

inline bool ThreadCachedHeap::FreeSpanBlock(void* ptr, uint32_t* leaf, ThreadCache* cache, size_t& size)
{
    Span* span = SpanOfLeaf(leaf, ptr);
    const uint64_t header = ReadHeader(ptr);
    if (cache == nullptr || span->owner.load(std::memory_order_relaxed) != cache || IsRemoteFreed(header))
        return FreeRemote(ptr, span, cache, size);
    size = (size_t)(header >> 1);
    BlockRegistry::ClearSpanBit(leaf, (uintptr_t)ptr);
    if (ReturnSlot(span, ptr, header))
        SlotReturned(cache, span);
    return true;
}

inline void ThreadCachedHeap::Count(ThreadCache* cache, int64_t sizeDelta, int32_t countDelta)
{
    if (cache == nullptr)
    {
        const int64_t overhead = (int64_t)countDelta * (int64_t)kBlockOverhead;
        UpdateStatistics(sizeDelta, overhead, sizeDelta + overhead, countDelta);
        return;
    }
    const int64_t allocated = cache->pendingAllocated.load(std::memory_order_relaxed) + sizeDelta;
    cache->pendingAllocated.store(allocated, std::memory_order_relaxed);
    cache->pendingCount.store(cache->pendingCount.load(std::memory_order_relaxed) + countDelta, std::memory_order_relaxed);
    if (allocated > cache->pendingPeak.load(std::memory_order_relaxed))
    {
        cache->pendingPeak.store(allocated, std::memory_order_relaxed);
        if (allocated >= kFoldBytes)
            FoldThreadStatistics(cache);
    }
}

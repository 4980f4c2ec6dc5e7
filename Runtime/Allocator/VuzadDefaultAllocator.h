#pragma once
// The general heap: every block carries an allocation header, and a radix tree over the address
// bits records the start of every live block, so that "is this mine" is four indexed loads and
// never touches memory the allocator does not own. Blocks of up to 8 KiB come from per-thread
// spans (ThreadCachedHeap) when the low-level policy can hand out aligned memory; every other
// block is one block of the policy. Each 4 GiB window of the address space has its own tree;
// the window table starts with five records and grows, so where the system puts a block never
// makes it unservable.
#include <cstring>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/ThreadCachedHeap.h"

// Under AddressSanitizer every block is a block of the system heap, so that the sanitizer sees
// each one (overruns, use after free and leaks).
#if defined(__SANITIZE_ADDRESS__)
#define VZ_HEAP_SEEN_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VZ_HEAP_SEEN_BY_SANITIZER 1
#endif
#endif

template<class LLAllocator>
class VuzadDefaultAllocator : public ThreadCachedHeap
{
public:
    explicit VuzadDefaultAllocator(const char* name)
        : ThreadCachedHeap(name, &LLAllocator::Calloc, &LLAllocator::Free, GetSpanSource())
    {
    }

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;

private:
    // Spans come from the policy's aligned allocation, when it has one.
    static const SpanSource* GetSpanSource();
    // The paths past the calling thread's own spans.
    __attribute__((noinline)) void* AllocateSlow(size_t size, size_t alignment);
    __attribute__((noinline)) bool TryDeallocateSlow(void* ptr);
    // A registered block of the policy, without statistics.
    void* AllocateDirect(size_t size, size_t alignment);
    void* ReallocateDirect(void* ptr, size_t size, size_t alignment, ThreadCache* cache);
};

template<class LLAllocator>
const ThreadCachedHeap::SpanSource* VuzadDefaultAllocator<LLAllocator>::GetSpanSource()
{
#if defined(VZ_HEAP_SEEN_BY_SANITIZER)
    return nullptr;
#else
    if constexpr (requires { LLAllocator::MallocAligned(size_t(), size_t()); })
    {
        static constexpr SpanSource kSource = {&LLAllocator::MallocAligned, &LLAllocator::Free};
        return &kSource;
    }
    else
    {
        return nullptr;
    }
#endif
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::AllocateDirect(size_t size, size_t alignment)
{
    void* block = LLAllocator::Malloc(size + alignment + 7);
    if (block == nullptr)
        return nullptr;
    void* user = WriteBlockHeader(block, size, alignment);
    {
        MutexAutoLock lock(m_Mutex);
        if (RegisterDirect(user))
            return user;
    }
    // A block the registry cannot record could never be found again: refuse it.
    LLAllocator::Free(block);
    return nullptr;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::Allocate(size_t size, size_t alignment)
{
    // The common case (16-byte alignment, a span with a free slot) makes no call: every way out
    // of it hands over to one slow path.
    const detail::HeapThreadSlot& slot = GetThreadSlot();
    if (__builtin_expect(slot.heapIdentifier != GetAllocatorIdentifier() || alignment != 16 || size > kMaxSpanSlotBytes - 8, 0))
        return AllocateSlow(size, alignment);
    ThreadCache* cache = slot.cache;
    Span* span = cache->current[GetSizeClass(size + 8)];
    if (__builtin_expect(span->free == nullptr, 0))
        return AllocateSlow(size, alignment);
    void* ptr = TakeUnpaddedSlot(span, size);
    if (__builtin_expect(!CountAllocation(cache, size), 0))
        return FoldThreadStatistics(cache, ptr);
    return ptr;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::AllocateSlow(size_t size, size_t alignment)
{
    ThreadCache* cache = GetThreadCache();
    const size_t need = GetSpanNeed(size, alignment);
    void* ptr = need != 0 && cache != nullptr ? AllocateInSpan(cache, need, size, alignment) : nullptr;
    if (ptr == nullptr && (ptr = AllocateDirect(size, alignment)) == nullptr)
        return nullptr;
    Count(cache, (int64_t)size, 1);
    return ptr;
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::TryDeallocate(void* ptr)
{
    // As Allocate: the common free (a block of a span this thread owns) makes no call but the
    // rare one that moves its span between the thread's lists.
    const detail::HeapThreadSlot& slot = GetThreadSlot();
    if (__builtin_expect(slot.heapIdentifier != GetAllocatorIdentifier(), 0))
        return TryDeallocateSlow(ptr);
    ThreadCache* cache = slot.cache;
    Span* const* owned = GetOwnedSet(cache, ptr);
    Span* span = owned[0];
    if (__builtin_expect(!IsInSpanBlock(span, ptr), 0))
    {
        span = owned[1];
        if (!IsInSpanBlock(span, ptr))
            return TryDeallocateSlow(ptr);
    }
    // The header is read before the alignment is known: the 8 bytes before any address inside a
    // block of some allocator lie inside this span (its first bytes are its own header).
    const BlockRegistry::BitRef bit = GetSpanBit(span, ptr);
    const uint32_t word = bit.Load();
    const uint64_t header = ReadHeader(ptr);
    if (__builtin_expect(((uintptr_t)ptr & 15) != 0 || !bit.IsSet(word) || IsRemoteFreed(header), 0))
        return false;
    bit.Store(bit.Cleared(word));
    const bool moveSpan = ReturnSlot(span, ptr, header);
    CountFree(cache, (size_t)(header >> 1));
    if (__builtin_expect(moveSpan, 0))
        return SlotReturned(cache, span);
    return true;
}

template<class LLAllocator>
bool VuzadDefaultAllocator<LLAllocator>::TryDeallocateSlow(void* ptr)
{
    ThreadCache* cache = GetThreadCache();
    bool spanLeaf;
    uint32_t* leaf = FindLiveLeaf(ptr, spanLeaf);
    if (leaf == nullptr)
        return false;
    size_t size;
    if (spanLeaf)
    {
        if (!FreeSpanBlock(ptr, leaf, cache, size))
            return false;
    }
    else
    {
        size = GetPtrSize(ptr);
        {
            MutexAutoLock lock(m_Mutex);
            if (!UnregisterDirect(ptr))
                return false;
        }
        LLAllocator::Free(GetBlockStart(ptr));
    }
    Count(cache, -(int64_t)size, -1);
    return true;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    bool spanLeaf;
    uint32_t* leaf = FindLiveLeaf(ptr, spanLeaf);
    if (leaf == nullptr)
        return nullptr;
    ThreadCache* cache = GetThreadCache();
    if (!spanLeaf)
        return ReallocateDirect(ptr, size, alignment, cache);

    const size_t oldSize = GetPtrSize(ptr);
    if (!ResizeInPlace(ptr, leaf, size, alignment, cache))
    {
        // A new block, the kept contents copied, the old slot freed; counted as one resize.
        const size_t need = GetSpanNeed(size, alignment);
        void* result = need != 0 && cache != nullptr ? AllocateInSpan(cache, need, size, alignment) : nullptr;
        if (result == nullptr && (result = AllocateDirect(size, alignment)) == nullptr)
            return nullptr;
        memcpy(result, ptr, oldSize < size ? oldSize : size);
        size_t freedSize;
        FreeSpanBlock(ptr, leaf, cache, freedSize);
        ptr = result;
    }
    Count(cache, (int64_t)size - (int64_t)oldSize, 0);
    return ptr;
}

template<class LLAllocator>
void* VuzadDefaultAllocator<LLAllocator>::ReallocateDirect(void* ptr, size_t size, size_t alignment, ThreadCache* cache)
{
    const size_t oldSize = GetPtrSize(ptr);
    const size_t oldPadding = GetPaddingOf(ptr);
    const size_t keptSize = oldSize < size ? oldSize : size;
    {
        MutexAutoLock lock(m_Mutex);
        if (!UnregisterDirect(ptr))
            return nullptr;
    }
    // The system block must still hold the kept data at its old offset until it is moved.
    size_t blockSize = size + alignment + 7;
    if (blockSize < oldPadding + 8 + keptSize)
        blockSize = oldPadding + 8 + keptSize;
    char* block = static_cast<char*>(LLAllocator::Realloc((char*)ptr - 8 - oldPadding, blockSize));
    if (block == nullptr)
    {
        // The old block is still valid: it is recorded again (its leaf is still in place).
        MutexAutoLock lock(m_Mutex);
        RegisterDirect(ptr);
        return nullptr;
    }
    const size_t padding = GetPadding((uintptr_t)block, alignment);
    if (padding != oldPadding)
        memmove(block + padding + 8, block + oldPadding + 8, keptSize);
    void* user = WriteBlockHeader(block, size, alignment);
    bool registered;
    {
        MutexAutoLock lock(m_Mutex);
        registered = RegisterDirect(user);
    }
    // When the registry could not record it (the system heap is exhausted), the old block is gone,
    // so the data stays where it is: the caller keeps a valid block that this allocator no longer
    // owns (its free will be reported and leave it alone).
    if (registered)
        Count(cache, (int64_t)size - (int64_t)oldSize, 0);
    else
        Count(cache, -(int64_t)oldSize, -1);
    return user;
}

extern template class VuzadDefaultAllocator<LowLevelAllocator>;

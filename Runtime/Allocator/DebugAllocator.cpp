/*
 * Maps each block separately and places its data up against the mapping's last page, which serves
 * as the guard. Allocate gets a range from MapPages, protects the guard, writes a header in front
 * of the user data and then enters the user pointer in the registry. Deallocate uses the registry
 * to accept a pointer and the header to find its mapping. Reallocate is built from these two, so a
 * block changes its address even when it shrinks.
 */
#include "Runtime/Allocator/DebugAllocator.h"
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
inline uintptr_t RoundUp(uintptr_t value, size_t granule)
{
    return (value + granule - 1) / granule * granule;
}

#ifndef MAP_FIXED_NOREPLACE
// Without the flag, mmap takes the address as a mere hint, so MapPages has to check where the
// mapping landed.
#define MAP_FIXED_NOREPLACE 0
#endif
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize((size_t)getpagesize())
    , m_Granule(m_PageSize)
{
    // The address hint starts at the end of a probe page that is mapped and released at once.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    uintptr_t hint = 0;
    if (probe != MAP_FAILED)
    {
        hint = (uintptr_t)probe + m_PageSize;
        munmap(probe, m_PageSize);
    }
    m_NextAddress.store(hint);
}

DebugAllocator::~DebugAllocator()
{
    m_Blocks.ReleaseMemory();
}

char* DebugAllocator::MapPages(size_t total)
{
    for (int attempt = 0; attempt < 32; ++attempt)
    {
        // The first attempt advances by exactly total; later ones add 1, 3, 7 and more pages to
        // get past ranges already in use. The atomic add gives concurrent callers separate ranges.
        const uintptr_t step = RoundUp(total + (m_PageSize << attempt) - m_PageSize, m_Granule);
        const uintptr_t wish = m_NextAddress.fetch_add(step);
        void* memory = mmap((void*)wish, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (memory == MAP_FAILED)
            continue;
        // Only addresses past the hint are accepted, so a freed range is never handed out again.
        if ((uintptr_t)memory + m_Granule >= wish)
            return (char*)memory;
        munmap(memory, total);
    }
    return nullptr;
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    // Room for the guard page, the 16-byte header and the loss from aligning down. With 4096-byte
    // pages, size 100 and alignment 16 the bound is 8223, total is 8192, and the user data starts
    // at offset 3984, ending 12 bytes before the guard.
    const size_t slackBound = alignment + 2 * m_PageSize + 15;
    // The header keeps offset and slack in 16 bits, so a large alignment is refused; the second
    // test keeps the sum below from wrapping.
    if (slackBound > UINT16_MAX || size > SIZE_MAX - slackBound)
        return nullptr;
    const size_t total = (size + slackBound) / m_PageSize * m_PageSize;
    char* mapping = MapPages(total);
    if (mapping == nullptr)
        return nullptr;

    char* guard = mapping + total - m_PageSize;
    if (m_ProtectionMode == kProtectionInaccessible)
    {
        mprotect(guard, m_PageSize, PROT_NONE);
        madvise(guard, m_PageSize, MADV_DONTNEED);
    }
    else if (m_ProtectionMode == kProtectionReadOnly)
    {
        mprotect(guard, m_PageSize, PROT_READ);
    }

    // The mask needs a power-of-two alignment.
    char* user = (char*)((uintptr_t)(guard - size) & ~(uintptr_t)(alignment - 1));
    Header* header = HeaderOf(user);
    header->size = size;
    header->offset = (uint16_t)(user - mapping);
    header->slack = (uint16_t)(total - size);
    header->tag = kLiveTag;
    if (!m_Blocks.Add(user))
    {
        munmap(mapping, total);
        return nullptr;
    }
    MutexAutoLock lock(m_Mutex);
    RegisterAllocation(size, total - size);
    return user;
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    // On failure the old block stays valid and unchanged.
    void* result = Allocate(size, alignment);
    if (ptr != nullptr && result != nullptr)
    {
        const size_t oldSize = GetPtrSize(ptr);
        memcpy(result, ptr, oldSize < size ? oldSize : size);
        Deallocate(ptr);
    }
    return result;
}

void DebugAllocator::Deallocate(void* ptr)
{
    // Remove succeeds once per block, so a second free returns here before it can read the
    // unmapped header.
    if (ptr == nullptr || !m_Blocks.Remove(ptr))
        return;
    Header* header = HeaderOf(ptr);
    // These values lie inside the mapping and must be read before munmap; size plus slack gives
    // back total.
    const size_t size = (size_t)header->size;
    const size_t slack = header->slack;
    char* mapping = (char*)ptr - header->offset;
    header->tag = 0;
    {
        MutexAutoLock lock(m_Mutex);
        RegisterDeallocation(size, slack);
    }
    munmap(mapping, size + slack);
}

bool DebugAllocator::Contains(const void* ptr) const
{
    return ptr != nullptr && m_Blocks.Contains(ptr) && HeaderOf(ptr)->tag == kLiveTag;
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    return (size_t)HeaderOf(ptr)->size;
}

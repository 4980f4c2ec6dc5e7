#pragma once
// Puts every allocation in its own pages with a guard page right behind the user data, and
// never hands an address range out twice, so overruns and uses after free fault at once.
#include <atomic>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/PointerRegistry.h"
#include "Runtime/Threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kLiveTag = 0xD09F00D;

    // Guard page protection: 0 none, 1 read-only, 2 inaccessible.
    enum ProtectionMode : int32_t
    {
        kProtectionNone = 0,
        kProtectionReadOnly = 1,
        kProtectionInaccessible = 2,
    };

    explicit DebugAllocator(const char* name);
    ~DebugAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

    void SetProtectionMode(int32_t mode) { m_ProtectionMode = mode; }
    int32_t GetProtectionMode() const { return m_ProtectionMode; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    // The 16 bytes before the user data.
    struct Header
    {
        uint64_t size;
        uint16_t offset; // from the mapping's start to the user data
        uint16_t slack;  // mapping size minus the requested size
        uint32_t tag;
    };
    static Header* HeaderOf(const void* ptr) { return (Header*)((char*)ptr - sizeof(Header)); }
    char* MapPages(size_t total);

    size_t m_PageSize;
    size_t m_Granule;
    int32_t m_ProtectionMode = kProtectionInaccessible;
    Mutex m_Mutex;
    std::atomic<uintptr_t> m_NextAddress;
    // The user pointers of live blocks: a foreign pointer is never read to look for the tag.
    PointerRegistry m_Blocks;
};

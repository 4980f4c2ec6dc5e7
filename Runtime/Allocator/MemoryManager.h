#pragma once
// Process-wide entry points of the labelled memory manager. Every allocation passes a label,
// size, alignment (at least 16 after normalisation), an options word and its source.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/SourceLocation.h"
#include "Runtime/Threads/Mutex.h"

enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocNullOnFailure = 1, // return null instead of the out-of-memory report
};

inline void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
inline void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
inline void FreeWithLabel(void* ptr, MemLabelId label);
inline void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int32_t line);
inline void DeleteWithLabel(void* ptr, MemLabelId label, size_t alignment, const char* file, int32_t line);

// Main thread, once, first thing at start-up: switches from the bootstrap heap to the real allocators.
void InitializeMemory();
// Main thread, last thing at shutdown: back to the bootstrap state.
void CleanupMemory();

#define VZ_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__)
#define VZ_MALLOC(label, size) VZ_MALLOC_ALIGNED(label, size, 16)
#define VZ_REALLOC_ALIGNED(label, ptr, size, align)                                                                                                  \
    ReallocateWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__)
#define VZ_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Placement construction under a label; the object is destroyed with VZ_DELETE and the same label.
#define VZ_NEW(type, label) new (NewWithLabel(sizeof(type), (label), alignof(type), VZ_SOURCE_UNIT, __LINE__)) type

template<typename T>
inline void DeleteObjectWithLabel(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}
#define VZ_DELETE(object, label) DeleteObjectWithLabel((object), (label))

// ---------------------------------------------------------------------------------------------
// The memory manager: maps every label to the allocator that serves it. It starts in a bootstrap
// state (the system-heap wrapper serves everything), switches to the real allocators when the main
// thread initialises memory and falls back to the bootstrap state at shutdown.

class IphoneNewLabelAllocator;
class StartupArena;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr size_t kStartupArenaSize = 24448;
    static constexpr size_t kMainThreadTempStackSize = 1024 * 1024;

    // Places the bootstrap allocator in the arena; every named label is served by it.
    explicit MemoryManager(StartupArena& arena);

    // The common cases (an active manager, a named label other than TempAlloc) are inline.
    void* Allocate(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
    void Deallocate(void* ptr, MemLabelId label);
    // Global new and delete (label NewDelete, alignment 16, line 0; new takes size 0 as 4 and,
    // as it never returns null, reports a failure even before activation). While the process's
    // manager is active and the system-heap wrapper serves the label, that allocator is called by
    // its own type, without a virtual call; in every other state these are the manager's Allocate
    // and Deallocate. Defined with the global operators, their only callers.
    static inline void* AllocateNewDelete(size_t size, const char* file);
    static inline void DeallocateNewDelete(void* ptr) noexcept;

    BaseAllocator* GetAllocator(MemLabelId label);
    MemLabelId GetAliasedLabel(MemLabelId label) const;
    BaseAllocator* FindAllocatorContaining(const void* ptr);
    // Listed allocators first, then the custom slots; null for an empty slot.
    BaseAllocator* GetAllocatorAtIndex(int index);
    int GetAllocatorCount() const { return m_AllocatorCount; }
    int GetCustomAllocatorCount() const { return m_CustomAllocatorCount; }
    BaseAllocator* GetBootstrapAllocator() const { return m_BootstrapAllocator; }
    BaseAllocator* GetThreadTempAllocator() const { return m_ThreadTempAllocator; }
    // Serves label TempAlloc (requests, frees and ownership queries) from the given allocator in
    // place of the current one and returns the one replaced; putting that back restores the
    // threads' temporary stacks. For tests that watch temporary memory, while no other thread
    // allocates.
    BaseAllocator* ExchangeThreadTempAllocator(BaseAllocator* allocator)
    {
        BaseAllocator* previous = m_ThreadTempAllocator;
        m_ThreadTempAllocator = allocator;
        return previous;
    }
    // The allocators that serve the named labels, and the one that serves the threads' temporary
    // stacks (label TempAlloc).
    struct LabelRouting
    {
        BaseAllocator* labels[kMemLabelCount];
        BaseAllocator* threadTemp;
    };
    void GetLabelRouting(LabelRouting& routing) const;
    // Serves every named label through the routing's allocators in place of the current ones and
    // hands the replaced routing back in it; exchanging that back restores the manager. While
    // label NewDelete is not served by the allocator the default set-up made for it, global new
    // and delete take the labelled path, so they pass the routing's allocator too. For tests that
    // watch every allocation (forwarders in front of the real allocators), while no other thread
    // allocates; the single-allocator set-up's own calls to its allocator are not redirected.
    void ExchangeLabelRouting(LabelRouting& routing);
    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool IsMemoryInitialized() const { return m_MemoryInitialized; }
    bool IsSingleAllocator() const { return m_SingleAllocator; }

    // Start-up, run by the main thread's ThreadInitialize: the debug allocator when the command
    // line asks for it, else the default allocators; then the thread temporary allocator.
    void InitializeAllocators();
    // protectionOption: the option's value; first character '0' or '1' selects that guard mode, else 2.
    void InitializeDebugAllocator(const char* protectionOption);
    void InitializeDefaultAllocators();
    // Block size of the frame-lifetime job allocators: 256 KiB below 2,048 MB of memory, else 1 MiB.
    static int32_t GetTempJobBlockSize(int physicalMemoryMB) { return physicalMemoryMB < 2048 ? 256 * 1024 : 1024 * 1024; }

    // Gives the calling thread its temporary stack (initialising memory first on the main thread).
    void ThreadInitialize(size_t stackSize);
    // The calling thread's clean-up; on the main thread the shutdown of all allocators.
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void ThreadTempAllocFrameMaintenance();
    // Prints the out-of-memory report with the overview of every allocator and stops the process.
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int32_t line, const char* file);

private:
    struct LabelInfo
    {
        BaseAllocator* allocator;
        int32_t alias;
    };

    // Alignment normalisation: at least 16, rounded up to a multiple of 16 (mask + 1).
    static size_t GetAlignmentMask(size_t alignment) { return ((alignment == 0 ? 1 : alignment) - 1) | 15; }
    // Sizes for which size + mask + 65,537 does not fit in 64 bits are an overflow.
    static bool Overflows(size_t size, size_t mask) { return size > SIZE_MAX - mask - 65537; }
    // Normalises the alignment; false (after the overflow report) when size cannot be served.
    static bool NormalizeRequest(size_t size, size_t& alignment, int32_t options);
    static bool IsNamedLabel(MemLabelId label) { return (uint32_t)label.identifier < (uint32_t)kMemLabelCount; }
    // For every named label but TempAlloc the label table holds the single allocator too.
    BaseAllocator* GetNamedAllocator(MemLabelId label) const { return m_Labels[label.identifier].allocator; }
    void* AllocateSlow(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line);
    void DeallocateSlow(void* ptr, MemLabelId label);
    // Global new in any state: Allocate, with the report a throwing new needs.
    __attribute__((noinline)) void* AllocateNewDeleteGeneral(size_t size, const char* file);
    // The report of a failed direct-path new; null, that new's result.
    __attribute__((noinline)) static void* ReportNewDeleteFailure(size_t size, const char* file);
    // Global delete in any state (Deallocate), and of a block the direct path's allocator does not
    // own. Like delete itself they never throw, so that delete can jump to them without a frame.
    __attribute__((noinline)) static void DeallocateNewDeleteGeneral(void* ptr) noexcept;
    __attribute__((noinline)) static void DeallocateNewDeleteElsewhere(void* ptr) noexcept;
    void DeallocateAnywhere(void* ptr);
    void AddAllocator(BaseAllocator* allocator);
    void RouteLabel(MemLabelIdentifier identifier, BaseAllocator* allocator) { m_Labels[identifier].allocator = allocator; }
    void RouteAllLabels(BaseAllocator* allocator);

    StartupArena& m_Arena;
    LabelInfo m_Labels[kMemLabelCount];
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_AllocatorCount = 0;
    BaseAllocator* m_BootstrapAllocator;
    BaseAllocator* m_ThreadTempAllocator = nullptr;
    // The allocator made for label NewDelete by the default set-up.
    IphoneNewLabelAllocator* m_NewDeleteAllocator = nullptr;
    Mutex m_CustomMutex;
    // A slot holds an allocator or, while free (any value of kMaxCustomAllocators or less), the next free slot.
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    int m_CustomAllocatorCount = 0;
    bool m_MemoryInitialized = false;
    std::atomic<bool> m_Active{false};
    bool m_SingleAllocator = false;

    friend MemoryManager& GetMemoryManager();
    static MemoryManager& CreateInstance();
    static constinit std::atomic<MemoryManager*> s_Instance;
    // The process manager's new/delete allocator while it serves label NewDelete of the active
    // manager, else null: the direct path of global new and delete.
    static constinit std::atomic<IphoneNewLabelAllocator*> s_DirectNewDelete;
};

// The process's memory manager, created in the start-up arena on first use (safe before any
// static constructor).
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = MemoryManager::s_Instance.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return MemoryManager::CreateInstance();
}

inline void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line)
{
    if (size == 0)
        size = 1;
    const size_t mask = GetAlignmentMask(alignment);
    if (__builtin_expect(!IsNamedLabel(label) || label.identifier == kMemTempAllocId || Overflows(size, mask) || !IsActive(), 0))
        return AllocateSlow(size, alignment, label, options, file, line);
    void* ptr = GetNamedAllocator(label)->Allocate(size, mask + 1);
    if (__builtin_expect(ptr == nullptr, 0) && (options & kAllocNullOnFailure) == 0)
        ReportOutOfMemory(size, mask + 1, label, line, file);
    return ptr;
}

inline void MemoryManager::Deallocate(void* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    // Labels above the temporary group are freed by their allocator when it owns the block.
    if (__builtin_expect(IsNamedLabel(label) && label.identifier > kMemTempJobAsyncId && IsActive(), 1))
    {
        if (__builtin_expect(!GetNamedAllocator(label)->TryDeallocate(ptr), 0))
            DeallocateAnywhere(ptr);
        return;
    }
    DeallocateSlow(ptr, label);
}

// ---------------------------------------------------------------------------------------------
// Process-wide entry points.

inline void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

inline void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

inline void FreeWithLabel(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

inline void* NewWithLabel(size_t size, MemLabelId label, size_t alignment, const char* file, int32_t line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

inline void DeleteWithLabel(void* ptr, MemLabelId label, size_t alignment, const char* file, int32_t line)
{
    GetMemoryManager().Deallocate(ptr, label);
}

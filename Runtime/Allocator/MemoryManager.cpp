/*
 * Routes each allocation, reallocation and free to an allocator chosen by its label. The manager
 * is built in a static arena on first use and serves everything from a bootstrap allocator until
 * the main thread's ThreadInitialize creates the real allocators and sets the active flag. From
 * then on a label selects an allocator from a table, the thread's temporary stack, or a custom
 * slot, and a free that misses its label's allocator falls back to a search by address. Cleanup on
 * the main thread reverses this: the flag is cleared first, then the allocators are destroyed, and
 * requests return to the bootstrap allocator.
 */
#include "Runtime/Allocator/MemoryManager.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/StartupArena.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VuzadDefaultAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
constexpr const char* kUnit = "Runtime/Allocator/MemoryManager";

// Labels up to this one form the temporary group, freed without an ownership test.
constexpr uint32_t kLastTempLabel = kMemTempJobAsyncId;

// The unsigned cast puts negative identifiers above the group: -1 becomes 4294967295, which is
// greater than 8. They therefore take the path that copes with a missing allocator.
inline bool IsAboveTempGroup(MemLabelId label)
{
    return (uint32_t)label.identifier > kLastTempLabel;
}

void ReportUnownedPointer()
{
    ErrorString("Could not free memory: the pointer is not owned by any allocator.");
}

// Static storage for the manager and its allocators, so creating them needs no heap.
alignas(64) char s_StartupArenaMemory[MemoryManager::kStartupArenaSize];
// constinit guarantees that the arena is ready before any dynamic initialiser runs, so a static
// constructor that allocates can already create the manager.
constinit StartupArena s_StartupArena(s_StartupArenaMemory, sizeof(s_StartupArenaMemory));
constinit std::atomic<bool> s_MemoryManagerCreating{false};
}

constinit std::atomic<MemoryManager*> MemoryManager::s_Instance{nullptr};
constinit std::atomic<IphoneNewLabelAllocator*> MemoryManager::s_DirectNewDelete{nullptr};

// The thread that wins the exchange builds the manager; the others spin until the pointer is
// published. The creating flag is never reset, so a nested call from inside the constructor would
// spin forever: nothing built there may come back through this function.
MemoryManager& MemoryManager::CreateInstance()
{
    bool expected = false;
    if (s_MemoryManagerCreating.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
    {
        // The release store pairs with the acquire load below, so a waiting thread sees a fully
        // constructed manager.
        s_Instance.store(s_StartupArena.New<MemoryManager>(s_StartupArena), std::memory_order_release);
    }
    MemoryManager* manager;
    while ((manager = s_Instance.load(std::memory_order_acquire)) == nullptr)
        __builtin_ia32_pause();
    return *manager;
}

MemoryManager::MemoryManager(StartupArena& arena)
    : m_Arena(arena)
{
    // A zero alias means that the label has none.
    memset(m_Labels, 0, sizeof(m_Labels));
    memset(m_Allocators, 0, sizeof(m_Allocators));
    m_BootstrapAllocator = m_Arena.New<IphoneNewLabelAllocator>("IOS new_delete");
    // A custom slot holds either a small number from 1 to kMaxCustomAllocators, meaning that no
    // allocator is there, or an allocator's address. Readers tell them apart by testing whether
    // the value exceeds kMaxCustomAllocators.
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i] = (uintptr_t)(i + 1);
    RouteAllLabels(m_BootstrapAllocator);
}

// Replaces the allocators only; aliases stay as they are.
void MemoryManager::RouteAllLabels(BaseAllocator* allocator)
{
    for (int i = 0; i < kMemLabelCount; ++i)
        m_Labels[i].allocator = allocator;
}

// Position matters: in single-allocator mode the entry at index 0 serves all built-in labels.
void MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount < kMaxAllocators)
        m_Allocators[m_AllocatorCount++] = allocator;
}

// Checks that size and alignment mask can be combined without overflow, then writes the usable
// alignment back to the caller: a mask of 15 gives 16. A refused request is a fatal report, or
// only a warning if the caller accepts null. Callers must return null on false, as the alignment
// is then left unadjusted.
bool MemoryManager::NormalizeRequest(size_t size, size_t& alignment, int32_t options)
{
    const size_t mask = GetAlignmentMask(alignment);
    if (Overflows(size, mask))
    {
        const bool nullOnFailure = (options & kAllocNullOnFailure) != 0;
        DebugStringToFile("Overflow in memory allocator.", kUnit, nullOnFailure ? 1404 : 1400, nullOnFailure ? kModeWarning : kModeFatalError);
        return false;
    }
    alignment = mask + 1;
    return true;
}

// Tries the thread's stack for temporary requests, then the label's allocator, and reports
// exhaustion unless the caller accepts null.
void* MemoryManager::AllocateSlow(size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line)
{
    // A zero-byte request is served as one byte, so it takes the same path as any other.
    if (size == 0)
        size = 1;
    if (!NormalizeRequest(size, alignment, options))
        return nullptr;
    // Before initialisation and after cleanup the label is ignored.
    if (!IsActive())
        return m_BootstrapAllocator->Allocate(size, alignment);

    if (label.identifier == kMemTempAllocId)
    {
        if (m_ThreadTempAllocator != nullptr)
        {
            if (void* ptr = m_ThreadTempAllocator->Allocate(size, alignment))
                return ptr;
        }
        // The calling thread has no temporary stack.
        label = kMemTempOverflow;
    }
    // A custom label without an allocator fails like an allocator that returns null.
    BaseAllocator* allocator = GetAllocator(label);
    void* ptr = allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
    // After a temporary request has overflowed, the label named in the report is kMemTempOverflow,
    // not the one the caller passed.
    if (ptr == nullptr && (options & kAllocNullOnFailure) == 0)
        ReportOutOfMemory(size, alignment, label, line, file);
    return ptr;
}

// Takes three routes: search by address while inactive, ownership test with a search as fallback
// for regular labels, and trust in the label for the temporary group.
void MemoryManager::DeallocateSlow(void* ptr, MemLabelId label)
{
    // While inactive, the block may come from an allocator that its label no longer points to, so
    // the owner is found by address.
    if (!IsActive())
    {
        DeallocateAnywhere(ptr);
        return;
    }
    if (IsAboveTempGroup(label))
    {
        BaseAllocator* allocator = GetAllocator(label);
        if (allocator == nullptr || !allocator->TryDeallocate(ptr))
            DeallocateAnywhere(ptr);
        return;
    }
    if (label.identifier == kMemTempAllocId)
    {
        if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->TryDeallocate(ptr))
            return;
        // A temporary block that is not on this thread's stack is taken to be an overflow block,
        // mirroring the fallback in AllocateSlow.
        label = kMemTempOverflow;
    }
    // Nothing checks ownership here, so a temporary block must be freed under the label it was
    // allocated with. The lookup cannot give a custom slot, because only identifiers 0 to 8 get
    // this far.
    GetAllocator(label)->Deallocate(ptr);
}

void MemoryManager::DeallocateAnywhere(void* ptr)
{
    if (BaseAllocator* owner = FindAllocatorContaining(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // A pointer that no allocator owns is not a system-heap block either: it is left alone.
    if (IsActive())
        ReportUnownedPointer();
}

// Asks the listed allocators first, then the bootstrap allocator, which is not in the list, then
// the custom slots. Returns null when nobody claims the address.
BaseAllocator* MemoryManager::FindAllocatorContaining(const void* ptr)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAssigned() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_BootstrapAllocator->Contains(ptr))
        return m_BootstrapAllocator;
    {
        MutexAutoLock lock(m_CustomMutex);
        for (uintptr_t slot : m_CustomAllocators)
        {
            if (slot > (uintptr_t)kMaxCustomAllocators && ((BaseAllocator*)slot)->Contains(ptr))
                return (BaseAllocator*)slot;
        }
    }
    // ExchangeLabelRouting can install a temporary allocator that is not in the list, so the
    // current one is asked separately.
    if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->Contains(ptr))
        return m_ThreadTempAllocator;
    return nullptr;
}

// Follows the realloc convention at the edges: a null pointer allocates, and size 0 frees and
// returns null.
void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelId label, int32_t options, const char* file, int32_t line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (!NormalizeRequest(size, alignment, options))
        return nullptr;
    if (!IsActive())
        return m_BootstrapAllocator->Reallocate(ptr, size, alignment);

    const bool reportFailure = (options & kAllocNullOnFailure) == 0;
    if (IsAboveTempGroup(label))
    {
        BaseAllocator* allocator = GetAllocator(label);
        // The ownership test comes first because a block may have been allocated under another
        // label or before the allocators were set up.
        if (allocator != nullptr && allocator->Contains(ptr))
        {
            void* result = allocator->Reallocate(ptr, size, alignment);
            if (result == nullptr && reportFailure)
                ReportOutOfMemory(size, alignment, label, line, file);
            return result;
        }
        // Another allocator owns the block: move it into a new block of this label. Without an
        // owner the old size is unknown, so nothing is read from it.
        BaseAllocator* owner = FindAllocatorContaining(ptr);
        if (owner == nullptr)
        {
            ReportUnownedPointer();
            return nullptr;
        }
        // The new block is obtained before the old one is touched, so on failure the caller still
        // holds a valid old block.
        void* result = Allocate(size, alignment, label, options, file, line);
        if (result == nullptr)
            return nullptr;
        // Copies the smaller of the two sizes: going from 100 bytes to 40 copies 40, and so does
        // going from 40 to 100.
        memcpy(result, ptr, std::min(owner->GetPtrSize(ptr), size));
        owner->Deallocate(ptr);
        return result;
    }

    if (label.identifier == kMemTempAllocId)
    {
        if (m_ThreadTempAllocator != nullptr)
        {
            if (void* result = m_ThreadTempAllocator->Reallocate(ptr, size, alignment))
                return result;
        }
        label = kMemTempOverflow;
    }
    void* result = GetAllocator(label)->Reallocate(ptr, size, alignment);
    if (result == nullptr && label != kMemTempOverflow)
    {
        label = kMemTempOverflow;
        result = GetAllocator(label)->Reallocate(ptr, size, alignment);
    }
    if (result == nullptr && reportFailure)
        ReportOutOfMemory(size, alignment, label, line, file);
    return result;
}

// Returns null only for custom labels without an allocator; built-in ones are read from the table
// without a lock.
BaseAllocator* MemoryManager::GetAllocator(MemLabelId label)
{
    if (!IsCustomMemLabel(label))
        return m_SingleAllocator ? m_Allocators[0] : m_Labels[label.identifier].allocator;
    // Widened to 64 bits so that subtracting the count from a very low identifier cannot overflow.
    // Identifier 158 gives slot 2, while -1 gives -157 and is refused.
    const int64_t index = (int64_t)label.identifier - kMemLabelCount;
    if (index < 0 || index >= kMaxCustomAllocators)
        return nullptr;
    MutexAutoLock lock(m_CustomMutex);
    const uintptr_t slot = m_CustomAllocators[index];
    return slot > (uintptr_t)kMaxCustomAllocators ? (BaseAllocator*)slot : nullptr;
}

// Follows a single step: after initialisation kMemTempAlloc yields kMemTempJobAlloc, and an alias
// of the result would not be followed.
MemLabelId MemoryManager::GetAliasedLabel(MemLabelId label) const
{
    if (IsCustomMemLabel(label) || m_Labels[label.identifier].alias == 0)
        return label;
    return MakeMemLabel(m_Labels[label.identifier].alias);
}

// Treats the listed allocators and the custom slots as one sequence: with 9 listed, index 9 is
// custom slot 0. An empty slot gives null, which callers must skip.
BaseAllocator* MemoryManager::GetAllocatorAtIndex(int index)
{
    if (index < 0)
        return nullptr;
    if (index < m_AllocatorCount)
        return m_Allocators[index];
    index -= m_AllocatorCount;
    if (index >= kMaxCustomAllocators)
        return nullptr;
    MutexAutoLock lock(m_CustomMutex);
    const uintptr_t slot = m_CustomAllocators[index];
    return slot > (uintptr_t)kMaxCustomAllocators ? (BaseAllocator*)slot : nullptr;
}

// The order counts. The debug or default allocators are added before the thread allocator, so
// index 0 is the general one, and their blanket routing runs before kMemTempAlloc gets its own
// route, which it would otherwise overwrite.
void MemoryManager::InitializeAllocators()
{
    if (HasCommandLineArgument("debugallocator"))
        InitializeDebugAllocator(GetFirstValueForCommandLineArgument("debugallocator").c_str());
    else if (!m_SingleAllocator)
        InitializeDefaultAllocators();

    BaseAllocator* threadTemp = m_Arena.New<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    m_Labels[kMemTempAllocId].allocator = threadTemp;
    m_Labels[kMemTempAllocId].alias = kMemTempJobAllocId;
    AddAllocator(threadTemp);
    m_ThreadTempAllocator = threadTemp;

    m_MemoryInitialized = true;
    // Published last, with release order, so a thread that sees the flag also sees the finished
    // routing.
    m_Active.store(true, std::memory_order_release);
    // The shortcut for global new and delete is opened only by the process-wide manager, and only
    // if the label really leads to the dedicated allocator. In debug mode that allocator does not
    // exist and the shortcut stays closed.
    if (m_NewDeleteAllocator != nullptr && GetNamedAllocator(kMemNewDelete) == m_NewDeleteAllocator &&
        this == s_Instance.load(std::memory_order_acquire))
        s_DirectNewDelete.store(m_NewDeleteAllocator, std::memory_order_release);
}

void MemoryManager::GetLabelRouting(LabelRouting& routing) const
{
    for (int i = 0; i < kMemLabelCount; ++i)
        routing.labels[i] = m_Labels[i].allocator;
    routing.threadTemp = m_ThreadTempAllocator;
}

// Swaps instead of assigning, so the caller's object receives the previous routing and a second
// call with the same object restores it.
void MemoryManager::ExchangeLabelRouting(LabelRouting& routing)
{
    for (int i = 0; i < kMemLabelCount; ++i)
        std::swap(m_Labels[i].allocator, routing.labels[i]);
    std::swap(m_ThreadTempAllocator, routing.threadTemp);
    // Global new and delete call the label's allocator directly only while it is the one made for them.
    if (this == s_Instance.load(std::memory_order_acquire) && IsActive() && m_NewDeleteAllocator != nullptr)
        s_DirectNewDelete.store(GetNamedAllocator(kMemNewDelete) == m_NewDeleteAllocator ? m_NewDeleteAllocator : nullptr, std::memory_order_release);
}

void MemoryManager::InitializeDebugAllocator(const char* protectionOption)
{
    DebugAllocator* debugAllocator = m_Arena.New<DebugAllocator>("ALLOC_DEBUG");
    // Only the first character counts: 0 turns protection off, 1 makes it read-only, and anything
    // else, including no value, makes it inaccessible.
    const char first = protectionOption != nullptr ? protectionOption[0] : '\0';
    debugAllocator->SetProtectionMode(first == '0'   ? DebugAllocator::kProtectionNone
                                      : first == '1' ? DebugAllocator::kProtectionReadOnly
                                                     : DebugAllocator::kProtectionInaccessible);
    AddAllocator(debugAllocator);
    RouteAllLabels(debugAllocator);
    m_SingleAllocator = true;
}

void MemoryManager::InitializeDefaultAllocators()
{
    typedef VuzadDefaultAllocator<LowLevelAllocator> DefaultAllocator;
    BaseAllocator* defaultAllocator = m_Arena.New<DefaultAllocator>("ALLOC_DEFAULT");
    AddAllocator(defaultAllocator);
    // Gives all labels a general route first; the specific routes below then override it, so this
    // must stay ahead of them.
    RouteAllLabels(defaultAllocator);

    struct TempJobAllocator
    {
        const char* name;
        int32_t lifetime;
        bool lifetimeChecks;
        MemLabelIdentifier labels[2];
    };
    // Each allocator serves two labels; the one-frame and two-frame rows repeat theirs, which
    // merely routes it twice.
    const TempJobAllocator tempJobAllocators[] = {
        {"ALLOC_TEMP_JOB_1_FRAME", 1, true, {kMemTempJob1FrameId, kMemTempJob1FrameId}},
        {"ALLOC_TEMP_JOB_2_FRAMES", 2, true, {kMemTempJob2FrameId, kMemTempJob2FrameId}},
        {"ALLOC_TEMP_JOB_4_FRAMES", 4, true, {kMemTempJob4FrameId, kMemTempJobAllocId}},
        {"ALLOC_TEMP_JOB_ASYNC", 15, false, {kMemTempJobAsyncId, kMemTempBackgroundJobAllocId}},
    };
    for (const TempJobAllocator& job : tempJobAllocators)
    {
        BaseAllocator* allocator =
            m_Arena.New<ThreadsafeLinearAllocator>(GetTempJobBlockSize(GetPhysicalMemoryMB()), 64, job.lifetime, job.lifetimeChecks, job.name);
        AddAllocator(allocator);
        for (MemLabelIdentifier identifier : job.labels)
            RouteLabel(identifier, allocator);
    }

    m_NewDeleteAllocator = m_Arena.New<IphoneNewLabelAllocator>("IOS new_delete");
    AddAllocator(m_NewDeleteAllocator);
    RouteLabel(kMemNewDeleteId, m_NewDeleteAllocator);

    BaseAllocator* gameObjects = m_Arena.New<DefaultAllocator>("ALLOC_GAMEOBJECT");
    AddAllocator(gameObjects);
    RouteLabel(kMemBaseObjectId, gameObjects);

    BaseAllocator* graphics = m_Arena.New<DefaultAllocator>("ALLOC_GFX");
    AddAllocator(graphics);
    for (MemLabelIdentifier identifier :
         {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        RouteLabel(identifier, graphics);

    RouteLabel(kMemBootstrapId, m_BootstrapAllocator);
}

// Must run on the main thread first, since only there are the allocators created. On another
// thread before that, there is no temporary allocator yet and the call returns without effect.
void MemoryManager::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_MemoryInitialized)
        InitializeAllocators();
    // With a single debug allocator no thread gets a stack, so temporary requests reach that
    // allocator through the overflow label.
    if (m_SingleAllocator || m_ThreadTempAllocator == nullptr)
        return;
    void* storage = Allocate(256, 64, kMemManager, kAllocateOptionNone, kUnit, 984);
    static_assert(sizeof(StackAllocator) <= 256, "the thread stack allocator is placed in 256 bytes");
    StackAllocator* stack = new (storage) StackAllocator(stackSize, mainThread ? kMemTempJobAlloc : kMemTempOverflow, "ALLOC_TEMP_THREAD");
    m_ThreadTempAllocator->ThreadInitialize(stack);
}

// Each thread lets the allocators drop its own state; only the main thread goes on to dismantle
// the manager.
void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThreadIsMainThread())
        return;

    m_ThreadTempAllocator = nullptr;
    // The exchange clears the shortcut only if it still points to this manager's allocator,
    // leaving alone one set by another manager. The local copy is needed because a failed exchange
    // overwrites it.
    if (IphoneNewLabelAllocator* newDelete = m_NewDeleteAllocator)
        s_DirectNewDelete.compare_exchange_strong(newDelete, nullptr, std::memory_order_acq_rel);
    m_NewDeleteAllocator = nullptr;
    // Must precede the destructors: the labels still name the allocators about to be destroyed,
    // and only the inactive paths ignore labels.
    m_Active.store(false, std::memory_order_release);
    // Destructors only: the storage stays in the arena. An allocator leaves the list before it is
    // destroyed, so frees made by its destructor find only living owners.
    while (m_AllocatorCount > 0)
    {
        BaseAllocator* allocator = m_Allocators[--m_AllocatorCount];
        m_Allocators[m_AllocatorCount] = nullptr;
        allocator->~BaseAllocator();
    }
    m_SingleAllocator = false;
    // The bootstrap allocator was never in the list, so it survives the loop and can take over.
    RouteAllLabels(m_BootstrapAllocator);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    if (m_ThreadTempAllocator != nullptr)
        m_ThreadTempAllocator->FrameMaintenance(false);
}

// Builds the report in a large temporary buffer if one can be had, otherwise in 512 bytes on the
// stack with the header alone.
void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int32_t line, const char* file)
{
    static const char kShortReport[] = "Could not allocate memory: System out of memory!\n";
    const size_t kHeapBufferSize = 32768;
    char stackBuffer[512];
    // Asking for null on failure is essential: without it, a failure here would call this function
    // again without end.
    char* heapBuffer = (char*)Allocate(kHeapBufferSize, 16, kMemTempAlloc, kAllocNullOnFailure, kUnit, __LINE__);
    char* text = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer != nullptr ? kHeapBufferSize : sizeof(stackBuffer);

    const int headerLength = snprintf(text,
                                      capacity,
                                      "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: "
                                      "%s\nAllocation happened at: Line:%d in %s\n",
                                      size,
                                      alignment,
                                      GetMemLabelName(label),
                                      line,
                                      file != nullptr ? file : "");
    if (headerLength < 0 || (size_t)headerLength >= capacity)
    {
        PrintConsoleMessage("%s", kShortReport);
        DebugStringToFile(kShortReport, kUnit, 1159, kModeOutOfMemory);
    }
    else
    {
        size_t length = (size_t)headerLength;
        static const char kOverviewTitle[] = "Memory overview\n\n";
        // The title has 17 characters, so more than 17 bytes must remain to leave room for the
        // terminator.
        if (heapBuffer != nullptr && capacity - length > sizeof(kOverviewTitle) - 1)
        {
            memcpy(text + length, kOverviewTitle, sizeof(kOverviewTitle));
            length += sizeof(kOverviewTitle) - 1;
            const int count = m_AllocatorCount + m_CustomAllocatorCount;
            for (int i = 0; i < count; ++i)
            {
                BaseAllocator* allocator = GetAllocatorAtIndex(i);
                if (allocator == nullptr)
                    continue;
                char line256[256];
                const int lineLength = snprintf(line256,
                                                sizeof(line256),
                                                "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                                                allocator->GetName(),
                                                allocator->GetAllocatedMemorySize(),
                                                allocator->GetPeakAllocatedMemorySize(),
                                                allocator->GetReservedMemorySize());
                if (lineLength < 0 || (size_t)lineLength >= sizeof(line256))
                    continue;
                // Stops at the first line that does not fit with its terminator, so the text stays
                // complete up to there.
                if ((size_t)lineLength >= capacity - length)
                    break;
                memcpy(text + length, line256, (size_t)lineLength + 1);
                length += (size_t)lineLength;
            }
        }
        PrintConsoleMessage("%s", text);
        DebugStringToFile(text, kUnit, 1175, kModeOutOfMemory);
    }
    if (heapBuffer != nullptr)
        Deallocate(heapBuffer, kMemTempAlloc);
}

// Repeated calls do nothing once the allocators exist. The first effective call has to come from
// the main thread.
void InitializeMemory()
{
    MemoryManager& manager = GetMemoryManager();
    if (!manager.IsMemoryInitialized())
        manager.ThreadInitialize(MemoryManager::kMainThreadTempStackSize);
}

// Dismantles the manager when called on the main thread; elsewhere it releases just the calling
// thread's state.
void CleanupMemory()
{
    GetMemoryManager().ThreadCleanup();
}

/*
 * Checks the labelled memory manager on two kinds of subject: the process's own manager, expected
 * to be active already, and private managers built in arenas of their own for start-up and
 * shutdown. A typical test allocates under a label, asks the manager which allocator owns the
 * address and compares that allocator's name, then frees and asks again. Misuse is judged by the
 * captured console text, and fatal paths run as death tests that match the report on stderr. The
 * process's manager is shared by the whole test program, so tests that reroute it or change the
 * command line put the old state back before they end.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StartupArena.h"
#include "Runtime/Allocator/VuzadDefaultAllocator.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/Argv.h"

// AddressSanitizer and ThreadSanitizer bring global new and delete of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VZ_GLOBAL_NEW_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature, GCC through the macros tested above. The
// check is nested because a compiler without __has_feature could not parse its use on the #elif
// line itself.
#define VZ_GLOBAL_NEW_FROM_SANITIZER 1
#endif
#endif

namespace
{
// Allocated by a static constructor, before memory is initialised: served by the bootstrap allocator.
void* g_BlockFromBeforeActivation = AllocateWithLabel(48, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);

// Name of the allocator in the process's manager that owns the address, or "none". Tests also pass
// blocks they have just freed, to see that ownership has ended. Blocks of a private manager cannot
// be looked up here, since the query goes to GetMemoryManager().
const char* OwnerName(const void* ptr)
{
    BaseAllocator* owner = GetMemoryManager().FindAllocatorContaining(ptr);
    return owner != nullptr ? owner->GetName() : "none";
}

// Sends console messages to stderr, which is where EXPECT_EXIT looks for its pattern. The death
// tests install it inside the dying statement, so it takes effect in the child process and the
// parent's console hook stays as it was.
int StderrHook(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}
}

TEST(MemoryManager, SizeZeroGivesDistinctOneByteBlocks)
{
    void* first = AllocateWithLabel(0, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    void* second = AllocateWithLabel(0, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Allocate turns size 0 into 1 before it reaches the allocator, and GetPtrSize reports that 1
    // rather than a size rounded up to the alignment.
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDefault)->GetPtrSize(first), 1u);
    FreeWithLabel(first, kMemDefault);
    FreeWithLabel(second, kMemDefault);
}

TEST(MemoryManager, AlignmentIsAtLeastSixteenAndRoundedToMultiplesOfSixteen)
{
    struct Case
    {
        size_t requested;
        size_t effective;
    };
    // The effective alignment is ((requested - 1) | 15) + 1. For 24 that is 23 | 15 = 31, so 32;
    // for 1 it is 0 | 15 = 15, so 16. Powers of two from 16 up keep their value.
    const Case cases[] = {{1, 16}, {4, 16}, {8, 16}, {16, 16}, {24, 32}, {32, 32}, {64, 64}, {256, 256}};
    for (const Case& c : cases)
    {
        // Many blocks: the system heap alone would misplace some of them for alignments above 16.
        std::vector<void*> blocks;
        for (int i = 0; i < 16; ++i)
        {
            // A size of 40 is no multiple of any alignment in the table, so neighbouring blocks do
            // not line up merely because of their length.
            void* ptr = AllocateWithLabel(40, c.requested, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ((uintptr_t)ptr % c.effective, 0u) << "alignment " << c.requested;
            blocks.push_back(ptr);
        }
        for (void* ptr : blocks)
            FreeWithLabel(ptr, kMemDefault);
    }
}

TEST(MemoryManager, OverflowWithNullOnFailureWarnsAndReturnsNull)
{
    TestConsoleCapture console;
    // With alignment 16 the mask is 15, and the largest size accepted is SIZE_MAX - 15 - 65537.
    // SIZE_MAX - 9 lies above that, so the request is turned down before any allocator sees it.
    EXPECT_EQ(AllocateWithLabel(~size_t(0) - 9, 16, kMemDefault, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__), nullptr);
    // The line number is part of the expected text and tells the two outcomes apart: 1404 for the
    // warning that returns null, 1400 for the fatal report in the death test below.
    EXPECT_NE(console.GetText().find("Overflow in memory allocator.\n \n(Filename: Runtime/Allocator/MemoryManager Line: 1404)"), std::string::npos)
        << console.GetText();

    void* block = AllocateWithLabel(16, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    // Clearing first makes sure the next match comes from the reallocation and not from the
    // warning already captured.
    console.Clear();
    EXPECT_EQ(ReallocateWithLabel(block, ~size_t(0) - 9, 16, kMemDefault, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__), nullptr);
    EXPECT_NE(console.GetText().find("Overflow in memory allocator."), std::string::npos);
    // A reallocation that fails leaves the old block with its caller, so it still has to be freed.
    FreeWithLabel(block, kMemDefault);
}

TEST(MemoryManagerDeathTest, OverflowWithoutNullOnFailureIsFatal)
{
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(StderrHook);
            AllocateWithLabel(~size_t(0) - 9, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        },
        testing::KilledBySignal(SIGTRAP),
        "Overflow in memory allocator.\n \n\\(Filename: Runtime/Allocator/MemoryManager Line: 1400\\)");
}

TEST(MemoryManager, GlobalNewAndDeleteUseTheNewDeleteLabel)
{
    BaseAllocator* newDelete = GetMemoryManager().GetAllocator(kMemNewDelete);
    // Global new takes size 0 as 4, where the labelled entry points take it as 1; hence the check
    // for at least 4 bytes below.
    void* empty = ::operator new(0);
    void* emptyToo = ::operator new[](0);
    EXPECT_NE(empty, emptyToo);
    EXPECT_TRUE(newDelete->Contains(empty));
    EXPECT_GE(newDelete->GetPtrSize(empty), 4u);
    ::operator delete(empty);
    ::operator delete[](emptyToo);
    EXPECT_FALSE(newDelete->Contains(empty));

    // A new-expression ends up in the same operators. The owner check covers the string object
    // itself; its 100 characters do not fit the inline buffer and take a second block from global
    // new.
    std::string* text = new std::string(100, 'x');
    EXPECT_STREQ(OwnerName(text), "IOS new_delete");
    delete text;
}

// Global delete receives no label, so a block of another allocator can be freed only by finding
// its owner. The first two cases must be freed silently; the last has no owner and must be
// reported without being touched.
TEST(MemoryManager, GlobalDeleteOfAnotherAllocatorsPointerFindsItsOwnerOrLeavesItAlone)
{
#if defined(VZ_GLOBAL_NEW_FROM_SANITIZER)
    GTEST_SKIP() << "the sanitizer supplies global new and delete, so the engine's are not linked in";
#endif
    // The pointer handed to delete lies 16 bytes into this array, so bytes just in front of it
    // still belong to the array.
    alignas(16) char notFromAnyHeap[64] = {};
    struct Case
    {
        void* ptr;
        const char* ownerBefore;
        bool reported;
    };
    const Case cases[] = {
        {AllocateWithLabel(48, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__), "ALLOC_DEFAULT", false},
        {AllocateWithLabel(48, 16, kMemBaseObject, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__), "ALLOC_GAMEOBJECT", false},
        {notFromAnyHeap + 16, "none", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(OwnerName(c.ptr), c.ownerBefore);
        TestConsoleCapture console;
        ::operator delete(c.ptr);
        // The first two blocks have lost their owner because they were freed; the third had none
        // to begin with.
        EXPECT_STREQ(OwnerName(c.ptr), "none") << c.ownerBefore;
        EXPECT_EQ(console.GetText().find("the pointer is not owned by any allocator") != std::string::npos, c.reported) << c.ownerBefore;
    }
}

TEST(MemoryManager, RoutingTableAfterStartUp)
{
    MemoryManager& manager = GetMemoryManager();
    // The order in which start-up adds the allocators. The out-of-memory report lists them in the
    // same order, so a change here also changes the pattern in the death test further down.
    const char* const expectedOrder[] = {"ALLOC_DEFAULT",
                                         "ALLOC_TEMP_JOB_1_FRAME",
                                         "ALLOC_TEMP_JOB_2_FRAMES",
                                         "ALLOC_TEMP_JOB_4_FRAMES",
                                         "ALLOC_TEMP_JOB_ASYNC",
                                         "IOS new_delete",
                                         "ALLOC_GAMEOBJECT",
                                         "ALLOC_GFX",
                                         "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(manager.GetAllocatorCount(), 9);
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        EXPECT_STREQ(manager.GetAllocatorAtIndex(i)->GetName(), expectedOrder[i]);

    struct Route
    {
        MemLabelIdentifier label;
        const char* allocator;
    };
    // Holds just the exceptions: a label without an entry is expected on ALLOC_DEFAULT, as the
    // loop below assumes. A label routed anywhere else needs a line here.
    const Route routes[] = {
        {kMemTempAllocId, "ALLOC_TEMP_THREAD"},
        {kMemTempJob1FrameId, "ALLOC_TEMP_JOB_1_FRAME"},
        {kMemTempJob2FrameId, "ALLOC_TEMP_JOB_2_FRAMES"},
        {kMemTempJob4FrameId, "ALLOC_TEMP_JOB_4_FRAMES"},
        {kMemTempJobAllocId, "ALLOC_TEMP_JOB_4_FRAMES"},
        {kMemTempJobAsyncId, "ALLOC_TEMP_JOB_ASYNC"},
        {kMemTempBackgroundJobAllocId, "ALLOC_TEMP_JOB_ASYNC"},
        {kMemNewDeleteId, "IOS new_delete"},
        {kMemBaseObjectId, "ALLOC_GAMEOBJECT"},
        {kMemDynamicGeometryId, "ALLOC_GFX"},
        {kMemVertexDataId, "ALLOC_GFX"},
        {kMemImmediateGeometryId, "ALLOC_GFX"},
        {kMemGeometryId, "ALLOC_GFX"},
        {kMemBatchedGeometryId, "ALLOC_GFX"},
        {kMemTextureId, "ALLOC_GFX"},
        {kMemBootstrapId, "IOS new_delete"},
    };
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
    {
        const char* expected = "ALLOC_DEFAULT";
        for (const Route& route : routes)
        {
            if (route.label == identifier)
                expected = route.allocator;
        }
        EXPECT_STREQ(manager.GetAllocator(MakeMemLabel(identifier))->GetName(), expected) << GetMemLabelName(MakeMemLabel(identifier));
    }
    // The bootstrap allocator and the one made for label NewDelete share the name "IOS
    // new_delete", so the name check above cannot tell them apart. Comparing the pointers can.
    EXPECT_EQ(manager.GetAllocator(kMemBootstrap), manager.GetBootstrapAllocator());
    EXPECT_NE(manager.GetAllocator(kMemNewDelete), manager.GetBootstrapAllocator());

    EXPECT_EQ(manager.GetAliasedLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(manager.GetAliasedLabel(kMemDefault), kMemDefault);
    // Both sides of the limit: 2047 is below 2048 and gives 262,144 bytes, while 2048 itself
    // already gives 1,048,576.
    EXPECT_EQ(MemoryManager::GetTempJobBlockSize(2047), 256 * 1024);
    EXPECT_EQ(MemoryManager::GetTempJobBlockSize(2048), 1024 * 1024);
}

TEST(MemoryManager, CustomLabelWithoutAllocatorFailsLikeAFailedAllocation)
{
    // Identifiers from kMemLabelCount upwards are not named labels, so the request leaves the
    // inline path for AllocateSlow, where no allocator is found for it.
    const MemLabelId custom = MakeMemLabel(kMemLabelCount + 3);
    EXPECT_EQ(GetMemoryManager().GetAllocator(custom), nullptr);
    EXPECT_EQ(AllocateWithLabel(32, 16, custom, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__), nullptr);
    // The index one past the listed allocators is the first custom slot. While free, a slot holds
    // the number of the next free slot rather than a pointer, and that must come back as null.
    EXPECT_EQ(GetMemoryManager().GetAllocatorAtIndex(GetMemoryManager().GetAllocatorCount()), nullptr);
}

TEST(MemoryManager, FreeUnderAnotherLabelFindsTheOwner)
{
    TestConsoleCapture console;
    BaseAllocator* gameObjects = GetMemoryManager().GetAllocator(kMemBaseObject);
    void* ptr = AllocateWithLabel(200, 16, kMemBaseObject, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    ASSERT_TRUE(gameObjects->Contains(ptr));
    // The default heap does not own this block, so the manager has to search for the allocator
    // that does. A wrong label costs that search but is accepted without a message, as the empty
    // console shows.
    FreeWithLabel(ptr, kMemDefault);
    EXPECT_FALSE(gameObjects->Contains(ptr));
    EXPECT_EQ(console.GetText(), "");
}

TEST(MemoryManager, ReallocateUnderAnotherLabelMovesTheBlock)
{
    char* ptr = (char*)AllocateWithLabel(64, 16, kMemBaseObject, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    memset(ptr, 0x5A, 64);
    // Label String is served by ALLOC_DEFAULT, so the block cannot grow in place: its contents are
    // copied to the new heap and the old block is released. The first 64 bytes must survive; the
    // other 64 have no defined contents.
    char* moved = (char*)ReallocateWithLabel(ptr, 128, 16, kMemString, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(OwnerName(moved), "ALLOC_DEFAULT");
    EXPECT_FALSE(GetMemoryManager().GetAllocator(kMemBaseObject)->Contains(ptr));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x5A);
    // For reallocation, size 0 means free and returns null, unlike AllocateWithLabel, which hands
    // out a one-byte block.
    EXPECT_EQ(ReallocateWithLabel(moved, 0, 16, kMemString, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__), nullptr);
    EXPECT_STREQ(OwnerName(moved), "none");
}

TEST(MemoryManager, MemoryFromBeforeActivationIsReleasedToTheSystemHeap)
{
    if (g_BlockFromBeforeActivation == nullptr)
        GTEST_SKIP() << "the block from before activation exists once per process; an earlier run freed it";
    MemoryManager& manager = GetMemoryManager();
    ASSERT_TRUE(manager.GetBootstrapAllocator()->Contains(g_BlockFromBeforeActivation));
    EXPECT_FALSE(manager.GetAllocator(kMemDefault)->Contains(g_BlockFromBeforeActivation));
    TestConsoleCapture console;
    // The default heap behind label String never owned this block; the search has to reach the
    // bootstrap allocator, which stays in place after activation for such blocks.
    FreeWithLabel(g_BlockFromBeforeActivation, kMemString);
    EXPECT_FALSE(manager.GetBootstrapAllocator()->Contains(g_BlockFromBeforeActivation));
    // Makes a repeated run in the same process skip the test instead of freeing the block twice.
    g_BlockFromBeforeActivation = nullptr;
    EXPECT_EQ(console.GetText(), "");
}

TEST(MemoryManager, PointerNoAllocatorOwnsIsReportedAndLeftAlone)
{
    TestConsoleCapture console;
    alignas(16) char notFromAnyHeap[64] = {};
    FreeWithLabel(notFromAnyHeap + 16, kMemDefault);
    EXPECT_NE(console.GetText().find("the pointer is not owned by any allocator"), std::string::npos);
    console.Clear();
    // Without an owner there is no old size to copy, so the reallocation reports the pointer and
    // returns null rather than a fresh block.
    EXPECT_EQ(ReallocateWithLabel(notFromAnyHeap + 16, 32, 16, kMemDefault, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__), nullptr);
    EXPECT_NE(console.GetText().find("the pointer is not owned by any allocator"), std::string::npos);
}

TEST(MemoryManager, TempAllocUsesTheThreadStackOrFallsBackToTheDefaultHeap)
{
    void* mainThreadBlock = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    EXPECT_STREQ(OwnerName(mainThreadBlock), "ALLOC_TEMP_THREAD");
    FreeWithLabel(mainThreadBlock, kMemTempAlloc);

    std::string withoutStack, afterFree, withStack, bigOnWorker, afterCleanup;
    // The worker only records what it sees. The strings are compared after join, which also makes
    // its writes visible to this thread.
    std::thread worker([&] {
        MemoryManager& manager = GetMemoryManager();
        // A new thread has no temporary stack until ThreadInitialize, so this request falls back
        // to the default heap.
        void* ptr = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        withoutStack = OwnerName(ptr);
        FreeWithLabel(ptr, kMemTempAlloc);
        afterFree = manager.GetAllocator(kMemDefault)->Contains(ptr) ? "still owned" : "freed";

        // The stack is 4096 bytes: the 64-byte request fits, the 8192-byte one below cannot.
        manager.ThreadInitialize(4096);
        ptr = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        withStack = OwnerName(ptr);
        // A worker's stack overflows into TempOverflow, served by the default heap.
        void* big = AllocateWithLabel(8192, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        bigOnWorker = manager.GetAllocator(kMemDefault)->Contains(big) ? "ALLOC_DEFAULT" : "elsewhere";
        FreeWithLabel(big, kMemTempAlloc);
        FreeWithLabel(ptr, kMemTempAlloc);
        // On a worker this gives up just that thread's stack. On the main thread the same call
        // would shut down all allocators.
        manager.ThreadCleanup();

        ptr = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        afterCleanup = OwnerName(ptr);
        FreeWithLabel(ptr, kMemTempAlloc);
    });
    worker.join();
    EXPECT_EQ(withoutStack, "ALLOC_DEFAULT");
    EXPECT_EQ(afterFree, "freed");
    EXPECT_EQ(withStack, "ALLOC_TEMP_THREAD");
    EXPECT_EQ(bigOnWorker, "ALLOC_DEFAULT");
    EXPECT_EQ(afterCleanup, "ALLOC_DEFAULT");
    // Asked from the main thread, whose stack must have survived the worker's clean-up.
    EXPECT_TRUE(GetMemoryManager().GetThreadTempAllocator()->IsAssigned());
}

TEST(MemoryManagerDeathTest, OutOfMemoryReportListsEveryAllocatorAndStops)
{
    // The size is 2^46 = 70,368,744,177,664 bytes. That is far below the overflow limit, so the
    // request reaches the allocator and fails there, which produces this report and not the
    // overflow one. The reserved size of ALLOC_TEMP_THREAD, 1,048,576, equals
    // kMainThreadTempStackSize.
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(StderrHook);
            AllocateWithLabel(size_t(1) << 46, 16, kMemString, kAllocateOptionNone, "Runtime/Unit", 77);
        },
        testing::KilledBySignal(SIGTRAP),
        "^Could not allocate memory: System out of memory!\nTrying to allocate: 70368744177664B with 16 alignment\\. MemoryLabel: String\n"
        "Allocation happened at: Line:77 in Runtime/Unit\nMemory overview\n\n"
        "\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n"
        "\\[ ALLOC_TEMP_JOB_1_FRAME \\][^\n]*\n\\[ ALLOC_TEMP_JOB_2_FRAMES \\][^\n]*\n\\[ ALLOC_TEMP_JOB_4_FRAMES \\][^\n]*\n"
        "\\[ ALLOC_TEMP_JOB_ASYNC \\][^\n]*\n\\[ IOS new_delete \\][^\n]*\n\\[ ALLOC_GAMEOBJECT \\][^\n]*\n\\[ ALLOC_GFX \\][^\n]*\n"
        "\\[ ALLOC_TEMP_THREAD \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: 1048576B \n"
        ".*\\(Filename: Runtime/Allocator/MemoryManager Line: 1175\\)");
}

TEST(MemoryManagerDeathTest, FailedGlobalNewIsReportedUnderTheNewDeleteLabelAndStops)
{
#if defined(VZ_GLOBAL_NEW_FROM_SANITIZER)
    GTEST_SKIP() << "the sanitizer supplies global new and delete, so the engine's are not linked in";
#endif
    struct Case
    {
        void* (*allocate)(size_t size);
        const char* file;
    };
    // The names go into a regular expression, which is why the brackets of the array form are
    // escaped. Lambdas without captures convert to the plain function pointer in Case.
    const Case cases[] = {
        {[](size_t size) { return ::operator new(size); }, "Overloaded New"},
        {[](size_t size) { return ::operator new[](size); }, "Overloaded New\\[\\]"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EXIT(
            {
                SetConsoleMessageHook(StderrHook);
                void* volatile block = c.allocate(size_t(1) << 46);
                (void)block;
            },
            testing::KilledBySignal(SIGTRAP),
            std::string("^Could not allocate memory: System out of memory!\nTrying to allocate: 70368744177664B with 16 alignment\\. ") +
                "MemoryLabel: NewDelete\nAllocation happened at: Line:0 in " + c.file + "\nMemory overview\n")
            << c.file;
    }
}

// A manager of its own, in its own arena, for the start-up variants and the shutdown; the
// process's manager stays as it is.
class PrivateMemoryManager : public testing::Test
{
protected:
    PrivateMemoryManager()
        : m_Arena(m_ArenaMemory, sizeof(m_ArenaMemory))
        , m_Manager(*m_Arena.New<MemoryManager>(m_Arena))
    {
    }
    // The manager was constructed in the arena, so its destructor must be called by hand.
    // ThreadCleanup runs first, but only for an active manager: some tests never initialise theirs
    // and one shuts it down itself. The members, console capture included, are still alive here.
    ~PrivateMemoryManager() override
    {
        if (m_Manager.IsActive())
            m_Manager.ThreadCleanup();
        m_Manager.~MemoryManager();
    }

    // Goes to the private manager directly; AllocateWithLabel and FreeWithLabel would reach the
    // process's manager instead.
    void* Allocate(MemLabelId label, size_t size = 64) { return m_Manager.Allocate(size, 16, label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__); }

    // Members are constructed in the order declared: the memory, then the arena over it, then the
    // manager placed in that arena. Reordering them would use one before it exists.
    alignas(64) char m_ArenaMemory[MemoryManager::kStartupArenaSize];
    StartupArena m_Arena;
    MemoryManager& m_Manager;
    // The manager's thread temporary allocator is a second instance of it in this process.
    TestConsoleCapture m_Console;
};

TEST_F(PrivateMemoryManager, BootstrapStateServesEveryLabelFromTheSystemHeap)
{
    EXPECT_FALSE(m_Manager.IsActive());
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
        EXPECT_EQ(m_Manager.GetAllocator(MakeMemLabel(identifier)), m_Manager.GetBootstrapAllocator());
    // Even a frame-lifetime label is an ordinary system-heap block in this state.
    void* ptr = Allocate(kMemTempJob1Frame);
    EXPECT_TRUE(m_Manager.GetBootstrapAllocator()->Contains(ptr));
    m_Manager.Deallocate(ptr, kMemTempJob1Frame);
    EXPECT_FALSE(m_Manager.GetBootstrapAllocator()->Contains(ptr));
}

TEST_F(PrivateMemoryManager, StartUpFitsTheArenaAndShutdownReturnsToBootstrap)
{
    m_Manager.InitializeAllocators();
    EXPECT_TRUE(m_Manager.IsActive());
    // The process's manager already holds the one instance that thread-local storage allows, so a
    // second one announces itself with this message.
    EXPECT_NE(m_Console.GetText().find("Only one instance of the TLS allocator is allowed because of TLS implementation"), std::string::npos);
    EXPECT_LE(m_Arena.GetUsedBytes(), m_Arena.GetCapacity());
    void* leftOver = Allocate(kMemDefault);
    ASSERT_TRUE(m_Manager.GetAllocator(kMemDefault)->Contains(leftOver));
    // Has to be read before ThreadCleanup, which destroys the heap being asked. The answer decides
    // at the end whether the test must release the block itself.
    const bool inSpan = static_cast<ThreadCachedHeap*>(m_Manager.GetAllocator(kMemDefault))->HasSpans();

    m_Manager.ThreadCleanup();
    EXPECT_FALSE(m_Manager.IsActive());
    EXPECT_EQ(m_Manager.GetAllocatorCount(), 0);
    EXPECT_EQ(m_Manager.GetThreadTempAllocator(), nullptr);
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
        EXPECT_EQ(m_Manager.GetAllocator(MakeMemLabel(identifier)), m_Manager.GetBootstrapAllocator());
    // The general heap is gone: its block is left alone, silently.
    m_Console.Clear();
    // An active manager reports a pointer without an owner; after shutdown the same free must stay
    // silent, since blocks may outlive the heaps they came from.
    m_Manager.Deallocate(leftOver, kMemDefault);
    EXPECT_EQ(m_Console.GetText(), "");
    // Its memory is still live (a span that holds blocks outlives its heap); a block of the system
    // heap is given back so the test leaves nothing behind.
    if (!inSpan)
        LowLevelAllocator::Free(VuzadDefaultAllocator<LowLevelAllocator>::GetBlockStart(leftOver));
    void* ptr = Allocate(kMemDefault);
    EXPECT_TRUE(m_Manager.GetBootstrapAllocator()->Contains(ptr));
    m_Manager.Deallocate(ptr, kMemDefault);
}

TEST_F(PrivateMemoryManager, FrameMaintenanceAdvancesTheJobAllocators)
{
    m_Manager.InitializeAllocators();
    void* ptr = Allocate(kMemTempJob1Frame);
    // Two calls age the block by two frames. Label TempJob1Frame permits one, so the free below is
    // reported with age = 2.
    m_Manager.FrameMaintenance(false);
    m_Manager.FrameMaintenance(false);
    m_Console.Clear();
    m_Manager.Deallocate(ptr, kMemTempJob1Frame);
    EXPECT_NE(m_Console.GetText().find("permitted lifetime of 1 frames (age = 2)"), std::string::npos) << m_Console.GetText();
}

TEST_F(PrivateMemoryManager, DebugAllocatorServesEveryLabelAndThreadsGetNoStack)
{
    struct Case
    {
        const char* option;
        int32_t mode;
    };
    // Only the first character counts: '0' and '1' select their own mode, and anything else, a
    // missing option included, gives mode 2.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"x", 2}, {"", 2}, {nullptr, 2}};
    for (const Case& c : cases)
    {
        // A fresh arena for every case, because each manager is set up and shut down once. It is
        // declared before the manager and so outlives it.
        alignas(64) char arenaMemory[MemoryManager::kStartupArenaSize];
        StartupArena arena(arenaMemory, sizeof(arenaMemory));
        MemoryManager& manager = *arena.New<MemoryManager>(arena);
        manager.InitializeDebugAllocator(c.option);
        // The cast relies on the debug allocator being the first one listed in this set-up.
        EXPECT_EQ(static_cast<DebugAllocator*>(manager.GetAllocatorAtIndex(0))->GetProtectionMode(), c.mode);
        manager.ThreadCleanup();
        manager.~MemoryManager();
    }

    m_Manager.InitializeDebugAllocator("1");
    m_Manager.ThreadInitialize(MemoryManager::kMainThreadTempStackSize);
    EXPECT_TRUE(m_Manager.IsSingleAllocator());
    for (int identifier = 0; identifier < kMemLabelCount; ++identifier)
        EXPECT_STREQ(m_Manager.GetAllocator(MakeMemLabel(identifier))->GetName(), "ALLOC_DEBUG");
    BaseAllocator* debug = m_Manager.GetAllocator(kMemDefault);
    // Still zero after ThreadInitialize, which shows that no temporary stack was taken from the
    // debug allocator.
    EXPECT_EQ(debug->GetNumberOfAllocations(), 0);
    void* temp = Allocate(kMemTempAlloc);
    EXPECT_TRUE(debug->Contains(temp));
    m_Manager.Deallocate(temp, kMemTempAlloc);
    EXPECT_FALSE(debug->Contains(temp));
}

TEST_F(PrivateMemoryManager, CommandLineOptionSelectsTheDebugAllocator)
{
    static const char* const withOption[] = {"tests", "-debugallocator", "0"};
    static const char* const plain[] = {"tests"};
    ParseCommandLine(3, const_cast<const char**>(withOption));
    m_Manager.InitializeAllocators();
    // Restores a plain command line before the first ASSERT, which could leave the test early and
    // let the option leak into later tests.
    ParseCommandLine(1, const_cast<const char**>(plain));
    ASSERT_TRUE(m_Manager.IsSingleAllocator());
    EXPECT_STREQ(m_Manager.GetAllocator(kMemString)->GetName(), "ALLOC_DEBUG");
    EXPECT_EQ(static_cast<DebugAllocator*>(m_Manager.GetAllocatorAtIndex(0))->GetProtectionMode(), 0);
    // InitializeAllocators adds the thread temporary allocator after the debug allocator too,
    // although every label is served by the latter.
    EXPECT_STREQ(m_Manager.GetAllocatorAtIndex(1)->GetName(), "ALLOC_TEMP_THREAD");
}

TEST(MemoryManager, AnExchangedTempAllocatorServesTempAllocUntilPutBack)
{
    ASSERT_NE(nullptr, GetMemoryManager().GetThreadTempAllocator());
    BaseAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
    void* block = nullptr;
    int calls = 0;
    {
        // Puts a counting forwarder in place of the temporary allocator for this scope; its
        // destructor puts the original back, as the last check confirms.
        allocator_test::ScopedTempAllocCounter counter;
        EXPECT_NE(stack, GetMemoryManager().GetThreadTempAllocator());
        block = AllocateWithLabel(64, 16, kMemTempAlloc, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        EXPECT_TRUE(stack->Contains(block)) << "the counter forwards to the thread's stack";
        FreeWithLabel(block, kMemTempAlloc);
        // Other labels do not pass through it.
        FreeWithLabel(AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__), kMemDefault);
        // Read inside the scope, because the counter is gone after the closing brace.
        calls = counter.Calls();
    }
    EXPECT_EQ(2, calls) << "one request and one free";
    EXPECT_EQ(stack, GetMemoryManager().GetThreadTempAllocator());
}

TEST(MemoryManager, AnExchangedLabelRoutingPassesEveryLabelThroughOneForwarderPerAllocatorUntilPutBack)
{
    MemoryManager& manager = GetMemoryManager();
    MemoryManager::LabelRouting before;
    manager.GetLabelRouting(before);
    ASSERT_NE(nullptr, before.threadTemp);
    const MemLabelId labels[] = {kMemDefault, kMemString, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc};
    int calls = 0;
    void* survivor = nullptr;
    {
        allocator_test::ScopedAllocationCounter counter;
        MemoryManager::LabelRouting during;
        manager.GetLabelRouting(during);
        // Labels that shared an allocator share its forwarder; none is served directly any more.
        for (int i = 0; i < kMemLabelCount; ++i)
        {
            if (before.labels[i] != nullptr)
            {
                EXPECT_NE(before.labels[i], during.labels[i]) << i;
            }
            // Compares all pairs: two labels share a forwarder exactly when they shared an
            // allocator before. One forwarder per label would fail here, and so would one for
            // everything.
            for (int j = 0; j < i; ++j)
                EXPECT_EQ(before.labels[i] == before.labels[j], during.labels[i] == during.labels[j]) << i << " " << j;
        }
        EXPECT_EQ(during.labels[kMemTempAllocId], during.threadTemp);
        for (MemLabelId label : labels)
        {
            void* block = AllocateWithLabel(64, 16, label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
            // The owner of a TempAlloc block is taken from threadTemp, the entry that holds the
            // allocator of the threads' stacks.
            BaseAllocator* owner = label.identifier == kMemTempAllocId ? before.threadTemp : before.labels[label.identifier];
            EXPECT_TRUE(owner->Contains(block)) << label.identifier << ": the forwarder serves from the real allocator";
            FreeWithLabel(block, label);
        }
        // Global new and delete, which otherwise skip the label table.
        void* volatile object = ::operator new(48);
        ::operator delete(object);
        // Allocated through a forwarder but freed after the routing is restored, so it adds one
        // counted call and not two.
        survivor = AllocateWithLabel(64, 16, kMemDefault, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
        calls = counter.Calls();
    }
#if defined(VZ_GLOBAL_NEW_FROM_SANITIZER)
    // The sanitizer's global new and delete never reach the forwarders.
    constexpr int kGlobalNewCalls = 0;
#else
    constexpr int kGlobalNewCalls = 2;
#endif
    // Five labels with one request and one free each make 10, the survivor adds 1, and global new
    // and delete add 2: 13 calls in all, or 11 under a sanitizer.
    EXPECT_EQ(2 * int(std::size(labels)) + 1 + kGlobalNewCalls, calls);
    MemoryManager::LabelRouting after;
    manager.GetLabelRouting(after);
    // A bytewise comparison is enough because the structure consists of pointers alone and has no
    // padding between them.
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof(before))) << "the routing is put back";
    // A block made through a forwarder belongs to the real allocator.
    FreeWithLabel(survivor, kMemDefault);
}

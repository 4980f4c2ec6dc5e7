#include <gtest/gtest.h>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>
#include "Runtime/Allocator/VuzadDefaultAllocator.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// A low-level policy that hands out system blocks at chosen addresses, so the header layout can
// be checked for every padding case. Registry nodes come from the real heap.
struct PlacedLowLevel
{
    static char* s_NextBlock;
    static char* s_LastFreed;

    static void* Malloc(size_t) { return Hand(s_NextBlock); }
    static void* Realloc(void* ptr, size_t size)
    {
        // The system moves the block to the next chosen address, copying its bytes.
        memmove(s_NextBlock, ptr, size);
        Take(ptr);
        return Hand(s_NextBlock);
    }
    static void Free(void* ptr)
    {
        if (Take(ptr))
            s_LastFreed = (char*)ptr;
        else
            free(ptr);
    }
    static void* Calloc(size_t count, size_t size) { return calloc(count, size); }

    static void* Hand(char* block)
    {
        s_Handed.push_back(block);
        return block;
    }
    static bool Take(void* block)
    {
        for (size_t i = 0; i < s_Handed.size(); ++i)
        {
            if (s_Handed[i] == block)
            {
                s_Handed.erase(s_Handed.begin() + (long)i);
                return true;
            }
        }
        return false;
    }

    static std::vector<char*> s_Handed;
    alignas(256) static char s_Buffer[8192];
};
char* PlacedLowLevel::s_NextBlock = nullptr;
char* PlacedLowLevel::s_LastFreed = nullptr;
std::vector<char*> PlacedLowLevel::s_Handed;
alignas(256) char PlacedLowLevel::s_Buffer[8192];

typedef VuzadDefaultAllocator<PlacedLowLevel> PlacedHeap;
typedef VuzadDefaultAllocator<LowLevelAllocator> SystemHeap;

uint32_t ReadWord32(const char* at)
{
    uint32_t value;
    memcpy(&value, at, 4);
    return value;
}

uint64_t ReadWord64(const char* at)
{
    uint64_t value;
    memcpy(&value, at, 8);
    return value;
}
}

TEST(VuzadDefaultAllocator, HeaderAndPaddingLayout)
{
    struct Case
    {
        size_t blockOffset;
        size_t alignment;
        size_t padding;
    };
    const Case cases[] = {{8, 16, 0}, {0, 16, 8}, {0, 64, 56}, {40, 64, 16}, {24, 32, 0}};
    for (const Case& c : cases)
    {
        PlacedHeap heap("placed");
        char* block = PlacedLowLevel::s_Buffer + c.blockOffset;
        memset(block, 0, 512);
        PlacedLowLevel::s_NextBlock = block;
        char* user = (char*)heap.Allocate(13, c.alignment);
        ASSERT_EQ(user, block + c.padding + 8) << c.blockOffset << "/" << c.alignment;
        EXPECT_EQ((uintptr_t)user % c.alignment, 0u);
        EXPECT_EQ(ReadWord64(user - 8), (13u << 1) | (c.padding != 0 ? 1u : 0u));
        EXPECT_EQ(heap.GetPtrSize(user), 13u);
        if (c.padding != 0)
        {
            EXPECT_EQ(ReadWord32(user - 12), (c.padding << 1) | 1);
        }
        for (size_t i = 0; c.padding >= 5 && i < c.padding - 4; ++i)
            ASSERT_EQ((unsigned char)block[i], 0xAB);
        EXPECT_EQ(PlacedHeap::GetBlockStart(user), block);
        heap.Deallocate(user);
        EXPECT_EQ(PlacedLowLevel::s_LastFreed, block);
    }
}

TEST(VuzadDefaultAllocator, ReallocateKeepsContentsWhenTheBlockMovesAndThePaddingChanges)
{
    PlacedHeap heap("placed");
    PlacedLowLevel::s_NextBlock = PlacedLowLevel::s_Buffer + 8; // padding 0
    char* user = (char*)heap.Allocate(100, 16);
    for (int i = 0; i < 100; ++i)
        user[i] = (char)i;
    PlacedLowLevel::s_NextBlock = PlacedLowLevel::s_Buffer + 2048; // padding 8
    char* moved = (char*)heap.Reallocate(user, 300, 16);
    ASSERT_EQ(moved, PlacedLowLevel::s_Buffer + 2048 + 16);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], (char)i);
    EXPECT_EQ(heap.GetPtrSize(moved), 300u);
    EXPECT_FALSE(heap.Contains(user));
    EXPECT_TRUE(heap.Contains(moved));
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 300u);

    // Shrinking into a smaller alignment: the kept bytes must still be inside the resized block.
    PlacedLowLevel::s_NextBlock = PlacedLowLevel::s_Buffer;
    char* aligned = (char*)heap.Allocate(64, 64);
    memset(aligned, 0x33, 64);
    PlacedLowLevel::s_NextBlock = PlacedLowLevel::s_Buffer + 4096 + 8;
    char* shrunk = (char*)heap.Reallocate(aligned, 32, 16);
    ASSERT_EQ(shrunk, PlacedLowLevel::s_Buffer + 4096 + 16);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(shrunk[i], 0x33);
    heap.Deallocate(moved);
    heap.Deallocate(shrunk);
}

TEST(VuzadDefaultAllocator, RegistryMarksBlockStartsAndCountsItsNodes)
{
    SystemHeap heap("system");
    char* first = (char*)heap.Allocate(256, 16);
    char* second = (char*)heap.Allocate(24, 16);
    EXPECT_TRUE(heap.Contains(first));
    EXPECT_FALSE(heap.Contains(first + 16));
    EXPECT_FALSE(heap.Contains(first + 1));
    int stackObject = 0;
    EXPECT_FALSE(heap.Contains(&stackObject));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 280u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 280u + 2 * 23);
    EXPECT_GE(heap.GetBookKeepingMemorySize(), 2 * 23 + 1032 + 1032 + 264 + 68);

    EXPECT_TRUE(heap.TryDeallocate(first));
    EXPECT_FALSE(heap.Contains(first));
    EXPECT_FALSE(heap.TryDeallocate(first));
    heap.Deallocate(second);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 280u);
    // Every node was freed with its last block.
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

namespace
{
// Small mappings, one in each of count consecutive 4 GiB windows, far from anything the process
// (or an address sanitizer's shadow) uses. Empty when no candidate range is free.
struct WindowMappings
{
    std::vector<char*> pages;

    explicit WindowMappings(int count)
    {
        for (uintptr_t base : {0x500000000000ull, 0x300000000000ull, 0x100000000000ull})
        {
            for (int i = 0; i < count; ++i)
            {
                void* at = (void*)(base + ((uintptr_t)i << 32));
                void* mapped = mmap(at, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                if (mapped != at)
                {
                    if (mapped != MAP_FAILED)
                        munmap(mapped, 4096);
                    break;
                }
                pages.push_back((char*)mapped);
            }
            if ((int)pages.size() == count)
                return;
            Unmap();
        }
    }
    ~WindowMappings() { Unmap(); }
    void Unmap()
    {
        for (char* page : pages)
            munmap(page, 4096);
        pages.clear();
    }
};
}

TEST(VuzadDefaultAllocator, BlocksInMoreWindowsThanTheInitialFiveAreServedAndOwned)
{
    const int kWindows = 13;
    WindowMappings windows(kWindows);
    if (windows.pages.empty())
        GTEST_SKIP() << "address range not available";

    TestConsoleCapture console;
    {
        PlacedHeap heap("windows");
        std::vector<char*> blocks;
        for (int i = 0; i < kWindows - 1; ++i)
        {
            PlacedLowLevel::s_NextBlock = windows.pages[i] + 8;
            blocks.push_back((char*)heap.Allocate(32, 16));
            ASSERT_EQ(blocks.back(), windows.pages[i] + 16) << "window " << i;
        }
        for (int i = 0; i < kWindows - 1; ++i)
            EXPECT_TRUE(heap.Contains(blocks[i])) << "window " << i;
        EXPECT_FALSE(heap.Contains(windows.pages[kWindows - 1] + 16));
        EXPECT_EQ(heap.GetNumberOfAllocations(), kWindows - 1);
        // Serving blocks in more windows is no failure: nothing is reported.
        EXPECT_EQ(console.GetText(), "");

        // A window whose last block is freed gives its record to the next window.
        heap.Deallocate(blocks[2]);
        EXPECT_FALSE(heap.Contains(blocks[2]));
        PlacedLowLevel::s_NextBlock = windows.pages[kWindows - 1] + 8;
        blocks[2] = (char*)heap.Allocate(32, 16);
        ASSERT_NE(blocks[2], nullptr);
        EXPECT_TRUE(heap.Contains(blocks[2]));

        // A block the system moves into a window of its own is owned there.
        memset(blocks[7], 0x5A, 32);
        PlacedLowLevel::s_NextBlock = windows.pages[2] + 8 + 1024;
        char* moved = (char*)heap.Reallocate(blocks[7], 64, 16);
        ASSERT_EQ(moved, windows.pages[2] + 1024 + 16);
        EXPECT_TRUE(heap.Contains(moved));
        EXPECT_FALSE(heap.Contains(blocks[7]));
        EXPECT_EQ(moved[31], 0x5A);
        blocks[7] = moved;

        for (char* block : blocks)
            EXPECT_TRUE(heap.TryDeallocate(block));
        for (char* block : blocks)
            EXPECT_FALSE(heap.Contains(block));
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    }
    EXPECT_EQ(console.GetText(), "");
}

TEST(VuzadDefaultAllocator, SpanAndSystemBlocksKeepTheLayoutOwnershipAndStatistics)
{
    // Blocks of up to 8 KiB (with their padding) come from the thread's spans (except under the
    // address sanitizer), larger ones from the system heap; both carry the same header and
    // answer ownership and statistics alike.
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    const Case cases[] = {{1, 16}, {13, 16}, {100, 16}, {8184, 16}, {8185, 16}, {40, 32}, {40, 64}, {24, 256}, {16, 4096}, {5000, 4096}, {20000, 16}};
    SystemHeap heap("spans");
    std::vector<char*> blocks;
    size_t total = 0;
    for (const Case& c : cases)
    {
        char* user = (char*)heap.Allocate(c.size, c.alignment);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ((uintptr_t)user % c.alignment, 0u) << c.size << "/" << c.alignment;
        const size_t padding = SystemHeap::GetPaddingOf(user);
        EXPECT_EQ(ReadWord64(user - 8), (c.size << 1) | (padding != 0 ? 1u : 0u));
        if (padding != 0)
        {
            EXPECT_EQ(ReadWord32(user - 12), (padding << 1) | 1);
        }
        EXPECT_EQ(heap.GetPtrSize(user), c.size);
        EXPECT_TRUE(heap.Contains(user));
        EXPECT_FALSE(heap.Contains(user + 16));
        memset(user, 0x5C, c.size);
        blocks.push_back(user);
        total += c.size;
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), (int32_t)blocks.size());
    EXPECT_EQ(heap.GetAllocatedMemorySize(), total);
    EXPECT_EQ(heap.GetReservedMemorySize(), total + blocks.size() * SystemHeap::kBlockOverhead);
    for (char* user : blocks)
    {
        EXPECT_TRUE(heap.TryDeallocate(user));
        EXPECT_FALSE(heap.Contains(user));
        EXPECT_FALSE(heap.TryDeallocate(user));
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), total);
    // Every node went with its last block. (The system heap under the address sanitizer spreads
    // blocks over more 4 GiB windows than the first five records, and a grown table stays.)
    if (heap.HasSpans())
    {
        EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
    }
}

TEST(VuzadDefaultAllocator, SpansFillEmptyAndComeBackInAnyOrder)
{
    // Blocks of one size over many spans (more than the thread's table of owned spans holds),
    // freed in a scattered order, then taken again: every block stays owned exactly once, and
    // blocks never overlap one another or leave their span's 64 KiB (wherever in it the span
    // keeps its own records).
    SystemHeap heap("many spans");
    const size_t size = 7000;
    std::vector<char*> blocks;
    auto take = [&](size_t i) {
        char* block = (char*)heap.Allocate(size, 16);
        if (block != nullptr)
            memset(block, (int)(i & 255), size);
        return block;
    };
    for (size_t i = 0; i < 700; ++i)
    {
        blocks.push_back(take(i));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (int round = 0; round < 2; ++round)
    {
        for (size_t i = 0; i < blocks.size(); i += 2)
            ASSERT_TRUE(heap.TryDeallocate(blocks[i]));
        for (size_t i = 0; i < blocks.size(); i += 2)
            ASSERT_FALSE(heap.Contains(blocks[i]));
        for (size_t i = 0; i < blocks.size(); i += 2)
            blocks[i] = take(i);
        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_TRUE(heap.Contains(blocks[i])) << i;
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (heap.HasSpans())
        {
            ASSERT_EQ((uintptr_t)blocks[i] >> 16, (uintptr_t)(blocks[i] + size - 1) >> 16) << i;
        }
        ASSERT_EQ(std::count(blocks[i], blocks[i] + size, (char)(i & 255)), (ptrdiff_t)size) << i;
    }
    EXPECT_EQ(heap.GetNumberOfAllocations(), 700);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 700 * size);
    for (size_t i = blocks.size(); i-- > 0;)
        ASSERT_TRUE(heap.TryDeallocate(blocks[i]));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

TEST(VuzadDefaultAllocator, ASpanThatEmptiesServesItsSizeClassAgain)
{
    // The thread's current span of a size class empties and stays current: the next block of
    // that class is its slot again. A span that filled up takes blocks again once one is freed.
    SystemHeap heap("emptied spans");
    if (!heap.HasSpans())
        GTEST_SKIP() << "every block is a system-heap block under the address sanitizer";
    for (size_t size : {16, 200, 4000})
    {
        void* first = heap.Allocate(size, 16);
        ASSERT_TRUE(heap.TryDeallocate(first));
        void* again = heap.Allocate(size, 16);
        EXPECT_EQ(first, again) << size;
        ASSERT_TRUE(heap.TryDeallocate(again));
    }
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(heap.Allocate(7000, 16));
    ASSERT_NE((uintptr_t)blocks.front() >> 16, (uintptr_t)blocks.back() >> 16);
    void* const freed = blocks.front();
    ASSERT_TRUE(heap.TryDeallocate(freed));
    blocks.erase(blocks.begin());
    bool reused = false;
    for (int i = 0; i < 20 && !reused; ++i)
    {
        blocks.push_back(heap.Allocate(7000, 16));
        reused = blocks.back() == freed;
    }
    EXPECT_TRUE(reused);
    for (void* block : blocks)
        ASSERT_TRUE(heap.TryDeallocate(block));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

TEST(VuzadDefaultAllocator, ReallocateInsideAndAcrossSpanSlots)
{
    SystemHeap heap("resize");
    struct Case
    {
        size_t from;
        size_t to;
        size_t alignment;
    };
    // Within the slot's size class, to another class, to a system block and back, to a padded block.
    const Case cases[] = {{100, 104, 16}, {100, 40, 16}, {100, 3000, 16}, {3000, 20000, 16}, {20000, 50, 16}, {100, 100, 64}};
    for (const Case& c : cases)
    {
        char* user = (char*)heap.Allocate(c.from, 16);
        for (size_t i = 0; i < c.from; ++i)
            user[i] = (char)(i * 7);
        char* moved = (char*)heap.Reallocate(user, c.to, c.alignment);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ((uintptr_t)moved % c.alignment, 0u);
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(moved[i], (char)(i * 7)) << c.from << " -> " << c.to;
        EXPECT_EQ(heap.GetPtrSize(moved), c.to);
        EXPECT_TRUE(heap.Contains(moved));
        EXPECT_EQ(heap.Contains(user), moved == user);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
        EXPECT_EQ(heap.GetAllocatedMemorySize(), c.to);
        heap.Deallocate(moved);
    }
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 20000u);
}

TEST(VuzadDefaultAllocator, BlocksFreedByAnotherThreadAreNotLiveAtOnce)
{
    SystemHeap heap("remote");
    std::vector<char*> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.push_back((char*)heap.Allocate(48 + (size_t)i * 8, 16));
    std::thread worker([&] {
        for (char* user : blocks)
        {
            EXPECT_TRUE(heap.TryDeallocate(user));
            EXPECT_FALSE(heap.Contains(user));
            EXPECT_FALSE(heap.TryDeallocate(user));
        }
        // The worker counts the frees: the totals read from here include every thread's counts.
        EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    });
    worker.join();
    for (char* user : blocks)
    {
        EXPECT_FALSE(heap.Contains(user));
        // Its owner must not free it a second time either.
        EXPECT_FALSE(heap.TryDeallocate(user));
    }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    // Every node went with its last block. (The system heap under the address sanitizer spreads
    // blocks over more 4 GiB windows than the first five records, and a grown table stays.)
    if (heap.HasSpans())
    {
        EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
    }

    // The owner takes the slots given back when its spans run short: a second round of the same
    // blocks needs no span beyond the first round's.
    std::vector<char*> first;
    for (int i = 0; i < 2000; ++i)
        first.push_back((char*)heap.Allocate(64, 16));
    std::thread freer([&] {
        for (char* user : first)
            EXPECT_TRUE(heap.TryDeallocate(user));
    });
    freer.join();
    std::vector<uintptr_t> spans;
    for (char* user : first)
        spans.push_back((uintptr_t)user / SystemHeap::kSpanBytes);
    std::sort(spans.begin(), spans.end());
    std::vector<char*> second;
    for (int i = 0; i < 2000; ++i)
    {
        second.push_back((char*)heap.Allocate(64, 16));
        if (heap.HasSpans())
        {
            ASSERT_TRUE(std::binary_search(spans.begin(), spans.end(), (uintptr_t)second.back() / SystemHeap::kSpanBytes)) << i;
        }
    }
    for (char* user : second)
        ASSERT_TRUE(heap.TryDeallocate(user));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(VuzadDefaultAllocator, BlocksOfAThreadThatEndedStayOwnedAndTheirSpansAreReused)
{
    SystemHeap heap("ended");
    std::vector<char*> blocks(30);
    std::thread first([&] {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            blocks[i] = (char*)heap.Allocate(64, 16);
            memset(blocks[i], (int)i, 64);
        }
    });
    first.join();
    EXPECT_EQ(heap.GetNumberOfAllocations(), 30);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 30u * 64);
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        ASSERT_TRUE(heap.Contains(blocks[i]));
        EXPECT_EQ(blocks[i][63], (char)i);
        EXPECT_TRUE(heap.TryDeallocate(blocks[i]));
        EXPECT_FALSE(heap.Contains(blocks[i]));
    }
    // A later thread takes over the span the first one left and frees the rest from there.
    std::thread second([&] {
        char* fresh = (char*)heap.Allocate(64, 16);
        EXPECT_TRUE(heap.Contains(fresh));
        if (heap.HasSpans())
        {
            EXPECT_EQ((uintptr_t)fresh / SystemHeap::kSpanBytes, (uintptr_t)blocks[0] / SystemHeap::kSpanBytes);
        }
        for (size_t i = 1; i < blocks.size(); i += 2)
            EXPECT_TRUE(heap.TryDeallocate(blocks[i]));
        EXPECT_TRUE(heap.TryDeallocate(fresh));
    });
    second.join();
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
}

TEST(VuzadDefaultAllocator, CountsOfOtherThreadsAddUpAndThePeakSpansTheirFolds)
{
    // More than 64 KiB from one thread folds its counts into the shared ones on the way.
    SystemHeap heap("counts");
    std::vector<void*> blocks;
    std::atomic<int> stage{0};
    std::thread worker([&] {
        for (int i = 0; i < 150; ++i)
            blocks.push_back(heap.Allocate(1000, 16));
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        for (void* block : blocks)
            heap.Deallocate(block);
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    void* own = heap.Allocate(500, 16);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 151);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 150500u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 150500u + 151 * SystemHeap::kBlockOverhead);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 150500u);
    stage = 2;
    worker.join();
    heap.Deallocate(own);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), 150500u);
}

TEST(LowLevelAllocator, CallocZeroesAndRefusesOverflowingProducts)
{
    unsigned char* zeroed = (unsigned char*)LowLevelAllocator::Calloc(16, 8);
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(zeroed[i], 0);
    LowLevelAllocator::Free(zeroed);
    LowLevelAllocator::Free(nullptr);
}

TEST(LowLevelAllocatorDeathTest, CallocOverflowIsFatal)
{
    EXPECT_EXIT(
        {
            SetConsoleMessageHook([](int, const char* format, va_list args) {
                vfprintf(stderr, format, args);
                return 0;
            });
            LowLevelAllocator::Calloc(SIZE_MAX / 2, 3);
        },
        testing::KilledBySignal(SIGTRAP),
        "Overflow in memory allocator.\n \n\\(Filename: Runtime/Allocator/MemoryManager Line: 932\\)");
}

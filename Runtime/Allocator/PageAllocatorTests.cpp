/*
 * Checks the bump allocator's page sizes and offsets, the page count under concurrent allocation,
 * and the fatal report past the limit.
 */
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Sends the report to stderr, where the death test matches its text.
int StderrHook(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}
}

TEST(PageAllocator, BumpAllocationTakesPagesOfTheRightSize)
{
    PageAllocator pages("Test", kMemDefault);
    PageBumpAllocator bump;
    bump.Initialize(pages);
    EXPECT_EQ(1, pages.GetPageCount());
    EXPECT_EQ(PageAllocator::kPageSize, bump.GetCapacity());

    uint8_t* a = static_cast<uint8_t*>(bump.Allocate(3));
    uint8_t* b = static_cast<uint8_t*>(bump.Allocate(1));
    // 3 rounds up to 8, so the second piece starts 8 bytes on.
    EXPECT_EQ(a + 8, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 64);

    // Above 32 KiB and already a multiple of 8, so the page is exactly this size and full at once.
    bump.Allocate(40000);
    EXPECT_EQ(40000u, bump.GetCapacity());
    EXPECT_EQ(40000u, bump.GetUsed());
    // Takes a third page, back at the normal size.
    bump.Allocate(32768);
    EXPECT_EQ(PageAllocator::kPageSize, bump.GetCapacity());
    EXPECT_EQ(3, pages.GetPageCount());

    pages.ReleaseAll();
    EXPECT_EQ(0, pages.GetPageCount());
}

TEST(PageAllocator, PagesFromManyThreadsAreAllRecorded)
{
    PageAllocator pages("Threads", kMemDefault);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                static_cast<uint8_t*>(pages.AllocatePage(64))[63] = 1;
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 100 pages; a lost increment would lower the count.
    EXPECT_EQ(400, pages.GetPageCount());
}

TEST(PageAllocatorDeathTest, ThePageAfterTheLimitIsFatal)
{
    // The limit counts pages, not bytes: 16-byte pages still report 8,192 times 32 KiB.
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(StderrHook);
            PageAllocator pages("Render", kMemDefault);
            for (int i = 0; i < PageAllocator::kMaxPages; ++i)
                pages.AllocatePage(16);
            pages.AllocatePage(16);
        },
        testing::KilledBySignal(SIGTRAP),
        "Render Page Allocator out of memory. Maximum allowed memory: 256.0 MB");
}

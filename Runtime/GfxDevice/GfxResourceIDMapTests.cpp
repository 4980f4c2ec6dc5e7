/*
 * Exercises the map at its ID limits, its creation of pages on first store, the race of several
 * threads for one page, and the freeing of pages. HasPage lets the tests tell a missing page from
 * a page with a null entry, which GetResource cannot. The last test works on the global texture
 * map, so it uses its own IDs and frees the pages at the end.
 */
#include "Runtime/GfxDevice/GfxResourceIDMap.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Makes a fake pointer from a number; the map stores it without following it.
void* Value(uintptr_t v)
{
    return reinterpret_cast<void*>(v);
}
}

TEST(GfxResourceIDMap, ReadsAtTheEdgesOfTheIDSpace)
{
    auto map = std::make_unique<GfxResourceIDMap>();
    ScopedLogCapture log;
    EXPECT_EQ(nullptr, map->GetResource(0xFFFFF));
    EXPECT_EQ(nullptr, map->GetResource(0));
    EXPECT_TRUE(log.GetEntries().empty());

    // 0x100000 is 1024 * 1024, the first ID past the last page.
    EXPECT_EQ(nullptr, map->GetResource(0x100000));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in GetResource: 1048576 (max is 1048575)", log.GetEntries()[0].message);
    EXPECT_EQ("Runtime/GfxDevice/GfxResourceIDMap", log.GetEntries()[0].file);
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode);

    map->SetResource(0xFFFFFFFFu, Value(1));
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ("Resource ID out of range in SetResource: 4294967295 (max is 1048575)", log.GetEntries()[1].message);
    // Neither the reads nor the rejected store may have made a page.
    for (uint32_t page = 0; page < GfxResourceIDMap::kPageCount; ++page)
        EXPECT_FALSE(map->HasPage(page)) << page;
}

TEST(GfxResourceIDMap, PagesAreCreatedOnlyWhereIDsAreSet)
{
    auto map = std::make_unique<GfxResourceIDMap>();
    // 1024 >> 10 = 1 with low bits 0, so this is the first entry of page 1, while 1023 is the last
    // of page 0.
    map->SetResource(1024, Value(0x1234));
    EXPECT_FALSE(map->HasPage(0));
    EXPECT_TRUE(map->HasPage(1));
    EXPECT_FALSE(map->HasPage(2));
    EXPECT_EQ(nullptr, map->GetResource(1023));
    EXPECT_EQ(Value(0x1234), map->GetResource(1024));
    EXPECT_EQ(nullptr, map->GetResource(1025));

    map->SetResource(0xFFFFF, Value(7));
    EXPECT_TRUE(map->HasPage(1023));
    EXPECT_EQ(Value(7), map->GetResource(0xFFFFF));

    // Removing keeps the page.
    map->SetResource(1024, nullptr);
    EXPECT_EQ(nullptr, map->GetResource(1024));
    EXPECT_TRUE(map->HasPage(1));
}

TEST(GfxResourceIDMap, ThreadsRacingOnAnEmptyPageCreateItOnce)
{
    for (int round = 0; round < 50; ++round)
    {
        auto map = std::make_unique<GfxResourceIDMap>();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        const uint32_t ids[] = {5, 7, 9, 1000};
        for (uint32_t id : ids)
            threads.emplace_back([&, id] {
                ready.fetch_add(1);
                // The threads wait here until all four have arrived, so their stores start close
                // together. The four IDs are below 1024 and therefore need the same page 0.
                while (ready.load() < int(std::size(ids)))
                {
                }
                map->SetResource(id, Value(0x100 + id));
            });
        for (std::thread& thread : threads)
            thread.join();
        // A page created twice would have dropped the values stored in the first copy.
        for (uint32_t id : ids)
            EXPECT_EQ(Value(0x100 + id), map->GetResource(id)) << "round " << round << " id " << id;
        EXPECT_FALSE(map->HasPage(1));
    }
}

TEST(GfxResourceIDMap, FreeingPagesMakesEveryIDReadNull)
{
    // With this flag the destructor frees nothing, so the test has to end with its own
    // FreeAllPages.
    auto map = std::make_unique<GfxResourceIDMap>(GfxResourceIDMap::kKeepPagesOnDestroy);
    map->SetResource(3, Value(3));
    // 5000 >> 10 = 4, hence the check of page 4 below.
    map->SetResource(5000, Value(5000));
    map->FreeAllPages();
    EXPECT_EQ(nullptr, map->GetResource(3));
    EXPECT_EQ(nullptr, map->GetResource(5000));
    EXPECT_FALSE(map->HasPage(0));
    EXPECT_FALSE(map->HasPage(4));
    // A later set makes a fresh zeroed page.
    map->SetResource(4, Value(4));
    EXPECT_EQ(Value(4), map->GetResource(4));
    // IDs 3 and 4 share page 0, so null here shows that the value stored before the freeing did
    // not come back.
    EXPECT_EQ(nullptr, map->GetResource(3));
    map->FreeAllPages();
}

TEST(GfxResourceIDMap, TextureIdMapSwapsAndFrees)
{
    const uint32_t a = 70000, b = 70001;
    TextureIdMap.SetResource(a, Value(0xA));
    // The second ID has no value yet, and its null moves across like any other value.
    SwapTextureResources(a, b);
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(a));
    EXPECT_EQ(Value(0xA), TextureIdMap.GetResource(b));

    TextureIdMap.SetResource(a, Value(0xB));
    SwapTextureResources(a, b);
    EXPECT_EQ(Value(0xA), TextureIdMap.GetResource(a));
    EXPECT_EQ(Value(0xB), TextureIdMap.GetResource(b));

    {
        ScopedLogCapture log;
        // Each swap reads both IDs, of which one is out of range, so it logs once and returns
        // before storing: two entries in all.
        SwapTextureResources(0x100000, b);
        SwapTextureResources(b, 0x200000);
        EXPECT_EQ(2u, log.GetEntries().size());
        EXPECT_EQ(Value(0xB), TextureIdMap.GetResource(b)) << "a swap with an ID out of range keeps the valid side";
    }

    FreeTextureIdMapPages();
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(a));
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(b));
    // 70000 >> 10 = 68; the page itself must be gone, not just its values.
    EXPECT_FALSE(TextureIdMap.HasPage(a >> GfxResourceIDMap::kPageBits));
}

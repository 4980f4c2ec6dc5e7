/*
 * Checks the declaration cache in its map and concurrent forms, the stream mask of a declaration,
 * and the short most-recently-used list that sits in front of a device. A cache subclass counts
 * creations and owns the declarations, so a test can tell a stored result from a new one by the
 * count and by pointer identity. The threaded tests run the end-of-frame callbacks by hand,
 * because the lifetime of a replaced table is measured in frames.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecentVertexDeclarations.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"

namespace
{
class CountingDeclaration : public VertexDeclaration
{
public:
    explicit CountingDeclaration(const VertexChannelsInfo& layout)
        : VertexDeclaration(layout)
        , m_Layout(layout)
    {
    }
    // A copy of the key, compared byte for byte to show which layout the declaration was made
    // from.
    VertexChannelsInfo m_Layout;
};

// Creates declarations and keeps them, so tests can count creations; destroys them at the end.
class TestDeclarationCache : public VertexDeclarationCache
{
public:
    using VertexDeclarationCache::VertexDeclarationCache;
    ~TestDeclarationCache() override
    {
        // The list still holds declarations that Clear made the cache forget, so they are deleted
        // here too. This has to happen in the derived destructor: by the time the base destructor
        // runs, the override and the list are gone.
        for (VertexDeclaration* declaration : m_Created)
            DestroyVertexDeclaration(declaration);
    }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // Counted before the null check, so a creation that yields null counts as well.
        m_Creations.fetch_add(1);
        if (m_ReturnNull)
            return nullptr;
        // The lock is held until back() has been read for the return value; otherwise another
        // thread's push_back could come in between and the wrong declaration would be returned.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Created.push_back(new CountingDeclaration(layout));
        return m_Created.back();
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }

    std::atomic<int> m_Creations{0};
    bool m_ReturnNull = false;

private:
    std::mutex m_Mutex;
    std::vector<VertexDeclaration*> m_Created;
};

// Gives a distinct layout for each index the tests use. Indices 200 apart share channel 0 and
// differ in channel 1: for 1 and 201 the third value of channel 0 is 2, while the first value of
// channel 1 is 0 and 1.
VertexChannelsInfo Layout(uint32_t i)
{
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, uint8_t(1 + i % 200), 3};
    layout.channels[1] = {uint8_t(i / 200), 12, 1, 4};
    layout.channels[13] = {1, uint8_t(i % 7), 2, 2};
    return layout;
}

// Stands in for the end of a device frame. Tests call it twice to get past the frame after a table
// was replaced, when that table is released.
void EndFrame()
{
    EndOfFrameCallback::RunAll();
}
}

TEST(VertexDeclarationCache, ConcurrencyFollowsTheThreadingMode)
{
    const bool expected[] = {false, false, true, true, true, true};
    for (int32_t mode = 0; mode < 6; ++mode)
        EXPECT_EQ(expected[mode], TestDeclarationCache(mode).IsConcurrent()) << mode;
}

TEST(VertexDeclarationCache, EachLayoutIsCreatedOnceInBothModes)
{
    for (int32_t mode : {kGfxThreadingModeDirect, kGfxThreadingModeThreaded})
    {
        TestDeclarationCache cache(mode);
        VertexDeclaration* first = cache.GetVertexDeclaration(Layout(1));
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(first, cache.GetVertexDeclaration(Layout(1)));
        EXPECT_NE(first, cache.GetVertexDeclaration(Layout(2)));
        EXPECT_EQ(2, cache.m_Creations.load());
        const VertexChannelsInfo layout = Layout(1);
        EXPECT_EQ(0, std::memcmp(&static_cast<CountingDeclaration*>(first)->m_Layout, &layout, sizeof(layout)));

        // A null creation is kept as null.
        cache.m_ReturnNull = true;
        EXPECT_EQ(nullptr, cache.GetVertexDeclaration(Layout(3)));
        EXPECT_EQ(nullptr, cache.GetVertexDeclaration(Layout(3)));
        // The first request for layout 3 raised the count from 2 to 3; the second found the stored
        // null and created nothing.
        EXPECT_EQ(3, cache.m_Creations.load());
        cache.m_ReturnNull = false;

        // Clear forgets: a layout seen before is created anew.
        cache.Clear();
        EXPECT_NE(nullptr, cache.GetVertexDeclaration(Layout(1)));
        EXPECT_EQ(4, cache.m_Creations.load());
        EndFrame();
        EndFrame();
    }
}

TEST(VertexDeclarationCache, TwoThreadsAskingForOneNewLayoutCreateItOnce)
{
    constexpr uint32_t kLayouts = 500;
    TestDeclarationCache cache(kGfxThreadingModeThreaded);
    std::vector<VertexDeclaration*> seen[2];
    std::atomic<int> ready{0};
    auto ask = [&](int t) {
        ready.fetch_add(1);
        // Both threads spin until the other has started, so that their requests for the same new
        // layouts overlap as much as possible.
        while (ready.load() < 2)
        {
        }
        for (uint32_t i = 0; i < kLayouts; ++i)
            seen[t].push_back(cache.GetVertexDeclaration(Layout(i)));
    };
    std::thread a(ask, 0);
    std::thread b(ask, 1);
    a.join();
    b.join();
    EXPECT_EQ(int(kLayouts), cache.m_Creations.load());
    for (uint32_t i = 0; i < kLayouts; ++i)
        ASSERT_EQ(seen[0][i], seen[1][i]) << i;
    EndFrame();
    EndFrame();
}

TEST(VertexDeclarationCache, SeventeenthLayoutGrowsTheTableAndTheOldOneStaysReadable)
{
    TestDeclarationCache cache(kGfxThreadingModeThreaded);
    std::vector<VertexDeclaration*> first;
    for (uint32_t i = 0; i < 16; ++i)
        first.push_back(cache.GetVertexDeclaration(Layout(i)));
    // Sixteen entries still fit in 32 buckets; the next insertion doubles the count to 64.
    EXPECT_EQ(32u, cache.GetConcurrentTable().GetBucketCount());
    const VertexDeclarationCache::ConcurrentTable::Table* old = cache.GetConcurrentTable().GetTable();

    cache.GetVertexDeclaration(Layout(16));
    EXPECT_EQ(64u, cache.GetConcurrentTable().GetBucketCount());
    EXPECT_NE(old, cache.GetConcurrentTable().GetTable());
    // The frame in which the table was replaced ends: a reader holding the old table still finds entries.
    EndFrame();
    // The old table may be read here, after one frame end, but not after the second one below.
    EXPECT_EQ(first[5], *old->Find(Layout(5)));
    EndFrame();
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(first[i], cache.GetVertexDeclaration(Layout(i)));
    // Sixteen layouts plus the one that caused the growth: the entries were carried over, not
    // created again.
    EXPECT_EQ(17, cache.m_Creations.load());
}

TEST(VertexDeclarationCache, OrderedMapOrdersByTheLastWordFirst)
{
    // Two layouts that differ in the first and the last word: the last word decides, so both are
    // found again whatever order they came in.
    TestDeclarationCache cache(kGfxThreadingModeDirect);
    VertexChannelsInfo a;
    VertexChannelsInfo b;
    // By the first word a would sort after b (9 against 1); by the last word it sorts before b (1
    // against 2).
    a.channels[0] = {0, 0, 9, 4};
    a.channels[13] = {0, 0, 1, 1};
    b.channels[0] = {0, 0, 1, 4};
    b.channels[13] = {0, 0, 2, 1};
    VertexDeclaration* da = cache.GetVertexDeclaration(a);
    VertexDeclaration* db = cache.GetVertexDeclaration(b);
    EXPECT_NE(da, db);
    EXPECT_EQ(da, cache.GetVertexDeclaration(a));
    EXPECT_EQ(db, cache.GetVertexDeclaration(b));
}

TEST(VertexDeclaration, StreamMaskHasABitPerStreamRead)
{
    VertexChannelsInfo streams01;
    streams01.channels[0] = {0, 0, 1, 3};
    streams01.channels[4] = {1, 0, 1, 2};
    // Streams 0 and 1 give 1 | 2 = 3; a default layout reads no stream and gives 0.
    EXPECT_EQ(3u, VertexDeclaration(streams01).GetStreamMask());
    EXPECT_EQ(0u, VertexDeclaration(VertexChannelsInfo()).GetStreamMask());
    VertexChannelsInfo stream3;
    stream3.channels[2] = {3, 16, 1, 4};
    // Stream 3 alone gives 1 << 3 = 8.
    EXPECT_EQ(8u, VertexDeclaration(stream3).GetStreamMask());
}

namespace
{
// A device that counts the declarations it is asked for.
class CountingDevice : public RecordingGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // Counts requests that got past the recent list, so an unchanged count means a hit there.
        ++m_Asked;
        return m_Cache.GetVertexDeclaration(layout);
    }
    int m_Asked = 0;
    TestDeclarationCache m_Cache{kGfxThreadingModeDirect};
};
}

TEST(RecentVertexDeclarations, KeepsMostRecentOrderAndReplacesTheOldest)
{
    CountingDevice device;
    RecentVertexDeclarations recent;
    EXPECT_EQ(RecentVertexDeclarations::kUnused, recent.order[0]);
    VertexDeclaration* declarations[5];
    for (uint32_t i = 0; i < 4; ++i)
        declarations[i] = recent.Get(device, Layout(i));
    // Slots 0..3 in use, most recent first.
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 0}), std::vector<uint8_t>(recent.order, recent.order + 4));
    // A hit on position 2 moves it to the front: (it, old 0, old 1, old 3).
    EXPECT_EQ(declarations[1], recent.Get(device, Layout(1)));
    EXPECT_EQ((std::vector<uint8_t>{1, 3, 2, 0}), std::vector<uint8_t>(recent.order, recent.order + 4));
    EXPECT_EQ(4, device.m_Asked);
    // A fifth layout takes the slot used longest ago (slot 0, layout 0).
    declarations[4] = recent.Get(device, Layout(4));
    EXPECT_EQ(5, device.m_Asked);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 3, 2}), std::vector<uint8_t>(recent.order, recent.order + 4));
    EXPECT_EQ(declarations[4], recent.values[0]);
    // Layout 0 was dropped: asking again goes to the device.
    EXPECT_EQ(declarations[0], recent.Get(device, Layout(0)));
    // The pointer is the same as before because the device's own cache still holds layout 0; only
    // the recent list had dropped it.
    EXPECT_EQ(6, device.m_Asked);

    recent.Reset();
    EXPECT_EQ(nullptr, recent.values[1]);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), std::vector<uint8_t>(recent.order, recent.order + 4));
}

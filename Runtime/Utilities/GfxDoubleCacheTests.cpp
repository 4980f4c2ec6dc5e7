#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include "Runtime/Utilities/GfxDoubleCache.h"

namespace
{
struct TestKey
{
    uint32_t stream;
    uint32_t layout;
};

struct TestValue
{
    TestKey key;
};

typedef GfxDoubleCache<TestKey, TestValue*> TestCache;

// Makes one value per call and keeps them all, so tests can count creations.
struct Creator
{
    TestValue* operator()(const TestKey& key)
    {
        values.push_back(new TestValue{key});
        return values.back();
    }
    ~Creator()
    {
        for (TestValue* value : values)
            delete value;
    }
    std::vector<TestValue*> values;
};

TestKey Key(uint32_t i)
{
    return TestKey{i, i * 7u + 1u};
}

// Ends two frames: everything replaced before them is gone afterwards.
void EndTwoFrames()
{
    EndOfFrameCallback::RunAll();
    EndOfFrameCallback::RunAll();
}
}

TEST(GfxDoubleCache, GetCreatesEachValueOnceAndKeepsNullResults)
{
    TestCache cache;
    Creator creator;
    TestValue* first = cache.Get(Key(1), creator);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, cache.Get(Key(1), creator));
    EXPECT_EQ(first, cache.Find(Key(1)));
    EXPECT_EQ(1u, creator.values.size());

    int nullCreations = 0;
    auto makeNull = [&](const TestKey&) -> TestValue* {
        ++nullCreations;
        return nullptr;
    };
    EXPECT_EQ(nullptr, cache.Get(Key(2), makeNull));
    EXPECT_EQ(nullptr, cache.Get(Key(2), makeNull));
    EXPECT_EQ(1, nullCreations);
    EXPECT_EQ(nullptr, cache.Find(Key(3)));
    EXPECT_EQ(2u, cache.GetCount());
}

TEST(GfxDoubleCache, InsertKeepsAPresentKeysValue)
{
    TestCache cache;
    TestValue a{Key(1)}, b{Key(1)};
    EXPECT_TRUE(cache.Insert(Key(1), &a));
    EXPECT_FALSE(cache.Insert(Key(1), &b));
    EXPECT_EQ(&a, cache.Find(Key(1)));
}

TEST(GfxDoubleCache, TheSeventeenthKeyGrowsTheTableAndTheOldTableLastsToTheNextFramesEnd)
{
    TestCache cache;
    Creator creator;
    for (uint32_t i = 0; i < 16; ++i)
        cache.Get(Key(i), creator);
    EXPECT_EQ(32u, cache.GetBucketCount());
    const TestCache::Table* old = cache.GetTable();

    cache.Get(Key(16), creator);
    EXPECT_EQ(64u, cache.GetBucketCount());
    EXPECT_NE(old, cache.GetTable());
    for (uint32_t i = 0; i <= 16; ++i)
        EXPECT_EQ(creator.values[i], cache.Find(Key(i)));
    // A reader that loaded the old table before the swap finishes its probe after this frame ends.
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(creator.values[3], old->find(Key(3))->second);
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(17u, creator.values.size());
}

TEST(GfxDoubleCache, ClearEmptiesInPlaceAndReplaceDefersTheRelease)
{
    TestCache cache;
    Creator creator;
    for (uint32_t i = 0; i < 20; ++i)
        cache.Get(Key(i), creator);
    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(32u, cache.GetBucketCount());
    EXPECT_EQ(nullptr, cache.Find(Key(1)));

    static int released;
    released = 0;
    cache.Get(Key(1), creator);
    cache.Get(Key(2), creator);
    cache.ReplaceWithEmpty([](TestCache::Table::value_type&) { ++released; });
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(nullptr, cache.Find(Key(1)));
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(0, released);
    EndOfFrameCallback::RunAll();
    EXPECT_EQ(2, released);
}

TEST(GfxDoubleCache, ThreadsAskingForTheSameNewKeysCreateEachOnce)
{
    constexpr int kThreads = 4;
    constexpr uint32_t kKeys = 3000; // grows the table several times under contention
    TestCache cache;
    std::atomic<int> creations{0};
    std::vector<std::vector<TestValue*>> seen(kThreads);
    auto create = [&](const TestKey& key) -> TestValue* {
        creations.fetch_add(1, std::memory_order_relaxed);
        return new TestValue{key};
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kKeys; ++i)
                seen[t].push_back(cache.Get(Key(i), create));
        });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(int(kKeys), creations.load());
    for (uint32_t i = 0; i < kKeys; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[0][i], seen[t][i]);
        ASSERT_EQ(Key(i).layout, seen[0][i]->key.layout);
        delete seen[0][i];
    }
    EndTwoFrames();
}

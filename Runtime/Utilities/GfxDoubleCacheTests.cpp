/*
 * Exercises the cache alone and under contention: creation once per key, growth past half full,
 * deferred freeing of replaced tables, and lookups that race with insertions. Values are pointers
 * or integers that the cache stores but does not own, so the tests keep or delete the pointed-to
 * objects themselves. The tests stand in for the frame loop by running the end-of-frame callbacks
 * by hand; a table replaced under the lockless policy needs two such runs before it is gone.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Utilities/GfxDoubleCache.h"

namespace
{
// Two 32-bit words with no padding, so hashing and comparing raw bytes covers exactly the fields.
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
    // Values are kept in creation order, so a test that asks for Key(0), Key(1) and so on finds
    // the value of Key(i) at values[i]. Get takes the creator by reference, which lets the list
    // build up in the test's own object.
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

// Key(1) is {1, 8}; different i give different keys.
TestKey Key(uint32_t i)
{
    return TestKey{i, i * 7u + 1u};
}

// Ends two frames: everything replaced before them is gone afterwards.
void EndTwoFrames()
{
    // The first run passes over tables replaced in the current frame; the second frees them.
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
    // A stored null looks like a miss to the lookup without a lock, so this call goes on to the
    // locked path. There the key is found, nothing is inserted and makeNull does not run again.
    EXPECT_EQ(nullptr, cache.Get(Key(2), makeNull));
    EXPECT_EQ(1, nullCreations);
    EXPECT_EQ(nullptr, cache.Find(Key(3)));
    // The null entry counts; the failed Find of Key(3) added nothing.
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

TEST(GfxDoubleCache, KeysWhoseHashesAgreeAreStillToldApartByTheirBytes)
{
    // Every key hashes alike (also the bucket tags): lookups must compare the key bytes, through
    // the probe sequence and across growth.
    struct SameHash
    {
        // With 32 buckets the probe starts at 0x12345678 & 31 = 24 and goes on to 25, 27, 30 and
        // 2, each step one longer than the last.
        size_t operator()(const TestKey&) const { return 0x12345678u; }
    };
    GfxDoubleCache<TestKey, TestValue*, SameHash> cache;
    // Sized before the loop, since the cache keeps pointers to the elements. Twenty keys pass the
    // limit of 16 and force one growth.
    std::vector<TestValue> values(20);
    for (uint32_t i = 0; i < values.size(); ++i)
    {
        values[i].key = Key(i);
        ASSERT_TRUE(cache.Insert(Key(i), &values[i]));
    }
    for (uint32_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(&values[i], cache.Find(Key(i))) << i;
    // An absent key meets all 20 equal tags before an empty bucket ends the probe.
    EXPECT_EQ(nullptr, cache.Find(Key(20)));
    // Shares its first word with Key(1), which is {1, 8}, and differs only in the second.
    EXPECT_EQ(nullptr, cache.Find(TestKey{1, 0}));
    EndTwoFrames();
}

TEST(GfxDoubleCache, TheSeventeenthKeyGrowsTheTableAndTheOldTableLastsToTheNextFramesEnd)
{
    TestCache cache;
    Creator creator;
    // The sixteenth key still fits, as 15 + 1 is not more than 32 / 2; the next one makes 17 and
    // doubles the table.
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
    EXPECT_EQ(creator.values[3], *old->Find(Key(3)));
    EndOfFrameCallback::RunAll();
    // Growth copies the stored pointers and does not call the creator again.
    EXPECT_EQ(17u, creator.values.size());
}

TEST(GfxDoubleCache, ClearEmptiesInPlaceAndReplaceDefersTheRelease)
{
    TestCache cache;
    Creator creator;
    // Twenty keys grow the table to 64 buckets, so the return to 32 after Clear can be seen.
    for (uint32_t i = 0; i < 20; ++i)
        cache.Get(Key(i), creator);
    cache.Clear();
    EXPECT_EQ(0u, cache.GetCount());
    EXPECT_EQ(32u, cache.GetBucketCount());
    EXPECT_EQ(nullptr, cache.Find(Key(1)));

    // Static because the release function is a plain function pointer, which a capturing lambda
    // cannot convert to.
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
    // One call for each of the two entries; the table retired by the earlier growth has no release
    // function and adds none.
    EXPECT_EQ(2, released);
}

TEST(GfxDoubleCache, ThreadsAskingForTheSameNewKeysCreateEachOnce)
{
    constexpr int kThreads = 4;
    constexpr uint32_t kKeys = 3000; // grows the table several times under contention
    TestCache cache;
    std::atomic<int> creations{0};
    std::vector<std::vector<TestValue*>> seen(kThreads);
    // Runs under the cache's mutex, after the key has been looked up again there. Threads that
    // miss the same key together therefore still create one value.
    auto create = [&](const TestKey& key) -> TestValue* {
        creations.fetch_add(1, std::memory_order_relaxed);
        return new TestValue{key};
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread appends to its own vector, and the main thread reads them only after the
            // joins. No frame ends meanwhile, so a table retired by growth stays readable for
            // threads still probing it.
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
        // The cache still holds this pointer, but its destructor frees only the table and does not
        // follow it.
        delete seen[0][i];
    }
    EndTwoFrames();
}

namespace
{
// As wide as a vertex layout: seven 64-bit words, so a reader can meet a key half-written.
struct WideKey
{
    uint64_t words[7];
};

struct WideValue
{
    WideKey key;
};

// Even keys hold empty-key bytes in their last six words; the odd key after each differs from
// it in the last word only, so an odd key half-written over an empty bucket looks like the even one.
WideKey Wide(uint32_t i)
{
    WideKey key;
    std::memset(&key, 0xFE, sizeof(key));
    // Stays below 1000 for the keys used here, so no key equals the empty key of all 0xFE bytes.
    // Wide(2) and Wide(3) both have 1 here.
    key.words[0] = i / 2;
    if (i % 2 != 0)
        key.words[6] = i;
    return key;
}
}

TEST(GfxDoubleCache, ReadersProbingWhileAWriterFillsBucketsSeeNullOrTheRightValue)
{
    constexpr uint32_t kKeys = 2000; // grows the table several times while the readers probe
    constexpr int kReaders = 3;
    GfxDoubleCache<WideKey, WideValue*> cache;
    // Must not reallocate: readers compare against element addresses while the writer runs.
    std::vector<WideValue> values(kKeys);
    std::atomic<bool> written{false};
    std::atomic<int> wrongValues{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            bool last = false;
            while (!last)
            {
                // Read before the pass, not after it: only a pass that starts once all keys are
                // written may count a null as wrong. The acquire load pairs with the release store
                // that follows the insertions.
                last = written.load(std::memory_order_acquire);
                for (uint32_t i = 0; i < kKeys; ++i)
                {
                    WideValue* found = cache.Find(Wide(i));
                    // A null is accepted while writing goes on; a pointer that is not null must
                    // already lead to the complete key.
                    if (found != nullptr && (found != &values[i] || std::memcmp(&found->key, &values[i].key, sizeof(WideKey)) != 0))
                        wrongValues.fetch_add(1, std::memory_order_relaxed);
                    if (last && found == nullptr)
                        wrongValues.fetch_add(1, std::memory_order_relaxed);
                }
            }
        });
    for (uint32_t i = 0; i < kKeys; ++i)
    {
        // Filled in before Insert publishes the pointer, because a reader may follow it at once.
        values[i].key = Wide(i);
        ASSERT_TRUE(cache.Insert(Wide(i), &values[i]));
    }
    written.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(0, wrongValues.load());
    EXPECT_EQ(size_t(kKeys), cache.GetCount());
    EndTwoFrames();
}

TEST(GfxDoubleCache, KeysOfOddSizesAreStoredWhole)
{
    struct ThreeBytes
    {
        uint8_t b[3];
    };
    struct SixBytes
    {
        uint16_t h[3];
    };
    GfxDoubleCache<ThreeBytes, int32_t> bytes;
    GfxDoubleCache<SixBytes, int32_t> halves;
    EXPECT_TRUE(bytes.Insert(ThreeBytes{{1, 2, 3}}, 10));
    // Differs from the first key in its last byte only, so a key stored or compared short would
    // make this insertion fail.
    EXPECT_TRUE(bytes.Insert(ThreeBytes{{1, 2, 4}}, 20));
    EXPECT_TRUE(halves.Insert(SixBytes{{1, 2, 3}}, 30));
    EXPECT_TRUE(halves.Insert(SixBytes{{1, 2, 4}}, 40));
    EXPECT_EQ(10, bytes.Find(ThreeBytes{{1, 2, 3}}));
    EXPECT_EQ(20, bytes.Find(ThreeBytes{{1, 2, 4}}));
    // The null value of an integer is 0, which is also the answer for an absent key.
    EXPECT_EQ(0, bytes.Find(ThreeBytes{{1, 2, 5}}));
    EXPECT_EQ(30, halves.Find(SixBytes{{1, 2, 3}}));
    EXPECT_EQ(40, halves.Find(SixBytes{{1, 2, 4}}));
}

TEST(GfxDoubleCache, LockedLookupsCreateOnceKeepNullsAndGrowWithoutWaitingForAFrame)
{
    typedef GfxDoubleCache<TestKey, TestValue*, GfxGenericHash, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LockedGet> LockedCache;
    LockedCache cache;
    Creator creator;
    int nullCreations = 0;
    auto makeNull = [&](const TestKey&) -> TestValue* {
        ++nullCreations;
        return nullptr;
    };
    // This null entry takes one of the 16 places, which is why Key(15) below is the seventeenth
    // key.
    EXPECT_EQ(nullptr, cache.Get(Key(100), makeNull));
    EXPECT_EQ(nullptr, cache.Get(Key(100), makeNull));
    EXPECT_EQ(1, nullCreations);
    for (uint32_t i = 0; i < 15; ++i)
        cache.Get(Key(i), creator);
    EXPECT_EQ(32u, cache.GetBucketCount());
    cache.Get(Key(15), creator); // the 17th key
    EXPECT_EQ(64u, cache.GetBucketCount());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(creator.values[i], cache.Find(Key(i)));

    constexpr int kThreads = 4;
    std::atomic<int> creations{0};
    std::vector<std::vector<TestValue*>> seen(kThreads);
    auto create = [&](const TestKey& key) -> TestValue* {
        creations.fetch_add(1, std::memory_order_relaxed);
        return new TestValue{key};
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // These keys are apart from 0 to 15 and 100 used above, so exactly 500 creations are
            // due. The read lock is released before the write lock is taken, so several threads
            // can miss one key; the second lookup under the write lock keeps creation single.
            for (uint32_t i = 1000; i < 1500; ++i)
                seen[t].push_back(cache.Get(Key(i), create));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(500, creations.load());
    for (size_t i = 0; i < seen[0].size(); ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[0][i], seen[t][i]);
        delete seen[0][i];
    }
}

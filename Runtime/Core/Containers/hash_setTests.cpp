#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Containers/hash_set.h"

namespace
{
// Places key k in bucket k of an 8-byte-bucket table (step 8), so bucket order is key order.
struct BucketIndexHash
{
    uint32_t operator()(int32_t key) const { return static_cast<uint32_t>(key) * 8u; }
};

// Hashes that differ only in the two low bits, so every key shares one hash word.
struct LowBitsHash
{
    uint32_t operator()(int32_t key) const { return 0x1230u | static_cast<uint32_t>(key & 3); }
};

// Every key starts its probe sequence at bucket kHome of a 64-bucket table of 8-byte buckets
// (step 8), all with one hash word or each with its own.
template<uint32_t kHome, bool kSharedWord>
struct SameStartHash
{
    uint32_t operator()(int32_t key) const { return kHome * 8u + (kSharedWord ? 0u : static_cast<uint32_t>(key) << 12); }
};

// 40 keys share one probe sequence, so lookups run through the first four probes and on into
// the groups of eight, some of which wrap around the end of the array.
template<uint32_t kHome, bool kSharedWord>
void CheckOneLongProbeSequence()
{
    SCOPED_TRACE(testing::Message() << "home " << kHome << (kSharedWord ? ", shared hash word" : ", own hash words"));
    hash_set<int32_t, SameStartHash<kHome, kSharedWord>> set;
    const int32_t kKeys = 40;
    for (int32_t key = 0; key < kKeys; ++key)
        set.insert(key);
    ASSERT_EQ(64u, set.bucket_count());
    for (int32_t key = 0; key < kKeys; ++key)
    {
        auto found = set.find(key);
        ASSERT_TRUE(found != set.end()) << key;
        EXPECT_EQ(key, *found);
    }
    for (int32_t key = kKeys; key < kKeys + 10; ++key)
        EXPECT_TRUE(set.find(key) == set.end()) << key;

    // Erased keys leave deleted buckets that lookups pass over.
    for (int32_t key = 0; key < kKeys; key += 3)
        EXPECT_EQ(1u, set.erase(key));
    for (int32_t key = 0; key < kKeys + 10; ++key)
        EXPECT_EQ(key < kKeys && key % 3 != 0, set.contains(key)) << key;
    for (int32_t key = 0; key < kKeys; key += 3)
        EXPECT_TRUE(set.insert(key).second);
    for (int32_t key = 0; key < kKeys + 10; ++key)
        EXPECT_EQ(key < kKeys, set.contains(key)) << key;
}

typedef hash_set<int32_t> IntSet;
}

TEST(HashSetLayout, GroupMatchAgreesWithTheScalarReference)
{
    using namespace hash_set_detail;
    const uint32_t stored = 0x12345670u;
    // Bits n of match and empty: word n holds the stored hash, word n is empty.
    const GroupMasks reference = MatchGroupScalar(stored, kEmptyHash, kDeletedHash, stored, stored);
    EXPECT_EQ(0x9u, reference.match);
    EXPECT_EQ(0x2u, reference.empty);

    const uint32_t words[] = {stored, stored | 1u, stored | 3u, stored ^ 0x80000000u, kEmptyHash, kDeletedHash, kLastLiveHash, 0u};
    for (uint32_t w0 : words)
        for (uint32_t w1 : words)
            for (uint32_t w2 : words)
                for (uint32_t w3 : words)
                {
                    const GroupMasks expected = MatchGroupScalar(w0, w1, w2, w3, stored);
                    const GroupMasks actual = MatchGroup(w0, w1, w2, w3, stored);
                    ASSERT_EQ(expected.match, actual.match) << w0 << " " << w1 << " " << w2 << " " << w3;
                    ASSERT_EQ(expected.empty, actual.empty) << w0 << " " << w1 << " " << w2 << " " << w3;
                }
}

TEST(HashSetLayout, ProbeStepIsLargestPowerOfTwoDividingTheBucketSizeAtLeastFour)
{
    const std::pair<size_t, uint32_t> cases[] = {{8, 8}, {12, 4}, {16, 16}, {24, 8}, {48, 16}, {52, 4}, {56, 8}, {96, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, hash_set_detail::ProbeStep(c.first)) << c.first;

    EXPECT_EQ(8u, IntSet::kBucketSize);
    EXPECT_EQ(8u, IntSet::kProbeStep);
    EXPECT_EQ(12u, (hash_map<int32_t, int32_t>::kBucketSize));
    EXPECT_EQ(4u, (hash_map<int32_t, int32_t>::kProbeStep));
    EXPECT_EQ(16u, hash_set<void*>::kBucketSize);
    EXPECT_EQ(24u, (hash_map<int32_t, void*>::kBucketSize));
    EXPECT_EQ(8u, (hash_map<int32_t, void*>::kProbeStep));
}

TEST(HashSet, EmptyTableFindsNothingAndAllocatesNothing)
{
    IntSet set;
    EXPECT_TRUE(set.uses_shared_empty_bucket());
    EXPECT_TRUE(set.find(7) == set.end());
    EXPECT_TRUE(set.begin() == set.end());
    EXPECT_EQ(0u, set.erase(7));
    EXPECT_TRUE(set.uses_shared_empty_bucket());
    EXPECT_EQ(kMemHashMap, set.get_memory_label());

    IntSet copy(set);
    EXPECT_TRUE(copy.uses_shared_empty_bucket());
}

TEST(HashSet, FirstInsertAllocates64BucketsAndTheFortyThirdDoubles)
{
    IntSet set;
    EXPECT_TRUE(set.insert(0).second);
    EXPECT_FALSE(set.uses_shared_empty_bucket());
    EXPECT_EQ(64u, set.bucket_count());
    EXPECT_EQ(41u, set.free_budget());

    for (int32_t key = 1; key < 42; ++key)
        set.insert(key);
    EXPECT_EQ(64u, set.bucket_count());
    EXPECT_EQ(0u, set.free_budget());

    set.insert(42);
    EXPECT_EQ(128u, set.bucket_count());
    EXPECT_EQ(85u - 43u, set.free_budget());
    for (int32_t key = 0; key < 43; ++key)
        EXPECT_TRUE(set.contains(key)) << key;
}

TEST(HashSet, ExistingKeyIsLeftUnchanged)
{
    hash_map<int32_t, int32_t> map;
    EXPECT_TRUE(map.insert({5, 50}).second);
    auto result = map.insert({5, 99});
    EXPECT_FALSE(result.second);
    EXPECT_EQ(50, result.first->second);
    EXPECT_EQ(1u, map.size());
}

TEST(HashSet, ReinsertingAnErasedKeyReusesItsBucketWithoutSpendingBudget)
{
    IntSet set;
    set.insert(11);
    const uint32_t budget = set.free_budget();
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(1u, set.erase(11));
        EXPECT_TRUE(set.insert(11).second);
    }
    EXPECT_EQ(budget, set.free_budget());
    EXPECT_EQ(64u, set.bucket_count());
    EXPECT_EQ(1u, set.size());
}

TEST(HashSet, DeletedBucketsExhaustingTheBudgetRebuildAtTheSameSize)
{
    hash_set<int32_t, BucketIndexHash> set;
    int32_t next = 0;
    // 40 keys that are erased again leave 40 deleted buckets; live keys stay below a third.
    for (; next < 40; ++next)
        set.insert(next);
    for (int32_t key = 0; key < 40; ++key)
        set.erase(key);
    set.insert(next++);
    set.insert(next++);
    EXPECT_EQ(0u, set.free_budget());
    EXPECT_EQ(2u, set.size());

    set.insert(next++);
    EXPECT_EQ(64u, set.bucket_count());
    // All deleted markers are gone: only the three live buckets count against the budget.
    EXPECT_EQ(42u - 3u, set.free_budget());
    for (int32_t key = 40; key < next; ++key)
        EXPECT_TRUE(set.contains(key));
    EXPECT_FALSE(set.contains(0));
}

TEST(HashSet, KeysSharingAHashWordAreToldApartByKey)
{
    hash_set<int32_t, LowBitsHash> set;
    for (int32_t key = 0; key < 8; ++key)
        set.insert(key);
    EXPECT_EQ(8u, set.size());
    set.erase(2);
    for (int32_t key = 0; key < 8; ++key)
        EXPECT_EQ(key != 2, set.contains(key)) << key;
    EXPECT_FALSE(set.contains(8));
}

TEST(HashSet, LookupsFollowLongProbeSequencesAcrossTheArrayEnd)
{
    CheckOneLongProbeSequence<0, false>();
    CheckOneLongProbeSequence<0, true>();
    CheckOneLongProbeSequence<61, false>();
    CheckOneLongProbeSequence<61, true>();
    CheckOneLongProbeSequence<63, true>();
}

TEST(HashSet, IterationVisitsLiveElementsInBucketOrder)
{
    hash_set<int32_t, BucketIndexHash> set;
    for (int32_t key : {40, 3, 17, 9, 61})
        set.insert(key);
    set.erase(17);
    std::vector<int32_t> seen(set.begin(), set.end());
    EXPECT_EQ((std::vector<int32_t>{3, 9, 40, 61}), seen);
    const auto& constSet = set;
    std::vector<int32_t> seenConst(constSet.begin(), constSet.end());
    EXPECT_EQ(seen, seenConst);
}

TEST(HashSet, ResizeRoundsUpAndNeverDropsBelowTheLiveElements)
{
    IntSet set;
    set.resize(65536);
    EXPECT_EQ(65536u, set.bucket_count());
    EXPECT_EQ(43690u, set.free_budget());

    IntSet small;
    for (int32_t key = 0; key < 100; ++key)
        small.insert(key);
    small.resize(3);
    EXPECT_EQ(256u, small.bucket_count());
    for (int32_t key = 0; key < 100; ++key)
        EXPECT_TRUE(small.contains(key));
}

TEST(HashSet, ReserveGrowsOnceForTheWholeCountAndOnlyWhenTheBudgetIsShort)
{
    IntSet empty;
    empty.reserve(0);
    EXPECT_TRUE(empty.uses_shared_empty_bucket());

    IntSet set;
    for (int32_t key = 0; key < 10; ++key)
        set.insert(key);
    set.reserve(40);
    EXPECT_EQ(64u, set.bucket_count());
    set.reserve(1000);
    EXPECT_EQ(2048u, set.bucket_count());
    for (int32_t key = 10; key < 1000; ++key)
        set.insert(key);
    EXPECT_EQ(2048u, set.bucket_count());
    for (int32_t key = 0; key < 1000; ++key)
        EXPECT_TRUE(set.contains(key)) << key;
    // A budget that deleted buckets used up is restored at the same size.
    for (int32_t key = 0; key < 1000; ++key)
        set.erase(key);
    set.reserve(1000);
    EXPECT_EQ(2048u, set.bucket_count());
    EXPECT_EQ(1365u, set.free_budget());
}

TEST(HashMap, StringKeysCopiesAndClear)
{
    hash_map<core::string, int32_t> map;
    for (int32_t i = 0; i < 100; ++i)
        map[core::string("name with more than fifteen characters #") + core::string(std::to_string(i).c_str())] = i;
    EXPECT_EQ(100u, map.size());

    hash_map<core::string, int32_t> copy(map);
    map.clear();
    EXPECT_TRUE(map.uses_shared_empty_bucket());
    EXPECT_EQ(100u, copy.size());
    auto found = copy.find(core::string("name with more than fifteen characters #42"));
    ASSERT_TRUE(found != copy.end());
    EXPECT_EQ(42, found->second);
}

TEST(HashMap, AgreesWithAReferenceMapUnderRandomChurn)
{
    std::mt19937 random(12345);
    hash_map<int32_t, int32_t> map;
    std::unordered_map<int32_t, int32_t> reference;
    for (int step = 0; step < 20000; ++step)
    {
        const int32_t key = static_cast<int32_t>(random() % 500);
        switch (random() % 3)
        {
            case 0: EXPECT_EQ(reference.insert({key, step}).second, map.insert({key, step}).second); break;
            case 1: EXPECT_EQ(reference.erase(key), map.erase(key)); break;
            default:
            {
                auto found = map.find(key);
                auto expected = reference.find(key);
                ASSERT_EQ(expected == reference.end(), found == map.end());
                if (found != map.end())
                {
                    EXPECT_EQ(expected->second, found->second);
                }
            }
        }
        ASSERT_EQ(reference.size(), map.size());
    }
    size_t visited = 0;
    for (const auto& entry : map)
    {
        EXPECT_EQ(reference.at(entry.first), entry.second);
        ++visited;
    }
    EXPECT_EQ(reference.size(), visited);
}

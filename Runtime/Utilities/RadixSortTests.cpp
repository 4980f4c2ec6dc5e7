/*
 * Compares RadixSortByInt32Key with std::stable_sort on the same records. Each key is paired with
 * its index before sorting, so a swap of equal keys shows up even though the keys alone would look
 * right. The cases vary which 11-bit digits differ, since this decides which passes run and
 * whether the result has to be copied back from scratch.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/RadixSort.h"

namespace
{
struct Keyed
{
    int32_t key;
    size_t position; // the index before sorting, to see that equal keys keep their order
};

std::vector<Keyed> Numbered(const std::vector<int32_t>& keys)
{
    std::vector<Keyed> items;
    for (size_t i = 0; i < keys.size(); ++i)
        items.push_back(Keyed{keys[i], i});
    return items;
}

// Keys that differ in each 11-bit digit, in the sign bit, and keys that share all digits.
struct SortCase
{
    const char* name;
    std::vector<int32_t> keys;
};

std::vector<SortCase> Cases()
{
    std::vector<int32_t> spread;
    // The start value is fixed, so each run sorts the same 5000 keys. The state is unsigned
    // because its multiplication is meant to wrap; the cast then makes about half of the keys
    // negative.
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        spread.push_back(static_cast<int32_t>(state));
    }
    std::vector<int32_t> loadOrder;
    // 7919 shares no factor with 3000, so the remainders visit 0 to 2999 once each and the keys
    // are the even numbers from 1000 to 6998, shuffled. They agree in the top digit, so that pass
    // is skipped.
    for (int32_t i = 0; i < 3000; ++i)
        loadOrder.push_back(1000 + 2 * ((i * 7919) % 3000));
    return {
        {"empty", {}},
        {"one", {42}},
        {"already sorted", {1, 2, 3, 4, 5}},
        {"descending", {5, 4, 3, 2, 1}},
        {"all equal", {7, 7, 7, 7}},
        {"equal keys among others", {3, 1, 3, 2, 1, 3}},
        {"negative and positive", {5, -1, 0, -2147483647 - 1, 2147483647, -3, 1}},
        {"each digit differs", {1 << 22, 1 << 11, 1, (1 << 22) + 1, (1 << 11) + 1, 0, 3 << 22, 5 << 11}},
        {"even IDs out of order", loadOrder},
        {"spread over the whole range", spread},
    };
}
}

TEST(RadixSort, SortsByKeyAndKeepsEqualKeysInOrder)
{
    for (const SortCase& sortCase : Cases())
    {
        std::vector<Keyed> items = Numbered(sortCase.keys);
        std::vector<Keyed> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        // The sort needs as much scratch as there are items. For the empty case it returns before
        // touching either pointer.
        std::vector<Keyed> scratch(items.size());
        RadixSortByInt32Key(items.data(), scratch.data(), items.size(), [](const Keyed& item) { return item.key; });
        ASSERT_EQ(expected.size(), items.size()) << sortCase.name;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(expected[i].key, items[i].key) << sortCase.name << " at " << i;
            EXPECT_EQ(expected[i].position, items[i].position) << sortCase.name << " at " << i;
        }
    }
}

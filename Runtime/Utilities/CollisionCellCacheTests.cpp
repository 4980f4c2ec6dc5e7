/*
 * Checks the three layers of the collision cache in turn: the direction code, the key built from
 * it, and storing and fetching under such keys. The last test runs all six directions through one
 * cell, so its keys are as close together as the key function makes them.
 */
#include <gtest/gtest.h>
#include <set>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/CollisionCellCache.h"

namespace
{
// Writes the tag into the first float and the last integer and zeroes the rest.
CollisionCellResult MakeResult(int32_t tag)
{
    CollisionCellResult result = {};
    result.vectors[0] = Vector3f(float(tag), 0.0f, 0.0f);
    result.integers[1] = tag;
    return result;
}
}

TEST(CollisionCellCache, DirectionCodesAndTies)
{
    const struct
    {
        // The rows with equal components pin the tie order, and {0, 0, 0} passes the x test but is
        // not positive, giving 1.
        Vector3f d;
        uint32_t code;
    } cases[] = {
        {{1, 0.5f, 0.5f}, 0},
        {{-1, 0.5f, 0.5f}, 1},
        {{0, 2, 1}, 2},
        {{0, -2, 1}, 3},
        {{0, 1, 2}, 4},
        {{0, 1, -2}, 5},
        {{1, 1, 1}, 0},
        {{-1, -1, -1}, 1},
        {{0.5f, 1, 1}, 2},
        {{0.5f, -1, -1}, 3},
        {{0, 0, 0}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, CollisionDirectionCode(c.d)) << c.d.x << " " << c.d.y << " " << c.d.z;
}

TEST(CollisionCellCache, KeyIsCityHashOfTheQuantisedCellXorTheCode)
{
    // Cells are four times taller in y; negative coordinates round down.
    const int32_t cell[3] = {2, -1, -3};
    const uint64_t base = CityHash64(cell, sizeof(cell));
    // Here -0.1 / 4 floors to -1 and -2.5 to -3; the +z displacement adds code 4.
    EXPECT_EQ(base ^ 4u, CollisionCellKey(Vector3f(2.5f, -0.1f, -2.5f), Vector3f(0, 0, 1), 1.0f));
    // 2.0 lies on the lower edge of cell 2 and belongs to it, while -3.9 / 4 = -0.975 still floors
    // to -1.
    EXPECT_EQ(base ^ 1u, CollisionCellKey(Vector3f(2.0f, -3.9f, -2.01f), Vector3f(0, 0, 0), 1.0f));
}

TEST(CollisionCellCache, SixCodesOfACellShareAHashWordButAreStoredApart)
{
    CollisionCellCache cache;
    const Vector3f position(10.2f, 3.0f, -7.5f);
    const Vector3f directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::set<uint32_t> hashWords;
    for (int i = 0; i < 6; ++i)
    {
        const uint64_t key = CollisionCellKey(position, directions[i], 0.5f);
        // The two lowest bits of the hash word are masked off before the comparison.
        hashWords.insert(UpperHalfHash()(key) & ~3u);
        cache.Store(key, MakeResult(i));
    }
    EXPECT_EQ(1u, hashWords.size());
    EXPECT_EQ(6u, cache.GetMap().size());

    for (int i = 0; i < 6; ++i)
    {
        CollisionCellResult result;
        ASSERT_TRUE(cache.Fetch(CollisionCellKey(position, directions[i], 0.5f), result));
        EXPECT_EQ(i, result.integers[1]);
    }

    // Storing again replaces the value; the count stays.
    const uint64_t key = CollisionCellKey(position, directions[2], 0.5f);
    cache.Store(key, MakeResult(77));
    CollisionCellResult result;
    ASSERT_TRUE(cache.Fetch(key, result));
    EXPECT_EQ(77, result.integers[1]);
    EXPECT_EQ(6u, cache.GetMap().size());

    CollisionCellResult untouched = MakeResult(-5);
    // The stored keys differ only in their low three bits, so flipping bit 32 gives a key that was
    // not stored. The failed Fetch must leave the caller's result alone.
    EXPECT_FALSE(cache.Fetch(key ^ 0x100000000ULL, untouched));
    EXPECT_EQ(-5, untouched.integers[1]);
}

/*
 * Checks that the edge map treats both directions of an edge as one key, keeps the direction first
 * inserted, and grows at the expected sizes. The counting cases feed whole triangles through a
 * helper that looks an edge up before inserting it.
 */
#include "Runtime/2D/Common/SpriteEdgeCountMap.h"
#include <gtest/gtest.h>

namespace
{
// Counts the three edges of each triangle the way the outline code does.
void CountTriangles(SpriteEdgeCountMap& map, std::initializer_list<int32_t> indices)
{
    const int32_t* i = indices.begin();
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        for (const SpriteEdge edge : {SpriteEdge{i[t], i[t + 1]}, SpriteEdge{i[t + 1], i[t + 2]}, SpriteEdge{i[t + 2], i[t]}})
        {
            const auto found = map.find(edge);
            if (found != map.end())
                ++found->second;
            else
                ++map.GetOrInsert(edge);
        }
}

int32_t CountOf(const SpriteEdgeCountMap& map, SpriteEdge edge)
{
    const auto found = map.find(edge);
    // Looking up with find inserts nothing, so the size checked afterwards is unaffected.
    return found == map.end() ? 0 : found->second;
}

TEST(SpriteEdgeCountMap, CountsUndirectedEdges)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int32_t> triangles;
        SpriteEdge edge;
        int32_t count;
        size_t distinct;
    };
    // Two triangles list six edges; sharing one leaves five distinct.
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, {2, 0}, 1, 3},
        {"shared edge in opposite directions", {0, 1, 2, 2, 1, 3}, {1, 2}, 2, 5},
        {"shared edge in the same direction", {0, 1, 2, 1, 2, 3}, {2, 1}, 2, 5},
        // (5, 6) and (6, 5) are one edge.
        {"degenerate edge", {5, 5, 6}, {5, 5}, 1, 2},
    };
    for (const Case& c : cases)
    {
        SpriteEdgeCountMap map;
        CountTriangles(map, c.triangles);
        EXPECT_EQ(c.count, CountOf(map, c.edge)) << c.name;
        EXPECT_EQ(c.distinct, map.size()) << c.name;
    }
}

TEST(SpriteEdgeCountMap, HashIgnoresDirection)
{
    EXPECT_EQ(SpriteEdgeHash()({1, 2}), SpriteEdgeHash()({2, 1}));
    EXPECT_EQ((5u << 16) | 5u, SpriteEdgeHash()({5, 5}));
    // The smaller index takes the high half, whichever comes first.
    EXPECT_EQ((3u << 16) | 65535u, SpriteEdgeHash()({65535, 3}));
}

TEST(SpriteEdgeCountMap, KeepsTheCallersDirection)
{
    SpriteEdgeCountMap map;
    map.GetOrInsert({7, 4}) = 1;
    // The reversed key finds the entry, but the stored key still reads 7, 4.
    const auto found = map.find(SpriteEdge{4, 7});
    ASSERT_NE(map.end(), found);
    EXPECT_EQ(7, found->first.a);
    EXPECT_EQ(4, found->first.b);
}

TEST(SpriteEdgeCountMap, GrowsFromTheSharedEmptyBucketTo64Then128Buckets)
{
    SpriteEdgeCountMap map;
    EXPECT_TRUE(map.uses_shared_empty_bucket());
    EXPECT_EQ(map.end(), map.find(SpriteEdge{0, 1}));
    map.GetOrInsert({0, 1});
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(41u, map.free_budget());
    // With the first edge this makes 42 entries, which uses up the budget of 64 buckets without
    // growing.
    for (int32_t i = 1; i < 42; ++i)
        map.GetOrInsert({i, i + 1});
    EXPECT_EQ(64u, map.bucket_count());
    EXPECT_EQ(0u, map.free_budget());
    // The 43rd entry forces the doubling; 42 more then fit, 85 in all.
    map.GetOrInsert({42, 43});
    EXPECT_EQ(128u, map.bucket_count());
    EXPECT_EQ(42u, map.free_budget());
    EXPECT_EQ(43u, map.size());
}
}

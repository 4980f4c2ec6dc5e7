/*
 * Checks the table values of each falloff type, the sharing of tables by type and range, and the
 * pruning threshold. Each case fills its own cache, so the counts depend on nothing but the
 * lookups made there.
 */
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "Runtime/GI/Enlighten/LightFalloffTables.h"

TEST(GILightFalloffTables, EachTypeFillsTheSampledEntriesOverTheKitDefault)
{
    LightFalloffTableCache cache;
    // A range of 13 cancels the division by 13, so entry i is exactly i - 1.
    const VuzadInputLightFalloffTable* linear = cache.GetFalloffTable(2, 13.0f);
    for (int i = 2; i <= 14; ++i)
        EXPECT_FLOAT_EQ(linear->GetTable()[i], float(i - 1)) << i;
    EXPECT_EQ(linear->GetTable()[0], 0.0f);
    EXPECT_EQ(linear->GetTable()[15], 1.0f);
    // Inverse square at the first sample: d = (0.68138516 * 2)^2.
    const VuzadInputLightFalloffTable* inverse = cache.GetFalloffTable(1, 2.0f);
    EXPECT_NEAR(inverse->GetTable()[2], 1.0f / ((0.68138516f * 2.0f) * (0.68138516f * 2.0f)), 1e-5f);
    // Windowed: the window at the first sample is (1 - 0.68138516^4)^2.
    const VuzadInputLightFalloffTable* windowed = cache.GetFalloffTable(0, 1.0f);
    const float s2 = 0.68138516f * 0.68138516f;
    EXPECT_NEAR(windowed->GetTable()[2], (1.0f / s2) * (1.0f - s2 * s2) * (1.0f - s2 * s2), 1e-5f);
    // Types 3 and 4 share the legacy attenuation table: 1 / (25x + 1) faded out past 0.64.
    const VuzadInputLightFalloffTable* legacy = cache.GetFalloffTable(3, 5.0f);
    EXPECT_EQ(cache.GetFalloffTable(4, 9.0f), legacy);
    const float x = 0.25f * 0.25f;
    // Entry 8 samples a quarter of the range, so x = 0.0625, well before the fade, and the value
    // is 1 / 2.5625, about 0.39.
    EXPECT_NEAR(legacy->GetTable()[8], 1.0f / (25.0f * x + 1.0f), 1e-6f);
    // Linear, inverse and windowed count; the legacy table is held apart.
    EXPECT_EQ(cache.GetCount(), 3u);
}

TEST(GILightFalloffTables, LightsOfOneTypeAndRangeShareATable)
{
    LightFalloffTableCache cache;
    const VuzadInputLightFalloffTable* first = cache.GetFalloffTable(0, 10.0f);
    EXPECT_EQ(cache.GetFalloffTable(0, 10.0f), first);
    EXPECT_NE(cache.GetFalloffTable(0, 11.0f), first);
    EXPECT_NE(cache.GetFalloffTable(1, 10.0f), first);
    EXPECT_EQ(cache.GetCount(), 3u);
}

TEST(GILightFalloffTables, TheCacheIsPrunedOnlyBeyondTwiceTheLights)
{
    // The last light repeats the first: four lights set the threshold at 8 tables, but only three
    // different tables can be kept.
    const std::vector<std::pair<int32_t, float>> lights = {{0, 1.0f}, {0, 2.0f}, {1, 1.0f}, {0, 1.0f}};
    const struct
    {
        int cached;
        size_t after;
    } rows[] = {{10, 3}, {8, 8}};
    for (const auto& row : rows)
    {
        LightFalloffTableCache cache;
        // For 10 tables this makes ranges 1 to 8 of type 0, and the two type 1 tables below
        // complete the number.
        for (int i = 0; i < row.cached - 2; ++i)
            cache.GetFalloffTable(0, float(i + 1));
        cache.GetFalloffTable(1, 1.0f);
        cache.GetFalloffTable(1, 50.0f);
        ASSERT_EQ(cache.GetCount(), size_t(row.cached));
        const VuzadInputLightFalloffTable* kept = cache.GetFalloffTable(0, 2.0f);
        cache.PruneFalloffTables(lights);
        EXPECT_EQ(cache.GetCount(), row.after) << row.cached;
        // A kept table is the same table, not a new one.
        EXPECT_EQ(cache.GetFalloffTable(0, 2.0f), kept);
    }
}

/*
 * Checks that seeds differ from call to call and that only the requested bytes are written.
 */
#include "Runtime/Utilities/RandomSeed.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(RandomSeed, FillsEveryByteAndDiffersPerCall)
{
    // Sizes below, at and past the 16 bytes of one fallback seed.
    for (const size_t size : {size_t{5}, size_t{16}, size_t{40}})
    {
        unsigned char first[40];
        unsigned char second[40];
        std::memset(first, 0, sizeof(first));
        std::memset(second, 0, sizeof(second));
        GenerateRandomSeed(first, size);
        GenerateRandomSeed(second, size);
        // Even at 5 bytes, two random seeds agree by chance only once in 2^40.
        EXPECT_NE(std::memcmp(first, second, size), 0) << size;
        // The bytes past size were zeroed beforehand, so a write beyond the requested length shows
        // here.
        for (size_t i = size; i < sizeof(first); ++i)
            EXPECT_EQ(first[i], 0) << size;
    }
}

TEST(RandomSeed, FallbackSeedsAreNeverRepeated)
{
    unsigned char a[16];
    unsigned char b[16];
    GenerateFallbackRandomSeed(a);
    GenerateFallbackRandomSeed(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
}

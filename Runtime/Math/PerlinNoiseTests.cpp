#include "Runtime/Math/PerlinNoise.h"
#include <gtest/gtest.h>
#include <cmath>

TEST(PerlinNoise, ReferenceValues)
{
    // Improved noise on z = 0 with the reference permutation.
    EXPECT_FLOAT_EQ(-0.25f, PerlinNoise::Noise(0.5f, 0.5f));
    EXPECT_NEAR(-0.20895767f, PerlinNoise::Noise(1.25f, 3.75f), 1e-6f);
    EXPECT_NEAR(-0.07011281f, PerlinNoise::Noise(10.1f, -7.3f), 1e-5f);
    EXPECT_NEAR(0.38161388f, PerlinNoise::Noise(300.6f, 0.2f), 1e-4f); // cell 300 wraps to 44
    EXPECT_NEAR(0.69f / 1.483f, PerlinNoise::NoiseNormalized(0.0f, 0.0f), 1e-7f);
}

TEST(PerlinNoise, ZeroAtIntegersAndMirroredAtTheAxes)
{
    for (float x : {0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 1e6f})
        EXPECT_EQ(0.0f, PerlinNoise::Noise(x, 3.0f)) << x;
    for (float x : {0.3f, 2.7f, 123.45f})
        for (float y : {0.1f, 5.5f})
        {
            EXPECT_EQ(PerlinNoise::Noise(x, y), PerlinNoise::Noise(-x, y));
            EXPECT_EQ(PerlinNoise::Noise(x, y), PerlinNoise::Noise(x, -y));
        }
    // Coordinates beyond the int range wrap like any other: 3e10f is 30000001024, a multiple of 256.
    EXPECT_EQ(PerlinNoise::Noise(0.0f, 0.5f), PerlinNoise::Noise(3e10f, 0.5f));
    EXPECT_NE(0.0f, PerlinNoise::Noise(0.0f, 0.5f));
    EXPECT_TRUE(std::isnan(PerlinNoise::Noise(std::nanf(""), 0.5f)));
}

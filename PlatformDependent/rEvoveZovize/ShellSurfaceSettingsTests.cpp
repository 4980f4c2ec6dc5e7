/*
 * Checks both surface answers against tables, printing the failing input beside the mismatch.
 */
#include <gtest/gtest.h>
#include "PlatformDependent/rEvoveZovize/ShellSurfaceSettings.h"

TEST(ShellSurfaceSettings, AntiAliasingLevelsBecomeSampleCountsOfAtMostFour)
{
    // Pairs of level and expected count: 3 passes through unrounded, 16 is capped and -1 falls
    // back to 1.
    const int32_t cases[][2] = {{8, 4}, {4, 4}, {2, 2}, {1, 1}, {0, 1}, {-1, 1}, {3, 3}, {16, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], SurfaceSampleCountForAntiAliasing(c[0])) << c[0];
}

TEST(ShellSurfaceSettings, MemorylessDepthNeedsTheModeAndTheDevice)
{
    struct Case
    {
        // Mode 3 has no meaning here, so it yields false even with both flags true.
        int32_t mode;
        bool automatic, device, wanted;
    } cases[] = {{1, false, false, false},
                 {1, false, true, true},
                 {2, false, true, false},
                 {2, true, true, true},
                 {2, true, false, false},
                 {0, true, true, false},
                 {3, true, true, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.wanted, MemorylessDepthWanted(c.mode, c.automatic, c.device)) << c.mode << c.automatic << c.device;
}

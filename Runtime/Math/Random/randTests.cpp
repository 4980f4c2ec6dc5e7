#include "Runtime/Math/Random/rand.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
bool IsSeedZeroState(const RandomGenerator& g)
{
    RandomGenerator zero;
    zero.SetSeed(0);
    return g.x == zero.x && g.y == zero.y && g.z == zero.z && g.w == zero.w;
}
}

// The process-wide passes run in a child process so that the test binary's services stay untouched.
TEST(GlobalRandomGeneratorDeathTest, LivesFromTheInitialisationToTheCleanupPass)
{
    EXPECT_EXIT(
        {
            // The test main has run the initialisation pass.
            RandomGenerator* generator = GetGlobalRandomGenerator();
            bool ok = generator != nullptr && !IsSeedZeroState(*generator); // reseeded from the device
            ExecuteStaticCleanups();
            ok = ok && GetGlobalRandomGenerator() == nullptr;
            ExecuteStaticInitializations();
            ok = ok && GetGlobalRandomGenerator() != nullptr;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "");
}

TEST(GlobalRandomGenerator, FallbackSeedDiffersPerCallAndLeavesSeedZeroState)
{
    RandomGenerator first;
    RandomGenerator second;
    first.SetSeed(0);
    second.SetSeed(0);
    SeedFromFallback(first);
    SeedFromFallback(second);
    EXPECT_FALSE(IsSeedZeroState(first));
    // The process-wide counter (and the clock) make every fallback state new.
    EXPECT_FALSE(first.x == second.x && first.y == second.y && first.z == second.z && first.w == second.w);
}

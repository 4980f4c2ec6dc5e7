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
            bool ok = GetGlobalRandomGenerator() == nullptr;
            ExecuteStaticInitializations();
            RandomGenerator* generator = GetGlobalRandomGenerator();
            ok = ok && generator != nullptr && !IsSeedZeroState(*generator); // reseeded from the device
            ExecuteStaticCleanups();
            ok = ok && GetGlobalRandomGenerator() == nullptr;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

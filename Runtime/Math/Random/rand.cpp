#include "Runtime/Math/Random/rand.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/RandomSeed.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
RandomGenerator* g_GlobalRandomGenerator = nullptr;

// The source line memory reports give for the generator's allocation.
constexpr int32_t kAllocationLine = 26;

} // namespace

void SeedFromFallback(RandomGenerator& generator)
{
    uint32_t words[4];
    GenerateFallbackRandomSeed(words);
    std::memcpy(&generator, words, sizeof(words));
}

namespace
{
void InitializeGlobalRandomGenerator(void*)
{
    void* memory = AllocateWithLabel(sizeof(RandomGenerator), 4, kMemUtility, kAllocateOptionNone, VZ_SOURCE_UNIT, kAllocationLine);
    RandomGenerator* generator = new (memory) RandomGenerator;
    generator->SetSeed(0);
    // A virtual-clock run repeats exactly, so its random numbers are the fixed seed's; any other
    // run starts from the system's random bytes.
    if (!IsEngineClockVirtual())
    {
        uint32_t words[4];
        GenerateRandomSeed(words, sizeof(words));
        std::memcpy(generator, words, sizeof(words));
    }
    g_GlobalRandomGenerator = generator;
}

void CleanupGlobalRandomGenerator(void*)
{
    FreeWithLabel(g_GlobalRandomGenerator, kMemUtility);
    g_GlobalRandomGenerator = nullptr;
}

StaticInitCleanupRegistration g_GlobalRandomGeneratorRegistration(&InitializeGlobalRandomGenerator, &CleanupGlobalRandomGenerator, 0);
}

RandomGenerator* GetGlobalRandomGenerator()
{
    return g_GlobalRandomGenerator;
}

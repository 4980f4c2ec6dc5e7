#include "Runtime/Math/Random/rand.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
RandomGenerator* g_GlobalRandomGenerator = nullptr;

// The source line memory reports give for the generator's allocation.
constexpr int32_t kAllocationLine = 26;

// x, y, z, w from 16 bytes of operating-system randomness; false (state unchanged) when fewer were read.
bool SeedFromOperatingSystem(RandomGenerator& generator)
{
    uint32_t words[4];
    if (!ReadRandomBytes(words, sizeof(words)))
        return false;
    std::memcpy(&generator, words, sizeof(words));
    return true;
}

void InitializeGlobalRandomGenerator(void*)
{
    void* memory = AllocateWithLabel(sizeof(RandomGenerator), 4, kMemUtility, kAllocateOptionNone, VZ_SOURCE_UNIT, kAllocationLine);
    RandomGenerator* generator = new (memory) RandomGenerator;
    generator->SetSeed(0);
    // Without the device the generator keeps the state of seed 0; the hashed fallback seed
    // (time, process and device data) is not available yet.
    SeedFromOperatingSystem(*generator);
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

#include "Runtime/Math/Random/rand.h"
#include <cstring>
#include <atomic>
#include <sys/time.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/VendorIdentifier.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/VuzadVersion.h"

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

// Wall-clock ticks of 100 ns counted from 1601-01-01, the epoch of the fallback seed.
constexpr int64_t kFallbackEpochTicks = 116444736000000000;

uint64_t HashedHalves(const void* data, size_t size)
{
    return Hash128ToUInt64(ComputeHash128(data, size));
}

} // namespace

void SeedFromFallback(RandomGenerator& generator)
{
    static std::atomic<int32_t> s_Counter{0};
    timeval now;
    gettimeofday(&now, nullptr);
    const char* version = GetVuzadVersionSeedText();
    const char* vendor = GetVendorIdentifierText();
    const int64_t record[6] = {
        static_cast<int64_t>(now.tv_sec) * 10000000 + static_cast<int64_t>(now.tv_usec) * 10 + kFallbackEpochTicks,
        static_cast<int64_t>(GetHighResolutionTicks()),
        static_cast<int64_t>(HashedHalves(version, std::strlen(version))),
        static_cast<int64_t>(s_Counter.fetch_add(1) + 1),
        static_cast<int64_t>(getpid()),
        static_cast<int64_t>(vendor != nullptr ? HashedHalves(vendor, std::strlen(vendor)) : HashedHalves("", 0)),
    };
    const Hash128 state = ComputeHash128(record, sizeof(record));
    std::memcpy(&generator, state.u64, sizeof(state.u64));
}

namespace
{
void InitializeGlobalRandomGenerator(void*)
{
    void* memory = AllocateWithLabel(sizeof(RandomGenerator), 4, kMemUtility, kAllocateOptionNone, VZ_SOURCE_UNIT, kAllocationLine);
    RandomGenerator* generator = new (memory) RandomGenerator;
    generator->SetSeed(0);
    if (!SeedFromOperatingSystem(*generator))
        SeedFromFallback(*generator);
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

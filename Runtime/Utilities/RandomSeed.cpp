/*
 * Produces seed bytes, preferring the system's randomness and otherwise hashing facts about the
 * process and the moment into blocks of 16 bytes. The only state kept between calls is an atomic
 * counter, which makes the hashed record differ even for calls within one clock tick or on several
 * threads.
 */
#include "Runtime/Utilities/RandomSeed.h"
#include <sys/time.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Runtime/Bootstrap/VendorIdentifier.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/VuzadVersion.h"

namespace
{
// Wall-clock ticks of 100 ns counted from 1601-01-01, the epoch of the fallback seed.
constexpr int64_t kFallbackEpochTicks = 116444736000000000;

uint64_t HashedHalves(const void* data, size_t size)
{
    return Hash128ToUInt64(ComputeHash128(data, size));
}
}

void GenerateFallbackRandomSeed(void* buffer16)
{
    static std::atomic<int32_t> s_Counter{0};
    timeval now;
    gettimeofday(&now, nullptr);
    const char* version = GetVuzadVersionSeedText();
    const char* vendor = GetVendorIdentifierText();
    // Six fields of the same 8-byte type leave no padding, so no undefined bytes enter the hash.
    // The texts vary in length and are therefore reduced to 64 bits each first.
    const int64_t record[6] = {
        static_cast<int64_t>(now.tv_sec) * 10000000 + static_cast<int64_t>(now.tv_usec) * 10 + kFallbackEpochTicks,
        static_cast<int64_t>(GetHighResolutionTicks()),
        static_cast<int64_t>(HashedHalves(version, std::strlen(version))),
        static_cast<int64_t>(s_Counter.fetch_add(1) + 1),
        static_cast<int64_t>(getpid()),
        static_cast<int64_t>(vendor != nullptr ? HashedHalves(vendor, std::strlen(vendor)) : HashedHalves("", 0)),
    };
    const Hash128 state = ComputeHash128(record, sizeof(record));
    std::memcpy(buffer16, state.u64, sizeof(state.u64));
}

void GenerateRandomSeed(void* buffer, size_t size)
{
    if (ReadRandomBytes(buffer, size))
        return;
    auto* out = static_cast<unsigned char*>(buffer);
    // The last block may be cut: for 40 bytes the copies are 16, 16 and 8. Anything a failed read
    // left in the buffer is overwritten.
    for (size_t done = 0; done < size; done += 16)
    {
        unsigned char seed[16];
        GenerateFallbackRandomSeed(seed);
        std::memcpy(out + done, seed, std::min<size_t>(16, size - done));
    }
}

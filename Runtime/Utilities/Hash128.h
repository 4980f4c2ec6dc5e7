#pragma once
// The 16-byte content hash: the two halves of a SpookyHash V2 128-bit result. In memory the
// first half's little-endian bytes come first. Content hashes key caches and data files.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class Matrix4x4f;
struct Vector3f;

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second)
        : u64{first, second}
    {
    }

    // The 16 bytes in memory order.
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(u64); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(u64); }

    friend bool operator==(const Hash128& a, const Hash128& b) { return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1]; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is 16 bytes");

// 32 lower-case hexadecimal digits, the bytes in memory order.
core::string Hash128ToString(const Hash128& hash);
// The 64-bit key of a hash: the XOR of its halves.
inline uint64_t Hash128ToUInt64(const Hash128& hash)
{
    return hash.u64[0] ^ hash.u64[1];
}

// SpookyHash V2 128-bit of the bytes with seeds (0, 0).
Hash128 ComputeHash128(const void* data, size_t size);
// Hashes the bytes into a running hash: its halves are the seeds and receive the result.
void HashBytesInto(const void* data, size_t size, Hash128& running);
// Hashes a and then b into the running hash.
void CombineHash128(Hash128& running, const Hash128& a, const Hash128& b);

// Quantisation before hashing geometric inputs: x becomes the 32-bit integer of x * 1000 + 0.5
// (conversion toward zero), so tiny floating-point noise does not change the hash.
int32_t QuantizeForHash(float x);
// Conversion toward zero that saturates at the int32 range; NaN gives 0.
int32_t FloatToInt32Saturated(float x);
// The 16 quantised elements (64 bytes), seeds (0, 0).
Hash128 HashQuantizedMatrix4x4(const Matrix4x4f& matrix);
// The 3 quantised components (12 bytes), seeds (0, 0).
Hash128 HashQuantizedVector3(const Vector3f& vector);

/*
 * Computes a 128-bit hash from a message and two 64-bit seeds. Hash128 passes messages below 192
 * bytes to Short, which keeps four state words; longer ones go through Mix in 96-byte blocks over
 * twelve words, and End folds in a padded last block. Both paths keep their state in locals and
 * write the result over the seeds, so calls share nothing. The order of operations and the
 * rotation amounts are part of the result: changing them changes the hashes.
 */
#include "Runtime/Utilities/SpookyV2.h"
#include <cstring>

namespace
{
// k must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Unaligned little-endian reads.
inline uint64_t Read64(const uint8_t* p)
{
    // memcpy makes the read valid at any address; dereferencing a cast pointer would need an
    // aligned one.
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// One 96-byte block into the twelve state words.
inline void Mix(const uint8_t* data, uint64_t* s)
{
    static constexpr int kRotations[12] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    // The steps can't be reordered, because each works on words that earlier ones changed. With i
    // = 0: s[0] takes the first 8 bytes, s[2] ^= s[10], s[11] ^= s[0], s[0] turns left by 11,
    // s[11] += s[1]. The modulo wraps neighbours round the twelve words.
    for (int i = 0; i < 12; ++i)
    {
        s[i] += Read64(data + 8 * i);
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = Rot64(s[i], kRotations[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

inline void EndPartial(uint64_t* h)
{
    static constexpr int kRotations[12] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    for (int i = 0; i < 12; ++i)
    {
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = Rot64(h[(i + 1) % 12], kRotations[i]);
    }
}

inline void End(const uint8_t* data, uint64_t* h)
{
    for (size_t i = 0; i < SpookyHash::kNumVars; ++i)
        h[i] += Read64(data + 8 * i);
    // Repeated passes carry the last block's bits into h[0] and h[1], the two words Hash128
    // returns.
    EndPartial(h);
    EndPartial(h);
    EndPartial(h);
}

// The mixing rounds read as a table, three steps per line.
// clang-format off
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    // Each line rotates one word, adds the next and XORs the sum into the one after that.
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}
// clang-format on
}

void SpookyHash::Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(message);
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    // For 55 bytes, one 32-byte round leaves 23; the 16-byte step below takes 16 of them, and the
    // switch gets 7. Below 16 bytes the switch does all the reading.
    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            // These two words enter after the mix, so the next ShortMix or ShortEnd is what stirs
            // them.
            a += Read64(p + 16);
            b += Read64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Read64(p);
            d += Read64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The 0-15 byte tail and the length.
    d += static_cast<uint64_t>(length) << 56;
    // The length went into the top byte of the amount added to d; tail bytes reach at most bit 55
    // (p[14] << 48), so the two don't overlap.
    switch (remainder)
    {
        case 15: d += static_cast<uint64_t>(p[14]) << 48; [[fallthrough]];
        case 14: d += static_cast<uint64_t>(p[13]) << 40; [[fallthrough]];
        case 13: d += static_cast<uint64_t>(p[12]) << 32; [[fallthrough]];
        case 12:
            d += Read32(p + 8);
            c += Read64(p);
            break;
        case 11: d += static_cast<uint64_t>(p[10]) << 16; [[fallthrough]];
        case 10: d += static_cast<uint64_t>(p[9]) << 8; [[fallthrough]];
        case 9: d += static_cast<uint64_t>(p[8]); [[fallthrough]];
        case 8: c += Read64(p); break;
        case 7: c += static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
        case 6: c += static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
        case 5: c += static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
        case 4: c += Read32(p); break;
        case 3: c += static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
        case 2: c += static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
        case 1: c += static_cast<uint64_t>(p[0]); break;
        // Reached by length 0 and by multiples of 16; no message byte is read here.
        case 0:
            c += kConst;
            d += kConst;
            break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kBufferSize)
    {
        Short(message, length, hash1, hash2);
        return;
    }

    uint64_t h[kNumVars];
    h[0] = h[3] = h[6] = h[9] = *hash1;
    h[1] = h[4] = h[7] = h[10] = *hash2;
    h[2] = h[5] = h[8] = h[11] = kConst;

    const uint8_t* p = static_cast<const uint8_t*>(message);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, h);

    // The final partial block, zero-padded, its length in the last byte.
    const size_t remainder = length - static_cast<size_t>(end - static_cast<const uint8_t*>(message));
    uint8_t buffer[kBlockSize];
    memcpy(buffer, end, remainder);
    memset(buffer + remainder, 0, kBlockSize - remainder);
    // The remainder is at most 95, so this byte never holds message data. For 200 bytes, two
    // blocks cover 192, buffer[0..7] holds the rest and buffer[95] is 8. A multiple of 96 still
    // ends with an all-zero block.
    buffer[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    End(buffer, h);
    *hash1 = h[0];
    *hash2 = h[1];
}

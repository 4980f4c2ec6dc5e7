/*
 * Rebuilds a deterministic megabyte of bytes, hashes slices of it plainly and with a seed, and
 * compares the results with stored constants. A second test writes a chain of seeded hashes out by
 * hand and expects the string-list function to agree. The generator has to yield the same bytes on
 * every platform, because each expected value for a non-empty slice rests on them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/CityHash.h"

namespace
{
// The published CityHash v1.1 check: a pseudo-random megabyte, and for each i the i bytes at
// offset i * i hashed plainly and with seed 1234567.
struct CityVector
{
    size_t length;
    uint64_t hash;
    uint64_t seeded;
};

// The lengths sit on both sides of 16, 32 and 64 bytes, where CityHash64 changes its method.
const CityVector kVectors[] = {
    {0, 0x9ae16a3b2f90404fULL, 0x75106db890237a4aULL},
    {1, 0x541150e87f415e96ULL, 0x1aef0d24b3148a1aULL},
    {2, 0xf3786a4b25827c1ULL, 0x34ee1a2bf767bd1cULL},
    {3, 0xef923a7a1af78eabULL, 0x79163b1e1e9a9b18ULL},
    {4, 0x11df592596f41d88ULL, 0x843ec0bce9042f9cULL},
    {5, 0x831f448bdc5600b3ULL, 0x62a24be3120a6919ULL},
    {16, 0x3ead5f21d344056ULL, 0xfb6420393cfb05c3ULL},
    {17, 0x6abbfde37ee03b5bULL, 0x83febf188d2cc113ULL},
    {32, 0x782fa1b08b475e7ULL, 0xfb7138951c61b23bULL},
    {33, 0xc5dc19b876d37a80ULL, 0x15ffcff666cfd710ULL},
    {64, 0xe88419922b87176fULL, 0xbcf32f41a7ddbf6fULL},
    {65, 0x105191e0ec8f7f60ULL, 0x5918dbfcca971e79ULL},
};

std::vector<char> CheckData()
{
    const uint64_t k0 = 0xc3a5c85c97cb3127ULL;
    std::vector<char> data(1 << 20);
    uint64_t a = 9, b = 777;
    for (size_t i = 0; i < data.size(); ++i)
    {
        // The order matters: b takes in the a just updated, and both sums and products rely on
        // unsigned wraparound.
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        const uint8_t u = static_cast<uint8_t>(b >> 37);
        memcpy(&data[i], &u, 1);
    }
    return data;
}
}

TEST(CityHash, MatchesThePublishedCheckValuesInEveryLengthClass)
{
    const std::vector<char> data = CheckData();
    for (const CityVector& v : kVectors)
    {
        // The longest slice starts at 65 * 65 = 4225 and ends at 4290, well inside the data.
        const char* s = data.data() + v.length * v.length;
        EXPECT_EQ(v.hash, CityHash64(s, v.length)) << "length " << v.length;
        EXPECT_EQ(v.seeded, CityHash64WithSeed(s, v.length, 1234567)) << "length " << v.length;
    }
}

TEST(CityHash, ChainedStringKeysStartFromTheLastString)
{
    const core::string_ref parts[] = {"Transform", "m_LocalPosition", "Vector3f"};
    // The innermost call handles the last string, and the lengths leave out the terminators.
    const uint64_t expected = CityHash64WithSeed("Transform", 9, CityHash64WithSeed("m_LocalPosition", 15, CityHash64("Vector3f", 8)));
    EXPECT_EQ(expected, CityHash64OfStrings(parts, 3));
    EXPECT_EQ(CityHash64("Vector3f", 8), CityHash64OfStrings(parts + 2, 1));

    // The last string stays the same, so only the order of the seeded steps differs.
    const core::string_ref swapped[] = {"m_LocalPosition", "Transform", "Vector3f"};
    EXPECT_NE(expected, CityHash64OfStrings(swapped, 3));
}

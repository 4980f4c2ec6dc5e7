/*
 * Checks SpookyHash::Hash128 against tables of known values, then checks two properties the tables
 * don't reach: independence from the input's alignment and the effect of the seeds. CheckMessage
 * builds the shared input and Low32 reduces a zero-seeded hash to the 32 bits that the tables
 * hold.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Utilities/SpookyV2.h"

namespace
{
// The published SpookyHash V2 check: message bytes i + 128, seeds (0, 0), the low 32 bits of the
// first half for every length; the lengths below cover both forms and the boundary at 192.
struct SpookyVector
{
    size_t length;
    uint32_t low32;
};

// The index is the message length, so the first entry is the hash of the empty message.
const uint32_t kFirst64[64] = {
    0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233, 0xee193982, 0x54f86f29, 0xc8772d36,
    0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9, 0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4,
    0xe2ab3cd5, 0x608f8363, 0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c, 0xe5cfc8b6,
    0xce01d9d7, 0x11103330, 0x5d1f5ed4, 0xca720ecb, 0xef408aec, 0x733b90ec, 0x855737a6, 0x9856c65f, 0x647411f7, 0x50777c74, 0xf0f1a8b7,
    0x9d7e55a5, 0xc68dd371, 0xfc1af2cc, 0x75728d0a, 0x390e5fdc, 0xf389b84c, 0xfb0ccf23, 0xc95bad0e, 0x5b1cb85a, 0x6bdae14f, 0x6deb4626,
    0x93047034, 0x6f3266c6, 0xf529c3bd, 0x396322e7, 0x3777d042, 0x1cd6a5a2, 0x197b402e, 0xc28d0d2b, 0x09c1afb4,
};

// Lengths 190 and 191 take the short form and 192 onwards the long one. 504 to 511 run five
// 96-byte blocks and leave 24 to 31 bytes for the padded last block.
const SpookyVector kLongVectors[] = {
    {190, 0x11efbbae},
    {191, 0xe13d9e19},
    {192, 0x77e012bd},
    {193, 0x2d05114c},
    {194, 0xaecf2ddd},
    {195, 0xb2a2b4aa},
    {196, 0xb9429546},
    {197, 0x55dce815},
    {198, 0xc89138f8},
    {199, 0x46dcae20},
    {504, 0x27c2e04b},
    {505, 0x0b7523bd},
    {506, 0x07305776},
    {507, 0xc6be7503},
    {508, 0x918fa7c9},
    {509, 0xaf2e2cd9},
    {510, 0x82046f8e},
    {511, 0xcc1c8250},
};

std::vector<uint8_t> CheckMessage()
{
    // 512 bytes cover the longest vector, 511. The cast wraps the values: index 127 holds 255 and
    // index 128 holds 0.
    std::vector<uint8_t> message(512);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<uint8_t>(i + 128);
    return message;
}

uint32_t Low32(const uint8_t* data, size_t length)
{
    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(data, length, &first, &second);
    return static_cast<uint32_t>(first);
}
}

TEST(SpookyHash, MatchesThePublishedCheckValuesOfBothForms)
{
    const std::vector<uint8_t> message = CheckMessage();
    for (size_t length = 0; length < 64; ++length)
        EXPECT_EQ(kFirst64[length], Low32(message.data(), length)) << "length " << length;
    for (const SpookyVector& v : kLongVectors)
        EXPECT_EQ(v.low32, Low32(message.data(), v.length)) << "length " << v.length;
}

TEST(SpookyHash, UnalignedInputAndSeedsAsState)
{
    const std::vector<uint8_t> message = CheckMessage();
    std::vector<uint8_t> shifted(message.size() + 1);
    // The lengths sit on both sides of the branches: 15 and 16 for Short's 16-byte step, 191 and
    // 192 for the choice of form; 300 leaves a 12-byte remainder after three blocks.
    for (size_t length : {0u, 15u, 16u, 191u, 192u, 300u})
    {
        // Starting one byte into the buffer puts the 8-byte reads off their natural alignment.
        memcpy(shifted.data() + 1, message.data(), length);
        EXPECT_EQ(Low32(message.data(), length), Low32(shifted.data() + 1, length)) << length;
    }

    // The seeds enter the hash: a running hash continues from its previous value.
    uint64_t a = 0, b = 0;
    SpookyHash::Hash128(message.data(), 10, &a, &b);
    uint64_t c = a, d = b;
    // The same bytes are hashed again, seeded with the first result, so an equal result would mean
    // that the seeds were ignored.
    SpookyHash::Hash128(message.data(), 10, &c, &d);
    EXPECT_FALSE(a == c && b == d);
}

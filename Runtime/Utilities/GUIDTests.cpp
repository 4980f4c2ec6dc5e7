/*
 * Checks digit order, hash, bounded copy and the fixed bits of generated GUIDs, mostly by viewing
 * the four words as raw bytes.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/GUID.h"

TEST(GUID, TextWritesEveryByteLowNibbleFirst)
{
    const uint8_t bytes[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    GUID guid;
    memcpy(guid.data, bytes, 16);
    // Byte 0x01 prints as "10": on a little-endian machine the first word is 0x67452301, whose
    // nibbles from the bottom are 1, 0, 3, 2.
    EXPECT_EQ(core::string("1032547698badcfe1032547698badcfe"), GUIDToString(guid));
    EXPECT_EQ(guid.data[0] ^ guid.data[1] ^ guid.data[2] ^ guid.data[3], GUIDHash(guid));
    EXPECT_EQ(0u, GUIDHash(guid)); // equal halves cancel
}

TEST(GUID, Copy16BytesTruncatesOrZeroFills)
{
    const uint8_t source[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // The seventeenth byte is a guard against writes past 16.
    uint8_t out[17];
    memset(out, 0xAA, sizeof(out));
    Copy16Bytes(out, source, 20);
    EXPECT_EQ(0, memcmp(out, source, 16));
    EXPECT_EQ(0xAA, out[16]);

    // Bytes 3 to 15 still hold the first copy, so zeros there prove the fill.
    Copy16Bytes(out, source, 3);
    EXPECT_EQ(0, memcmp(out, source, 3));
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(0, out[i]) << i;
}

TEST(GUID, GeneratedGUIDsAreRandomVersion4)
{
    GUID a, b;
    ASSERT_TRUE(GenerateGUID(a));
    ASSERT_TRUE(GenerateGUID(b));
    EXPECT_NE(a, b);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(a.data);
    EXPECT_EQ(0x40, bytes[6] & 0xF0);
    EXPECT_EQ(0x80, bytes[8] & 0xC0);
}

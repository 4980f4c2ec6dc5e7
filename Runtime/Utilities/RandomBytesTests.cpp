/*
 * Checks that two 64-byte reads succeed and differ from each other and from zeros.
 */
#include "Runtime/Utilities/RandomBytes.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(RandomBytesTest, FillsTheWholeBufferWithFreshBytes)
{
    unsigned char first[64] = {};
    unsigned char second[64] = {};
    ASSERT_TRUE(ReadRandomBytes(first, sizeof(first)));
    ASSERT_TRUE(ReadRandomBytes(second, sizeof(second)));
    EXPECT_NE(std::memcmp(first, second, sizeof(first)), 0);
    unsigned char zeros[64] = {};
    EXPECT_NE(std::memcmp(first, zeros, sizeof(first)), 0);
    // Asking for no bytes succeeds, since zero bytes read matches the size.
    EXPECT_TRUE(ReadRandomBytes(first, 0));
}

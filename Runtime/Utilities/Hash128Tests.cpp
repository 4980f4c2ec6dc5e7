/*
 * Pins down the byte order of the text form, the seeding and chaining of the hash helpers, and the
 * rounding used for geometry. Expected hashes are computed through SpookyHash or ComputeHash128 on
 * hand-written input, so no literal hash values appear. The quantisation cases sit close to the
 * points where the integer changes.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyV2.h"

namespace
{
Matrix4x4f FilledMatrix(float value)
{
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = value;
    return m;
}
}

TEST(Hash128, DefaultIsZeroAndTextIsTheBytesInMemoryOrder)
{
    EXPECT_EQ(core::string("00000000000000000000000000000000"), Hash128ToString(Hash128()));
    const Hash128 hash(0x0123456789abcdefULL, 0xfedcba9876543210ULL);
    // The first half is stored little-endian, so its lowest byte, 0xef, leads.
    EXPECT_EQ(0xef, hash.bytes()[0]);
    EXPECT_EQ(core::string("efcdab89674523011032547698badcfe"), Hash128ToString(hash));
    EXPECT_EQ(0x0123456789abcdefULL ^ 0xfedcba9876543210ULL, Hash128ToUInt64(hash));
}

TEST(Hash128, HelpersAreSpookyHashWithZeroSeeds)
{
    const char text[] = "content";
    uint64_t a = 0, b = 0;
    // Length 7 leaves out the string's terminator.
    SpookyHash::Hash128(text, 7, &a, &b);
    EXPECT_EQ(Hash128(a, b), ComputeHash128(text, 7));

    // Combination hashes a, then b, into the running value; the order matters.
    const Hash128 x = ComputeHash128("x", 1), y = ComputeHash128("y", 1);
    Hash128 first, second;
    CombineHash128(first, x, y);
    CombineHash128(second, y, x);
    EXPECT_NE(first, second);
    Hash128 manual;
    HashBytesInto(x.bytes(), 16, manual);
    HashBytesInto(y.bytes(), 16, manual);
    EXPECT_EQ(manual, first);
}

TEST(Hash128, QuantisationTruncatesTowardZeroAndSaturates)
{
    EXPECT_EQ(1, QuantizeForHash(0.0014f));
    // 1.6 + 0.5 = 2.1 gives 2, while 0.0014 above gives 1.4 + 0.5 = 1.9 and so 1.
    EXPECT_EQ(2, QuantizeForHash(0.0016f));
    EXPECT_EQ(-1, QuantizeForHash(-0.002f)); // -1.5 toward zero
    EXPECT_EQ(0, FloatToInt32Saturated(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(INT32_MAX, FloatToInt32Saturated(1e20f));
    EXPECT_EQ(INT32_MIN, FloatToInt32Saturated(-std::numeric_limits<float>::infinity()));
}

TEST(Hash128, QuantisedGeometryHashesEqualWhenElementsRoundAlike)
{
    // 123.1 and 123.3 become 123.6 and 123.8 after adding 0.5, and both truncate to 123.
    EXPECT_EQ(HashQuantizedMatrix4x4(FilledMatrix(0.1231f)), HashQuantizedMatrix4x4(FilledMatrix(0.1233f)));
    // 123.9 truncates to 123 but 124.1 to 124, so a small difference across the step still changes
    // the hash.
    EXPECT_NE(HashQuantizedMatrix4x4(FilledMatrix(0.1234f)), HashQuantizedMatrix4x4(FilledMatrix(0.1236f)));

    const int32_t quantized[16] = {123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123, 123};
    EXPECT_EQ(ComputeHash128(quantized, 64), HashQuantizedMatrix4x4(FilledMatrix(0.1231f)));

    const int32_t vector[3] = {1000, -1999, 0}; // -1999.5 toward zero
    EXPECT_EQ(ComputeHash128(vector, 12), HashQuantizedVector3(Vector3f(1.0f, -2.0f, 0.0001f)));
}

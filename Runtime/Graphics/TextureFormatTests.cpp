/*
 * Checks the texture-format queries against expected values written out by hand. Two small set
 * helpers build the list of formats for which a query should answer true, and the tests walk a
 * whole range of values, so a format wrongly added to a query fails just as a missing one does.
 * The first test also installs a process-wide colour-space query, which has to be removed again
 * because the two-argument conversion reads it.
 */
#include "Runtime/Graphics/TextureFormat.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
// Both ends are included, so Range(10, 12) holds 10, 11 and 12; a first above last gives an empty
// set.
std::set<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::set<uint32_t> values;
    for (uint32_t v = first; v <= last; ++v)
        values.insert(v);
    return values;
}

// A union, so overlapping parts merge. A braced part lists single values and is no range: {1000,
// 1002} leaves 1001 out.
std::set<uint32_t> Join(std::initializer_list<std::set<uint32_t>> parts)
{
    std::set<uint32_t> all;
    for (const std::set<uint32_t>& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}
}

TEST(TextureFormat, GraphicsFormatOfTextureFormatFollowsColourSpace)
{
    struct Case
    {
        uint32_t textureFormat;
        bool sRGB;
        ColorSpace space;
        uint32_t expected;
    };
    // For format 4 the sRGB member needs both the flag and the linear colour space: that row gives
    // 4, and the rows lacking either one give 8. The last three rows are values without any
    // equivalent, which give 0.
    const Case cases[] = {
        {4, true, kLinearColorSpace, 4},
        {4, true, kGammaColorSpace, 8},
        {4, false, kLinearColorSpace, 8},
        {4, true, kUninitializedColorSpace, 8},
        {1, true, kLinearColorSpace, 54},
        {1, true, kGammaColorSpace, 54}, // no sRGB member
        {10, true, kLinearColorSpace, 96},
        {28, true, kLinearColorSpace, 96}, // Crunch DXT1 maps to DXT1
        {34, true, kLinearColorSpace, 119},
        {64, false, kGammaColorSpace, 118},
        {65, true, kLinearColorSpace, 123},
        {66, true, kLinearColorSpace, 145},
        {71, false, kLinearColorSpace, 150},
        {35, true, kLinearColorSpace, 0},
        {72, true, kLinearColorSpace, 0},
        {1000, false, kLinearColorSpace, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetGraphicsFormat(c.textureFormat, c.sRGB, c.space)) << c.textureFormat << " sRGB " << c.sRGB << " space " << c.space;
    // Without an installed query the colour space is unknown, so the linear member is used; the
    // two-argument form follows the query once one is installed.
    EXPECT_EQ(8u, GetGraphicsFormat(4, true));
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    EXPECT_EQ(4u, GetGraphicsFormat(4, true));
    // The query is process-wide, so it is taken out before other tests run; the next check shows
    // the linear member is back.
    SetActiveColorSpaceQuery(nullptr);
    EXPECT_EQ(8u, GetGraphicsFormat(4, true));
}

TEST(TextureFormat, BytesPerPixel)
{
    // Only the first 24 entries are written out. The loop reads the table below 24 alone and works
    // out the rest itself, where 62 and 63 are the sole formats with a size.
    const uint32_t expected[kTexFormatCount] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12};
    for (uint32_t f = 0; f < kTexFormatCount; ++f)
    {
        const uint32_t bytes = f < 24 ? expected[f] : (f == 62 ? 2 : (f == 63 ? 1 : 0));
        EXPECT_EQ(bytes, GetBytesFromTextureFormat(f)) << f;
    }
    EXPECT_EQ(4u, GetBytesFromTextureFormat(1000));
    EXPECT_EQ(1u, GetBytesFromTextureFormat(1001));
    EXPECT_EQ(2u, GetBytesFromTextureFormat(1002));
    EXPECT_EQ(0u, GetBytesFromTextureFormat(72));
    EXPECT_EQ(0u, GetBytesFromTextureFormat(999));
    EXPECT_EQ(40u, GetRowBytesFromWidthAndFormat(10, 4));
    EXPECT_EQ(0u, GetRowBytesFromWidthAndFormat(-3, 4));
}

TEST(TextureFormat, ClassificationQueriesOverEveryValue)
{
    // Formats 30 to 33, 48 to 53 and 66 to 71 are compressed too but absent here, so an alignment
    // of 1 is expected of them.
    const std::set<uint32_t> blocks4x4 = Join({Range(10, 12), Range(24, 29), {34}, Range(41, 47), {64, 65}});
    struct Query
    {
        const char* name;
        bool (*test)(uint32_t);
        std::set<uint32_t> trueFor;
    };
    const Query queries[] = {
        {"IsValidTextureFormat", IsValidTextureFormat, Join({Range(1, 34), Range(41, 53), Range(62, 71), {1000, 1002}})},
        {"IsHighRangeTextureFormat", IsHighRangeTextureFormat, Join({{6}, Range(15, 20), {22, 23, 24}, Range(66, 71)})},
        {"IsHalfTextureFormat", IsHalfTextureFormat, {15, 16, 17}},
        {"IsFloatTextureFormat", IsFloatTextureFormat, {6, 18, 19, 20, 23}},
        {"HasAlphaTextureFormat",
         HasAlphaTextureFormat,
         Join({{1, 2, 4, 5, 6, 11, 12, 13, 14, 17, 20, 25, 29, 31, 33, 46, 47}, Range(48, 53), {65}, Range(66, 71)})},
    };
    // Runs far past 71 to cover the gap above the enumeration and the internal formats 1000 to
    // 1002.
    for (uint32_t f = 0; f < 1010; ++f)
    {
        for (const Query& q : queries)
            EXPECT_EQ(q.trueFor.count(f) != 0, q.test(f)) << q.name << " " << f;
        EXPECT_EQ(blocks4x4.count(f) != 0 ? 4u : 1u, GetTextureFormatSizeAlignment(f)) << f;
        const uint32_t minimum = (f == 30 || f == 31) ? 16 : (f == 32 || f == 33) ? 8 : blocks4x4.count(f) != 0 ? 4 : 1;
        EXPECT_EQ(minimum, GetTextureFormatMinimumSize(f)) << f;
    }
    EXPECT_FALSE(IsValidTextureFormat(1001));
}

TEST(TextureFormat, CrunchAndASTCCanonicalForms)
{
    const std::pair<uint32_t, uint32_t> uncrunched[] = {{28, 10}, {29, 12}, {64, 34}, {65, 47}, {10, 10}, {0, 0}, {1000, 1000}};
    for (const auto& [from, to] : uncrunched)
    {
        EXPECT_EQ(to, GetUncrunchedTextureFormat(from)) << from;
        // A format counts as Crunch exactly when uncrunching changes it, so the pair itself
        // supplies the expected answer.
        EXPECT_EQ(from != to, IsCrunchTextureFormat(from)) << from;
    }
    const std::pair<uint32_t, uint32_t> astc[] = {{54, 48}, {59, 53}, {53, 53}, {60, 60}, {48, 48}};
    for (const auto& [from, to] : astc)
        EXPECT_EQ(to, GetCanonicalASTCTextureFormat(from)) << from;
}

TEST(TextureFormat, AnyCompressedTextureFormat)
{
    const std::set<uint32_t> compressed = Join({Range(10, 12), Range(24, 34), Range(41, 53), Range(64, 71)});
    // The parameter is signed, so negative values are tried as well; they must give false.
    for (int32_t f = -5; f < 80; ++f)
        EXPECT_EQ(f >= 0 && compressed.count(uint32_t(f)) != 0, IsAnyCompressedTextureFormat(f)) << f;
    EXPECT_TRUE(IsAnyCompressedTextureFormat(24));
    EXPECT_TRUE(IsAnyCompressedTextureFormat(27));
    for (int32_t f : {23, 35, 40, 54, 63, -1})
        EXPECT_FALSE(IsAnyCompressedTextureFormat(f)) << f;
}

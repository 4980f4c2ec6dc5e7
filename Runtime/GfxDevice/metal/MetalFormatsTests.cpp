/*
 * Pins the format tables down by number: pixel formats both ways, block sizes, vertex formats and
 * the usage bits. The tests run through small tables of cases and mostly add the format number to
 * a failure message, so a broken row can be found. The system version is shared by the process, so
 * tests whose answers depend on it hold an OSVersionScope, which puts the former version back
 * however the test ends.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Graphics/GraphicsCaps.h"

namespace
{
// Sets the OS version for one test and restores the one before.
class OSVersionScope
{
public:
    // The former version is read in the initializer, before the body overwrites it.
    explicit OSVersionScope(int32_t version)
        : m_Previous(GetMetalOSVersion())
    {
        SetMetalOSVersion(version);
    }
    ~OSVersionScope() { SetMetalOSVersion(m_Previous); }

private:
    int32_t m_Previous;
};
}

TEST(MetalFormats, GraphicsFormatsMapToMetalFormatsAndTheirStoredFormats)
{
    // Version 12.0.0, past the 11.0.0 from which format 78 maps to 94.
    OSVersionScope os(120000);
    struct Case
    {
        uint32_t graphicsFormat, metalFormat, storedFormat;
    };
    // Formats 7 and 8 share Metal format 70 and stored format 8, the three-channel case. Formats
    // 100 and 77 have no mapping and must come back stored as themselves.
    for (const Case& c : {Case{7, 70, 8},
                          Case{8, 70, 8},
                          Case{59, 80, 59},
                          Case{3, 71, 4},
                          Case{4, 71, 4},
                          Case{54, 1, 54},
                          Case{67, 42, 66},
                          Case{81, 555, 83},
                          Case{93, 252, 93},
                          Case{143, 252, 143},
                          Case{94, 260, 94},
                          Case{130, 204, 130},
                          Case{139, 200, 139},
                          Case{144, 240, 144},
                          Case{100, 0, 100},
                          Case{77, 0, 77},
                          Case{78, 94, 78}})
    {
        const MetalPixelFormatMapping mapping = GetMetalPixelFormat(c.graphicsFormat);
        EXPECT_EQ(c.metalFormat, mapping.metalFormat) << c.graphicsFormat;
        EXPECT_EQ(c.storedFormat, mapping.storedFormat) << c.graphicsFormat;
    }
    struct Back
    {
        uint32_t metalFormat, graphicsFormat;
    };
    // Several rows choose among formats sharing one Metal format: 40 must give 69 although 68 maps
    // to it too. The last two rows, 0 and an unknown number, must find nothing.
    for (const Back& b : {Back{71, 4},
                          Back{80, 59},
                          Back{252, 93},
                          Back{260, 94},
                          Back{10, 5},
                          Back{20, 21},
                          Back{40, 69},
                          Back{125, 52},
                          Back{180, 120},
                          Back{240, 141},
                          Back{42, 66},
                          Back{555, 83},
                          Back{94, 78},
                          Back{0, 0},
                          Back{999, 0}})
        EXPECT_EQ(b.graphicsFormat, GetGraphicsFormatForMetalPixelFormat(b.metalFormat)) << b.metalFormat;
}

TEST(MetalFormats, TenBitBGRNeedsIOS11)
{
    // Version 10.3.0 packs to 100300, below the 110000 needed, so both directions have to deny the
    // pair 78 and 94.
    OSVersionScope os(100300);
    EXPECT_EQ(0u, GetMetalPixelFormat(78).metalFormat);
    EXPECT_EQ(0u, GetGraphicsFormatForMetalPixelFormat(94));
}

TEST(MetalFormats, BlockSizesExtentsAndFormatSets)
{
    struct Case
    {
        uint32_t metalFormat, bytes, extent;
        bool renderable, blendable, stencil;
    };
    // Formats 125 and 53 can be rendered to but not blended. Formats 43 and 240 have no size and
    // still keep an extent of 1.
    for (const Case& c : {Case{70, 4, 1, true, true, false},
                          Case{1, 1, 1, false, false, false},
                          Case{125, 16, 1, true, false, false},
                          Case{216, 16, 10, false, false, false},
                          Case{186, 16, 4, false, false, false},
                          Case{160, 8, 16, false, false, false},
                          Case{166, 8, 8, false, false, false},
                          Case{180, 3, 4, false, false, false},
                          Case{260, 8, 1, false, false, true},
                          Case{253, 1, 1, false, false, true},
                          Case{43, 0, 1, false, false, false},
                          Case{240, 0, 1, false, false, false},
                          Case{53, 4, 1, true, false, false},
                          Case{552, 8, 1, true, true, false}})
    {
        EXPECT_EQ(c.bytes, GetMetalFormatBlockBytes(c.metalFormat)) << c.metalFormat;
        EXPECT_EQ(c.extent, GetMetalFormatBlockExtent(c.metalFormat)) << c.metalFormat;
        EXPECT_EQ(c.renderable, IsColorRenderableMetalFormat(c.metalFormat)) << c.metalFormat;
        EXPECT_EQ(c.blendable, IsBlendableMetalFormat(c.metalFormat)) << c.metalFormat;
        EXPECT_EQ(c.stencil, IsStencilMetalFormat(c.metalFormat)) << c.metalFormat;
    }
    EXPECT_TRUE(IsASTCMetalFormat(218));
    // 187 falls in a gap between two ASTC numbers, while 170 lies beyond the end of the PVRTC
    // range at 167.
    EXPECT_FALSE(IsASTCMetalFormat(187));
    EXPECT_TRUE(IsPVRTCMetalFormat(167));
    EXPECT_FALSE(IsPVRTCMetalFormat(170));
}

TEST(MetalFormats, VertexFormatsFromChannelsAndDataTypes)
{
    struct Channel
    {
        uint32_t format, dimension, vertexFormat;
    };
    // Dimension 0x13 must act like 3, since the low four bits are what counts. Dimension 5 and
    // channel format 12 are the first values past their limits.
    for (const Channel& c : {Channel{0, 3, 30},
                             Channel{0, 1, 28},
                             Channel{1, 1, 0},
                             Channel{1, 2, 25},
                             Channel{2, 4, 9},
                             Channel{11, 1, 32},
                             Channel{10, 4, 39},
                             Channel{0, 0x13, 30},
                             Channel{0, 5, 0},
                             Channel{12, 2, 0}})
        EXPECT_EQ(c.vertexFormat, GetMetalVertexFormat(c.format, c.dimension)) << c.format << " x " << c.dimension;

    struct DataType
    {
        uint32_t type, readFormat, size, vertexFormat;
    };
    // Sizes are the rounded ones: type 5 holds 12 bytes and reports 16, and the unknown type 200
    // reports 256. Types 16 and 37 show the two functions differing, as the first answers 0 where
    // the second has a vertex format.
    for (const DataType& d : {DataType{5, 30, 16, 30},
                              DataType{16, 0, 2, 53},
                              DataType{18, 26, 8, 26},
                              DataType{15, 0, 64, 0},
                              DataType{7, 0, 16, 0},
                              DataType{28, 0, 32, 0},
                              DataType{37, 0, 2, 50},
                              DataType{44, 15, 8, 15},
                              DataType{51, 2, 4, 2},
                              DataType{53, 0, 1, 0},
                              DataType{200, 0, 256, 0}})
    {
        EXPECT_EQ(d.readFormat, GetMetalVertexFormatForDataType(d.type)) << d.type;
        // Preset to a value no row expects, so a function that left it unwritten would fail even
        // the rows expecting 0.
        uint32_t vertexFormat = 99;
        EXPECT_EQ(d.size, GetVertexFormatForMetalDataType(d.type, &vertexFormat)) << d.type;
        EXPECT_EQ(d.vertexFormat, vertexFormat) << d.type;
    }
}

TEST(MetalFormats, TheUsageTableFollowsTheDevicesSampleCountsAndFeatures)
{
    // Version 10.0.0 keeps format 78 without usage in the first half; the second half raises the
    // version to 11.0.0 and expects it.
    OSVersionScope os(100000);
    GraphicsCaps caps;
    MetalFormatFacts facts;
    facts.samples2 = facts.samples4 = true;
    FillMetalFormatCaps(caps, facts);
    // Checks that the wanted bits are set and tolerates others, which is why bits that must be
    // absent have checks of their own.
    auto bits = [&](uint32_t format, std::initializer_list<uint32_t> wanted) {
        for (uint32_t bit : wanted)
            EXPECT_NE(0u, caps.formatCaps[format] & (1u << bit)) << "format " << format << " bit " << bit;
    };
    bits(8, {0, 1, 4, 5, 10, 11, 12});
    EXPECT_EQ(0u, caps.formatCaps[8] & (1u << 13));
    // The mask joins bit 5 with the three sample count bits 11 to 13, so one check shows that
    // format 52 has none of them.
    EXPECT_EQ(0u, caps.formatCaps[52] & ((1u << 5) | (7u << 11)));
    bits(52, {0, 1, 4, 10});
    EXPECT_EQ(0u, caps.formatCaps[13] & (1u << 5));
    bits(13, {0, 4, 11, 12});
    // The masks leave bits 6 to 8 and those from 12 up out of the comparison; of the rest, exactly
    // bits 0 and 1 may be set.
    EXPECT_EQ(3u, caps.formatCaps[110] & 0xFFFu & ~0x1C0u);
    EXPECT_EQ(0u, caps.formatCaps[129]);
    EXPECT_EQ(0u, caps.formatCaps[83]);
    EXPECT_EQ(0u, caps.formatCaps[78]);
    bits(94, {0, 4, 5, 10, 11});
    EXPECT_EQ(0u, caps.formatCaps[100]);

    // The same record is filled a second time, so the new facts have to replace the earlier usage:
    // bit 13 appears on format 8, and 129 and 83 go from nothing to usable.
    facts.samples8 = facts.hasASTC = facts.hasExtendedRange = true;
    SetMetalOSVersion(110000);
    FillMetalFormatCaps(caps, facts);
    bits(8, {13});
    bits(129, {0, 1});
    bits(83, {0, 4, 5});
    bits(78, {0, 4, 5, 13});
}

TEST(MetalFormats, DepthBuffersAreThirtyTwoBitFloat)
{
    GraphicsCaps caps;
    // Default facts have each switch off, which shows that the depth formats 93 and 94 depend on
    // none of them. The record must be filled before the choice is asked for.
    FillMetalFormatCaps(caps, MetalFormatFacts{});
    EXPECT_EQ(252u, GetDepthStencilMetalPixelFormat(1, caps));
    EXPECT_EQ(260u, GetDepthStencilMetalPixelFormat(2, caps));
    EXPECT_EQ(0u, GetDepthStencilMetalPixelFormat(3, caps));
}

/*
 * Checks how a vertex format supplies channels that a shader wants and the mesh lacks, when
 * declarations are reused, and how fixed layouts are registered and resolved. Each declaration
 * comes from a recording device and keeps the layout it was built from, so a test can compare
 * streams, offsets and formats directly. Masks carry one bit per channel: 0x1 is position, 0x2 the
 * normal, 0x10 the first texture coordinate, 0x20 the second, and 0x3000 the two blend channels.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// A single-stream layout of the mask with the default formats.
VertexChannelsInfo Layout(uint32_t mask)
{
    ChannelInfo built[kVertexAttrCount];
    BuildSingleStreamChannels(built, kDefaultChannelFormats, mask, 0);
    VertexChannelsInfo layout;
    // The layout is filled by raw copy, which relies on it being exactly the table of
    // kVertexAttrCount channels.
    std::memcpy(&layout, built, sizeof(layout));
    return layout;
}

const VertexChannelsInfo& DeclaredLayout(VertexDeclaration* declaration)
{
    // The cast holds only for declarations made by a recording device, and the reference is usable
    // only while that declaration lives.
    return static_cast<RecordingVertexDeclaration*>(declaration)->m_Layout;
}

bool SameChannel(const VertexChannelsInfo::Channel& a, const VertexChannelsInfo::Channel& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}
} // namespace

TEST(MeshVertexFormat, MissingTexCoordsAliasALowerOneOrComeFromTheDefaultStream)
{
    ObservingGfxDevice device;
    // Position and UV0, shader reads UV0 and UV1: UV1 reads UV0's bytes, no default stream.
    MeshVertexFormat withUV0(Layout(0x11));
    const VertexChannelsInfo& aliased = DeclaredLayout(withUV0.GetVertexDeclaration(device, 0x31));
    EXPECT_TRUE(SameChannel(withUV0.GetLayout().channels[kVertexAttrTexCoord0], aliased.channels[kVertexAttrTexCoord0 + 1]));
    // 0x31 without 0x11 leaves 0x20, the second coordinate, which aliasing already covers.
    EXPECT_FALSE(NeedsDefaultStream(0x31, 0x11));

    // Position and UV1 only, shader reads UV0: UV0 from the default stream (stream 1) at 0.
    MeshVertexFormat withUV1(Layout(0x21));
    const VertexChannelsInfo& defaulted = DeclaredLayout(withUV1.GetVertexDeclaration(device, 0x11));
    EXPECT_EQ(1, defaulted.channels[kVertexAttrTexCoord0].stream);
    EXPECT_EQ(0, defaulted.channels[kVertexAttrTexCoord0].offset);
    EXPECT_EQ(kChannelFormatUNorm8, defaulted.channels[kVertexAttrTexCoord0].format);
    EXPECT_TRUE(NeedsDefaultStream(0x11, 0x21));

    // No normals, lit shader: the normal at offset 8 of the default stream, UNorm8 x 4.
    const VertexChannelsInfo& lit = DeclaredLayout(withUV0.GetVertexDeclaration(device, 0x13));
    EXPECT_EQ(1, lit.channels[kVertexAttrNormal].stream);
    EXPECT_EQ(8, lit.channels[kVertexAttrNormal].offset);
    EXPECT_EQ(4, lit.channels[kVertexAttrNormal].dimension);

    // Blend channels on a format without them: weights at 16, indices at 0 as UInt8 x 4.
    const VertexChannelsInfo& skinned = DeclaredLayout(withUV0.GetVertexDeclaration(device, 0x3011));
    EXPECT_EQ(16, skinned.channels[kVertexAttrBlendWeights].offset);
    EXPECT_EQ(0, skinned.channels[kVertexAttrBlendIndices].offset);
    EXPECT_EQ(kChannelFormatUInt8, skinned.channels[kVertexAttrBlendIndices].format);
    // The missing blend channels put this mask in the upper half of the 16 slots, apart from the
    // declarations above.
    EXPECT_GE(MeshVertexFormat::GetCacheIndex(0x3011, 0x11), 8);
}

TEST(MeshVertexFormat, WantedMasksWithOneCacheIndexShareTheDeclaration)
{
    ObservingGfxDevice device;
    MeshVertexFormat format(Layout(0x19));
    // Over 0x19 the first mask lacks 0x6 and the second lacks 0x2, yet both map to slot 1.
    EXPECT_EQ(1, MeshVertexFormat::GetCacheIndex(0x1F, 0x19));
    EXPECT_EQ(1, MeshVertexFormat::GetCacheIndex(0x1B, 0x19));
    VertexDeclaration* first = format.GetVertexDeclaration(device, 0x1F);
    // Counted after the first build, so an unchanged count shows that the second request never
    // reached the device.
    const size_t calls = device.m_Calls.size();
    EXPECT_EQ(first, format.GetVertexDeclaration(device, 0x1B));
    EXPECT_EQ(calls, device.m_Calls.size());
    // 0x19 lacks nothing in this format, so it must not share the slot of the masks with missing
    // channels.
    EXPECT_NE(first, format.GetVertexDeclaration(device, 0x19));
}

// A backend's declaration table going takes its declarations along: an interned format asks the
// next device for its own instead of handing out the gone one.
TEST(MeshVertexFormat, InternedFormatsForgetTheDeclarationsOfAGoneDevice)
{
    // The smallest concrete declaration table: it makes nothing, so its destruction is the only
    // thing it contributes.
    struct Table : VertexDeclarationCache
    {
        Table()
            : VertexDeclarationCache(0)
        {
        }
        VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override { return nullptr; }
        void DestroyVertexDeclaration(VertexDeclaration*) override {}
    };
    // The format comes from the manager because only interned formats are told to forget; one
    // built on the stack would keep its slots.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetOrCreateFormat(Layout(0x1001));
    ObservingGfxDevice first;
    VertexDeclaration* firstDeclaration = format->GetVertexDeclaration(first, 0x1001);
    ASSERT_EQ(1u, first.m_Declarations.size());
    EXPECT_EQ(first.m_Declarations.back().get(), firstDeclaration);
    {
        // The table dies at the end of this scope while the first device still lives, so the old
        // pointer stays valid for comparison.
        Table table;
    }
    ObservingGfxDevice next;
    VertexDeclaration* declaration = format->GetVertexDeclaration(next, 0x1001);
    // Had the slot kept the first device's declaration, this device would have built none and the
    // count would be 0.
    ASSERT_EQ(1u, next.m_Declarations.size());
    EXPECT_EQ(next.m_Declarations.back().get(), declaration);
}

TEST(MeshVertexFormat, DefaultStreamNeedFollowsTheAliasing)
{
    // A missing texture coordinate needs the default stream only when no lower one exists: 0x61
    // over 0x21 reads the third from the second, but 0x31 over 0x21 has nothing below the first.
    struct Case
    {
        uint32_t wanted, available;
        bool needs;
    } cases[] = {
        {0x11, 0x11, false},
        {0x13, 0x11, true},
        {0x3001, 0x3001, false},
        {0x1001, 0x1, true},
        {0x61, 0x21, false},
        {0x31, 0x21, true},
        {0x11, 0x1, true},
        {0x21, 0x11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.needs, NeedsDefaultStream(c.wanted, c.available)) << std::hex << c.wanted << " " << c.available;
    // Over 0x21 the normal (0x2) and first coordinate (0x10) are defaulted. Over 0x11 the second
    // coordinate aliases the first, which leaves only 0x2.
    EXPECT_EQ(0x12u, GetDefaultStreamChannels(0x33, 0x21));
    EXPECT_EQ(0x2u, GetDefaultStreamChannels(0x33, 0x11));
}

TEST(MeshVertexFormat, ExplicitChannelsTakeOneOrTwoDefaultStreams)
{
    ObservingGfxDevice device;
    const VertexChannelsInfo channels = Layout(0x11);
    const VertexChannelsInfo& plain = DeclaredLayout(BuildDeclarationFromChannels(channels, device, 0x1F, 1, false));
    EXPECT_EQ(1, plain.channels[kVertexAttrNormal].stream);
    EXPECT_EQ(1, plain.channels[kVertexAttrColor].stream);
    // With float normals, stream 1 holds the normal and tangent, the tangent at 12 after three
    // 4-byte floats, and the colour moves on to stream 2.
    const VertexChannelsInfo& floats = DeclaredLayout(BuildDeclarationFromChannels(channels, device, 0x1F, 1, true));
    EXPECT_EQ(1, floats.channels[kVertexAttrNormal].stream);
    EXPECT_EQ(kChannelFormatFloat, floats.channels[kVertexAttrNormal].format);
    EXPECT_EQ(12, floats.channels[kVertexAttrTangent].offset);
    EXPECT_EQ(2, floats.channels[kVertexAttrColor].stream);
}

TEST(StaticVertexFormat, OneMaskFromTwoUnitsInternsOneFormatAndATwentyFirstIsRefused)
{
    StaticVertexFormat a(0x19), b(0x19);
    VertexChannelsInfo explicitChannels;
    explicitChannels.channels[kVertexAttrTexCoord0 + 4] = {0, 0, kChannelFormatFloat, 3};
    StaticVertexFormat skinning(explicitChannels);
    std::vector<std::unique_ptr<StaticVertexFormat>> fill;
    // Other units of the test program may have registered formats already, so the table is filled
    // up to its limit and not by a fixed number.
    while (StaticVertexFormat::GetRegistrationCount() < StaticVertexFormat::kMaxRegistrations)
        fill.push_back(std::make_unique<StaticVertexFormat>(0x11));
    // The capture must start before the refused registration, which logs its assertion from the
    // constructor.
    TestConsoleCapture capture;
    StaticVertexFormat refused(0x63);
    EXPECT_FALSE(refused.IsRegistered());
    EXPECT_NE(std::string::npos, capture.GetText().find("Assertion failed"));
    EXPECT_EQ(StaticVertexFormat::kMaxRegistrations, StaticVertexFormat::GetRegistrationCount());

    ResolveStaticVertexFormats();
    ASSERT_NE(nullptr, a.GetFormat());
    EXPECT_EQ(a.GetFormat(), b.GetFormat());
    EXPECT_EQ(0x19u, a.GetFormat()->GetChannelMask());
    // The mask follows from the one channel given: the first coordinate is bit 4, so the fifth is
    // bit 8, or 0x100.
    EXPECT_EQ(1u << (kVertexAttrTexCoord0 + 4), skinning.GetFormat()->GetChannelMask());
    EXPECT_EQ(nullptr, refused.GetFormat());
    ClearStaticVertexFormats();
    EXPECT_EQ(nullptr, a.GetFormat());
}

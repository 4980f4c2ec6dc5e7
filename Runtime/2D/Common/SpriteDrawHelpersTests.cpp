#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
ColorSpace s_ColorSpace = kGammaColorSpace;
ColorSpace TestColorSpace()
{
    return s_ColorSpace;
}

// Keeps the last stencil description it was asked to make a state of.
class StencilDevice : public RecordingGfxDevice
{
public:
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override
    {
        made = desc;
        return reinterpret_cast<DeviceStencilState*>(&made);
    }
    StencilStateDesc made;
};

struct ColorSpaceScope
{
    explicit ColorSpaceScope(ColorSpace space)
    {
        s_ColorSpace = space;
        SetActiveColorSpaceQuery(&TestColorSpace);
    }
    ~ColorSpaceScope() { SetActiveColorSpaceQuery(nullptr); }
};
}

// The three mask-interaction states, front and back alike with every operation keep; any other
// value has no state.
TEST(SpriteDrawHelpers, MaskInteractionsHaveTheirStencilStates)
{
    struct Case
    {
        int32_t interaction;
        bool exists;
        uint8_t enabled, readMask, writeMask, compare;
    };
    const Case cases[] = {
        {0, true, 0, 255, 255, 8},
        {1, true, 1, 255, 0, 4},
        {2, true, 1, 255, 0, 5},
        {3, false, 0, 0, 0, 0},
        {-1, false, 0, 0, 0, 0},
    };
    StencilDevice device;
    SetGfxDevice(&device);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.interaction);
        StencilStateDesc desc;
        EXPECT_EQ(c.exists, GetMaskInteractionStencilDesc(c.interaction, desc));
        ASSERT_EQ(c.exists, CreateMaskInteractionStencilState(c.interaction) != nullptr);
        if (!c.exists)
            continue;
        desc = device.made;
        EXPECT_EQ(c.enabled, desc.enabled);
        EXPECT_EQ(c.readMask, desc.readMask);
        EXPECT_EQ(c.writeMask, desc.writeMask);
        EXPECT_EQ(0, desc.pad);
        for (const StencilStateDesc::Face& face : {desc.front, desc.back})
        {
            EXPECT_EQ(c.compare, face.func);
            EXPECT_EQ(0, face.pass);
            EXPECT_EQ(0, face.fail);
            EXPECT_EQ(0, face.depthFail);
        }
    }
    SetGfxDevice(nullptr);
}

// In linear space red, green and blue go from gamma to linear before packing, alpha never: 0.5
// becomes about 0.214 (55); 0.04045 takes the linear segment (0.04045 / 12.92 → 1); 1.5 becomes
// 1.5^2.2 and clamps to 255. In gamma space (and without player settings) nothing is converted.
TEST(SpriteDrawHelpers, VertexColoursFollowTheActiveColourSpace)
{
    struct Case
    {
        ColorSpace space;
        ColorRGBAf color;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {kLinearColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(55, 55, 55, 128)},
        {kGammaColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(128, 128, 128, 128)},
        {kUninitializedColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(128, 128, 128, 128)},
        {kLinearColorSpace, ColorRGBAf(0.04045f, 1.5f, 1.0f, 0.04045f), ColorRGBA32(1, 255, 255, 10)},
    };
    for (const Case& c : cases)
    {
        ColorSpaceScope scope(c.space);
        const ColorRGBA32 packed = ConvertToActiveColorSpaceRGBA32(c.color);
        EXPECT_EQ(c.expected.r, packed.r) << int(c.space);
        EXPECT_EQ(c.expected.g, packed.g) << int(c.space);
        EXPECT_EQ(c.expected.b, packed.b) << int(c.space);
        EXPECT_EQ(c.expected.a, packed.a) << int(c.space);
    }
}

// Whole-pixel bounds of a texture rectangle: the far edges may overshoot by one pixel without
// counting as outside, and are limited to the texture whatever the answer.
TEST(SpriteDrawHelpers, TextureRectPixelBoundsAndTheOutsideRule)
{
    struct Case
    {
        float x, y, width, height;
        bool outside;
        int32_t xMin, yMin, xMax, yMax;
    };
    const Case cases[] = {
        {1.5f, 2.25f, 3.0f, 4.0f, false, 1, 2, 5, 7},
        {0.0f, 0.0f, 16.5f, 8.0f, false, 0, 0, 16, 8},
        {0.0f, 0.0f, 17.5f, 8.0f, true, 0, 0, 16, 8},
        {-0.5f, 0.0f, 4.0f, 4.0f, true, -1, 0, 4, 4},
        {0.0f, 2.0f, 4.0f, 15.5f, true, 0, 2, 4, 16},
    };
    for (const Case& c : cases)
    {
        int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        EXPECT_EQ(c.outside, GetTextureRectPixelBounds(16, 16, c.x, c.y, c.width, c.height, xMin, yMin, xMax, yMax)) << c.x << "," << c.width;
        EXPECT_EQ(c.xMin, xMin);
        EXPECT_EQ(c.yMin, yMin);
        EXPECT_EQ(c.xMax, xMax);
        EXPECT_EQ(c.yMax, yMax);
    }
}

// Sprite geometry keeps positions and first texture coordinates only, in streams of their own;
// the index bytes are 2 per index, reserved exactly when short and kept when the count shrinks.
TEST(SpriteDrawHelpers, SpriteGeometryIsSizedWithPositionsAndUVsInTheirOwnStreams)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemDefault);
    mesh->m_VertexData.Resize(3, (1u << kVertexAttrPosition) | (1u << kVertexAttrColor), 0, kSingleStreamOrder, kDefaultChannelFormats);
    SpriteRenderData::SetVertexCount(*mesh, 4);
    const VertexData& vertices = mesh->m_VertexData;
    EXPECT_EQ(4u, vertices.GetVertexCount());
    EXPECT_EQ((1u << kVertexAttrPosition) | (1u << kVertexAttrTexCoord0), vertices.GetChannelMask());
    EXPECT_EQ(0, vertices.GetChannel(kVertexAttrPosition).stream);
    EXPECT_EQ(1, vertices.GetChannel(kVertexAttrTexCoord0).stream);
    SpriteRenderData::SetIndexCount(*mesh, 6);
    EXPECT_EQ(12u, mesh->m_IndexBuffer.size());
    EXPECT_EQ(12u, mesh->m_IndexBuffer.capacity());
    SpriteRenderData::SetIndexCount(*mesh, 3);
    EXPECT_EQ(6u, mesh->m_IndexBuffer.size());
    EXPECT_EQ(12u, mesh->m_IndexBuffer.capacity());
    mesh->Release();
}

// The built-in cubemaps, volume textures and texture arrays: their contents, the default record
// of each dimension and the property names bound to them, with and without device support.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"

namespace
{
// Texture IDs handed out in these tests start just above this value, so TearDown can tell the
// textures made here by their ID range; the first one is 7001.
constexpr uint32_t kFirstID = 7000;

// Hands out consecutive IDs and takes none back, so the textures of one test lie between kFirstID
// + 1 and m_LastID with no number used twice.
class IDRecordingDevice : public RecordingGfxDevice
{
public:
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    void FreeTextureID(TextureID) override {}
    uint32_t m_LastID = kFirstID;
};

// Runs on the recording device in the linear colour space. Each test calls Support before
// BuiltinTextures::Create, so that the set is built under the capabilities the test wants.
class BuiltinKindsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are one global object that Support writes to, so the whole of it is
        // copied here and put back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&m_Device);
        SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    }
    void TearDown() override
    {
        // The order matters: the records let go of the textures first, then the objects are
        // destroyed while the recording device is still set, and only then is the device taken
        // away.
        BuiltinTextures::Release();
        // The released textures stay with the registry: those made here go, so that no later
        // test meets them in the texture table.
        std::set<Texture*> made;
        // Textures are gathered before the first is destroyed, so the lookup does not run over a
        // changing table. The set keeps a texture found under two IDs from being destroyed twice.
        for (uint32_t id = kFirstID + 1; id <= m_Device.m_LastID; ++id)
            if (Texture* texture = Texture::FindTextureWithID(TextureID(id)))
                made.insert(texture);
        for (Texture* texture : made)
            DestroySingleObject(texture);
        SetActiveColorSpaceQuery(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    static void Support(bool supported)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.has3DTexture = caps.has2DArrayTexture = caps.hasCubeArrayTexture = supported;
        caps.maxTextureArraySlices = 2048;
        caps.maxTextureSize = 4096;
    }
    // Follows a property name to its texture object by way of the bound record. Null means either
    // that the name has no record or that no texture has the recorded ID.
    static Texture* Bound(const char* name)
    {
        ShaderTextureProperty record;
        if (!GetBuiltinTexture(FastPropertyName(name).index, 1, record))
            return nullptr;
        return Texture::FindTextureWithID(TextureID(uint32_t(record.textureID)));
    }
    static Texture* Default(int32_t dimension) { return Texture::FindTextureWithID(BuiltinTextures::GetDefaultTextureID(dimension)); }

    IDRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(BuiltinKindsTest, EveryDimensionHasItsDefaultAndTheCubeAndVolumeNamesBindTheirTextures)
{
    Support(true);
    BuiltinTextures::Create();

    Cubemap* black = BuiltinTextures::GetBlackCubeTexture();
    ASSERT_NE(nullptr, black);
    EXPECT_STREQ("VuzadBlackCube", black->GetName());
    EXPECT_EQ(black->GetTextureID(), BuiltinTextures::GetBlackCubeTextureID());
    EXPECT_EQ(black, Bound("blackCube"));
    EXPECT_EQ(black, Bound("vuzad_SpecCube0"));
    EXPECT_EQ(1, black->GetSettings().m_WrapW);
    // The black cube has hide flags of its own, 61, unlike the 125 of the built-in 2D textures.
    EXPECT_EQ(61u, black->GetHideFlags());

    struct Expected
    {
        int32_t dimension;
        const char* name;
    };
    for (const Expected& e :
         {Expected{3, "VuzadDefault3D"}, Expected{4, "VuzadDefaultCube"}, Expected{5, "VuzadDefault2DArray"}, Expected{6, "VuzadDefaultCubeArray"}})
    {
        Texture* texture = Default(e.dimension);
        ASSERT_NE(nullptr, texture) << e.name;
        EXPECT_STREQ(e.name, texture->GetName());
        EXPECT_EQ(e.dimension, texture->GetDimension());
        // The record keeps the ID as a signed number while TextureID holds an unsigned one, hence
        // the cast.
        EXPECT_EQ(int32_t(texture->GetTextureID().m_ID), BuiltinTextures::GetDefaultTextureForDimension(e.dimension, false).textureID);
        EXPECT_TRUE(texture->IsUploaded()) << e.name;
    }
    // Colour format: sRGB in the linear colour space; every texel mid grey.
    const Cubemap& cube = static_cast<const Cubemap&>(*Default(4));
    // One byte per face is sampled: 128 in the grey default cube and 0 in the black cube, which
    // also tells the two cubes apart.
    for (int32_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(128, cube.GetSharedTextureData()->GetImageData(face)[3]) << face;
        EXPECT_EQ(0, black->GetSharedTextureData()->GetImageData(face)[0]) << face;
    }
    for (int32_t dimension : {3, 5, 6})
    {
        const TextureElementBase& texture = static_cast<const TextureElementBase&>(*Default(dimension));
        EXPECT_EQ(4u, texture.GetFormat());
        // Here the whole data is compared byte by byte, so a slice or an element left unfilled
        // would show.
        for (uint64_t i = 0; i < texture.GetDataSize(); ++i)
            EXPECT_EQ(128, texture.GetPixelData()[i]) << dimension;
    }
    // For dimension 5 the second variant is a separate record, but it must name the same array
    // texture as the first.
    EXPECT_EQ(int32_t(BuiltinTextures::GetDefaultTextureID(5).m_ID), BuiltinTextures::GetDefaultTextureForDimension(5, true).textureID);

    // The volume dither mask: slice k is the 2D mask k.
    Texture* volume = Bound("_DitherMaskLOD");
    Texture* masks = Bound("_DitherMaskLOD2D");
    ASSERT_NE(nullptr, volume);
    ASSERT_NE(nullptr, masks);
    const Texture3D& dither = static_cast<const Texture3D&>(*volume);
    EXPECT_STREQ("VuzadDitherMask3D", dither.GetName());
    EXPECT_EQ(16, dither.GetGLDepth());
    EXPECT_EQ(54u, dither.GetFormat());
    // The 2D mask stacks its patterns in one image. 256 bytes over 16 slices make 16 bytes a
    // slice, so bytes 16 to 31 of both textures hold mask 1, and one straight comparison covers
    // all slices.
    const uint8_t* flat = static_cast<const Texture2D&>(*masks).GetSharedTextureData()->GetImageData(0);
    ASSERT_EQ(256u, dither.GetDataSize());
    EXPECT_EQ(std::vector<uint8_t>(flat, flat + 256), std::vector<uint8_t>(dither.GetPixelData(), dither.GetPixelData() + 256));
}

TEST_F(BuiltinKindsTest, WithoutDeviceSupportOnlyTheCubesRemain)
{
    Support(false);
    BuiltinTextures::Create();
    // The kinds that depend on a device capability must give an empty ID and a record of 0, not a
    // texture of another dimension.
    for (int32_t dimension : {3, 5, 6})
    {
        EXPECT_EQ(TextureID(), BuiltinTextures::GetDefaultTextureID(dimension)) << dimension;
        EXPECT_EQ(0, BuiltinTextures::GetDefaultTextureForDimension(dimension, false).textureID) << dimension;
    }
    EXPECT_EQ(nullptr, Bound("_DitherMaskLOD"));
    // Cubemaps are not behind the three capability switches, so their default and the black cube
    // must still be there.
    ASSERT_NE(nullptr, Default(4));
    EXPECT_EQ(4, Default(4)->GetDimension());
    EXPECT_NE(nullptr, Bound("blackCube"));
}

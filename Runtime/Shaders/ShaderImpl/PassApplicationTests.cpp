// Property resolution (material, global, built-in, default), the built-in time values, the
// generated built-in textures and their property bindings, and the multisample check of texture
// binding.
#include <gtest/gtest.h>
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Math/FloatToHalf.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"

namespace
{
// Built-in names such as "bump" or "_Time" give IDs with kind bits set and other names give plain
// ones, so the same helper serves sheet properties and built-ins.
int32_t ID(const char* name)
{
    return FastPropertyName(name).index;
}

// A device with texture IDs of its own, so the process-wide pool stays as other tests expect it.
class BuiltinTextureDevice : public RecordingGfxDevice
{
public:
    // The first ID handed out is 5001, well above the 77 and 91 that tests below write by hand, so
    // a made-up texture ID can't coincide with a generated texture's.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    // Nothing is recycled: IDs only count up, so textures from a second creation can't share an ID
    // with those of the first.
    void FreeTextureID(TextureID) override {}
    uint32_t m_LastID = 5000;
};

// Installed as the colour space query for the whole fixture; the sRGB format numbers asserted for
// the solid colours depend on it.
ColorSpace Linear()
{
    return kLinearColorSpace;
}

// Both deltas lie outside the clamp range on purpose: 1.0 is above the upper limit of 0.2 and
// 0.001 is below the lower limit of 0.005, so one call exercises both ends.
ShaderTimeValues FortySecondsOneSecondSteps()
{
    ShaderTimeValues times;
    times.sinceSceneLoad = 40.0f;
    times.delta = 1.0f;
    times.smoothDelta = 0.001f;
    return times;
}

// Each test starts with a full set of built-in textures made on a recording device, and leaves the
// process-wide device, colour space query and time source cleared.
class PassApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device and colour space query have to be in place before the textures are created,
        // since the texture IDs come from the device and the formats follow the colour space.
        SetGfxDevice(&m_Device);
        SetActiveColorSpaceQuery(Linear);
        BuiltinTextures::Create();
    }
    void TearDown() override
    {
        // The textures go first, while the device they were made on is still installed. The device
        // pointer is cleared last because it refers to a fixture member that is destroyed after
        // this method.
        BuiltinTextures::Release();
        SetActiveColorSpaceQuery(nullptr);
        SetShaderTimeSource(nullptr);
        SetGfxDevice(nullptr);
    }
    // The generated texture a built-in texture name is bound to.
    Texture2D* Bound(const char* name)
    {
        ShaderTextureProperty record;
        // Dimension 1 accepts whatever dimension the built-in has. The result is null when the
        // name has no texture bound, and also when the bound texture is not a Texture2D.
        if (!GetBuiltinTexture(ID(name), 1, record))
            return nullptr;
        return dynamic_cast<Texture2D*>(Texture::FindTextureWithID(TextureID(uint32_t(record.textureID))));
    }
    static const uint8_t* Texel(const Texture2D& texture, int32_t x, int32_t y, int32_t bytes)
    {
        // Addresses a texel of the top mip level, rows stored one after another. The caller gives
        // the bytes per texel, which must match the texture's format, and coordinates inside the
        // image, as nothing is checked here.
        return texture.GetSharedTextureData()->GetImageData(0) + (size_t(y) * texture.GetDataWidth() + x) * bytes;
    }
    static Vector4f Vector(const ShaderPropertyResolution& resolution)
    {
        Vector4f value;
        // The resolution carries an untyped pointer, so the four floats are copied out; use this
        // only on results of ResolveShaderVector.
        std::memcpy(&value, resolution.value, sizeof(value));
        return value;
    }

    BuiltinTextureDevice m_Device;
};
}

TEST_F(PassApplicationTest, ValuesResolveFromMaterialThenGlobalThenBuiltinThenDefault)
{
    ShaderPropertySheet material, global;
    // With 1 in the material and 2 in the global sheet, the value read back tells which sheet won.
    material.SetFloat(ID("_Both"), 0, 1.0f);
    global.SetFloat(ID("_Both"), 0, 2.0f);
    global.SetFloat(ID("_GlobalOnly"), 0, 3.0f);

    const ShaderPropertyResolution both = ResolveShaderFloat(&material, &global, ID("_Both"));
    EXPECT_EQ(kShaderPropertyFromMaterial, both.source);
    EXPECT_EQ(1.0f, *static_cast<const float*>(both.value));
    const ShaderPropertyResolution globalOnly = ResolveShaderFloat(&material, &global, ID("_GlobalOnly"));
    EXPECT_EQ(kShaderPropertyFromGlobal, globalOnly.source);
    EXPECT_EQ(3.0f, *static_cast<const float*>(globalOnly.value));

    // A property in neither sheet still yields a readable value: zero for floats, the identity for
    // matrices.
    const ShaderPropertyResolution unsetFloat = ResolveShaderFloat(&material, &global, ID("_Unset"));
    EXPECT_EQ(kShaderPropertyFromDefault, unsetFloat.source);
    EXPECT_EQ(0.0f, *static_cast<const float*>(unsetFloat.value));
    const ShaderPropertyResolution unsetMatrix = ResolveShaderMatrix(&material, &global, ID("_UnsetMatrix"));
    EXPECT_EQ(kShaderPropertyFromDefault, unsetMatrix.source);
    EXPECT_EQ(0, std::memcmp(&kMatrix4x4Identity, unsetMatrix.value, sizeof(Matrix4x4f)));
    // An ID of -1 means no property at all, and its source differs from that of a property which
    // merely has no value.
    const ShaderPropertyResolution none = ResolveShaderVector(&material, &global, -1);
    EXPECT_EQ(kShaderPropertyNone, none.source);
    EXPECT_EQ(-1, none.index);

    // A buffer record without a handle stops the search at the default.
    material.SetBuffer(ID("_Buffer"), 0, 0);
    // Handle 7 is there to be ignored: the material's zero record is found first and ends the
    // search, so the global sheet is not reached.
    global.SetBuffer(ID("_Buffer"), 7, 0);
    EXPECT_EQ(kShaderPropertyFromDefault, ResolveShaderBuffer(&material, &global, ID("_Buffer")).source);
}

TEST_F(PassApplicationTest, TimeValuesAreWrittenAsBuiltinVectors)
{
    SetShaderTimeSource(FortySecondsOneSecondSteps);
    SetShaderTimeParams(40.0f);
    // Null sheets are fine here because a built-in ID is answered before any sheet is looked at.
    const ShaderPropertyResolution time = ResolveShaderVector(nullptr, nullptr, ID("_Time"));
    EXPECT_EQ(kShaderPropertyFromBuiltin, time.source);
    // The components are t/20, t, 2t and 3t, so 40 seconds gives 2, 40, 80 and 120.
    EXPECT_EQ(Vector4f(2.0f, 40.0f, 80.0f, 120.0f), Vector(time));
    // Deltas are clamped to 0.005 .. 0.2.
    const Vector4f delta = Vector(ResolveShaderVector(nullptr, nullptr, ID("vuzad_DeltaTime")));
    // Each delta is followed by its reciprocal. The delta 1.0 becomes 0.2 with 1/0.2 = 5, and the
    // smoothed 0.001 becomes 0.005 with 1/0.005 = 200.
    EXPECT_FLOAT_EQ(0.2f, delta.x);
    EXPECT_FLOAT_EQ(5.0f, delta.y);
    EXPECT_FLOAT_EQ(0.005f, delta.z);
    EXPECT_FLOAT_EQ(200.0f, delta.w);
    // The last time is 40 - 1 = 39, taken with the unclamped delta; the clamped one would give
    // 39.8.
    EXPECT_EQ(Vector4f(39.0f / 20.0f, 39.0f, 78.0f, 117.0f), Vector(ResolveShaderVector(nullptr, nullptr, ID("_LastTime"))));
    // Twelve whole multiples of pi fit in 40, which leaves about 2.3.
    EXPECT_FLOAT_EQ(std::fmod(40.0f, 3.1415927f), Vector(ResolveShaderVector(nullptr, nullptr, ID("_PiTime"))).x);
    // A negative time takes the time since the scene loaded.
    SetShaderTimeParams(-1.0f);
    EXPECT_EQ(40.0f, Vector(ResolveShaderVector(nullptr, nullptr, ID("_Time"))).y);
}

TEST_F(PassApplicationTest, UnsetTexturesResolveToTheirNamedBuiltinOrTheDimensionDefault)
{
    ShaderPropertySheet material;
    ShaderDefaultTextureDescription bump;
    bump.defaultTextureName = ID("bump");
    // The record made here has no texture, only the name of its declared default, so resolution
    // has to go through "bump" to find one.
    material.AddTextureProperty(TexturePropertyNames(ID("_BumpMap")), &bump);
    const ShaderTextureResolution resolved = ResolveShaderTextureWithDimension(&material, nullptr, ID("_BumpMap"), 2, false);
    EXPECT_EQ(kShaderPropertyFromBuiltin, resolved.source);
    ASSERT_NE(nullptr, Bound("bump"));
    EXPECT_STREQ("VuzadNormalMap", Bound("bump")->GetName());
    // Compares IDs, which shows that the resolved record is the same generated texture and not
    // just another of the same kind.
    EXPECT_EQ(int32_t(Bound("bump")->GetTextureID().m_ID), resolved.texture.textureID);

    // Without any record there is no declared default name either, so the default of the requested
    // dimension is used.
    const ShaderTextureResolution missing = ResolveShaderTextureWithDimension(&material, nullptr, ID("_Missing"), 2, false);
    EXPECT_EQ(kShaderPropertyFromDefault, missing.source);
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureID(2).m_ID, uint32_t(missing.texture.textureID));
    // A set texture of another dimension is not used.
    material.SetTextureByID(ID("_Volume"), TextureID(77), 3, 0);
    EXPECT_EQ(kShaderPropertyFromDefault, ResolveShaderTextureWithDimension(&material, nullptr, ID("_Volume"), 2, false).source);
    EXPECT_EQ(kShaderPropertyFromMaterial, ResolveShaderTextureWithDimension(&material, nullptr, ID("_Volume"), 1, false).source);
}

TEST_F(PassApplicationTest, MultisampleMismatchLogsAndBindsTheDefaultTexture)
{
    ShaderTextureProperty texture;
    texture.textureID = 91;
    texture.dimension = 2;
    texture.multisampled = 1;
    GfxTextureBinding binding;
    ScopedLogCapture capture;
    // The texture is multisampled and the sampler isn't, so ID 91 is replaced by the default
    // texture of dimension 2 and one error is logged.
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureID(2), BindTextureChecked(texture, 3, 4, false, binding));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. Please use "
              "Texture2DMS in the shader.",
              capture.GetEntries()[0].message);
    // On a mismatch the binding keeps the texture's own multisample flag, not the sampler's; the
    // slot numbers are filled in as usual.
    EXPECT_EQ(1, binding.multisampled);
    EXPECT_EQ(3, binding.bindIndex);

    texture.multisampled = 0;
    EXPECT_EQ(TextureID(91), BindTextureChecked(texture, 3, 4, false, binding));
    // A missing texture is not an error: ID 0 is replaced by the default silently, which the
    // unchanged count of one log entry confirms.
    texture.textureID = 0;
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureID(2), BindTextureChecked(texture, 3, 4, false, binding));
    EXPECT_EQ(1u, capture.GetEntries().size());
}

TEST_F(PassApplicationTest, GeneratedTexturesHaveTheirFormatsAndContents)
{
    // Linear colour space: solid colours in sRGB, the normal map always linear.
    EXPECT_EQ(4u, GetTextureGraphicsFormat(*BuiltinTextures::GetWhiteTexture()));
    EXPECT_EQ(4u, GetTextureGraphicsFormat(*Bound("white")));
    EXPECT_EQ(8u, GetTextureGraphicsFormat(*Bound("bump")));
    EXPECT_EQ(127, Texel(*Bound("bump"), 3, 3, 4)[0]);

    Texture2D& red = *Bound("red");
    EXPECT_EQ(0, Texel(red, 0, 0, 4)[3]);
    EXPECT_EQ(3, red.GetMipmapCount());

    Texture2D& ramp = *Bound("grayscaleRamp");
    // Both rows hold the same ramp, and the column number is the grey level, so column 200 has 200
    // in all four channels.
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ((std::vector<uint8_t>{200, 200, 200, 200}), std::vector<uint8_t>(Texel(ramp, 200, row, 4), Texel(ramp, 200, row, 4) + 4));
    EXPECT_EQ(1, ramp.GetSettings().m_WrapU);

    Texture2D& halo = *BuiltinTextures::GetHaloTexture();
    // The halo's side is an even 64 texels, so its centre falls between texels 31 and 32 and all
    // four around it must be at full strength.
    for (int32_t x : {31, 32})
        for (int32_t y : {31, 32})
            EXPECT_EQ(255, *Texel(halo, x, y, 1));
    EXPECT_EQ(0, *Texel(halo, 0, 0, 1));
    EXPECT_EQ(0, *Texel(halo, 63, 63, 1));

    Texture2D& attenuation = *BuiltinTextures::GetAttenuationTexture();
    // Format 21 is read as one 16-bit value per texel, any other as a single byte. The comparisons
    // and the mask below follow this size.
    const int32_t bytes = GetTextureGraphicsFormat(attenuation) == 21 ? 2 : 1;
    // Both start at values the checks would reject, so a copy that wrote nothing can't pass. In
    // the one-byte case only the low byte is overwritten.
    uint16_t first = 0, last = 1;
    std::memcpy(&first, Texel(attenuation, 0, 0, bytes), size_t(bytes));
    std::memcpy(&last, Texel(attenuation, 1023, 0, bytes), size_t(bytes));
    EXPECT_EQ(bytes == 2 ? 65535 : 255, first);
    EXPECT_EQ(0, last & (bytes == 2 ? 0xFFFF : 0xFF));

    // Dither masks: mask i has i texels set up to 7, masks 8 to 15 have 9 to 16.
    Texture2D& masks = *Bound("_DitherMaskLOD2D");
    std::vector<int32_t> counts;
    for (int32_t mask = 0; mask < 16; ++mask)
    {
        int32_t set = 0;
        // The masks are 4 by 4 tiles stacked downwards, so mask 3 occupies rows 12 to 15 and mask
        // 15 rows 60 to 63.
        for (int32_t y = 4 * mask; y < 4 * mask + 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                set += *Texel(masks, x, y, 1) == 255 ? 1 : 0;
        counts.push_back(set);
    }
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}), counts);
    EXPECT_EQ(0, masks.GetSettings().m_FilterMode);
    EXPECT_EQ(16 * 12, *Texel(*Bound("vuzad_DitherMask"), 1, 0, 1));

    // No 3D textures here: the 3D dither mask name binds no texture.
    ShaderTextureProperty record;
    EXPECT_FALSE(GetBuiltinTexture(ID("_DitherMaskLOD"), 1, record));
    // For dimension 1 the two default queries differ: the ID query returns the same texture as
    // dimension 2, whereas the record query returns a record without a texture.
    EXPECT_EQ(BuiltinTextures::GetDefaultTextureID(2), BuiltinTextures::GetDefaultTextureID(1));
    EXPECT_EQ(0, BuiltinTextures::GetDefaultTextureForDimension(1, false).textureID);
}

// The device's preferred attenuation format is taken when it has a texel writer: 16-bit half, the
// half in all four channels of 48; another falls back to A8 (54) with a warning. The first texel
// is 1 and the last 0 in every format.
TEST_F(PassApplicationTest, TheAttenuationTextureTakesTheDevicesPreferredFormatOrFallsBackToA8)
{
    // The capabilities are process-wide, so a full copy is kept and put back on the last line for
    // the tests that follow.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().formatCaps[45] |= 1u;
    GetGraphicsCaps().formatCaps[48] |= 1u;
    // Each row gives the preferred format, the format expected in the end, its bytes per texel and
    // the expected warning. Only the last row has the two formats differ.
    const struct
    {
        int32_t preferred;
        uint32_t format;
        int32_t bytes;
        const char* warning;
    } cases[] = {
        {45, 45, 2, ""},
        {48, 48, 8, ""},
        {5, 5, 1, ""},
        {8, 54, 1, "TextureFormat 8 is not supported as attenuation texture, falling back to Alpha8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preferred);
        // The preference must be set, and the console capture opened, before Create, which both
        // picks the format and prints the warning.
        GetGraphicsCaps().attenuationFormat = c.preferred;
        TestConsoleCapture console;
        BuiltinTextures::Create();
        // An empty warning is found in any text, so this passes trivially for the first three
        // rows; the next check covers them by ruling out any mention of attenuation.
        EXPECT_NE(std::string::npos, console.GetText().find(c.warning));
        if (*c.warning == 0)
        {
            EXPECT_EQ(std::string::npos, console.GetText().find("attenuation"));
        }
        Texture2D& attenuation = *BuiltinTextures::GetAttenuationTexture();
        // Stops here on a wrong format, since the texel addresses below are computed from the
        // row's byte size.
        ASSERT_EQ(c.format, GetTextureGraphicsFormat(attenuation));
        const uint8_t* first = Texel(attenuation, 0, 0, c.bytes);
        const uint8_t* last = Texel(attenuation, 1023, 0, c.bytes);
        // One pass for one-byte and two-byte texels, four for the eight-byte format: 8 / 2 = 4
        // half values.
        for (int32_t channel = 0; channel < c.bytes / (c.bytes == 1 ? 1 : 2); ++channel)
        {
            if (c.bytes == 1)
            {
                EXPECT_EQ(255, first[0]);
                EXPECT_EQ(0, last[0]);
                continue;
            }
            uint16_t one = 0, zero = 1;
            std::memcpy(&one, first + 2 * channel, 2);
            std::memcpy(&zero, last + 2 * channel, 2);
            // One as a 16-bit half is 0x3C00, and zero is all bits clear.
            EXPECT_EQ(FloatToHalf(1.0f), one) << channel;
            EXPECT_EQ(0, zero) << channel;
        }
    }
    GetGraphicsCaps() = saved;
}

TEST_F(PassApplicationTest, ASecondCreationContinuesTheRandomRotations)
{
    Texture2D& first = *Bound("vuzad_RandomRotation16");
    // The texels are copied out, all 16 * 16 * 4 = 1024 bytes, because the next Create replaces
    // the texture.
    const std::vector<uint8_t> before(Texel(first, 0, 0, 4), Texel(first, 0, 0, 4) + 16 * 16 * 4);
    BuiltinTextures::Create();
    Texture2D& second = *Bound("vuzad_RandomRotation16");
    EXPECT_NE(&first, &second);
    EXPECT_NE(before, std::vector<uint8_t>(Texel(second, 0, 0, 4), Texel(second, 0, 0, 4) + 16 * 16 * 4));
    // After a release the accessors give null and an empty ID. TearDown releases once more, so
    // Release has to cope with having nothing left to free.
    BuiltinTextures::Release();
    EXPECT_EQ(nullptr, BuiltinTextures::GetWhiteTexture());
    EXPECT_EQ(TextureID(), BuiltinTextures::GetDefaultTextureID(2));
}

TEST_F(PassApplicationTest, PackingAPassBindsTheBuiltinTextureOfAnUnsetProperty)
{
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_MainTex", 0, 0, false, 2, nullptr);
    // The buffer size is worked out from the parameters added so far, so this follows
    // AddTextureParam and precedes the packing.
    parameters.CalculateBufferSize();
    ShaderPropertySheet material, global;
    ShaderDefaultTextureDescription white;
    white.defaultTextureName = ID("white");
    material.AddTextureProperty(TexturePropertyNames(ID("_MainTex")), &white);
    dynamic_array<uint8_t> packed;
    parameters.PrepareValuesFromSheets(material, global, packed, nullptr, 0, nullptr);
    // Values end marker, texture count, then the binding.
    uint32_t words[6];
    ASSERT_GE(packed.size(), sizeof(words));
    std::memcpy(words, packed.data(), sizeof(words));
    EXPECT_EQ(1u, words[1]);
    EXPECT_EQ(BuiltinTextures::GetWhiteTexture()->GetTextureID().m_ID, words[5]);
}

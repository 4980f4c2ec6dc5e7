/*
 * Checks the Meta pass rendering at two levels. The first three tests call the pure helpers for
 * byte order, sub-mesh choice and material selection, and need no device. The rest are built only
 * with VZ_GLES_TEST_DATA and draw a plane through an OpenGL ES device, then compare texels or the
 * state left behind. Their fixture swaps the default shader and the lightmap settings manager,
 * both shared state, and puts them back when the scene is torn down.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

TEST(AlbedoRenderer, ConvertingMovesEachPixelsFirstByteToItsEnd)
{
    uint8_t pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    // One row of two pixels, so rowBytes is 2 x 4 = 8.
    ConvertARGBToRGBA(pixels, 2, 1, 8);
    const uint8_t expected[8] = {20, 30, 40, 10, 60, 70, 80, 50};
    EXPECT_EQ(memcmp(pixels, expected, sizeof(pixels)), 0);
}

TEST(AlbedoRenderer, MaterialSlotsOfAStaticBatchStopAtItsLastSubMesh)
{
    // Three slots on a batch of two sub-meshes from 5: 5, 6, 6; without a batch each slot's own.
    const int32_t batched[3] = {MetaPassSubMesh(0, 5, 2), MetaPassSubMesh(1, 5, 2), MetaPassSubMesh(2, 5, 2)};
    EXPECT_EQ(batched[0], 5);
    EXPECT_EQ(batched[1], 6);
    EXPECT_EQ(batched[2], 6);
    // A sub-mesh count of 0 means no batch, so slot 2 is not limited.
    EXPECT_EQ(MetaPassSubMesh(2, 0, 0), 2);
}

TEST(AlbedoRenderer, AnEmissionRenderDrawsOnlyTheMaterialsItsFlagsSelect)
{
    // The rows include flags with more than one bit set: 3 is drawn by a realtime render because 3
    // & 5 is 1, while 5 and 6 are refused because their bit 2 survives the mask. The last row
    // shows that kMetaAlbedo alone selects no emission material.
    const struct
    {
        uint32_t lightmapFlags;
        int32_t flags;
        bool drawn;
    } cases[] = {
        {1, kMetaEmissionRealtime, true},
        {0, kMetaEmissionRealtime, false},
        {2, kMetaEmissionRealtime, false},
        {4, kMetaEmissionRealtime, false},
        {5, kMetaEmissionRealtime, false},
        {3, kMetaEmissionRealtime, true},
        {2, kMetaEmissionBaked, true},
        {1, kMetaEmissionBaked, false},
        {6, kMetaEmissionBaked, false},
        {2, kMetaEmissionRealtime | kMetaEmissionBaked, true},
        {1, kMetaAlbedo, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsEmissionMaterialDrawn(c.lightmapFlags, c.flags), c.drawn) << "lightmap flags " << c.lightmapFlags << ", flags " << c.flags;
}

#ifdef VZ_GLES_TEST_DATA
namespace
{
// Width and height of the targets: 64 texels, or 256 bytes of albedo.
constexpr int32_t kSize = 8;

// Renders of renderers on a plane whose first texture coordinates cover the unit square, with the
// scene tests' Meta pass shader, on an OpenGL ES device over llvmpipe.
class AlbedoRendererGLES : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        ASSERT_TRUE(m_Content.Load());
        m_Meta = m_Content.FindShader("Fixture/Meta");
        ASSERT_NE(m_Meta, nullptr);
        // The default shader stands in for "Standard": the fallback material is made of it once.
        Shader::SetDefault(m_Meta);
        m_Plane = m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh);
        ASSERT_NE(m_Plane, nullptr);
        // The manager table outlives the test, so the previous entry is remembered here for
        // TearDownScene to restore.
        m_PreviousSettings = GetManagerPtrFromTable(kLightmapSettingsSlot);
        m_Settings = &Produce<LightmapSettings>();
        SetManagerPtrInTable(kLightmapSettingsSlot, m_Settings);
    }
    void TearDownScene() override
    {
        SetManagerPtrInTable(kLightmapSettingsSlot, m_PreviousSettings);
        Shader::SetDefault(nullptr);
    }
    // A renderer of a new Meta material of the colours, its item covering the whole target.
    AlbedoItem Renderer(const ColorRGBAf& albedo, const ColorRGBAf& emission, uint32_t lightmapFlags)
    {
        Material& material = m_Content.NewMaterial(*m_Meta);
        material.SetColor(FastPropertyName("_Color"), albedo);
        material.SetColor(FastPropertyName("_EmissionColor"), emission);
        material.SetLightmapFlags(lightmapFlags);
        MeshRenderer& renderer = AddTestMeshObject(*this, "Albedo", *m_Plane, material, Vector3f(0, 0, 0));
        renderer.SetSharedMesh(m_Plane->GetInstanceID());
        // Keeps the default scale and offset (1, 1, 0, 0); a test that wants part of the target
        // changes the item after adding it.
        AlbedoItem item;
        item.rendererInstanceID = renderer.GetInstanceID();
        return item;
    }
    // Returns -1 in all components when the property was never set, so a missing property cannot
    // pass for one that was reset to zero.
    Vector4f Global(const char* name)
    {
        const ShaderPropertySheet& globals = GetGlobalPassContext().properties;
        const int32_t index = globals.FindPropertyIndex(FastPropertyName(name).index, 1);
        return index >= 0 ? globals.GetVectorByIndex(index) : Vector4f(-1, -1, -1, -1);
    }
    // As above, -1 marks a property that is missing.
    float GlobalFloat(const char* name)
    {
        const ShaderPropertySheet& globals = GetGlobalPassContext().properties;
        const int32_t index = globals.FindPropertyIndex(FastPropertyName(name).index, 0);
        return index >= 0 ? globals.GetFloatByIndex(index) : -1.0f;
    }

    Shader* m_Meta = nullptr;
    Mesh* m_Plane = nullptr;
    LightmapSettings* m_Settings = nullptr;
    Object* m_PreviousSettings = nullptr;
};
}

TEST_F(AlbedoRendererGLES, AnAlbedoRenderWritesTheMaterialsColourAndLeavesTheControlsZero)
{
    // The render should pass on the reciprocal, 1 / 2 = 0.5, which is checked at the end.
    GetGISettings().m_AlbedoBoost = 2.0f;
    dynamic_array<AlbedoItem> items(kMemTempAlloc);
    items.push_back(Renderer(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), ColorRGBAf(0, 0, 0, 1), 1));
    // The filler byte 0xCD is 205, which matches none of the expected channels, so texels that
    // were never written fail.
    std::vector<uint8_t> buffer(size_t(kSize) * kSize * 4, 0xCD);
    ASSERT_TRUE(RenderAlbedoToBuffer(kSize, kSize, items, buffer.data(), 0, 0, kMetaAlbedo, false, nullptr));
    for (int32_t i = 0; i < kSize * kSize; ++i)
    {
        const uint8_t* texel = &buffer[size_t(i) * 4];
        // 0.5 x 255 is 127.5 and 0.25 x 255 is 63.75; the tolerance of 1 allows for rounding
        // either way.
        ASSERT_NEAR(texel[0], 128, 1) << "texel " << i;
        ASSERT_NEAR(texel[1], 64, 1) << "texel " << i;
        ASSERT_EQ(texel[2], 255) << "texel " << i;
        // The albedo target clears to alpha 0, so 255 shows that the plane was drawn over this
        // texel and that alpha ended up last.
        ASSERT_EQ(texel[3], 255) << "texel " << i;
    }
    // The render sets both controls for its draws and must leave them at zero.
    EXPECT_EQ(Global("vuzad_MetaVertexControl"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Global("vuzad_MetaFragmentControl"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(GlobalFloat("vuzad_OneOverOutputBoost"), 0.5f);
    EXPECT_FLOAT_EQ(GlobalFloat("vuzad_MaxOutputValue"), 0.97f);
}

TEST_F(AlbedoRendererGLES, ARealtimeEmissionRenderDrawsOnlyMaterialsOfLightmapFlagsOne)
{
    // Left half realtime emissive, right half baked emissive: only the left one is drawn.
    dynamic_array<AlbedoItem> items(kMemTempAlloc);
    items.push_back(Renderer(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f), 1));
    // Scale 0.5 with offset 0 covers u from 0 to 0.5, columns 0 to 3 of 8. The second item's
    // offset of 0.5 moves it to columns 4 to 7.
    items.back().lightmapScaleOffset = Vector4f(0.5f, 1.0f, 0.0f, 0.0f);
    items.push_back(Renderer(ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 2));
    items.back().lightmapScaleOffset = Vector4f(0.5f, 1.0f, 0.5f, 0.0f);
    // 0xFFFF is a NaN as a half float, so an unwritten channel equals no expected value.
    std::vector<uint16_t> buffer(size_t(kSize) * kSize * 4, 0xFFFF);
    ASSERT_TRUE(RenderEmissionToBuffer(kSize, kSize, items, buffer.data(), 0, 0, kMetaEmissionRealtime, false, nullptr));
    // Both samples lie in row 4 and away from the seam between the halves: column 1 starts at
    // element (4 x 8 + 1) x 4 = 132, column 6 at 152.
    const uint16_t* left = &buffer[size_t(kSize / 2) * kSize * 4 + 1 * 4];
    const uint16_t* right = &buffer[size_t(kSize / 2) * kSize * 4 + size_t(kSize - 2) * 4];
    // A value above 1 has to come back unclamped.
    EXPECT_FLOAT_EQ(HalfToFloat(left[0]), 2.0f);
    EXPECT_FLOAT_EQ(HalfToFloat(left[1]), 0.5f);
    EXPECT_FLOAT_EQ(HalfToFloat(left[2]), 0.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(HalfToFloat(right[k]), 0.0f) << "the baked emissive material is not drawn, channel " << k;
    EXPECT_EQ(HalfToFloat(right[3]), 1.0f) << "the emission target clears to alpha 1";
}

TEST_F(AlbedoRendererGLES, ATextureRenderOnADeviceWithoutAsynchronousReadbackFailsAndKeepsItsTarget)
{
    dynamic_array<AlbedoItem> items(kMemTempAlloc);
    items.push_back(Renderer(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), ColorRGBAf(0, 0, 0, 1), 1));
    AsyncGPUReadbackBuffer readback;
    // Room for the whole target at 4 bytes per texel, 256 bytes.
    readback.Init(kSize * kSize * 4, false);
    FastAlbedoRecord record;
    record.albedoReadback = &readback;
    // The draw itself succeeds; false comes from the read-back request, which is why the record
    // still holds a target.
    EXPECT_FALSE(RenderAlbedoToTexture(kSize, kSize, items, record, kMetaAlbedo));
    ASSERT_NE(record.renderTexture, nullptr) << "the caller releases the target";
    EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the back buffer is active again";
    readback.Release();
    // The record does not release its target, so the test returns it to the pool itself.
    GetRenderBufferManager().GetTextures().ReleaseTempBuffer(record.renderTexture);
}
#endif

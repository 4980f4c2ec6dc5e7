// Shadows on the OpenGL ES device, read back from llvmpipe: the player's shadow scene (a unit cube
// one unit over a plane under a hard directional light of strength 0.6, seen from ten units
// above) with the shaders and meshes the data builder writes, loaded as the player loads them,
// and rendered by the render manager into the camera's target texture.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/Shadows.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDepthReadTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr int32_t kTargetSize = 256;

// The shadow map as its light's after-shadow-map event finds it, read back while it is still the
// active target.
DepthTextureRead s_MapRead;
GfxDeviceGLES* s_ReadingDevice = nullptr;

void ReadActiveShadowMap(int32_t)
{
    if (RenderTexture* map = RenderTexture::GetActive())
        s_MapRead.Read(*s_ReadingDevice, *map);
}

class ShadowSceneGLESTest : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        ASSERT_TRUE(m_Content.Load());
        m_Lit = m_Content.FindShader("Fixture/ShadowLit");
        m_ScreenSpaceShadows = m_Content.FindShader("Hidden/Internal-ScreenSpaceShadows");
        ASSERT_NE(nullptr, m_Lit);
        ASSERT_NE(nullptr, m_ScreenSpaceShadows);

        // The player fixture's settings: quality level 3 (two cascades, hard and soft shadows, 40
        // units), the screen-space shadow shader, and the forward path with cascaded maps on every
        // tier.
        UseQualityLevel(3);
        GraphicsSettings& settings = UseGraphicsSettings();
        settings.m_ScreenSpaceShadows.m_Mode = kBuiltinShaderBuiltin;
        settings.m_ScreenSpaceShadows.m_Shader = PPtr<Shader>(m_ScreenSpaceShadows->GetInstanceID());
        for (TierGraphicsSettings& tier : settings.m_TierSettings)
        {
            tier.renderingPath = 1;
            tier.useCascadedShadowMaps = true;
        }

        m_Target = &NewTexture(kTargetSize, kTargetSize);
        m_Camera = &NewCamera("Main Camera");
        Transform& eye = TransformOf(*m_Camera->GetGameObject());
        eye.SetPosition(Vector3f(0, 10, 0));
        eye.SetRotation(Quaternionf(0.70710678f, 0, 0, 0.70710678f));
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetHDR(false);
        m_Camera->SetFar(50.0f);
        m_Camera->SetTargetTexture(m_Target);
        // The plane and the cube share one lit material: small meshes of one material batch.
        Material& lit = m_Content.NewMaterial(*m_Lit);
        AddTestMeshObject(*this, "Plane", *m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh), lit, Vector3f(0, 0, 0));
        AddTestMeshObject(*this, "Cube", *m_Content.BuiltinMesh(GLESTestContent::kCubeMesh), lit, Vector3f(0, 1, 0));
        // White, turned 45 degrees about x (shining down and towards +z), hard shadows of
        // strength 0.6.
        m_Sun =
            &AddTestLight(*this, "Sun", kLightDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 0, 0), Quaternionf(0.38268343f, 0, 0, 0.92387953f));
        SharedLightData& sun = m_Sun->GetWritableSharedLightData();
        sun.m_Shadows.m_Type = 1;
        sun.m_Shadows.m_Strength = 0.6f;
        s_MapRead = DepthTextureRead();
        s_ReadingDevice = m_Device;
    }
    void TearDownScene() override { s_ReadingDevice = nullptr; }
    // Renders the frame's cameras as the player does; the target's pixels, rows bottom first.
    std::vector<uint8_t> RenderFrame() { return RenderFrameInto(*m_Target, kTargetSize); }
    // The pixel of the centre column that shows the plane at z (screen up is +z under the
    // 60-degree view from ten units above).
    static const uint8_t* PlanePixel(const std::vector<uint8_t>& pixels, double z)
    {
        const double ndc = z / (10.0 * std::tan(3.14159265358979 / 6.0));
        const size_t row = size_t((1.0 + ndc) * 0.5 * double(kTargetSize));
        return pixels.data() + (row * kTargetSize + kTargetSize / 2) * 4;
    }

    Shader* m_Lit = nullptr;
    Shader* m_ScreenSpaceShadows = nullptr;
    RenderTexture* m_Target = nullptr;
    Camera* m_Camera = nullptr;
    Light* m_Sun = nullptr;
};
} // namespace

// The plane lit at N·L = sqrt(0.5) reads 180; under the cube (z 1.25: the shadow falls from z 0 to
// 2 along the light) the screen-space mask of strength 0.6 leaves 0.4 of that; in the open (z -2.5)
// it stays lit.
TEST_F(ShadowSceneGLESTest, ACubesHardShadowDarkensThePlaneByTheLightsStrength)
{
    const std::vector<uint8_t> pixels = RenderFrame();
    const double lit = 255.0 * std::sqrt(0.5);
    const uint8_t* open = PlanePixel(pixels, -2.5);
    const uint8_t* shadowed = PlanePixel(pixels, 1.25);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(lit, double(open[c]), 2.0) << "lit, channel " << c;
        EXPECT_NEAR(0.4 * lit, double(shadowed[c]), 2.0) << "shadowed, channel " << c;
    }
}

// The same scene with the camera on the deferred path (the fixture's lit shader writes the
// geometry buffer, the shipped deferred shading shader draws the light): the light's shadow map is
// rendered when the light is drawn and collected into the screen-space mask from the deferred
// depth, which on OpenGL ES 3 is the resolved copy (the camera runs no depth pass of its own), and
// the plane darkens by the light's strength under the cube exactly as on the forward path.
TEST_F(ShadowSceneGLESTest, ACubesHardShadowRenderedDeferredDarkensThePlaneAsTheForwardOne)
{
    Shader* shading = m_Content.FindShader("Hidden/Internal-DeferredShading");
    ASSERT_NE(nullptr, shading);
    ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
    ASSERT_TRUE(GetGraphicsCaps().rendersDeferredDepthTexture);
    m_GraphicsSettings->m_Deferred.m_Mode = kBuiltinShaderBuiltin;
    m_GraphicsSettings->m_Deferred.m_Shader = PPtr<Shader>(shading->GetInstanceID());
    const std::vector<uint8_t> forward = RenderFrame();
    m_Camera->SetRenderingPath(3);
    const std::vector<uint8_t> deferred = RenderFrame();
    EXPECT_EQ(nullptr, m_Camera->GetDepthTexture()) << "the deferred depth serves as the camera's";
    const double lit = 255.0 * std::sqrt(0.5);
    const struct
    {
        double z;
        double value;
    } cases[] = {{-2.5, lit}, {1.25, 0.4 * lit}};
    for (const auto& point : cases)
    {
        const uint8_t* forwardPixel = PlanePixel(forward, point.z);
        const uint8_t* deferredPixel = PlanePixel(deferred, point.z);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(point.value, double(deferredPixel[c]), 2.0) << "deferred, z " << point.z << ", channel " << c;
            EXPECT_NEAR(double(forwardPixel[c]), double(deferredPixel[c]), 2.0) << "z " << point.z << ", channel " << c;
        }
    }
}

// With two cascades the map is twice as wide as high, and read back after the casters are drawn
// (the light's after-shadow-map event) each half holds caster depth, nearer than the cleared far
// depth that the other texels keep.
TEST_F(ShadowSceneGLESTest, BothHalvesOfATwoCascadeMapHoldCasterDepth)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter writer(*buffer);
    writer.Write(kRenderCommandIssuePluginEvent, rendercommand::IssuePluginEvent{&ReadActiveShadowMap, 0});
    m_Sun->GetWritableSharedLightData().GetRenderingEvents().AddBuffer(kLightEventAfterShadowMap, *buffer, kShadowPassMaskAllCascades);
    buffer->Release();
    RenderFrame();
    m_Sun->GetWritableSharedLightData().GetRenderingEvents().ReleaseAll();
    ASSERT_GT(s_MapRead.width, 0);
    EXPECT_EQ(s_MapRead.width, 2 * s_MapRead.height);
    ASSERT_EQ(size_t(s_MapRead.width) * size_t(s_MapRead.height), s_MapRead.depths.size());
    const int32_t half = s_MapRead.width / 2;
    for (int32_t cascade = 0; cascade < 2; ++cascade)
    {
        uint8_t nearest = 255, farthest = 0;
        for (int32_t y = 0; y < s_MapRead.height; ++y)
            for (int32_t x = cascade * half; x < (cascade + 1) * half; ++x)
            {
                const uint8_t depth = s_MapRead.depths[size_t(y) * size_t(s_MapRead.width) + size_t(x)];
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
        EXPECT_LT(nearest, 250) << "cascade " << cascade << " holds caster depth";
        EXPECT_EQ(255, farthest) << "cascade " << cascade << " keeps cleared texels";
    }
}

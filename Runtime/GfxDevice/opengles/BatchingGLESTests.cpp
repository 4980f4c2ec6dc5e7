// Dynamic batching on the OpenGL ES device, read back from llvmpipe: small built-in meshes under
// the player's forward lit shader and one directional light, rendered by the render manager into
// the camera's target texture. Renderers that share one material are batched on the CPU and drawn
// under the identity world matrix; they must light as they do when each draws alone.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace
{
constexpr int32_t kTargetSize = 128;

class BatchingSceneGLESTest : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        ASSERT_TRUE(m_Content.Load());
        m_Lit = m_Content.FindShader("Fixture/Lit");
        ASSERT_NE(nullptr, m_Lit);
        UseQualityLevel(3);
        GraphicsSettings& settings = UseGraphicsSettings();
        for (TierGraphicsSettings& tier : settings.m_TierSettings)
            tier.renderingPath = 1;
        m_SavedBuildSettings = GetRenderLoopBuildSettings();
        // A 60-degree camera at the origin looking along +z, clearing to black, without HDR.
        m_Target = &NewTexture(kTargetSize, kTargetSize);
        m_Camera = &NewClearingCamera("Main Camera", ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetFar(50.0f);
        m_Camera->SetTargetTexture(m_Target);
        // Colour (1, 0.5, 0.25), turned about y so that it shines along (0.6, 0, 0.8): N·L is 0.8
        // on a face turned towards the camera.
        AddTestLight(*this, "Sun", kLightDirectional, ColorRGBAf(1, 0.5f, 0.25f, 1), Vector3f(0, 0, 0), Quaternionf(0, 0.31622777f, 0, 0.9486833f));
    }
    void TearDownScene() override { SetRenderLoopBuildSettings(m_SavedBuildSettings); }
    std::vector<uint8_t> RenderFrame() { return RenderFrameInto(*m_Target, kTargetSize); }
    void SetDynamicBatching(bool enabled)
    {
        RenderLoopBuildSettings settings = m_SavedBuildSettings;
        settings.enableDynamicBatching = enabled;
        SetRenderLoopBuildSettings(settings);
    }
    // The pixel that shows the point (x, y) of the plane z = depth in front of the camera.
    static const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, double x, double y, double depth)
    {
        return PixelAlongZ(pixels, kTargetSize, x, y, depth);
    }
    // N·L times the light's linear colour.
    static void ExpectLit(const uint8_t* pixel, double ndotl, const char* what)
    {
        const float colour[3] = {1.0f, 0.5f, 0.25f};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(255.0 * ndotl * double(GammaToLinearSpace(colour[c])), double(pixel[c]), 2.0) << what << ", channel " << c;
    }

    Shader* m_Lit = nullptr;
    RenderTexture* m_Target = nullptr;
    Camera* m_Camera = nullptr;
    RenderLoopBuildSettings m_SavedBuildSettings;
};
} // namespace

// Two small meshes sharing one lit material, four units ahead, one left and one right: a unit
// cube and a cube or the ten-unit plane (121 vertices) scaled to a unit square and turned to face
// the camera. They form one draw, their faces turned towards the camera (normal -z) both read
// N·L = 0.8 times the light's colour, and the whole frame matches the one drawn with batching
// switched off, where each draws alone.
TEST_F(BatchingSceneGLESTest, MeshesSharingOneLitMaterialBatchAndLightAsEachAlone)
{
    struct Case
    {
        const char* name;
        int64_t rightMesh;
        Quaternionf rotation;
        Vector3f scale;
        double depth;
    };
    const Case cases[] = {
        {"two cubes", GLESTestContent::kCubeMesh, Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1), 3.5},
        {"a cube and a plane", GLESTestContent::kPlaneMesh, Quaternionf(-0.70710678f, 0, 0, 0.70710678f), Vector3f(0.1f, 0.1f, 0.1f), 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material& shared = m_Content.NewMaterial(*m_Lit);
        MeshRenderer& left = AddTestMeshObject(*this, "Left", *m_Content.BuiltinMesh(GLESTestContent::kCubeMesh), shared, Vector3f(-1, 0, 4));
        MeshRenderer& right = AddTestMeshObject(*this, "Right", *m_Content.BuiltinMesh(c.rightMesh), shared, Vector3f(1, 0, 4), c.rotation, c.scale);

        SetDynamicBatching(true);
        m_Device->ResetFrameStats();
        const std::vector<uint8_t> batched = RenderFrame();
        const uint32_t batchedDraws = m_Device->GetFrameStats().counters.drawCalls;
        ExpectLit(PixelAt(batched, -1, 0, 3.5), 0.8, "left");
        ExpectLit(PixelAt(batched, 1, 0, c.depth), 0.8, "right");
        SetDynamicBatching(false);
        m_Device->ResetFrameStats();
        const std::vector<uint8_t> alone = RenderFrame();
        EXPECT_EQ(batchedDraws + 1, m_Device->GetFrameStats().counters.drawCalls);
        ExpectSameImage(alone, batched, 2, "alone", "batched");
        // The next case's meshes take their place.
        left.GetGameObject()->Deactivate(0);
        right.GetGameObject()->Deactivate(0);
    }
}

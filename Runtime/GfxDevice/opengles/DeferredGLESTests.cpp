// Deferred shading on the OpenGL ES device, read back from llvmpipe: the player's deferred lit
// shader (white albedo, an emission of 0.1) and the shipped deferred shading shader, loaded as the
// player loads them, rendered by the render manager into the camera's target texture with the
// camera on the deferred path or on the forward one.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GLESContentTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDepthReadTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Math/ColorSpaceConversion.h"

namespace
{
constexpr int32_t kTargetSize = 128;
constexpr int32_t kForwardPath = 1;
constexpr int32_t kDeferredPath = 3;

// The content the light meshes are found in while a test runs.
GLESTestContent* s_LightMeshContent = nullptr;
Mesh* FindTestLightMesh(const char* name)
{
    if (s_LightMeshContent == nullptr)
        return nullptr;
    if (std::strcmp(name, "icosphere.fbx") == 0)
        return s_LightMeshContent->BuiltinMesh(GLESTestContent::kIcosphereMesh);
    if (std::strcmp(name, "icosahedron.fbx") == 0)
        return s_LightMeshContent->BuiltinMesh(GLESTestContent::kIcosahedronMesh);
    return nullptr;
}

// The camera stack's resolved depth copy as the lighting finds it (its before-lighting event).
DepthTextureRead s_ResolvedDepth;
GfxDeviceGLES* s_ReadingDevice = nullptr;

void ReadResolvedDepth(int32_t)
{
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    if (RenderTexture* copy = stack != nullptr ? stack->GetBuiltinTexture(kDeferredSlotResolvedDepth) : nullptr)
        s_ResolvedDepth.Read(*s_ReadingDevice, *copy);
}

class DeferredSceneGLESTest : public GLESSceneTest
{
protected:
    void SetUp() override
    {
        GLESSceneTest::SetUp();
        ASSERT_TRUE(GetGraphicsCaps().hasDeferredShading);
        ASSERT_TRUE(m_Content.Load());
        m_Lit = m_Content.FindShader("Fixture/DeferredLit");
        Shader* shading = m_Content.FindShader("Hidden/Internal-DeferredShading");
        ASSERT_NE(nullptr, m_Lit);
        ASSERT_NE(nullptr, shading);
        s_LightMeshContent = &m_Content;
        SetDeferredBuiltinMeshQuery(&FindTestLightMesh);

        // The player fixture's settings: quality level 3 and the shipped deferred shading shader.
        UseQualityLevel(3);
        GraphicsSettings& settings = UseGraphicsSettings();
        settings.m_Deferred.m_Mode = kBuiltinShaderBuiltin;
        settings.m_Deferred.m_Shader = PPtr<Shader>(shading->GetInstanceID());

        // A 60-degree camera at the origin looking along +z, clearing to black, without HDR.
        m_Target = &NewTexture(kTargetSize, kTargetSize);
        m_Camera = &NewClearingCamera("Main Camera", ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetFar(50.0f);
        m_Camera->SetTargetTexture(m_Target);
    }
    void TearDownScene() override
    {
        SetDeferredBuiltinMeshQuery(nullptr);
        s_LightMeshContent = nullptr;
        s_ReadingDevice = nullptr;
    }
    // A unit sphere of the deferred lit shader three units ahead.
    void AddSphere()
    {
        AddTestMeshObject(*this,
                          "Sphere",
                          *m_Content.BuiltinMesh(GLESTestContent::kSphereMesh),
                          m_Content.NewMaterial(*m_Lit),
                          Vector3f(0, 0, 3),
                          Quaternionf(0, 0, 0, 1),
                          Vector3f(2, 2, 2));
    }
    std::vector<uint8_t> RenderWithPath(int32_t path)
    {
        m_Camera->SetRenderingPath(path);
        return RenderFrameInto(*m_Target, kTargetSize);
    }
    // The pixel that shows the point (x, y) of the plane z = depth in front of the camera.
    static const uint8_t* PixelAt(const std::vector<uint8_t>& pixels, double x, double y, double depth)
    {
        return PixelAlongZ(pixels, kTargetSize, x, y, depth);
    }

    Shader* m_Lit = nullptr;
    RenderTexture* m_Target = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

// A unit sphere three units ahead under the fixture's directional light (colour (1, 0.5, 0.25),
// turned about y so that N·L is 0.8 at the sphere's centre): both paths give N·L times the light's
// linear colour plus the emission there, and every pixel of the two renders differs by at most 2.
TEST_F(DeferredSceneGLESTest, ADeferredSphereMatchesTheForwardOneUnderADirectionalLight)
{
    AddSphere();
    AddTestLight(*this, "Sun", kLightDirectional, ColorRGBAf(1, 0.5f, 0.25f, 1), Vector3f(0, 0, 0), Quaternionf(0, 0.31622777f, 0, 0.9486833f));

    const std::vector<uint8_t> forward = RenderWithPath(kForwardPath);
    const std::vector<uint8_t> deferred = RenderWithPath(kDeferredPath);
    // The light's final colour is in linear space.
    double expected[3];
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    for (int c = 0; c < 3; ++c)
        expected[c] = 255.0 * (0.8 * double(GammaToLinearSpace(colour[c])) + 0.1);
    const uint8_t* forwardCentre = PixelAt(forward, 0, 0, 3);
    const uint8_t* deferredCentre = PixelAt(deferred, 0, 0, 3);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(expected[c], double(forwardCentre[c]), 2.0) << "forward, channel " << c;
        EXPECT_NEAR(expected[c], double(deferredCentre[c]), 2.0) << "deferred, channel " << c;
    }
    ExpectSameImage(forward, deferred, 2, "forward", "deferred");
}

// A white point light at the camera of range 3.5 (its sphere holds the camera, not the far plane)
// over a plane three units ahead: the light is drawn with its front faces culled and a greater
// depth test, so it lights the plane where the plane lies inside its sphere (the centre and 1.2
// units out: N·L along the light's axis is 1, plus the emission, clamped) and leaves the plane
// beyond its range with only the emission.
TEST_F(DeferredSceneGLESTest, APointLightHoldingTheCameraLightsThePixelsInsideItsSphere)
{
    // The plane (normal +y) turned to face the camera.
    AddTestMeshObject(*this,
                      "Plane",
                      *m_Content.BuiltinMesh(GLESTestContent::kPlaneMesh),
                      m_Content.NewMaterial(*m_Lit),
                      Vector3f(0, 0, 3),
                      Quaternionf(-0.70710678f, 0, 0, 0.70710678f));
    AddTestLight(*this, "Bulb", kLightPoint, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 3.5f);

    const std::vector<uint8_t> pixels = RenderWithPath(kDeferredPath);
    struct Case
    {
        double x, y;
        double value;
    };
    const double emission = 255.0 * 0.1;
    const Case cases[] = {{0, 0, 255}, {1.2, 0, 255}, {0, -1.2, 255}, {1.5, 1.5, emission}, {-1.5, -1.5, emission}};
    for (const Case& point : cases)
    {
        const uint8_t* pixel = PixelAt(pixels, point.x, point.y, 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(point.value, double(pixel[c]), 2.0) << "(" << point.x << ", " << point.y << "), channel " << c;
    }
}

// On the OpenGL ES 3 device the deferred depth is copied into the camera stack's resolved depth
// texture before the lights are drawn: the unit sphere three units ahead is nearer there than the
// cleared far depth around it, and the camera made no depth texture of its own.
TEST_F(DeferredSceneGLESTest, TheDepthTheLightsReadIsTheResolvedCopyOfTheGeometryDepth)
{
    AddSphere();
    AddTestLight(*this, "Sun", kLightDirectional, ColorRGBAf(1, 1, 1, 1), Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    CommandStreamWriter writer(*buffer);
    writer.Write(kRenderCommandIssuePluginEvent, rendercommand::IssuePluginEvent{&ReadResolvedDepth, 0});
    m_Camera->GetRenderingEvents().AddBuffer(kCameraEventBeforeLighting, *buffer);
    buffer->Release();
    s_ResolvedDepth = DepthTextureRead();
    s_ReadingDevice = m_Device;
    RenderWithPath(kDeferredPath);
    m_Camera->GetRenderingEvents().ReleaseAll();
    EXPECT_EQ(nullptr, m_Camera->GetDepthTexture());
    ASSERT_EQ(kTargetSize, s_ResolvedDepth.width) << "the resolved copy is made before the lights";
    ASSERT_EQ(size_t(kTargetSize) * size_t(kTargetSize), s_ResolvedDepth.depths.size());
    const auto depthAt = [](size_t column, size_t row) { return s_ResolvedDepth.depths[row * kTargetSize + column]; };
    EXPECT_LT(depthAt(kTargetSize / 2, kTargetSize / 2), 250) << "the sphere";
    EXPECT_EQ(255, depthAt(2, 2)) << "the cleared far depth";
}

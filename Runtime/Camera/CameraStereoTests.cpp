// Stereo cameras against a fake XR device on the recording device: the eye loop, the single-pass
// render with its flags, keywords and per-eye matrices, the XR queries, and that nothing stereo
// runs without a device.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/FakeVRDeviceTestSupport.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
const char* const kStereoKeywords[3] = {"VUZAD_SINGLE_PASS_STEREO", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON"};

class StereoRecordingDevice : public RecordingGfxDevice
{
public:
    // Back-buffer surfaces marked as such, as a real device has them.
    StereoRecordingDevice() { SetBackBufferColorDepthSurface(nullptr, nullptr); }
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix) override
    {
        Log("SetStereoMatrix", eye, kind);
        GfxDevice::SetStereoMatrix(eye, kind, matrix);
    }
    void SetStereoActiveEyes(int32_t eyeMask) override
    {
        Log("SetStereoActiveEyes", eyeMask);
        GfxDevice::SetStereoActiveEyes(eyeMask);
    }
    void SetSinglePassStereo(int32_t mode) override
    {
        Log("SetSinglePassStereo", mode);
        GfxDevice::SetSinglePassStereo(mode);
    }
    void SetStereoEyeViewport(int32_t eye, const RectInt& rect) override
    {
        Log("SetStereoEyeViewport", eye, rect.x, rect.y, rect.width, rect.height);
        GfxDevice::SetStereoEyeViewport(eye, rect);
    }
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        m_WorldScales.push_back(matrix.Get(0, 0));
        GfxDevice::SetWorldMatrix(matrix);
    }
    std::vector<float> m_WorldScales;
    std::vector<std::string> StereoCalls() const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_Calls)
            if (call.rfind("SetStereo", 0) == 0 || call.rfind("SetSinglePassStereo", 0) == 0)
                found.push_back(call);
        return found;
    }
};

// What the render loop saw of one draw.
struct Draw
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    uint32_t flags;
    uint32_t cullFlags;
    int32_t deviceStereoMode;
    std::vector<bool> keywords; // in the order of kStereoKeywords
};
std::vector<Draw> s_Draws;

bool KeywordEnabled(const char* name)
{
    return GetGlobalPassContext().keywords.IsEnabled(GetShaderGlobalKeywordMap()->Create(name));
}

void RecordDraw(Camera& camera, CullResults& cull, SharedRenderData&, ShaderPassContext&, uint32_t flags)
{
    Draw draw{camera.GetWorldToCameraMatrix(), camera.GetProjectionMatrix(), flags, cull.m_Flags, GetGfxDevice()->GetState().stereoMode, {}};
    for (const char* name : kStereoKeywords)
        draw.keywords.push_back(KeywordEnabled(name));
    s_Draws.push_back(draw);
}

// Eye renders that a test's perform function received.
struct EyeRender
{
    Matrix4x4f worldToCamera;
    uint32_t flags;
    bool culled;
};
std::vector<EyeRender> s_EyeRenders;

void RecordEye(Camera& camera, CullResults& results, uint32_t flags)
{
    s_EyeRenders.push_back({camera.GetWorldToCameraMatrix(), flags, results.m_Culled});
}

bool Near(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return Matrix4x4f::ApproximatelyEqual(a, b, 1e-5f);
}

Matrix4x4f Perspective(float fieldOfView, float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetPerspective(fieldOfView, 1.0f, nearPlane, farPlane);
    return m;
}

class CameraStereoTest : public testing::Test, public CameraTestObjects
{
protected:
    void SetUp() override
    {
        InitializeJobSystem();
        SetGfxDevice(&m_Device);
        if (!HasGlobalPassContext())
        {
            CreateGlobalPassContext();
            m_MadeContext = true;
        }
        if (GetRenderBufferManagerPtr() == nullptr)
        {
            RenderBufferManager::Create();
            m_MadeBuffers = true;
        }
        Begin();
        SetCameraRenderLoop(&RecordDraw);
        s_Draws.clear();
        s_EyeRenders.clear();
    }
    void TearDown() override
    {
        SetCameraRenderLoop(nullptr);
        End();
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        if (m_MadeContext)
            DestroyGlobalPassContext();
        SetGfxDevice(nullptr);
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    Camera& StereoCamera()
    {
        Camera& camera = NewCamera("Eyes");
        camera.SetClearFlags(2);
        TransformOf(*camera.GetGameObject()).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        return camera;
    }
    void RenderFrame()
    {
        m_Device.m_Calls.clear();
        GetRenderManager().RenderCameras(0);
    }

    StereoRecordingDevice m_Device;
    FakeVRDevice m_XR;
    bool m_MadeContext = false;
    bool m_MadeBuffers = false;
};
} // namespace

// Without an XR device a camera is never stereo, its stereo queries answer with its own values,
// the stereo render does nothing and the frame renders it once, as a mono camera.
TEST_F(CameraStereoTest, WithoutAnXRDeviceNothingStereoRuns)
{
    Camera& camera = StereoCamera();
    EXPECT_FALSE(camera.GetStereoEnabled());
    EXPECT_FALSE(camera.CanCullStereoEyesTogether());
    EXPECT_FALSE(camera.GetXRSinglePass());
    EXPECT_EQ(0, camera.GetXREyeTextureDimension());
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    EXPECT_TRUE(Near(camera.GetWorldToCameraMatrix(), camera.GetStereoViewMatrix(1)));
    EXPECT_TRUE(Near(camera.GetProjectionMatrix(), camera.GetStereoProjectionMatrix(1)));
    camera.StereoRender(kCameraRenderSetViewport, &RecordEye);
    EXPECT_TRUE(s_EyeRenders.empty());
    EXPECT_FALSE(camera.IsRendering());

    RenderFrame();
    ASSERT_EQ(1u, s_Draws.size());
    EXPECT_EQ(uint32_t(kCameraRenderSetViewport), s_Draws[0].flags);
    EXPECT_EQ(0u, s_Draws[0].cullFlags & CullResults::kCullStereo);
    EXPECT_TRUE(Near(camera.GetWorldToCameraMatrix(), s_Draws[0].worldToCamera));
    EXPECT_TRUE(m_Device.StereoCalls().empty());
}

// Stereo needs an active device and a non-empty eye mask; a camera with a target texture is not
// stereo (nothing sets its stereo-to-target flag). The pixel rectangle of a stereo camera is the
// eye texture's.
TEST_F(CameraStereoTest, StereoNeedsAnActiveDeviceAnEyeAndNoTargetTexture)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    RenderTexture& texture = NewTexture(16, 16);
    struct Case
    {
        bool active;
        int32_t targetEye;
        bool targetTexture;
        bool stereo;
    };
    const Case cases[] = {{true, 3, false, true}, {true, 1, false, true}, {false, 3, false, false}, {true, 0, false, false}, {true, 3, true, false}};
    for (const Case& c : cases)
    {
        m_XR.m_Active = c.active;
        camera.SetTargetEye(c.targetEye);
        {
            // The recording device cannot create the texture's surfaces; the camera only needs
            // the reference.
            SetGfxDevice(nullptr);
            camera.SetTargetTexture(c.targetTexture ? &texture : nullptr);
            SetGfxDevice(&m_Device);
        }
        EXPECT_EQ(c.stereo, camera.GetStereoEnabled()) << c.active << " " << c.targetEye << " " << c.targetTexture;
        const Rectf rect = camera.GetPixelRect();
        const Rectf expected = c.stereo ? Rectf(0, 0, 64, 32) : c.targetTexture ? Rectf(0, 0, 16, 16) : Rectf(0, 0, 100, 50);
        EXPECT_EQ(expected, rect) << c.active << " " << c.targetEye << " " << c.targetTexture;
    }
}

// The separation is the device's while stereo is on and the views are not set explicitly (mode
// 1), when it supplies one; the eye views and implicit projections are the device's.
TEST_F(CameraStereoTest, SeparationViewsAndProjectionsComeFromTheDevice)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    EXPECT_FLOAT_EQ(0.064f, camera.GetStereoSeparation());
    EXPECT_FLOAT_EQ(0.064f, camera.GetXRStereoSeparation());
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    EXPECT_TRUE(Near(FakeVRDevice::Shifted(view, m_XR.EyeOffset(0)), camera.GetStereoViewMatrix(0)));
    EXPECT_TRUE(Near(FakeVRDevice::Shifted(view, m_XR.EyeOffset(1)), camera.GetStereoViewMatrix(1)));
    EXPECT_TRUE(Near(Perspective(70.0f, camera.GetNear(), camera.GetFar()), camera.GetStereoProjectionMatrix(1)));
    m_XR.m_SuppliesSeparation = false;
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    m_XR.m_SuppliesSeparation = true;
    camera.SetStereoViewMatrix(0, kMatrix4x4Identity);
    EXPECT_FLOAT_EQ(0.022f, camera.GetStereoSeparation());
    EXPECT_TRUE(Near(kMatrix4x4Identity, camera.GetStereoViewMatrix(0)));
}

// The frame renders each eye of the mask, left first, culled and drawn with the eye's view and
// projection; further views follow; the device hears of each eye; the camera is restored.
TEST_F(CameraStereoTest, AStereoFrameRendersEachEyeOfTheMaskLeftFirstWithItsViewAndProjection)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    const float n = camera.GetNear(), f = camera.GetFar();
    struct Case
    {
        int32_t targetEye;
        int32_t furtherViews;
        std::vector<Matrix4x4f> views;
        std::vector<Matrix4x4f> projections;
        std::vector<std::string> calls;
    };
    const Matrix4x4f left = FakeVRDevice::Shifted(view, m_XR.EyeOffset(0)), right = FakeVRDevice::Shifted(view, m_XR.EyeOffset(1));
    const Case cases[] = {
        {3,
         0,
         {left, right},
         {Perspective(60, n, f), Perspective(70, n, f)},
         {"Aspect 3", "SinglePass off", "BeginEye 0", "EndEye 0", "BeginEye 1", "EndEye 1"}},
        {2,
         1,
         {right, FakeVRDevice::Shifted(view, Vector3f(0, 1, 0))},
         {Perspective(70, n, f), Perspective(30, n, f)},
         {"Aspect 2", "SinglePass off", "BeginEye 1", "EndEye 1", "BeginEye 3", "EndEye 3"}},
    };
    for (const Case& c : cases)
    {
        s_Draws.clear();
        m_XR.m_Calls.clear();
        camera.SetTargetEye(c.targetEye);
        m_XR.m_FurtherViews = c.furtherViews;
        RenderFrame();
        ASSERT_EQ(c.views.size(), s_Draws.size()) << c.targetEye;
        for (size_t i = 0; i < s_Draws.size(); ++i)
        {
            EXPECT_TRUE(Near(c.views[i], s_Draws[i].worldToCamera)) << c.targetEye << " view " << i;
            EXPECT_TRUE(Near(c.projections[i], s_Draws[i].projection)) << c.targetEye << " view " << i;
            EXPECT_EQ(uint32_t(kCameraRenderSetViewport | kCameraRenderKeepState), s_Draws[i].flags);
            EXPECT_EQ(0u, s_Draws[i].cullFlags & CullResults::kCullStereo);
            EXPECT_EQ(0, s_Draws[i].deviceStereoMode);
        }
        EXPECT_EQ(c.calls, m_XR.m_Calls);
        EXPECT_TRUE(m_Device.StereoCalls().empty());
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_TRUE(Near(view, camera.GetWorldToCameraMatrix()));
        EXPECT_TRUE(camera.IsImplicitProjection());
        EXPECT_TRUE(camera.IsAspectImplicit());
        EXPECT_FLOAT_EQ(2.0f, camera.GetAspect()); // the 64 x 32 eye texture
    }
    // When the device holds stereo back, the camera does not render at all.
    s_Draws.clear();
    m_XR.m_ShouldRender = false;
    RenderFrame();
    EXPECT_TRUE(s_Draws.empty());
}

// Single-pass: one cull (marked stereo) from the combined culling view, the device's eyes set,
// one render with the flag of the device's mode, its keyword and the device's stereo mode set
// during the draw and cleared after; each eye's matrices and viewport go to the device.
TEST_F(CameraStereoTest, SinglePassCullsOnceAndPerformsOnceWithTheModesFlagAndKeyword)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    m_XR.m_CullingOffset = Vector3f(0.0f, 0.0f, 0.5f);
    struct Case
    {
        int32_t mode;
        uint32_t flag;
        int32_t keyword;
    };
    for (const Case& c :
         {Case{1, kCameraRenderSinglePassStereo, 0}, Case{2, kCameraRenderStereoInstancing, 1}, Case{3, kCameraRenderStereoMultiView, 2}})
    {
        s_Draws.clear();
        m_XR.m_Calls.clear();
        m_XR.m_Mode = c.mode;
        EXPECT_TRUE(camera.GetXRSinglePass());
        EXPECT_EQ(5, camera.GetXREyeTextureDimension());
        RenderFrame();
        ASSERT_EQ(1u, s_Draws.size()) << c.mode;
        const Draw& draw = s_Draws[0];
        EXPECT_EQ(uint32_t(kCameraRenderSetViewport) | c.flag, draw.flags);
        EXPECT_NE(0u, draw.cullFlags & CullResults::kCullStereo);
        EXPECT_EQ(c.mode, draw.deviceStereoMode);
        for (int32_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(k == c.keyword, draw.keywords[size_t(k)]) << c.mode << " " << kStereoKeywords[k];
            EXPECT_FALSE(KeywordEnabled(kStereoKeywords[k]));
        }
        // The render itself sees the camera's own view; the eyes' views are the device's.
        EXPECT_TRUE(Near(camera.GetWorldToCameraMatrix(), draw.worldToCamera));
        EXPECT_EQ((std::vector<std::string>{"Aspect 3", "SinglePass on", "EndEye 2"}), m_XR.m_Calls);

        std::vector<std::string> expected{"SetStereoActiveEyes(3)", "SetSinglePassStereo(" + std::to_string(c.mode) + ")"};
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            for (int32_t kind : {0, 1, 16, 17, 4, 5})
                expected.push_back("SetStereoMatrix(" + std::to_string(eye) + ", " + std::to_string(kind) + ")");
            expected.push_back(eye == 0 ? "SetStereoEyeViewport(0, 0, 0, 32, 32)" : "SetStereoEyeViewport(1, 32, 0, 32, 32)");
        }
        expected.push_back("SetSinglePassStereo(0)");
        EXPECT_EQ(expected, m_Device.StereoCalls()) << c.mode;
        EXPECT_EQ(0, m_Device.GetState().stereoMode);
    }
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f stored;
        m_Device.GetStereoMatrix(eye, kStereoMatrixView, stored);
        EXPECT_TRUE(Near(FakeVRDevice::Shifted(view, m_XR.EyeOffset(eye)), stored)) << eye;
        m_Device.GetStereoMatrix(eye, kStereoMatrixProjection, stored);
        EXPECT_TRUE(Near(Perspective(eye == 0 ? 60.0f : 70.0f, camera.GetNear(), camera.GetFar()), stored)) << eye;
    }
}

// The eye viewports are the device's fractions of the target in pixels, divided by the render
// scale with dynamic scaling; without the device's viewports the device's current viewport.
TEST_F(CameraStereoTest, EyeViewportsFollowTheDeviceAndTheRenderScale)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    m_XR.m_RenderScale = 0.3f;
    m_Device.SetViewport(RectInt{1, 2, 3, 4});
    struct Case
    {
        bool supplies;
        bool dynamic;
        std::vector<std::string> viewports;
    };
    const Case cases[] = {
        {true, false, {"SetStereoEyeViewport(0, 0, 0, 32, 32)", "SetStereoEyeViewport(1, 32, 0, 32, 32)"}},
        {true, true, {"SetStereoEyeViewport(0, 0, 0, 107, 107)", "SetStereoEyeViewport(1, 32, 0, 107, 107)"}},
        {false, true, {"SetStereoEyeViewport(0, 1, 2, 3, 4)", "SetStereoEyeViewport(1, 1, 2, 3, 4)"}},
    };
    for (const Case& c : cases)
    {
        m_XR.m_SuppliesViewports = c.supplies;
        m_Device.m_Calls.clear();
        camera.SetupStereoEyeMatrices(c.dynamic);
        std::vector<std::string> viewports;
        for (const std::string& call : m_Device.StereoCalls())
            if (call.rfind("SetStereoEyeViewport", 0) == 0)
                viewports.push_back(call);
        EXPECT_EQ(c.viewports, viewports) << c.supplies << " " << c.dynamic;
    }
}

// One cull serves both eyes when each eye is within half the separation (plus 0.001, times the
// camera's world scale) of the combined culling view; then a camera whose views were set
// explicitly has them marked as set by the stereo render (mode 2).
TEST_F(CameraStereoTest, EyesCullTogetherWhenTheCombinedViewIsCloseEnough)
{
    Camera& camera = StereoCamera();
    EXPECT_FALSE(camera.CanCullStereoEyesTogether());
    ScopedFakeVRDevice installed(m_XR);
    struct Case
    {
        Vector3f offset;
        float scale;
        bool together;
    };
    // The eyes sit 0.032 left and right of the camera; the tolerance is 0.033.
    const Case cases[] = {{Vector3f(0, 0, 0), 1.0f, true},
                          {Vector3f(0, 0, 0.0005f), 1.0f, true},
                          {Vector3f(0, 0, 0.01f), 1.0f, false},
                          {Vector3f(0, 0, 0.01f), 10.0f, true},
                          {Vector3f(0.002f, 0, 0), 1.0f, false}};
    for (const Case& c : cases)
    {
        m_XR.m_CullingOffset = c.offset;
        TransformOf(*camera.GetGameObject()).SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        EXPECT_EQ(c.together, camera.CanCullStereoEyesTogether()) << c.offset.z << " " << c.scale;
    }
    for (const Case& c : {cases[0], cases[2]})
    {
        m_XR.m_CullingOffset = c.offset;
        TransformOf(*camera.GetGameObject()).SetLocalScale(Vector3f(1, 1, 1));
        camera.SetStereoViewMatrix(0, camera.GetWorldToCameraMatrix());
        camera.SetStereoViewMatrix(1, camera.GetWorldToCameraMatrix());
        camera.StereoRender(kCameraRenderSetViewport, &RecordEye);
        EXPECT_EQ(c.together ? 2 : 1, camera.GetStereoViewMode());
    }
    ASSERT_EQ(4u, s_EyeRenders.size());
    for (const EyeRender& eye : s_EyeRenders)
        EXPECT_TRUE(eye.culled);
}

// The device's field of view replaces a locked camera's (type 8 outside play, or 1 while playing),
// remembering the one it replaced; setting it is refused while locked. Loading a stereo camera
// tells the device.
TEST_F(CameraStereoTest, TheDeviceLocksTheFieldOfViewOfItsCamerasAndHearsOfLoadedOnes)
{
    ScopedFakeVRDevice installed(m_XR);
    Camera& camera = StereoCamera();
    camera.SetCameraType(4);
    camera.SetFieldOfView(60.0f);
    struct Case
    {
        bool enabled;
        int32_t cameraType;
        int32_t targetEye;
        bool locked;
    };
    // Once replaced, the stored field of view is the device's.
    const Case cases[] = {{false, 8, 3, false}, {true, 4, 3, false}, {true, 8, 0, false}, {true, 1, 3, IsPlaying()}, {true, 8, 3, true}};
    bool replaced = false;
    for (const Case& c : cases)
    {
        m_XR.m_Enabled = c.enabled;
        camera.SetCameraType(c.cameraType);
        camera.SetTargetEye(c.targetEye);
        EXPECT_EQ(c.locked, camera.IsFieldOfViewLockedByXR()) << c.enabled << " " << c.cameraType << " " << c.targetEye;
        replaced = replaced || c.locked;
        EXPECT_EQ(replaced ? 95.0f : 60.0f, camera.GetFieldOfView()) << c.enabled << " " << c.cameraType << " " << c.targetEye;
    }
    EXPECT_EQ(60.0f, camera.GetFieldOfViewBeforeXR());
    ScopedLogCapture capture;
    camera.SetFieldOfView(30.0f);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Cannot set field of view on camera with name 'Eyes' while VR is enabled.", capture.GetEntries()[0].message);
    EXPECT_EQ(95.0f, camera.GetFieldOfView());

    m_XR.m_Calls.clear();
    camera.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    camera.SetTargetEye(0);
    camera.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    EXPECT_EQ(std::vector<std::string>{"CameraAwake"}, m_XR.m_Calls);
}

// The skybox of a stereo camera sits just inside the far plane unless the device draws it; else it
// is ten times the far distance, with infinite depth rows for each eye under device stereo.
TEST_F(CameraStereoTest, TheSkyboxOfAStereoCameraStaysInsideTheFarPlaneUnlessTheDeviceDrawsIt)
{
    Shader& shader = Produce<Shader>();
    m_Objects.push_back(&shader);
    ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
    SubShader* subShader = new SubShader();
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    pass->m_LightMode = 0;
    subShader->AddPass(pass);
    impl->subShaders.push_back(subShader);
    shader.SetShaderImpl(impl);
    Material& material = Produce<Material>();
    m_Objects.push_back(&material);
    material.SetShader(&shader);
    SkyboxDraw draws[16];
    ASSERT_EQ(1, PlanSkyboxDraws(material, draws, 16));
    ResolveStaticVertexFormats();
    Camera& camera = StereoCamera();
    const float far = camera.GetFar();
    int32_t projectionKind = 0;
    int32_t viewKind = 0;
    ASSERT_TRUE(FindBuiltinMatrix("glstate_matrix_projection", projectionKind));
    ASSERT_TRUE(FindBuiltinMatrix("vuzad_MatrixV", viewKind));
    struct Case
    {
        bool device;
        bool drawsSkybox;
        int32_t deviceStereoMode;
        float scale;
        std::vector<std::string> stereoCalls;
    };
    const auto matrixCall = [](int32_t eye, int32_t kind) { return "SetStereoMatrix(" + std::to_string(eye) + ", " + std::to_string(kind) + ")"; };
    const Case cases[] = {
        {false, false, 0, far * 10.0f, {}},
        {true, false, 0, far * 0.99f * 0.57735026f, {}},
        {true, true, 0, far * 10.0f, {}},
        {true,
         true,
         1,
         far * 10.0f,
         {matrixCall(0, projectionKind), matrixCall(0, viewKind), matrixCall(1, projectionKind), matrixCall(1, viewKind)}},
    };
    for (const Case& c : cases)
    {
        if (c.device)
            SetIVRDevice(&m_XR);
        m_XR.m_DrawsSkybox = c.drawsSkybox;
        m_Device.SetSinglePassStereo(c.deviceStereoMode);
        m_Device.m_Calls.clear();
        m_Device.m_WorldScales.clear();
        DrawSkybox(material, camera);
        SetIVRDevice(nullptr);
        m_Device.SetSinglePassStereo(0);
        ASSERT_FALSE(m_Device.m_WorldScales.empty()) << c.device << " " << c.drawsSkybox;
        EXPECT_FLOAT_EQ(c.scale, m_Device.m_WorldScales.front()) << c.device << " " << c.drawsSkybox << " " << c.deviceStereoMode;
        std::vector<std::string> stereoMatrices;
        for (const std::string& call : m_Device.StereoCalls())
            if (call.rfind("SetStereoMatrix", 0) == 0)
                stereoMatrices.push_back(call);
        EXPECT_EQ(c.stereoCalls, stereoMatrices) << c.device << " " << c.drawsSkybox << " " << c.deviceStereoMode;
    }
    ReleaseSkyboxResources(m_Device);
}

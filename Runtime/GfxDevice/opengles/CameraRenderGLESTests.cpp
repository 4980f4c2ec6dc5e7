// Cameras rendered by the render manager on the OpenGL ES device, read back from llvmpipe: clears
// of the back buffer and of target textures, the order of the frame's cameras, and the refusals
// of the render entry points; a camera rendered into the faces of a cubemap.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CameraCubemapTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kSize = TestContextHooks::kBackBufferSize;
typedef std::vector<uint8_t> Pixel;
const Pixel kBlue{0, 0, 255, 255};
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

// The cameras that started rendering, in order, and what a test does when one starts.
std::vector<Camera*> s_Started;
std::function<void(Camera&)> s_OnStart;

// The camera is recorded before the hook runs, so a camera the hook itself starts comes later in
// the list.
void RecordStart(Camera* camera)
{
    s_Started.push_back(camera);
    if (s_OnStart)
        s_OnStart(*camera);
}

class CameraRenderGLESTest : public GfxDeviceGLESTest, public CameraTestObjects
{
protected:
    // Builds on the base fixture's device: it becomes the global device before the job system, the
    // pass context and the buffer manager are set up. The two flags note which globals this test
    // made, so that TearDown destroys those and leaves ones that were there before.
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        SetGfxDevice(m_Device);
        InitializeJobSystem();
        Begin();
        // The screen is given the back buffer's size, so that viewport fractions and the pixels
        // read back agree: 0.5 of the width is kSize / 2.
        s_ScreenWidth = s_ScreenHeight = kSize;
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
        RenderTexture::SetActive(nullptr);
        s_Started.clear();
        s_OnStart = nullptr;
        GlobalCallbacks::Get().member47.Register(&RecordStart);
    }
    // The callback goes first, so nothing torn down below reaches RecordStart, and the global
    // device pointer is cleared before the base fixture tears down.
    void TearDown() override
    {
        GlobalCallbacks::Get().member47.Unregister(&RecordStart);
        // Hooks may capture a test's locals by reference, and those are gone by now.
        s_OnStart = nullptr;
        RenderTexture::SetActive(nullptr);
        End();
        if (m_MadeBuffers)
            RenderBufferManager::Destroy();
        if (m_MadeContext)
            DestroyGlobalPassContext();
        StopJobSystemWorkers();
        ShutdownJobSystem();
        SetGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    Camera& ClearingCamera(const char* name, const ColorRGBAf& color, float depth = 0.0f)
    {
        Camera& camera = NewClearingCamera(name, color);
        camera.SetDepth(depth);
        return camera;
    }
    // Paints the back buffer white, then renders a frame's cameras as the player does.
    void RenderFrame()
    {
        // The white goes into the back buffer only if no texture is active, and over all of it
        // only without a scissor. A pixel no camera touches then reads 255, 255, 255, 255, which
        // the tests use as proof that nothing drew there.
        RenderTexture::SetActive(nullptr);
        m_Device->DisableScissor();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        GetRenderManager().RenderOffscreenCameras();
        // An offscreen camera may have left its texture active; the screen cameras start from the
        // back buffer.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras(0);
    }
    Pixel Read(int32_t x, int32_t y)
    {
        // Filled with a value none of the expected colours contain, so a failed read cannot pass
        // for a match. The pixel comes from whichever target is active.
        Pixel pixel(4, 0xCD);
        EXPECT_TRUE(m_Device->ReadPixels(x, y, 1, 1, pixel.data(), kFormatRGBA8_UNorm));
        return pixel;
    }
    Pixel ReadBackBuffer(int32_t x, int32_t y)
    {
        RenderTexture::SetActive(nullptr);
        return Read(x, y);
    }

    bool m_MadeContext = false;
    bool m_MadeBuffers = false;
};
} // namespace

// A GUI element that paints the lower-left quarter of its camera's rect red.
class CameraRenderTestGUIElement : public GUIElement
{
    VZ_DECLARE_OBJECT_CLASS(CameraRenderTestGUIElement, GUIElement)
    explicit CameraRenderTestGUIElement(MemLabelId label)
        : GUIElement(label)
    {
    }
    Rectf GetScreenRect(const Rectf& cameraRect) override { return cameraRect; }
    // Paints with a clear under a scissor, which needs no material or shader. The scissor is
    // switched off again because it would clip the clears that follow.
    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext&) override
    {
        GfxDevice& device = *GetGfxDevice();
        device.SetScissorRect(RectInt{int32_t(cameraRect.x), int32_t(cameraRect.y), int32_t(cameraRect.width) / 2, int32_t(cameraRect.height) / 2});
        device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        device.DisableScissor();
    }
};

VZ_DEFINE_OBJECT_CLASS(CameraRenderTestGUIElement)

void CameraRenderTestGUIElement::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<CameraRenderTestGUIElement>(row, false));
}

namespace
{
void RegisterCameraRenderTestClasses(void*)
{
    CameraRenderTestGUIElement::RegisterClass({"GLESTests", "CameraRenderTestGUIElement", 1998013102, ""});
}
StaticInitCleanupRegistration s_CameraRenderTestClassRegistration(&RegisterCameraRenderTestClasses, nullptr, 1);
}

// A camera with an enabled GUI layer draws its elements over its image, in its pixel rect; with
// the layer disabled only the clear shows.
TEST_F(CameraRenderGLESTest, ACamerasGUILayerDrawsItsElementsOverTheImage)
{
    Camera& camera = ClearingCamera("Blue", ColorRGBAf(0, 0, 1, 1));
    // For a 64 pixel buffer the camera covers x 32 to 63, and the element x 32 to 47 and y 0 to
    // 31. The reads below take the first and last red pixel, the ones just past the right and
    // upper edges, then the white column left of the camera.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    GUILayer& layer = AddComponent<GUILayer>(*camera.GetGameObject());
    GameObject& element = NewGameObject("Element");
    AddComponent<CameraRenderTestGUIElement>(element);
    element.Activate();
    RenderFrame();
    const int32_t half = kSize / 2;
    EXPECT_EQ(kRed, ReadBackBuffer(half, 0));
    EXPECT_EQ(kRed, ReadBackBuffer(half + half / 2 - 1, half - 1));
    EXPECT_EQ(kBlue, ReadBackBuffer(half + half / 2, 0));
    EXPECT_EQ(kBlue, ReadBackBuffer(half, half));
    EXPECT_EQ((Pixel{255, 255, 255, 255}), ReadBackBuffer(half - 1, 0));
    layer.SetEnabled(false);
    RenderFrame();
    EXPECT_EQ(kBlue, ReadBackBuffer(half, 0));
}

TEST_F(CameraRenderGLESTest, ACameraClearingToBlueFillsTheBackBuffer)
{
    ClearingCamera("Blue", ColorRGBAf(0, 0, 1, 1));
    RenderFrame();
    // The grid stops at three quarters of the size, so the last pixel is read on its own below.
    for (int32_t y = 0; y < kSize; y += kSize / 4)
        for (int32_t x = 0; x < kSize; x += kSize / 4)
            EXPECT_EQ(kBlue, ReadBackBuffer(x, y)) << x << "," << y;
    EXPECT_EQ(kBlue, ReadBackBuffer(kSize - 1, kSize - 1));
}

// Each camera's cull culls the culling groups first: the group of the rendered camera hears of
// the sphere in front of it, a group of another camera hears nothing.
TEST_F(CameraRenderGLESTest, ACameraCullSendsItsCullingGroupsEvents)
{
    // Static, so the lambda can reach it without a capture, and emptied because it outlives one
    // run of the test.
    static std::vector<std::string> delivered;
    delivered.clear();
    SetCullingGroupEventSink([](CullingGroup& group, const CullingGroupEvent* events, int32_t count) {
        // The leading number tells the groups apart: 1 for a group with a target camera, -1 for
        // one without.
        std::string text = std::to_string(group.GetTargetCamera() == kInstanceIDNone ? -1 : 1) + ":";
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(events[i].index) + "=" + std::to_string(events[i].currentState);
        delivered.push_back(text);
    });
    Camera& camera = ClearingCamera("Grouped", ColorRGBAf(0, 0, 1, 1));
    // The camera looks along +Z, so the sphere at z 5 lies in front of it and the one at z -5
    // behind; both have radius 0.5.
    Vector4f spheres[2] = {{0, 0, 5, 0.5f}, {0, 0, -5, 0.5f}};
    CullingGroup* mine = VZ_NEW(CullingGroup, kMemCulling)();
    mine->SetBoundingSpheres(spheres, 2);
    mine->SetTargetCamera(camera.GetInstanceID());
    CullingGroup* other = VZ_NEW(CullingGroup, kMemCulling)();
    other->SetBoundingSpheres(spheres, 2);
    RenderFrame();
    // Both entries start with 1, so the group without a camera was never delivered. The second
    // entry is a call that brought no events: its text ends after the colon.
    EXPECT_EQ((std::vector<std::string>{"1: 0=128", "1:"}), delivered);
    EXPECT_EQ(0, other->GetState(0));
    VZ_DELETE(mine, kMemCulling);
    VZ_DELETE(other, kMemCulling);
    // The sink is global and would keep receiving events in later tests.
    SetCullingGroupEventSink(nullptr);
}

TEST_F(CameraRenderGLESTest, ASecondCameraWithTheRightHalfViewportChangesOnlyThatHalf)
{
    ClearingCamera("Blue", ColorRGBAf(0, 0, 1, 1));
    // Depth 1 places this camera after the blue one at 0, so its clear comes second and, held to
    // its viewport, leaves the left half blue.
    Camera& red = ClearingCamera("Red", ColorRGBAf(1, 0, 0, 1), 1.0f);
    red.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    RenderFrame();
    for (int32_t x = 0; x < kSize; ++x)
        EXPECT_EQ(x < kSize / 2 ? kBlue : kRed, ReadBackBuffer(x, kSize / 2)) << x;
}

TEST_F(CameraRenderGLESTest, ATargetTextureCameraRendersBeforeEveryScreenCameraIntoItsTexture)
{
    // The depths are set against the expected order: by depth alone the screen camera at -5 would
    // start before the offscreen one at 10.
    Camera& screen = ClearingCamera("Screen", ColorRGBAf(0, 0, 1, 1), -5.0f);
    Camera& offscreen = ClearingCamera("Offscreen", ColorRGBAf(0, 1, 0, 1), 10.0f);
    RenderTexture& texture = NewTexture(16, 16);
    offscreen.SetTargetTexture(&texture);
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&offscreen, &screen}), s_Started);
    // Read takes the active target, so the texture has to be active for its two corners;
    // ReadBackBuffer then switches back.
    RenderTexture::SetActive(&texture);
    EXPECT_EQ(kGreen, Read(0, 0));
    EXPECT_EQ(kGreen, Read(15, 15));
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
}

TEST_F(CameraRenderGLESTest, SkyboxClearFlagsWithoutASkyboxMaterialClearEverything)
{
    Camera& camera = ClearingCamera("Sky", ColorRGBAf(1, 0, 0, 1));
    // No skybox material is set, so the frame falls back to the camera's red background.
    camera.SetClearFlags(1);
    RenderFrame();
    EXPECT_EQ(kRed, ReadBackBuffer(3, 3));
    // Depth-only (3) and nothing (4) leave the colour.
    for (int32_t flags : {3, 4})
    {
        camera.SetClearFlags(flags);
        RenderFrame();
        EXPECT_EQ((Pixel{255, 255, 255, 255}), ReadBackBuffer(3, 3)) << flags;
    }
}

TEST_F(CameraRenderGLESTest, EqualDepthsRenderInAddingOrderAndOtherDisplaysRenderNone)
{
    Camera& first = ClearingCamera("First", ColorRGBAf(1, 0, 0, 1));
    Camera& second = ClearingCamera("Second", ColorRGBAf(0, 0, 1, 1));
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&first, &second}), s_Started);
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
    // Re-adding the first moves it behind the other.
    first.SetDepth(0.0f);
    // Disabling takes the camera off the list and enabling appends it, behind the second.
    first.SetEnabled(false);
    first.SetEnabled(true);
    s_Started.clear();
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&second, &first}), s_Started);
    s_Started.clear();
    GetRenderManager().RenderCameras(1);
    EXPECT_TRUE(s_Started.empty());
}

TEST_F(CameraRenderGLESTest, WithoutCamerasAFrameRendersNothingAndLeavesTheLoopClosed)
{
    RenderFrame();
    EXPECT_TRUE(s_Started.empty());
    EXPECT_FALSE(GetRenderManager().IsInsideRenderLoop());
    EXPECT_EQ((Pixel{255, 255, 255, 255}), ReadBackBuffer(0, 0));
}

// A walk over an empty list renders nothing and builds no stack, but the changes waiting in the
// pending lists are applied at its end: cameras enabled meanwhile join their lists (a camera with
// a target texture the texture list), one enabled and disabled again joins none, and one disabled
// leaves its list; the walked list stays empty meanwhile, so each operation renders no camera.
TEST_F(CameraRenderGLESTest, AWalkOverNoCamerasStillAppliesThePendingChanges)
{
    RenderManager& manager = GetRenderManager();
    Camera& screen = ClearingCamera("Screen", ColorRGBAf(0, 0, 1, 1));
    Camera& offscreen = ClearingCamera("Offscreen", ColorRGBAf(0, 1, 0, 1));
    offscreen.SetTargetTexture(&NewTexture(16, 16));
    Camera& dropped = ClearingCamera("Dropped", ColorRGBAf(1, 0, 0, 1));
    // A new camera is enabled and listed from the start, so all three are disabled to begin the
    // walks with empty lists.
    for (Camera* camera : {&screen, &offscreen, &dropped})
        camera->SetEnabled(false);
    ASSERT_TRUE(manager.GetScreenCameras().empty());
    ASSERT_TRUE(manager.GetTextureCameras().empty());
    // With the loop flag raised by hand, enabling and disabling go to the pending lists, as they
    // would while a frame renders. The flag is down again before the walk under test begins.
    const auto pend = [&manager](const std::function<void()>& changes) {
        manager.SetInsideRenderLoop(true);
        changes();
        manager.SetInsideRenderLoop(false);
    };

    // The texture cameras' walk applies changes of both lists.
    pend([&] {
        screen.SetEnabled(true);
        dropped.SetEnabled(true);
        dropped.SetEnabled(false);
    });
    // The add left waiting is screen's: disabling dropped took its add back and left a removal in
    // its place.
    ASSERT_EQ(1u, manager.GetPendingAdds().size());
    ASSERT_EQ(1u, manager.GetPendingRemovals().size());
    manager.RenderOffscreenCameras();
    EXPECT_TRUE(s_Started.empty());
    EXPECT_FALSE(manager.IsInsideRenderLoop());
    EXPECT_TRUE(manager.GetPendingAdds().empty());
    EXPECT_TRUE(manager.GetPendingRemovals().empty());
    EXPECT_EQ(std::vector<InstanceID>{screen.GetInstanceID()}, Ids(manager.GetScreenCameras()));
    EXPECT_TRUE(manager.GetTextureCameras().empty());

    // The screen cameras' walk, its list empty again, likewise.
    screen.SetEnabled(false);
    RenderTexture::SetActive(nullptr);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    pend([&] { offscreen.SetEnabled(true); });
    manager.RenderCameras(0);
    EXPECT_TRUE(s_Started.empty());
    EXPECT_FALSE(manager.IsInsideRenderLoop());
    EXPECT_TRUE(manager.GetPendingAdds().empty());
    // The screen cameras' walk also applied the add meant for the texture list.
    EXPECT_EQ(std::vector<InstanceID>{offscreen.GetInstanceID()}, Ids(manager.GetTextureCameras()));
    EXPECT_TRUE(manager.GetScreenCameras().empty());
    EXPECT_EQ((Pixel{255, 255, 255, 255}), Read(0, 0)) << "nothing drew into the back buffer";

    pend([&] { offscreen.SetEnabled(false); });
    manager.RenderCameras(0);
    EXPECT_TRUE(s_Started.empty());
    EXPECT_TRUE(manager.GetPendingRemovals().empty());
    EXPECT_TRUE(manager.GetTextureCameras().empty());
}

TEST_F(CameraRenderGLESTest, ACameraEnabledDuringTheFrameJoinsTheListsAtItsEnd)
{
    Camera& first = ClearingCamera("First", ColorRGBAf(1, 0, 0, 1));
    Camera& late = ClearingCamera("Late", ColorRGBAf(0, 0, 1, 1), 1.0f);
    late.SetEnabled(false);
    // The hook runs inside the frame, so the enable is held back: late has depth 1 and would
    // follow first, yet it does not start in this frame and is listed afterwards.
    s_OnStart = [&late](Camera&) { late.SetEnabled(true); };
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&first}), s_Started);
    EXPECT_TRUE(GetRenderManager().GetPendingAdds().empty());
    EXPECT_EQ(2u, GetRenderManager().GetScreenCameras().size());
}

// The hook asks the camera to render while it is already rendering. The inner call logs the
// refusal and returns, and the outer render still clears to blue and drops its rendering flag.
TEST_F(CameraRenderGLESTest, RenderingACameraFromItsOwnRenderIsRefusedAndTheOuterRenderGoesOn)
{
    Camera& camera = ClearingCamera("Busy", ColorRGBAf(0, 0, 1, 1));
    TestConsoleCapture capture;
    s_OnStart = [](Camera& started) {
        s_OnStart = nullptr;
        started.StandaloneRender(kCameraRenderSetViewport, nullptr, nullptr, &Camera::DefaultPerformRenderFunction);
    };
    RenderFrame();
    EXPECT_NE(std::string::npos,
              capture.GetText().find("Attempting to render from camera 'Busy' that is currently being used to render. Create a copy "
                                     "of the camera (Camera.CopyFrom) if you wish to do this."));
    EXPECT_FALSE(camera.IsRendering());
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
}

TEST_F(CameraRenderGLESTest, AViewportShrunkToZeroBeforeTheDrawIsRefusedAndTheNextFrameRenders)
{
    Camera& camera = ClearingCamera("Shrunk", ColorRGBAf(0, 0, 1, 1));
    TestConsoleCapture capture;
    // Shrinks the viewport after the render was accepted and before it draws, so the refusal comes
    // from the check that follows the callback and the back buffer stays white.
    s_OnStart = [](Camera& started) { started.SetNormalizedViewportRect(Rectf(0, 0, 0, 0)); };
    RenderFrame();
    EXPECT_NE(std::string::npos,
              capture.GetText().find("After executing OnPreRender callback, Camera 'Shrunk' is no longer valid to use for rendering."));
    EXPECT_EQ((Pixel{255, 255, 255, 255}), ReadBackBuffer(0, 0));
    EXPECT_FALSE(camera.IsRendering());
    // Left in place, the hook would shrink the viewport again in the next frame.
    s_OnStart = nullptr;
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    RenderFrame();
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
}

TEST_F(CameraRenderGLESTest, AScriptRenderDuringTheFramesCullRefusesOnlyTheInnerCull)
{
    Camera& camera = ClearingCamera("Culler", ColorRGBAf(0, 0, 1, 1));
    // From z -10 the camera looks along +Z at the box around the origin, so the cull finds the
    // renderer and calls its hook.
    TransformOf(*camera.GetGameObject()).SetPosition(Vector3f(0, 0, -10));
    culling_test::TestRenderer renderer(culling_test::kPlainRendererType, 0, &GetRendererScene());
    renderer.Enter();
    ASSERT_GE(renderer.m_Handle, 0);
    GetRendererScene().GetBounds()[renderer.m_Handle] = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    GetRendererScene().GetNodes()[renderer.m_Handle].flags |= SceneNode::kWillRenderObject;
    int32_t calls = 0;
    renderer.m_OnWillRenderObject = [&camera, &calls]() {
        // Renders from inside the cull on the first call alone; a count of 1 at the end shows that
        // the refused inner cull never reached the renderer.
        if (calls++ == 0)
            camera.StandaloneRender(kCameraRenderSetViewport, nullptr, nullptr, &Camera::DefaultPerformRenderFunction);
    };
    TestConsoleCapture capture;
    RenderFrame();
    const std::string& text = capture.GetText();
    const std::string refusal = "Recursive culling with the same camera is not possible for camera with name 'Culler'.";
    const size_t found = text.find(refusal);
    EXPECT_NE(std::string::npos, found);
    // A second search past the first hit shows the refusal was logged once, so the outer cull was
    // not refused too.
    EXPECT_EQ(std::string::npos, text.find(refusal, found + 1));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
    // The renderer is a local, so it leaves the scene before it is destroyed.
    renderer.Leave();
}

namespace
{
class CameraCubemapGLESTest : public CameraRenderGLESTest
{
protected:
    void SetUp() override
    {
        CameraRenderGLESTest::SetUp();
        // The list outlives the fixture, and the tests count its entries.
        cubemap_test::FaceViews().clear();
        s_OnStart = [](Camera& camera) { cubemap_test::ClearAlongTheViewDirection(&camera); };
    }
    Cubemap& NewCubemap(int32_t side)
    {
        Cubemap& cube = Produce<Cubemap>();
        m_Objects.push_back(&cube);
        EXPECT_TRUE(cube.InitTexture(side, side, kFormatRGBA8_UNorm, 0, 1));
        return cube;
    }
    Camera& FaceCamera()
    {
        Camera& camera = ClearingCamera("Probe", ColorRGBAf(1, 1, 1, 1));
        // 60 differs from the 90 degrees a face needs, so the tests can tell whether the camera's
        // own angle came back.
        camera.SetFieldOfView(60.0f);
        return camera;
    }
};
} // namespace

TEST_F(CameraCubemapGLESTest, SixFacesRenderSquareAtNinetyDegreesAlongTheirAxesIntoACubemap)
{
    Camera& camera = FaceCamera();
    TransformOf(*camera.GetGameObject()).SetPosition(Vector3f(3, -2, 5));
    Cubemap& cube = NewCubemap(8);
    // 63 is binary 111111, one bit for each of the six faces.
    ASSERT_TRUE(camera.RenderToCubemap(&cube, 63));
    ASSERT_EQ(6u, cubemap_test::FaceViews().size());
    for (const cubemap_test::FaceView& view : cubemap_test::FaceViews())
    {
        EXPECT_EQ(90.0f, view.fieldOfView);
        EXPECT_EQ(1.0f, view.aspect);
    }
    const SharedTextureData* data = cube.GetSharedTextureData();
    ASSERT_NE(nullptr, data);
    // Texels 0, 27 and 63 are the first, one near the middle (row 3, column 3) and the last of 8 x
    // 8; at 4 bytes each, texel 27 starts at byte 108.
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t texel : {0, 27, 63})
        {
            const uint8_t* bytes = data->GetImageData(face) + texel * 4;
            EXPECT_EQ(cubemap_test::DirectionColour(face), Pixel(bytes, bytes + 4)) << face << " " << texel;
        }
    EXPECT_TRUE(cube.IsUploaded());
    // The faces used 90 degrees and aspect 1; both overrides and the target are undone, and the
    // aspect is implicit again rather than fixed at 1.
    EXPECT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_TRUE(camera.IsAspectImplicit());
    EXPECT_FALSE(camera.HasTargetTexture());
}

TEST_F(CameraCubemapGLESTest, AnEmptyMaskStillUsesATemporaryAndRestoresTheCamera)
{
    Camera& camera = FaceCamera();
    // An explicit aspect and a target of its own give the restore something to put back; the test
    // above covers the implicit case.
    camera.SetAspect(2.0f);
    RenderTexture& own = NewTexture(16, 16);
    camera.SetTargetTexture(&own);
    Cubemap& cube = NewCubemap(4);
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    const int32_t created = pool.GetCreatedCount();
    ASSERT_TRUE(camera.RenderToCubemap(&cube, 0));
    EXPECT_TRUE(cubemap_test::FaceViews().empty());
    EXPECT_EQ(created + 1, pool.GetCreatedCount());
    // The temporary went back to the pool: asking again reuses it.
    RenderTexture* again = pool.GetTempBufferBySize(4, 4, 2, RenderTextureDesc().colorFormat, 0, 1, 0);
    // A count that stays at one more than before means this request was served from the pool.
    EXPECT_EQ(created + 1, pool.GetCreatedCount());
    pool.ReleaseTempBuffer(again);
    EXPECT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_EQ(2.0f, camera.GetAspect());
    EXPECT_FALSE(camera.IsAspectImplicit());
    EXPECT_EQ(&own, camera.GetTargetTexture());
}

TEST_F(CameraCubemapGLESTest, TargetsThatCannotTakeTheFacesAreRefused)
{
    Camera& camera = FaceCamera();
    Cubemap& unreadable = NewCubemap(4);
    unreadable.SetIsReadable(false);
    RenderTexture& flat = NewTexture(8, 8);
    // A block-compressed cube cannot take read-back pixels.
    Cubemap& compressed = Produce<Cubemap>();
    m_Objects.push_back(&compressed);
    const uint32_t dxt1 = GetGraphicsFormat(10, false, kGammaColorSpace);
    ASSERT_TRUE(compressed.InitTexture(4, 4, dxt1, 0, 1));
    // Each target fails a different check: no CPU access, a format that cannot take the pixels, a
    // texture of the wrong shape, and null.
    struct Case
    {
        Texture* target;
        std::string message;
    };
    const Case cases[] = {
        {&unreadable, "Unable to render to cubemap for camera with name 'Probe'. Make sure it's marked as 'Readable'."},
        {&compressed,
         "Camera (Probe): Unsupported texture format for ReadPixels (" + std::string(GetFormatString(dxt1).c_str()) +
             ", 10). Use SystemInfo.IsFormatSupported(format, FormatUsage.ReadPixels) to check supported formats"},
        {&flat, "Render texture must be a cubemap for camera with name 'Probe'"},
        {nullptr, "A valid cubemap texture or render texture must be provided for camera with name 'Probe'."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so the count of one entry belongs to that case alone.
        ScopedLogCapture capture;
        EXPECT_FALSE(camera.RenderToCubemap(c.target, 63)) << c.message;
        ASSERT_EQ(1u, capture.GetEntries().size()) << c.message;
        EXPECT_EQ(c.message, capture.GetEntries()[0].message);
        EXPECT_EQ(camera.GetInstanceID(), capture.GetEntries()[0].instanceID);
    }
    EXPECT_TRUE(cubemap_test::FaceViews().empty());
    EXPECT_FALSE(unreadable.IsUploaded());
}

// For an eye, the faces turn with the camera, under the stereo cube keyword and the eye's index.
TEST_F(CameraCubemapGLESTest, AnEyesFacesTurnWithTheCameraUnderTheStereoKeyword)
{
    Camera& camera = FaceCamera();
    // A quarter turn about Y: the camera looks along +X.
    TransformOf(*camera.GetGameObject()).SetRotation(EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
    const int32_t keyword = GetShaderGlobalKeywordMap()->Create("STEREO_CUBEMAP_RENDER_ON");
    int32_t eyeIndex = 0;
    ASSERT_TRUE(FindBuiltinVector("vuzad_StereoEyeIndex", eyeIndex));
    std::vector<std::pair<bool, float>> seen;
    // Keyword and eye index are read while the face renders, since the keyword is off again once
    // the call returns.
    s_OnStart = [&](Camera& rendered) {
        cubemap_test::ClearAlongTheViewDirection(&rendered);
        seen.push_back({GetGlobalPassContext().keywords.IsEnabled(keyword), GetBuiltinVector(eyeIndex).x});
    };
    struct Case
    {
        int32_t eye;
        int32_t colour; // the direction colour face +Z shows
    };
    // The mask 1 << 4 renders one face, +Z. For eye 1 it turns with the camera and shows colour 0,
    // that of +X; for eye 2 it ignores the turn and shows its own colour 4.
    for (const Case& c : {Case{1, 0}, Case{2, 4}})
    {
        seen.clear();
        Cubemap& cube = NewCubemap(4);
        ASSERT_TRUE(camera.RenderToCubemap(&cube, 1 << 4, nullptr, nullptr, 1, c.eye));
        const uint8_t* bytes = cube.GetSharedTextureData()->GetImageData(4);
        EXPECT_EQ(cubemap_test::DirectionColour(c.colour), Pixel(bytes, bytes + 4)) << c.eye;
        ASSERT_EQ(1u, seen.size());
        // The keyword is on for eye 1 and off for eye 2; the eye index is compared for eye 1,
        // where it has to be 1.
        EXPECT_EQ(c.eye != 2, seen[0].first) << c.eye;
        if (c.eye != 2)
        {
            EXPECT_EQ(float(c.eye), seen[0].second);
        }
        EXPECT_FALSE(GetGlobalPassContext().keywords.IsEnabled(keyword));
    }
}

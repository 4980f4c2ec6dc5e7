// Cameras rendered by the render manager on the OpenGL ES device, read back from llvmpipe: clears
// of the back buffer and of target textures, the order of the frame's cameras, and the refusals
// of the render entry points.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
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

void RecordStart(Camera* camera)
{
    s_Started.push_back(camera);
    if (s_OnStart)
        s_OnStart(*camera);
}

class CameraRenderGLESTest : public GfxDeviceGLESTest, public CameraTestObjects
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        SetGfxDevice(m_Device);
        InitializeJobSystem();
        Begin();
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
    void TearDown() override
    {
        GlobalCallbacks::Get().member47.Unregister(&RecordStart);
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
        Camera& camera = NewCamera(name);
        camera.SetClearFlags(2);
        camera.SetBackgroundColor(color);
        camera.SetDepth(depth);
        camera.SetHDR(false);
        return camera;
    }
    // Paints the back buffer white, then renders a frame's cameras as the player does.
    void RenderFrame()
    {
        RenderTexture::SetActive(nullptr);
        m_Device->DisableScissor();
        m_Device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        GetRenderManager().RenderOffscreenCameras();
        RenderTexture::SetActive(nullptr);
        GetRenderManager().RenderCameras(0);
    }
    Pixel Read(int32_t x, int32_t y)
    {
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
    for (int32_t y = 0; y < kSize; y += kSize / 4)
        for (int32_t x = 0; x < kSize; x += kSize / 4)
            EXPECT_EQ(kBlue, ReadBackBuffer(x, y)) << x << "," << y;
    EXPECT_EQ(kBlue, ReadBackBuffer(kSize - 1, kSize - 1));
}

// Each camera's cull culls the culling groups first: the group of the rendered camera hears of
// the sphere in front of it, a group of another camera hears nothing.
TEST_F(CameraRenderGLESTest, ACameraCullSendsItsCullingGroupsEvents)
{
    static std::vector<std::string> delivered;
    delivered.clear();
    SetCullingGroupEventSink([](CullingGroup& group, const CullingGroupEvent* events, int32_t count) {
        std::string text = std::to_string(group.GetTargetCamera() == kInstanceIDNone ? -1 : 1) + ":";
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(events[i].index) + "=" + std::to_string(events[i].currentState);
        delivered.push_back(text);
    });
    Camera& camera = ClearingCamera("Grouped", ColorRGBAf(0, 0, 1, 1));
    Vector4f spheres[2] = {{0, 0, 5, 0.5f}, {0, 0, -5, 0.5f}};
    CullingGroup* mine = VZ_NEW(CullingGroup, kMemCulling)();
    mine->SetBoundingSpheres(spheres, 2);
    mine->SetTargetCamera(camera.GetInstanceID());
    CullingGroup* other = VZ_NEW(CullingGroup, kMemCulling)();
    other->SetBoundingSpheres(spheres, 2);
    RenderFrame();
    EXPECT_EQ((std::vector<std::string>{"1: 0=128", "1:"}), delivered);
    EXPECT_EQ(0, other->GetState(0));
    VZ_DELETE(mine, kMemCulling);
    VZ_DELETE(other, kMemCulling);
    SetCullingGroupEventSink(nullptr);
}

TEST_F(CameraRenderGLESTest, ASecondCameraWithTheRightHalfViewportChangesOnlyThatHalf)
{
    ClearingCamera("Blue", ColorRGBAf(0, 0, 1, 1));
    Camera& red = ClearingCamera("Red", ColorRGBAf(1, 0, 0, 1), 1.0f);
    red.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    RenderFrame();
    for (int32_t x = 0; x < kSize; ++x)
        EXPECT_EQ(x < kSize / 2 ? kBlue : kRed, ReadBackBuffer(x, kSize / 2)) << x;
}

TEST_F(CameraRenderGLESTest, ATargetTextureCameraRendersBeforeEveryScreenCameraIntoItsTexture)
{
    Camera& screen = ClearingCamera("Screen", ColorRGBAf(0, 0, 1, 1), -5.0f);
    Camera& offscreen = ClearingCamera("Offscreen", ColorRGBAf(0, 1, 0, 1), 10.0f);
    RenderTexture& texture = NewTexture(16, 16);
    offscreen.SetTargetTexture(&texture);
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&offscreen, &screen}), s_Started);
    RenderTexture::SetActive(&texture);
    EXPECT_EQ(kGreen, Read(0, 0));
    EXPECT_EQ(kGreen, Read(15, 15));
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
}

TEST_F(CameraRenderGLESTest, SkyboxClearFlagsWithoutASkyboxMaterialClearEverything)
{
    Camera& camera = ClearingCamera("Sky", ColorRGBAf(1, 0, 0, 1));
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

TEST_F(CameraRenderGLESTest, ACameraEnabledDuringTheFrameJoinsTheListsAtItsEnd)
{
    Camera& first = ClearingCamera("First", ColorRGBAf(1, 0, 0, 1));
    Camera& late = ClearingCamera("Late", ColorRGBAf(0, 0, 1, 1), 1.0f);
    late.SetEnabled(false);
    s_OnStart = [&late](Camera&) { late.SetEnabled(true); };
    RenderFrame();
    EXPECT_EQ((std::vector<Camera*>{&first}), s_Started);
    EXPECT_TRUE(GetRenderManager().GetPendingAdds().empty());
    EXPECT_EQ(2u, GetRenderManager().GetScreenCameras().size());
}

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
    s_OnStart = [](Camera& started) { started.SetNormalizedViewportRect(Rectf(0, 0, 0, 0)); };
    RenderFrame();
    EXPECT_NE(std::string::npos,
              capture.GetText().find("After executing OnPreRender callback, Camera 'Shrunk' is no longer valid to use for rendering."));
    EXPECT_EQ((Pixel{255, 255, 255, 255}), ReadBackBuffer(0, 0));
    EXPECT_FALSE(camera.IsRendering());
    s_OnStart = nullptr;
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    RenderFrame();
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
}

TEST_F(CameraRenderGLESTest, AScriptRenderDuringTheFramesCullRefusesOnlyTheInnerCull)
{
    Camera& camera = ClearingCamera("Culler", ColorRGBAf(0, 0, 1, 1));
    TransformOf(*camera.GetGameObject()).SetPosition(Vector3f(0, 0, -10));
    culling_test::TestRenderer renderer(culling_test::kPlainRendererType, 0, &GetRendererScene());
    renderer.Enter();
    ASSERT_GE(renderer.m_Handle, 0);
    GetRendererScene().GetBounds()[renderer.m_Handle] = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    GetRendererScene().GetNodes()[renderer.m_Handle].flags |= SceneNode::kWillRenderObject;
    int32_t calls = 0;
    renderer.m_OnWillRenderObject = [&camera, &calls]() {
        if (calls++ == 0)
            camera.StandaloneRender(kCameraRenderSetViewport, nullptr, nullptr, &Camera::DefaultPerformRenderFunction);
    };
    TestConsoleCapture capture;
    RenderFrame();
    const std::string& text = capture.GetText();
    const std::string refusal = "Recursive culling with the same camera is not possible for camera with name 'Culler'.";
    const size_t found = text.find(refusal);
    EXPECT_NE(std::string::npos, found);
    EXPECT_EQ(std::string::npos, text.find(refusal, found + 1));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(kBlue, ReadBackBuffer(0, 0));
    renderer.Leave();
}

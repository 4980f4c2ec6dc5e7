/*
 * Runs canvases through placement, order rebuild, the manager's frame steps, drawing and the
 * rectangle utility, with test doubles for screen, device and cameras. The fixture installs a
 * device that logs its calls as text and a shader pass function that records the clip keyword, so
 * the tests compare strings and flags instead of pixels. Batches are written straight into a
 * canvas's batch data, and the fixture owns the materials and property sheets behind them.
 * Reference counts matter throughout: batch data and emitted renderers hold the sheets too, so
 * TearDown lets go in a fixed order.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Modules/UI/EngineCanvasServices.h"
#include "Modules/UI/RectTransformUtility.h"
#include "Modules/UI/UITestSupport.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/RectTransform.h"

using namespace UI;

namespace
{
constexpr const char* kClip = "VUZAD_UI_CLIP_RECT";

// The overlay tests derive their numbers from this fixed size; the centre of 1024 by 768 is (512,
// 384).
class TestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
};

// The draw sink: every draw with the debug groups around it, and whether the clip keyword was on
// for each applied pass.
class DrawSink : public RecordingGfxDevice
{
public:
    void PushDebugGroup(const ProfilerMarker& marker) override { Log("Push", marker.GetName()); }
    void PopDebugGroup() override { Log("Pop"); }
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t, GfxBuffer* const* vertexBuffers, const uint32_t*, int32_t streamCount,
                                const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        // Logs the start byte of the first range, which is what tells the sub-batches of one
        // canvas apart in the log.
        Log("Draw", Id(indexBuffer), Id(vertexBuffers[0]), streamCount, rangeCount, ranges[0].firstIndexByte);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // Held through unique pointers, so the addresses already handed out stay valid when the
        // vector grows.
        m_Declarations.push_back(std::make_unique<RecordingVertexDeclaration>(layout));
        return m_Declarations.back().get();
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override { Log("Sheet", sheet.GetEntryCount()); }
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : m_Calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                out.push_back(call);
        return out;
    }
    std::vector<std::unique_ptr<RecordingVertexDeclaration>> m_Declarations;
};

// Globals, because the pass function is a plain function pointer and cannot reach the fixture.
// SetUp clears this record, or a test would see the passes of the one before.
std::vector<bool> s_ClipOnAtPass;
// Created by the first NewMaterial and then shared by later tests. It is not entered in m_Objects,
// so TearDown leaves it alive.
Shader* s_Shader = nullptr;

int32_t RecordClipKeyword(Shader& shader, int32_t, int32_t, uint32_t, const ShaderPropertySheet&, ShaderPassContext& context, int32_t)
{
    s_ClipOnAtPass.push_back(IsKeywordEnabled(shader.GetKeywordSpace(), context.keywords, kClip));
    // A fixed mask; the batch renderer test hands the same value to the node's execute callback.
    return int32_t(1u | 8u | 16u);
}

class CanvasPipelineTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SetScreenManager(&m_Screen);
        SetGfxDevice(&m_Device);
        // A context that already exists is left alone, and the flag makes TearDown destroy just
        // the one created here.
        if (!HasGlobalPassContext())
        {
            CreateGlobalPassContext();
            m_CreatedContext = true;
        }
        SetApplyShaderPassFunction(&RecordClipKeyword);
        s_ClipOnAtPass.clear();
    }
    void TearDown() override
    {
        // Emitted renderers go first, since they hold references to sheets and geometry buffers.
        // The canvases' batch data follows, then the fixture's own reference to each sheet, and
        // the objects after that.
        m_Render.ClearRenderers();
        // FillBatches enters a canvas once per call, so a canvas filled twice is released twice
        // and the second Release must find nothing left to free.
        for (Canvas* canvas : m_FilledCanvases)
            canvas->GetBatchData().Release();
        for (ShaderPropertySheet* sheet : m_Sheets)
            sheet->Release();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetApplyShaderPassFunction(nullptr);
        if (m_CreatedContext)
            DestroyGlobalPassContext();
        SetGfxDevice(nullptr);
        SetScreenManager(nullptr);
        UITest::TearDown();
    }

    // The render mode is written as a serialized field after the component exists, so the canvas
    // starts in its default mode and then changes.
    Canvas& NewCanvas(const char* name, int32_t mode, GameObject* parent = nullptr)
    {
        Canvas& canvas = AddCanvas(NewUIObject(name, parent));
        SetCanvasFields(canvas, {{"m_RenderMode", double(mode)}});
        return canvas;
    }
    // A camera on its own game object, resolvable by that object's instance ID.
    Camera* NewCamera(GameObject& gameObject, TestUICamera camera = TestUICamera())
    {
        // Overwrites the transform in the passed camera, so that moving the game object moves the
        // view.
        camera.transform = gameObject.QueryTransform();
        return m_Render.AddCamera(gameObject.GetInstanceID(), camera);
    }
    void UseCamera(Canvas& canvas, GameObject& camera, float planeDistance = 100.0f)
    {
        // Mode, camera and distance go in with one call, so the canvas is not left in camera mode
        // with an old camera between separate writes.
        SetCanvasFields(canvas,
                        {{"m_RenderMode", double(Canvas::kScreenSpaceCamera)},
                         {"m_Camera/m_FileID", double(camera.GetInstanceID())},
                         {"m_PlaneDistance", double(planeDistance)}});
    }
    Material& NewMaterial()
    {
        if (s_Shader == nullptr)
        {
            s_Shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
            s_Shader->SetName("Test/UI");
            ShaderImpl* impl = VZ_NEW(ShaderImpl, kMemShader)();
            // One subshader with one pass, so the keyword record gains one entry for each time a
            // material is applied.
            impl->subShaderPassCounts = {1};
            s_Shader->SetShaderImpl(impl);
        }
        Material* material = Material::CreateMaterial(s_Shader, 0);
        m_Objects.push_back(material);
        return *material;
    }
    ShaderPropertySheet* NewSheet(float useClipRect)
    {
        // The new sheet's first reference belongs to the fixture and is given back in TearDown. It
        // holds a single property, which is why the log shows "Sheet(1)".
        ShaderPropertySheet* sheet = VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        sheet->SetFloat(FastPropertyName("_UseClipRect").index, 0, useClipRect);
        m_Sheets.push_back(sheet);
        return sheet;
    }
    // Gives the canvas one batch of the material per entry of sheets (one sub-batch each), its
    // buffers and bounds, as the batch jobs would.
    void FillBatches(Canvas& canvas, Material& material, const std::vector<std::vector<ShaderPropertySheet*>>& batches)
    {
        CanvasBatchData& data = canvas.GetBatchData();
        data.EnsureGeometryBuffers(4, 6, 0);
        for (const std::vector<ShaderPropertySheet*>& sheets : batches)
        {
            // The first sub-batch index is the current length, so the batch must be added before
            // its sub-batches. Lists of two and one sheets give batches that start at 0 and 2.
            data.batches.push_back({0, material.GetInstanceID(), int32_t(data.subBatches.size()), int32_t(sheets.size())});
            for (ShaderPropertySheet* sheet : sheets)
            {
                CanvasSubBatch subBatch;
                subBatch.properties = sheet;
                // A reference for the sub-batch, which releasing the batch data gives back.
                // Without it, that release would use up the fixture's own reference.
                sheet->AddRef();
                // Six indices of two bytes take 12 bytes, so the sub-batches start at 0, 12 and
                // 24.
                subBatch.range.firstIndexByte = uint32_t(data.subBatches.size()) * 12;
                subBatch.range.indexCount = 6;
                data.subBatches.push_back(subBatch);
            }
        }
        data.bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(10.0f, 10.0f, 0.0f));
        // The bounds were written directly into the data, so the canvas has to be told that its
        // combined bounds no longer match.
        canvas.SetCombinedBoundsStale();
        m_FilledCanvases.push_back(&canvas);
    }

    TestCanvasRenderServices m_Render;
    TestScreen m_Screen;
    DrawSink m_Device;
    bool m_CreatedContext = false;
    std::vector<Object*> m_Objects;
    std::vector<ShaderPropertySheet*> m_Sheets;
    std::vector<Canvas*> m_FilledCanvases;
};

// ------------------------------------------------------------------------------------------
// Placement

TEST_F(CanvasPipelineTest, AnOverlayRootFillsItsDisplayAtItsScaleFactor)
{
    Canvas& canvas = NewCanvas("Overlay", Canvas::kScreenSpaceOverlay);
    canvas.SetScaleFactor(2.0f);
    Manager().UpdateCanvasTransforms();
    RectTransform& rect = static_cast<RectTransform&>(TransformOf(*canvas.GetGameObject()));
    // At scale 2 the rectangle needs half the pixels: 1024 / 2 = 512 and 768 / 2 = 384. The
    // position below shows the same figures for another reason, as it is the screen's centre in
    // pixels.
    EXPECT_EQ(Vector2f(512.0f, 384.0f), rect.GetSizeDelta());
    EXPECT_EQ(Vector3f(512.0f, 384.0f, 0.0f), rect.GetPosition());
    EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), rect.GetLocalScale());
}

TEST_F(CanvasPipelineTest, ACameraCanvasTakesItsSizeFromTheViewAtItsPlaneDistance)
{
    struct Case
    {
        Rectf pixels;
        Vector2f sizeDelta;
        float scale;
    };
    // Of a zero-height pixel rectangle the canvas takes the rectangle as it is, one unit a pixel.
    const float unitsPerPixel = 2.0f * 100.0f * std::tan(30.0f * 3.14159265f / 180.0f) / 600.0f;
    // With a half angle of 30 degrees the view at distance 100 is about 115.47 units high. Spread
    // over 600 pixels that makes a scale of about 0.19245, while the size delta stays in pixels.
    for (const Case& c : {Case{Rectf(0, 0, 300, 0), Vector2f(300, 0), 1.0f}, Case{Rectf(0, 0, 800, 600), Vector2f(800, 600), unitsPerPixel}})
    {
        GameObject& cameraObject = NewUIObject("Camera");
        TestUICamera view;
        view.pixelRect = c.pixels;
        NewCamera(cameraObject, view);
        Canvas& canvas = NewCanvas("Canvas", Canvas::kScreenSpaceOverlay);
        UseCamera(canvas, cameraObject);
        // The expectations below mean something only if the camera was resolved and the canvas
        // really is in camera mode.
        ASSERT_EQ(Canvas::kScreenSpaceCamera, canvas.GetEffectiveRenderMode());
        // True includes the placement in front of the camera, which the manager's own transform
        // step leaves out by passing false.
        canvas.UpdateCanvasRectTransform(true);
        RectTransform& rect = static_cast<RectTransform&>(TransformOf(*canvas.GetGameObject()));
        EXPECT_NEAR(c.sizeDelta.x, rect.GetSizeDelta().x, 0.01f);
        EXPECT_NEAR(c.sizeDelta.y, rect.GetSizeDelta().y, 0.01f);
        EXPECT_NEAR(c.scale, rect.GetLocalScale().x, 1e-5f);
        // Placed at the plane distance along the camera's view.
        EXPECT_NEAR(100.0f, rect.GetPosition().z, 1e-3f);
    }
}

TEST_F(CanvasPipelineTest, ACanvasThatIsAnAncestorOfItsCameraStaysWhereItIs)
{
    Canvas& canvas = NewCanvas("Canvas", Canvas::kScreenSpaceOverlay);
    // The camera hangs below the canvas, so moving the canvas would carry the camera along and the
    // target would shift with each placement.
    GameObject& cameraObject = NewUIObject("Camera", canvas.GetGameObject());
    NewCamera(cameraObject);
    UseCamera(canvas, cameraObject);
    Transform& transform = TransformOf(*canvas.GetGameObject());
    transform.SetPosition(Vector3f(5.0f, 6.0f, 7.0f));
    canvas.PlaceInFrontOfCamera();
    EXPECT_EQ(Vector3f(5.0f, 6.0f, 7.0f), transform.GetPosition());
}

TEST_F(CanvasPipelineTest, BucketSizeFollowsTheRectangleAndIs120WithoutOne)
{
    // Produced without a game object, hence without a rectangle to measure. It goes into m_Objects
    // because no game object will destroy it.
    Canvas* detached = static_cast<Canvas*>(Object::Produce(nullptr, &Canvas::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    m_Objects.push_back(detached);
    EXPECT_EQ(120, detached->ComputeBucketSize());
    Canvas& canvas = NewCanvas("World", Canvas::kWorldSpace);
    static_cast<RectTransform&>(TransformOf(*canvas.GetGameObject())).SetSizeDelta(Vector2f(1000.0f, 500.0f));
    EXPECT_EQ(100, canvas.ComputeBucketSize());
}

TEST_F(CanvasPipelineTest, AnOrderRebuildRecordsRenderersAndOnlyTheNestedCanvasesThatDraw)
{
    Canvas& root = NewCanvas("Root", Canvas::kScreenSpaceOverlay);
    CanvasRenderer& first = AddRenderer(NewUIObject("First", root.GetGameObject()));
    Canvas& drawing = AddCanvas(NewUIObject("Drawing", root.GetGameObject()));
    CanvasRenderer& second = AddRenderer(NewUIObject("Second", drawing.GetGameObject()));
    Canvas& empty = AddCanvas(NewUIObject("Empty", root.GetGameObject()));
    ASSERT_TRUE(IsNestedIn(drawing, root));
    ASSERT_TRUE(IsNestedIn(empty, root));
    root.MarkDirty();
    drawing.MarkDirty();
    // The root goes first, since its pass decides where the nested canvas stands before that
    // canvas orders its own renderers.
    root.UpdateRendererOrder();
    drawing.UpdateRendererOrder();
    UIRendererRecordList& list = root.GetRecordList();
    // One record for the first renderer and one for the canvas that has a renderer. The empty
    // canvas gets none, which its order index of -1 shows.
    ASSERT_EQ(2u, list.GetRecordCount());
    EXPECT_EQ(0, list.GetRecord(0).isNestedCanvas);
    EXPECT_EQ(1, list.GetRecord(1).isNestedCanvas);
    EXPECT_EQ(0.0f, drawing.GetOrderIndex());
    EXPECT_EQ(-1.0f, empty.GetOrderIndex());
    // Depths follow the drawing order through the nested canvas.
    EXPECT_EQ(0, first.GetAbsoluteDepth());
    EXPECT_EQ(1, second.GetAbsoluteDepth());
    // Rebuilding the order uses up its own request and leaves behind the one to regenerate the
    // batches.
    EXPECT_NE(0, list.flags & UIRendererRecordList::kRegenerateBatches);
    EXPECT_EQ(0, list.flags & UIRendererRecordList::kRebuildOrder);
}

// A renderer read with its scene wakes without naming a canvas; the order rebuild still finds it
// under its nearest canvas and gives it a record and a depth.
TEST_F(CanvasPipelineTest, AnOrderRebuildTakesInARendererThatNamedNoCanvas)
{
    Canvas& root = NewCanvas("Root", Canvas::kScreenSpaceOverlay);
    CanvasRenderer& loaded = AddRenderer(NewUIObject("Loaded", root.GetGameObject()));
    // Brings about the state of a renderer that woke without naming a canvas.
    loaded.SetCanvas(nullptr);
    root.MarkDirty();
    root.UpdateRendererOrder();
    EXPECT_EQ(1u, root.GetRecordList().GetRecordCount());
    EXPECT_TRUE(loaded.GetMainHandle().IsAttached());
    EXPECT_EQ(0, loaded.GetAbsoluteDepth());
}

// ------------------------------------------------------------------------------------------
// The manager

TEST_F(CanvasPipelineTest, CameraCanvasesSortFartherFirstAndAnUnlistedCanvasOrdersLast)
{
    GameObject& cameraObject = NewUIObject("Camera");
    NewCamera(cameraObject);
    Canvas& near = NewCanvas("Near", Canvas::kWorldSpace);
    Canvas& far = NewCanvas("Far", Canvas::kWorldSpace);
    UseCamera(near, cameraObject, 50.0f);
    UseCamera(far, cameraObject, 100.0f);
    // The canvas was listed when it was created, so this second add must change nothing and the
    // count stays at two.
    Manager().AddCanvas(near);
    EXPECT_EQ(2u, Manager().GetCanvases().size());
    Manager().SortCanvases();
    // The list was in creation order, near before far; sorting puts distance 100 ahead of 50.
    EXPECT_EQ(&far, Manager().GetCanvases()[0]);
    EXPECT_EQ(&near, Manager().GetCanvases()[1]);
    Manager().RemoveCanvas(near);
    // With one canvas left in the list, the position reported for an absent one is the list's
    // length, 1.
    EXPECT_EQ(1, near.GetRenderOrder());
    // Listed again, so that the canvas is torn down in the state it was created in.
    Manager().AddCanvas(near);
}

TEST_F(CanvasPipelineTest, OverlaysDrawOnlyOnTheirDisplayAndAnEmptyDisplayIsLeftAlone)
{
    // The zero size of display 0 is not used, as that display takes its size from the screen
    // manager.
    m_Render.displays = {Vector2f(0, 0), Vector2f(640, 480)};
    Canvas& second = NewCanvas("Second", Canvas::kScreenSpaceOverlay);
    SetCanvasFields(second, {{"m_TargetDisplay", 1.0}});
    Material& material = NewMaterial();
    FillBatches(second, material, {{NewSheet(0.0f)}});
    // The one overlay targets display 1, so display 0 must see no clear, viewport or draw at all.
    Manager().RenderOverlays(0);
    EXPECT_TRUE(m_Device.Only("Clear").empty());
    EXPECT_TRUE(m_Device.Only("SetViewport").empty());
    EXPECT_TRUE(m_Device.Only("Draw").empty());

    Manager().RenderOverlays(1);
    EXPECT_EQ((std::vector<std::string>{"Clear(4, 0, 0, 0, 0, 1, 0)"}), m_Device.Only("Clear"));
    EXPECT_EQ((std::vector<std::string>{"SetViewport(0, 0, 640, 480)"}), m_Device.Only("SetViewport"));
    EXPECT_EQ(1u, m_Device.Only("Draw").size());
    // The overlay's screen parameters are the viewport's.
    int32_t screenParams = -1;
    // The index is asserted before use, since the vector cannot be read without it.
    ASSERT_TRUE(FindBuiltinVector("_ScreenParams", screenParams));
    const Vector4f params = GetBuiltinVector(screenParams);
    EXPECT_EQ((std::vector<float>{640.0f, 480.0f, 1.0f + 1.0f / 640.0f, 1.0f + 1.0f / 480.0f}),
              (std::vector<float>{params.x, params.y, params.z, params.w}));
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search goes on one character after each hit, so overlapping matches would count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(CanvasPipelineTest, AnOverlayCanvasWarnsOnceWhileVRIsActiveUntilTheWarningIsRearmed)
{
    m_Render.vrActive = true;
    NewCanvas("Menu", Canvas::kScreenSpaceOverlay);
    // Drops whatever was logged while the canvas was set up. From here the text grows through the
    // whole test, so the later count of 2 includes the first warning.
    m_Console.Clear();
    const std::string warning = "A Canvas named \"Menu\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This "
                                "Canvas will continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?";
    Manager().RenderOverlays(0);
    Manager().RenderOverlays(0);
    EXPECT_EQ(1u, Occurrences(m_Console.GetText(), warning));
    Manager().ResetVRWarning();
    Manager().RenderOverlays(0);
    EXPECT_EQ(2u, Occurrences(m_Console.GetText(), warning));
}

// The first argument is the user data given at registration; the two cameras after it are the same
// one.
void CountCamera(void* count, Camera*, Camera*)
{
    ++*static_cast<int*>(count);
}

TEST_F(CanvasPipelineTest, CameraCallbacksRunAfterEmissionAndTheArrayRefusesThe129th)
{
    CanvasManager::CameraCallbacks& callbacks = Manager().GetCameraCallbacks();
    int count = 0;
    // Fills the array to its limit, so the registration after this loop is the one that has to be
    // refused.
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        callbacks.Register(nullptr, &CountCamera, &count);
    m_Console.Clear();
    callbacks.Register(nullptr, &CountCamera, &count);
    EXPECT_TRUE((m_Console.GetText().find("Callback registration failed. Increase kMaxCallback.") != std::string::npos));
    GameObject& cameraObject = NewUIObject("Camera");
    Camera* camera = NewCamera(cameraObject);
    // Goes through the event the manager hooked, which emits the canvases for this camera and then
    // raises the callbacks. A total of exactly kMaxCallback shows that the refused one did not get
    // in.
    GlobalCallbacks::Get().member48.Invoke(camera);
    EXPECT_EQ(int(kMaxCallback), count);
    // The callbacks point at a local variable, so leaving them registered would leave pointers
    // into a finished function.
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        callbacks.Unregister(&CountCamera, &count);
}

TEST_F(CanvasPipelineTest, TheManagerFillsThePlayerLoopsCanvasSlots)
{
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const char* step : {"EarlyUpdate/UpdateCanvasRectTransform", "PostLateUpdate/UpdateCanvasRectTransform"})
        EXPECT_NE(nullptr, callbacks.stepFunctions[FindPlayerLoopStep(step)]) << step;
    EXPECT_NE(nullptr, callbacks.canvasUpdateFirst);
    EXPECT_NE(nullptr, callbacks.canvasUpdateSecond);
    EXPECT_NE(nullptr, callbacks.canvasGeometryFirst);
    EXPECT_NE(nullptr, callbacks.displayOverlayRender);
    // The transform step places an overlay canvas.
    Canvas& canvas = NewCanvas("Overlay", Canvas::kScreenSpaceOverlay);
    // Moved away first, so that finding the canvas at the screen centre proves the step did the
    // work.
    TransformOf(*canvas.GetGameObject()).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    callbacks.stepFunctions[FindPlayerLoopStep("EarlyUpdate/UpdateCanvasRectTransform")]();
    EXPECT_EQ(Vector3f(512.0f, 384.0f, 0.0f), TransformOf(*canvas.GetGameObject()).GetPosition());
}

// ------------------------------------------------------------------------------------------
// Drawing

TEST_F(CanvasPipelineTest, OverlayDrawsSetTheClipKeywordPerBatchAndLeaveTheMaterialAsFound)
{
    Canvas& canvas = NewCanvas("Overlay", Canvas::kScreenSpaceOverlay);
    Material& plain = NewMaterial();
    Material& enabled = NewMaterial();
    enabled.EnableKeyword(kClip);
    // A clipped batch of a material without the keyword, then an unclipped one of a material
    // that has it.
    CanvasBatchData& data = canvas.GetBatchData();
    // The second call appends to the same batch data, so the canvas ends up with a batch of two
    // sub-batches and a batch of one.
    FillBatches(canvas, plain, {{NewSheet(0.0f), NewSheet(1.0f)}});
    FillBatches(canvas, enabled, {{NewSheet(0.0f)}});
    ASSERT_EQ(2u, data.batches.size());
    canvas.RenderOverlays();
    // One clipping sheet turns the keyword on for its whole batch, and the other batch has it
    // turned off although its material enables it. Two entries for three draws show that the pass
    // is applied once per batch.
    EXPECT_EQ((std::vector<bool>{true, false}), s_ClipOnAtPass);
    EXPECT_FALSE(plain.IsKeywordEnabled(kClip));
    EXPECT_TRUE(enabled.IsKeywordEnabled(kClip));
    EXPECT_EQ(3u, m_Device.Only("Draw").size());
}

TEST_F(CanvasPipelineTest, ABatchRendererDrawsEachSubBatchInItsOwnMarker)
{
    Canvas& canvas = NewCanvas("World", Canvas::kWorldSpace);
    Material& material = NewMaterial();
    // Enabled on purpose: none of the sheets clips, so the node below has to capture the keyword
    // as off.
    material.EnableKeyword(kClip);
    FillBatches(canvas, material, {{NewSheet(0.0f), NewSheet(0.0f), NewSheet(0.0f)}});
    GameObject& cameraObject = NewUIObject("Camera");
    Camera* camera = NewCamera(cameraObject);
    // Only the display list is filled, matching the flag passed to the emission.
    m_Render.lists[CanvasRenderServices::kDisplayCameras] = {camera};
    Manager().EmitGeometryForCameras(CanvasManager::kEmitDisplayCameras, -1);
    ASSERT_EQ(1u, m_Render.emitted.size());
    EXPECT_EQ(camera, m_Render.emitted[0].camera);
    // The cast relies on canvases emitting this renderer type for their batches.
    auto& renderer = *static_cast<CanvasBatchIntermediateRenderer*>(m_Render.emitted[0].renderer);
    EXPECT_EQ(3u, renderer.GetSubBatches().size());
    EXPECT_EQ(0xFFFFF00080008000ull, renderer.GetSortingData(0));

    PageAllocator pages("CanvasNodes", kMemTempAlloc);
    PageBumpAllocator allocator;
    allocator.Initialize(pages);
    RenderNode node = {};
    RenderNodeAddArgs args = {0, 0, &allocator, nullptr};
    ASSERT_EQ(0u, renderer.FillRenderNode(node, args));
    // The node captured the material with the keyword off (the batch does not clip); the
    // material itself still has it.
    EXPECT_FALSE(IsKeywordEnabled(s_Shader->GetKeywordSpace(), node.materials[0].sharedData->keywords, kClip));
    EXPECT_TRUE(material.IsKeywordEnabled(kClip));

    // Forgets the calls made during setup, so the exact comparison covers the execute callback
    // alone.
    m_Device.m_Calls.clear();
    node.executeCallback(&node, 0, 1u | 8u | 16u, 0);
    const std::string draw = "Draw(buffer 12, buffer 96, 1, 1, ";
    EXPECT_EQ((std::vector<std::string>{"Push(Canvas.RenderSubBatch)",
                                        "Sheet(1)",
                                        draw + "0)",
                                        "Pop()",
                                        "Push(Canvas.RenderSubBatch)",
                                        "Sheet(1)",
                                        draw + "12)",
                                        "Pop()",
                                        "Push(Canvas.RenderSubBatch)",
                                        "Sheet(1)",
                                        draw + "24)",
                                        "Pop()"}),
              m_Device.m_Calls);
    // The node's own clean-up runs first, then its references are released. The pages go last,
    // because the node was filled from their allocator.
    node.cleanupCallback(&node, 0);
    ReleaseRenderNodeReferences(node);
    pages.ReleaseAll();
}

// Over the engine's cameras: a camera canvas in front of its camera at its plane distance; its
// batch joins that camera's intermediate renderers only, a world canvas's batch those of every
// display camera.
TEST_F(CanvasPipelineTest, TheEnginesCamerasTakeTheBatchesOfTheirCanvases)
{
    CameraCanvasRenderServices engine;
    // Replaces the fixture's services with those of the engine for this test. The object is a
    // local, so the fixture's services must be put back before it goes out of scope.
    SetCanvasRenderServices(&engine);
    CameraTestObjects cameras;
    cameras.Begin();
    Camera& own = cameras.NewCamera("Own");
    Camera& other = cameras.NewCamera("Other");
    CameraTestObjects::TransformOf(*own.GetGameObject()).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Canvas& cameraCanvas = NewCanvas("CameraCanvas", Canvas::kScreenSpaceCamera);
    // The field takes the camera's own instance ID here, whereas the fixture's cameras are
    // registered under their game object's ID.
    SetCanvasFields(cameraCanvas, {{"m_Camera/m_FileID", double(own.GetInstanceID())}, {"m_PlaneDistance", 100.0}});
    Canvas& worldCanvas = NewCanvas("WorldCanvas", Canvas::kWorldSpace);
    Material& material = NewMaterial();
    FillBatches(cameraCanvas, material, {{NewSheet(0.0f)}});
    FillBatches(worldCanvas, material, {{NewSheet(0.0f)}});

    Manager().UpdateScreenSpaceCameraCanvases();
    const Vector3f placed = cameraCanvas.GetGameObject()->QueryTransform()->GetPosition();
    // The camera stands at z = 3 and looks along z, so a plane distance of 100 puts the canvas at
    // 103.
    EXPECT_EQ((std::vector<float>{1.0f, 2.0f, 103.0f}), (std::vector<float>{placed.x, placed.y, placed.z}));
    Manager().EmitGeometryForCameras(CanvasManager::kEmitDisplayCameras, 0);
    IntermediateRendererManager& lists = *GetIntermediateRendererManager();
    ASSERT_NE(nullptr, lists.Find(own.GetInstanceID()));
    ASSERT_NE(nullptr, lists.Find(other.GetInstanceID()));
    // The first camera gets its own canvas's batch and the world canvas's, which makes two; the
    // other camera gets the world batch alone.
    EXPECT_EQ(2, lists.Find(own.GetInstanceID())->GetCount());
    EXPECT_EQ(1, lists.Find(other.GetInstanceID())->GetCount());
    // Emptied while the services and cameras still exist. The renderers also hold sheets that
    // TearDown expects to release afterwards.
    lists.ClearCamera(own.GetInstanceID(), 0);
    lists.ClearCamera(other.GetInstanceID(), 0);
    SetCanvasRenderServices(&m_Render);
    cameras.End();
}

TEST_F(CanvasPipelineTest, NoNodeForADestroyedMaterialAndADyingCanvasReleasesItsRenderersAtOnce)
{
    Canvas& canvas = NewCanvas("World", Canvas::kWorldSpace);
    Material& material = NewMaterial();
    ShaderPropertySheet* sheet = NewSheet(0.0f);
    FillBatches(canvas, material, {{sheet}});
    uint16_t counter = 0;
    canvas.EmitGeometryForCamera(nullptr, counter, false);
    ASSERT_EQ(1u, m_Render.emitted.size());
    auto& renderer = *static_cast<CanvasBatchIntermediateRenderer*>(m_Render.emitted[0].renderer);
    EXPECT_EQ(1, counter);
    // One reference each for the fixture, the canvas's sub-batch and the emitted renderer. The
    // geometry buffers count two, as the fixture holds none of them.
    EXPECT_EQ(3, sheet->GetRefCount());
    CanvasGeometryBuffers* buffers = canvas.GetBatchData().geometryBuffers;
    EXPECT_EQ(2, buffers->refCount);

    PageAllocator pages("CanvasNodes", kMemTempAlloc);
    PageBumpAllocator allocator;
    allocator.Initialize(pages);
    RenderNode node = {};
    RenderNodeAddArgs args = {0, 0, &allocator, nullptr};
    // Taken off the fixture's list before it is destroyed, or TearDown would destroy it again.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &material));
    DestroySingleObject(&material);
    // The batch names its material by instance ID, so a destroyed material is noticed when the
    // node is filled, and the node is dropped.
    EXPECT_EQ(BaseRenderer::kDropNode, renderer.FillRenderNode(node, args));

    // Gives back the batch data's references, and the cleared list keeps TearDown from touching
    // the dead canvas.
    canvas.GetBatchData().Release();
    m_FilledCanvases.clear();
    DestroyObjectNow(&canvas);
    // Just the fixture's reference is left. The renderer object still exists in the test services
    // but has let go of sheets, buffers and owner.
    EXPECT_EQ(1, sheet->GetRefCount());
    EXPECT_EQ(nullptr, renderer.GetGeometryBuffers());
    EXPECT_EQ(nullptr, renderer.GetOwner());
    pages.ReleaseAll();
}

TEST_F(CanvasPipelineTest, BatchRenderersComeFromTheirPoolAndGoBackToIt)
{
    MemoryPool* pool = CanvasBatchIntermediateRenderer::GetPool();
    ASSERT_NE(nullptr, pool);
    // A pool block has to be at least as large as the renderer placed in it.
    EXPECT_LE(int(sizeof(CanvasBatchIntermediateRenderer)), pool->GetBlockSize());
    EXPECT_EQ(64 * 1024, pool->GetBubbleSize());
    Canvas& canvas = NewCanvas("World", Canvas::kWorldSpace);
    FillBatches(canvas, NewMaterial(), {{NewSheet(0.0f)}});
    uint16_t counter = 0;
    canvas.EmitGeometryForCamera(nullptr, counter, false);
    ASSERT_EQ(1u, m_Render.emitted.size());
    // Kept for its address; after the clearing below it must not be dereferenced.
    BaseRenderer* renderer = m_Render.emitted[0].renderer;
    m_Render.ClearRenderers();
    // The freed renderer's block heads the pool's free list.
    void* block = pool->Allocate();
    EXPECT_EQ(static_cast<void*>(renderer), block);
    // The block was taken just to look at its address and goes straight back.
    pool->Deallocate(block);
}

TEST_F(CanvasPipelineTest, ACanvasWithoutGeometryEmitsNoBatchRenderer)
{
    Canvas& canvas = NewCanvas("World", Canvas::kWorldSpace);
    Material& material = NewMaterial();
    FillBatches(canvas, material, {{NewSheet(0.0f)}});
    // A default box holds no extent, and although the canvas still has a batch, that is enough to
    // stop the emission.
    canvas.GetBatchData().bounds = MinMaxAABB();
    canvas.SetCombinedBoundsStale();
    uint16_t counter = 0;
    canvas.EmitGeometryForCamera(nullptr, counter, false);
    EXPECT_TRUE(m_Render.emitted.empty());
}

TEST_F(CanvasPipelineTest, TheThreadedDeviceReplaysTheSameOverlayDrawsAsTheDirectOne)
{
    std::vector<std::string> direct;
    // The direct run comes first, because its log is what the threaded run is compared with.
    for (int32_t mode : {kGfxThreadingModeDirect, kGfxThreadingModeThreaded})
    {
        m_Device.m_Calls.clear();
        GfxDeviceClient* client = nullptr;
        if (mode == kGfxThreadingModeThreaded)
        {
            SetActiveGfxThreadingMode(mode);
            client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, 1 << 20);
            // The client records commands and its worker replays them on the same logging device,
            // so both runs end up in one kind of log.
            client->AttachRealDevice(&m_Device);
            client->GetWorker()->SetRealDevice(&m_Device);
            client->GetWorker()->StartThread();
            SetGfxDevice(client);
        }
        Canvas& canvas = NewCanvas("Overlay", Canvas::kScreenSpaceOverlay);
        Material& material = NewMaterial();
        FillBatches(canvas, material, {{NewSheet(0.0f), NewSheet(1.0f)}, {NewSheet(0.0f)}});
        Manager().RenderOverlays(0);
        canvas.GetBatchData().Release();
        m_FilledCanvases.clear();
        // Takes this round's canvas out of drawing; otherwise the second round would render it
        // along with its own. The fixture still holds the sheets while the worker may be replaying
        // commands that use them.
        canvas.GetGameObject()->SetActive(false);
        if (client != nullptr)
        {
            // Every command written so far has run once the render thread stopped.
            client->StopWorkerAndTakeDevice();
            SetRealGfxDevice(nullptr);
            client->Destroy();
            // The fixture's device takes over again before the next step, so nothing refers to the
            // destroyed client.
            SetGfxDevice(&m_Device);
            SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
            SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
        }
        // The draws and the state they set; buffer creation may come in another order, and debug
        // groups do not travel through the threaded client.
        std::vector<std::string> drawing;
        // The log is read after the worker has stopped, so no other thread is still writing to it.
        for (const std::string& call : m_Device.m_Calls)
            for (const char* kind : {"Clear(", "SetViewport(", "Sheet(", "Draw("})
                if (call.rfind(kind, 0) == 0)
                    drawing.push_back(call);
        if (mode == kGfxThreadingModeDirect)
            direct = drawing;
        else
            EXPECT_EQ(direct, drawing);
    }
    // Two sub-batches and one make three draws. The count also rules out that the two logs matched
    // by being empty.
    EXPECT_EQ(3u, std::count_if(direct.begin(), direct.end(), [](const std::string& call) { return call.rfind("Draw(", 0) == 0; }));
}

// ------------------------------------------------------------------------------------------
// Rect utility

TEST_F(CanvasPipelineTest, APointIsInsideAnOverlayRectangleUpToItsEdge)
{
    GameObject& element = NewUIObject("Element");
    RectTransform& rect = static_cast<RectTransform&>(TransformOf(element));
    rect.SetSizeDelta(Vector2f(100.0f, 50.0f));
    rect.SetPosition(Vector3f(200.0f, 100.0f, 0.0f));
    // Without a camera, screen points are compared directly with the rectangle, which spans 150 to
    // 250 across and 75 to 125 upwards. The two misses lie half a unit past the right and the top
    // edge.
    EXPECT_TRUE(RectTransformUtility::PointInRectangle(Vector2f(200.0f, 100.0f), &rect, nullptr));
    EXPECT_FALSE(RectTransformUtility::PointInRectangle(Vector2f(250.5f, 100.0f), &rect, nullptr));
    EXPECT_FALSE(RectTransformUtility::PointInRectangle(Vector2f(200.0f, 125.5f), &rect, nullptr));
    EXPECT_FALSE(RectTransformUtility::PointInRectangle(Vector2f(200.0f, 100.0f), nullptr, nullptr));
}

TEST_F(CanvasPipelineTest, ACameraRayHitsAFacingRectangleAndMissesOneSeenEdgeOn)
{
    GameObject& cameraObject = NewUIObject("Camera");
    Camera* camera = NewCamera(cameraObject);
    GameObject& element = NewUIObject("Element");
    RectTransform& rect = static_cast<RectTransform&>(TransformOf(element));
    rect.SetSizeDelta(Vector2f(10.0f, 10.0f));
    rect.SetPosition(Vector3f(0.0f, 0.0f, 50.0f));
    const Vector2f centre(400.0f, 300.0f);
    EXPECT_TRUE(RectTransformUtility::PointInRectangle(centre, &rect, camera));
    // From the side, in the rectangle's plane, looking along it.
    Transform& view = TransformOf(cameraObject);
    view.SetPosition(Vector3f(-100.0f, 0.0f, 50.0f));
    // A quarter turn about the y axis, since 0.7071 is the sine and cosine of 45 degrees. The view
    // now runs along x inside the plane z = 50, so the ray is parallel to the rectangle and cannot
    // meet it.
    view.SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    EXPECT_FALSE(RectTransformUtility::PointInRectangle(centre, &rect, camera));
}

TEST_F(CanvasPipelineTest, PixelPerfectCanvasesSnapPointsToTheirPixelGrid)
{
    Canvas& canvas = NewCanvas("Overlay", Canvas::kScreenSpaceOverlay);
    SetCanvasFields(canvas, {{"m_PixelPerfect", 1.0}});
    canvas.SetScaleFactor(2.0f);
    Manager().UpdateCanvasTransforms();
    RectTransform& rect = static_cast<RectTransform&>(TransformOf(*canvas.GetGameObject()));
    const Rectf bounds = rect.GetRect();
    struct Case
    {
        float x;
        float snapped;
    };
    // At scale 2 the pixel grid is half a unit wide, measured from the rectangle's corner. 10.3 is
    // 20.6 pixels and rounds to 21, which is 10.5 units; 10.2 is 20.4 pixels and rounds to 20,
    // which is 10.0.
    for (const Case& c : {Case{10.3f, 10.5f}, Case{10.2f, 10.0f}})
    {
        const Vector2f adjusted = RectTransformUtility::PixelAdjustPoint(Vector2f(bounds.x + c.x, bounds.y + c.x), &rect, &canvas);
        EXPECT_NEAR(bounds.x + c.snapped, adjusted.x, 1e-3f) << c.x;
        EXPECT_NEAR(bounds.y + c.snapped, adjusted.y, 1e-3f) << c.x;
    }
    // Not pixel perfect, or world space: unchanged.
    const Vector2f point(bounds.x + 10.3f, bounds.y);
    SetCanvasFields(canvas, {{"m_PixelPerfect", 0.0}});
    EXPECT_EQ(point, RectTransformUtility::PixelAdjustPoint(point, &rect, &canvas));
    // The flag is switched back on, so that world space alone is the reason the point stays as it
    // is.
    SetCanvasFields(canvas, {{"m_PixelPerfect", 1.0}, {"m_RenderMode", double(Canvas::kWorldSpace)}});
    EXPECT_EQ(point, RectTransformUtility::PixelAdjustPoint(point, &rect, &canvas));
    EXPECT_EQ(rect.GetRect(), RectTransformUtility::PixelAdjustRect(&rect, &canvas));
}
}

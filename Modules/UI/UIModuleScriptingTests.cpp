// The UI module's script calls (canvases, canvas renderers), run from managed callers.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/UIModule.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
// Any live object stands for a camera; a destroyed one no longer resolves.
class ObjectCameraServices : public UI::CanvasRenderServices
{
public:
    // Installs itself for its own lifetime. The destructor puts back null, not an earlier
    // instance, so only one may live at a time; as a local of a test it is gone before TearDown
    // destroys the test's objects.
    ObjectCameraServices() { UI::SetCanvasRenderServices(this); }
    ~ObjectCameraServices() override { UI::SetCanvasRenderServices(nullptr); }
    // The cast pointer only tells found from not found. It does not point at a real Camera, so the
    // other overrides must keep ignoring their camera argument.
    Camera* ResolveCamera(InstanceID id) override { return reinterpret_cast<Camera*>(FindRegisteredObject(id)); }
    Transform* GetCameraTransform(Camera&) override { return nullptr; }
    bool IsCameraActiveAndEnabled(Camera&) override { return true; }
    int32_t GetCameraTargetDisplay(Camera&) override { return 0; }
    Rectf GetCameraPixelRect(Camera&) override { return Rectf(0.0f, 0.0f, 100.0f, 100.0f); }
    Vector2f GetFrustumSizeAtDistance(Camera&, float) override { return Vector2f(1.0f, 1.0f); }
    Vector3f GetViewOffsetAtUnitDistance(Camera&) override { return Vector3f(0.0f, 0.0f, 1.0f); }
    Ray ScreenPointToRay(Camera&, const Vector2f&) override { return Ray(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)); }
    void GetCameras(CameraList, dynamic_array<Camera*>& out) override { out.clear(); }
    void AddIntermediateRenderer(Camera*, BaseRenderer*, uint32_t, const AABB&) override {}
    int32_t GetDisplayCount() override { return 1; }
    Vector2f GetDisplaySize(int32_t) override { return Vector2f(0.0f, 0.0f); }
    bool IsVRDeviceActive() override { return false; }
};

// Runs a static UICanvasCalls method that returns a string. The number decides which parameter
// count is looked up, two with it and one without, and the arguments must be added in the order
// object, number. An exception fails the test without stopping it, and the answer is then
// "<null>".
std::string Call(const char* method, ScriptingObjectPtr object, const int32_t* number = nullptr)
{
    ScriptingInvocation invocation(TestMethod("UICanvasCalls", method, number != nullptr ? 2 : 1));
    invocation.AddObject(object);
    if (number != nullptr)
        invocation.AddInt(*number);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = invocation.InvokeString(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr && answer != nullptr ? ScriptingStringToCoreString(answer).c_str() : "<null>";
}

class UIModuleScripting : public testing::Test
{
protected:
    // Runs once for the suite, before its first test, not before each test.
    static void SetUpTestSuite() { GetMonoManager().RebuildClassIDToScriptingClass(); }
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers because some tests destroy their own objects:
        // an ID that no longer resolves is skipped, where a kept pointer would dangle.
        for (InstanceID id : m_Made)
            if (Object* gameObject = FindRegisteredObject(id))
                DestroyObjectNow(gameObject);
    }
    GameObject& MakeUIObject(const char* name)
    {
        GameObject* gameObject =
            static_cast<GameObject*>(Object::Produce(nullptr, &GameObject::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        gameObject->SetName(name);
        // Recorded before any component is added, so TearDown finds the object even if a later
        // step fails the test.
        m_Made.push_back(gameObject->GetInstanceID());
        ::AddComponent(*gameObject, UI::RectTransform::GetClassTypeStatic());
        // The RectTransform is already there on activation; canvases and renderers are added
        // afterwards, to an active object.
        gameObject->Activate();
        return *gameObject;
    }
    UI::Canvas& MakeCanvas(const char* name)
    {
        // MakeUIObject has already added the RectTransform that a canvas requires.
        return *static_cast<UI::Canvas*>(::AddComponent(MakeUIObject(name), UI::Canvas::GetClassTypeStatic()));
    }
    // Camera mode on the object's instance ID.
    static void UseCamera(UI::Canvas& canvas, const GameObject& camera)
    {
        // Goes through serialization: write the canvas's numbers out, copy them, change the mode
        // and the camera ID, read them back. The copy matters, as the read then meets the current
        // value of every other number instead of a missing one.
        FieldTransfer written(false);
        canvas.Transfer(written);
        FieldTransfer read(true);
        read.numbers = written.numbers;
        read.numbers["m_RenderMode"] = UI::Canvas::kScreenSpaceCamera;
        read.numbers["m_Camera/m_FileID"] = camera.GetInstanceID();
        canvas.Transfer(read);
    }
    std::vector<InstanceID> m_Made;
};
}

TEST_F(UIModuleScripting, CanvasCallsReadTheRootAndTheSixteenBitOrder)
{
    ObjectCameraServices services;
    UI::Canvas& canvas = MakeCanvas("Root");
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&canvas);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ("itself", Call("RootCanvas", wrapper));
    // One past the 16-bit range and more: 40000 - 65536 = -25536, which is what the getter then
    // reads.
    const int32_t order = 40000;
    EXPECT_EQ("-25536", Call("SetSortingOrder", wrapper, &order));

    // A camera-mode canvas reads as overlay once its camera is gone.
    GameObject& camera = MakeUIObject("Camera");
    // The services declared above must be installed by now, since the camera's ID is resolved
    // through them.
    UseCamera(canvas, camera);
    EXPECT_EQ("1", Call("RenderMode", wrapper));
    // Only the camera goes; the canvas keeps its stored mode and camera ID. The ID no longer
    // resolves, so the mode read changes from 1 to 0.
    DestroyObjectNow(&camera);
    EXPECT_EQ("0", Call("RenderMode", wrapper));
}

TEST_F(UIModuleScripting, RendererCallsReachTheRendererAndADestroyedOneRaisesFirst)
{
    GameObject& element = MakeUIObject("Element");
    auto& renderer = *static_cast<UI::CanvasRenderer*>(::AddComponent(element, UI::CanvasRenderer::GetClassTypeStatic()));
    // Outside any canvas the renderer has no record: depth -1.
    EXPECT_EQ("-1|0.5|2", Call("Renderer", ScriptingWrapperFor(&renderer)));
    // Read natively, to show that the count of 2 set by the script reached this very renderer.
    EXPECT_EQ(2, renderer.GetMaterialCount());

    GameObject& doomedObject = MakeUIObject("Doomed");
    auto& doomed = *static_cast<UI::CanvasRenderer*>(::AddComponent(doomedObject, UI::CanvasRenderer::GetClassTypeStatic()));
    // The wrapper is taken while the renderer lives; destroying the game object then takes the
    // renderer with it and leaves the wrapper without a native object.
    ScriptingObjectPtr doomedWrapper = ScriptingWrapperFor(&doomed);
    DestroyObjectNow(&doomedObject);
    // Each name stands for one call on the destroyed renderer that has to raise. A new instance
    // call on the renderer needs its name here and in the managed caller. The live renderer's
    // wrapper goes along as the second object.
    ExpectCallsOnDestroyedObjectRaise(TestMethod("DestroyedCanvasRendererCalls", "Run"),
                                      doomedWrapper,
                                      ScriptingWrapperFor(&renderer),
                                      {"hasPopInstruction=",
                                       "materialCount",
                                       "materialCount=",
                                       "popMaterialCount=",
                                       "absoluteDepth",
                                       "hasMoved",
                                       "cull",
                                       "cull=",
                                       "SetColor",
                                       "GetColor",
                                       "EnableRectClipping",
                                       "DisableRectClipping",
                                       "SetMaterial",
                                       "SetPopMaterial",
                                       "SetTexture",
                                       "SetAlphaTexture",
                                       "SetMesh",
                                       "Clear"});
    // The list includes calls that set or clear materials, so an unchanged 2 shows that none of
    // them landed on the live renderer.
    EXPECT_EQ(2, renderer.GetMaterialCount());
}

// Records split field by field into lists resized to their count, the index list made 0, 1, 2;
// gathered back by index into a target resized to the index count; an index past the streams
// raises and leaves the target as it was.
TEST_F(UIModuleScripting, VertexStreamsSplitAndGatherRecordsByIndex)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = ScriptingInvocation(TestMethod("UICanvasCalls", "Streams")).InvokeString(&exception);
    // Stops the test here, because the answer is converted to a string below.
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, answer);
    // Three records are split into streams of three and indexed 0,1,2. Gathering then gives the
    // records 2, 0, 2, so one record may be used twice. With three vertices the valid indices are
    // 0 to 2, so index 3 raises, and the message names its position in the index list.
    EXPECT_EQ("0 30 40 50 60 70 80 90,1 31 41 51 61 71 81 91,2 32 42 52 62 72 82 92 (3 3 3 3)|0,1,2|"
              "2 32 42 52 62 72 82 92,0 30 40 50 60 70 80 90,2 32 42 52 62 72 82 92|"
              "System.ArgumentException|Index 3 at position 1 is outside the 3 vertices of the streams. 3",
              std::string(ScriptingStringToCoreString(answer).c_str()));
}

TEST_F(UIModuleScripting, TheCanvasUpdateRaisesTheScriptsFrameEventOnce)
{
    // The one exception variable serves all the calls of this test.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation listen(TestMethod("UICanvasCalls", "ListenToWillRenderCanvases"));
    listen.AddBoolean(true);
    listen.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, UI::GetCanvasManager());
    // One update must raise the event exactly once. The test makes no canvas of its own, so the
    // event does not wait for one.
    UI::GetCanvasManager()->UpdateCanvasesAndBatches();
    EXPECT_EQ(1, ScriptingInvocation(TestMethod("UICanvasCalls", "WillRenderCanvasesCount")).InvokeInt(&exception));
    // Takes the listener off again, so that it does not count the updates of later tests.
    ScriptingInvocation stop(TestMethod("UICanvasCalls", "ListenToWillRenderCanvases"));
    stop.AddBoolean(false);
    stop.Invoke(&exception);
}

// The UI's events run from managed callers: event data, dispatch of the handler kinds, event
// systems with their modules and selection, the order of merged hits, the graphic and physics
// raycasters (physics queries from stand-in query classes of the test assembly), pointer enter and
// exit, and the display helpers, over real cameras on a 640 x 480 screen.
#include <string>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/UIEventNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"

namespace
{
using UIEventNativesTest::MainDisplay;

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// Canvases resolve their cameras by instance ID and cast the real cameras' rays.
class RealCameraServices : public UI::CanvasRenderServices
{
public:
    RealCameraServices() { UI::SetCanvasRenderServices(this); }
    ~RealCameraServices() override { UI::SetCanvasRenderServices(nullptr); }
    ::Camera* ResolveCamera(InstanceID id) override { return dynamic_cast<::Camera*>(FindRegisteredObject(id)); }
    Transform* GetCameraTransform(::Camera& camera) override { return camera.GetGameObject()->QueryTransform(); }
    bool IsCameraActiveAndEnabled(::Camera&) override { return true; }
    int32_t GetCameraTargetDisplay(::Camera&) override { return 0; }
    Rectf GetCameraPixelRect(::Camera& camera) override { return camera.GetPixelRect(); }
    Vector2f GetFrustumSizeAtDistance(::Camera&, float) override { return Vector2f(1.0f, 1.0f); }
    Vector3f GetViewOffsetAtUnitDistance(::Camera&) override { return Vector3f(0.0f, 0.0f, 1.0f); }
    Ray ScreenPointToRay(::Camera& camera, const Vector2f& point) override { return camera.ScreenPointToRay(point); }
    void GetCameras(CameraList, dynamic_array<::Camera*>& out) override { out.clear(); }
    void AddIntermediateRenderer(::Camera*, BaseRenderer*, uint32_t, const AABB&) override {}
    int32_t GetDisplayCount() override { return 1; }
    Vector2f GetDisplaySize(int32_t) override { return Vector2f(640.0f, 480.0f); }
    bool IsVRDeviceActive() override { return false; }
};

size_t Count(const ScopedLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

class UIEvents : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        m_PreviousServices = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
        UIGraphicNativesTest::RegisterTextureRows();
        RegisterCameraTestNatives();
        UIEventNativesTest::RegisterEventNatives();
        SetScreenManager(new FixedScreen());
        SetScreenSizeQuery([](int32_t& width, int32_t& height) {
            width = 640;
            height = 480;
            return true;
        });
        m_Input = &ProduceObject<InputManager>();
        m_Input->Reset();
        m_PreviousInput = GetManagerFromTable(kInputManagerSlot);
        SetManagerPtrInTable(kInputManagerSlot, m_Input);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        Call("UIEventChecks", "CleanUp");
        Call("UIEventRaycastChecks", "UseStandIns", {}, false);
        GetTestCameras() = TestCameraState();
        MainDisplay() = UIEventNativesTest::DisplaySizes();
        SetIsWorldPlaying(m_WasPlaying);
        SetManagerPtrInTable(kInputManagerSlot, m_PreviousInput);
        DestroySingleObject(m_Input);
        SetScreenSizeQuery(nullptr);
        ReleaseScreenManager();
        ManagedCallerTest::TearDown();
        SetScriptComponentServices(m_PreviousServices);
    }
    std::string Call(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> objects = {})
    {
        return AnswerText(InvokeCaller(className, method, objects));
    }
    // Calls a method of one boolean or integer argument.
    template<typename T>
    std::string Call(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr>, T value)
    {
        ScriptingInvocation invocation(TestMethod(className, method, 1));
        if constexpr (std::is_same_v<T, bool>)
            invocation.AddBoolean(value);
        else
            invocation.AddInt(value);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr answer = invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception) << method;
        return AnswerText(answer);
    }
    ::Camera& MakeCamera(const char* name, float depth)
    {
        GameObject& holder = MakeGameObject(name);
        AddComponentByName(holder, "Camera");
        ::Camera* camera = holder.QueryComponent<::Camera>();
        EXPECT_NE(nullptr, camera);
        camera->SetDepth(depth);
        return *camera;
    }
    InputManager* m_Input = nullptr;
    Object* m_PreviousInput = nullptr;
    bool m_WasPlaying = false;
    ScriptComponentServices* m_PreviousServices = nullptr;
};
}

// Defaults of a new pointer record; a press target set twice keeps lastPress, a change or a
// release moves the old one there; any non-zero delta moves; Clear leaves the display and turns
// the normal up; a result whose raycaster was destroyed is invalid with an empty text.
TEST_F(UIEvents, EventRecordsKeepTheirDefaultsAndThePreviousPress)
{
    EXPECT_EQ("-1 True Left 0 False False None|a null a null b|True False|(0.0, 0.0, 0.0) (0.0, 1.0, 0.0) 2 0|True True False '' True|True False",
              Call("UIEventChecks", "EventData"));
}

TEST_F(UIEvents, EveryKindReachesItsOwnOperation)
{
    EXPECT_EQ("h.enter h.exit h.down h.up h.click h.potential h.begin h.drag h.end h.drop h.scroll h.updateSelected h.select h.deselect h.move "
              "h.submit h.cancel",
              Call("UIEventChecks", "AllKinds"));
}

// Null and inactive targets handle nothing; a throwing first handler is logged once and the next
// still runs (the disabled one does not), which counts as handled; a base record sent as a drag is
// refused for each handler inside the guard, and the walk up stops at the first ancestor that
// handles the kind.
TEST_F(UIEvents, DispatchGuardsEachHandlerAndFindsTheFirstAncestor)
{
    ScopedLogCapture log;
    EXPECT_EQ("False False |True t.click|True '' True two.move two.move|two two.drop two.drop two two null False", Call("UIEventChecks", "Dispatch"));
    EXPECT_EQ(1u, Count(log, "click handler raised"));
    EXPECT_EQ(2u,
              Count(log, "Invalid type: VuzadEngine.EventSystems.BaseEventData passed to event expecting VuzadEngine.EventSystems.PointerEventData"));
}

// A handler component that is not a behaviour is always called.
TEST_F(UIEvents, APlainComponentHandlerIsAlwaysCalled)
{
    GameObject& go = MakeGameObject("plain");
    Vuzad::Component* filter = AddComponentByName(go, "MeshFilter");
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, ScriptingObjectNewAndAttach(TestClass("HandlerMeshFilter"), filter));
    EXPECT_EQ("True filter.click", Call("UIEventChecks", "PlainComponent", {Wrap(go)}));
}

TEST_F(UIEvents, DispatchAllocatesNothingAfterWarmUp)
{
    ScriptingObjectPtr bytes = InvokeCaller("UIEventChecks", "DispatchAllocation", {});
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(0, *static_cast<int32_t*>(ScriptingObjectUnbox(bytes)));
}

// Only the first enabled system ticks its modules, and a module processes from the frame after
// it became current; making the second system current switches which one runs. Without a
// supported module nothing becomes current and nothing processes.
TEST_F(UIEvents, OnlyTheCurrentSystemRunsAndANewModuleProcessesFromTheNextFrame)
{
    EXPECT_EQ(
        "a|a.update a.activate;a.update a.process;|b.update b.activate True True|c.update c.update True False|c.update c.activate c.update c.process",
        Call("UIEventChecks", "Systems"));
}

// The same object again sends nothing, null sends one deselect; a selection changed from a select
// handler is refused with an error.
TEST_F(UIEvents, SelectionSendsDeselectThenSelectAndRefusesReentry)
{
    ScopedLogCapture log;
    EXPECT_EQ("x.select||x.deselect null| z False", Call("UIEventChecks", "Selection"));
    EXPECT_EQ(1u, Count(log, "while already selecting an object"));
}

// The depth-1 camera's hits come first whatever their sorting orders; under different roots equal
// sorting values order by distance then index, never by depth; nested under one root, depth
// decides. A disabled raycaster drops out and enabling twice adds it once.
TEST_F(UIEvents, MergedHitsSortByCameraThenSortingThenDepthWithinARoot)
{
    ::Camera& low = MakeCamera("low camera", 0.0f);
    ::Camera& high = MakeCamera("high camera", 1.0f);
    EXPECT_EQ("d3 c2 a0 b1|f1 g2 e0 h3|g2 h3 f1 e0 first|f1 e0|g2 h3 f1 e0", Call("UIEventChecks", "HitOrder", {Wrap(low), Wrap(high)}));
}

// Each move carries its direction: a failure names the cases that differ.
TEST_F(UIEvents, MoveDirectionsUseTheDeadZoneAndTheAxisRecordIsReused)
{
    EXPECT_EQ("", Call("UIEventModuleChecks", "Moves"));
    EXPECT_EQ("2 False", Call("UIEventModuleChecks", "FirstRaycast"));
}

// Exits go deepest first up to the common root, enters likewise; a null target exits every hovered
// object once; a destroyed enter target counts as none.
TEST_F(UIEvents, HoverMovesExitAndEnterOnlyBelowTheCommonRoot)
{
    EXPECT_EQ(
        "child.enter panel.enter [child panel]|child.exit [panel]|child.enter [panel child]|child.exit child2.enter [panel child2]| [panel child2]|"
        "panel.exit child2.exit [] True|panel.exit other.enter [other]|panel True",
        Call("UIEventModuleChecks", "Hover"));
}

// A derived input class is never the default: a plain one is added beside it once the override
// is cleared, and kept.
TEST_F(UIEvents, TheDefaultInputIsAPlainInputComponent)
{
    EXPECT_EQ("True 1|BaseInput 2 True", Call("UIEventModuleChecks", "Inputs"));
}

TEST_F(UIEvents, TheMainDisplayMousePositionShiftsOutsideTheRenderingArea)
{
    const struct
    {
        int32_t renderingHeight;
        int32_t systemHeight;
        float x;
        float y;
        const char* expected;
    } cases[] = {
        {1080, 1200, 5.0f, -10.0f, "5,110"},
        {1080, 1200, 5.0f, 500.0f, "5,500"},
        {1080, 1080, 5.0f, -10.0f, "5,-10"},
        {1080, 1200, 700.0f, 500.0f, "700,620"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        MainDisplay().renderingWidth = MainDisplay().systemWidth = 640;
        MainDisplay().renderingHeight = c.renderingHeight;
        MainDisplay().systemHeight = c.systemHeight;
        m_Input->SetMousePosition(Vector2f(c.x, c.y));
        EXPECT_EQ(c.expected, Call("UIEventModuleChecks", "MousePosition"));
    }
}

TEST_F(UIEvents, ADragOnAnotherDisplayThanThePressIsNotApplicable)
{
    const struct
    {
        int32_t relativeX;
        int32_t display;
        int32_t pressDisplay;
        const char* expected;
    } cases[] = {
        {0, 0, 0, "True 30,40"}, // no display answer: the position as it is
        {7, 1, 0, "False 0,0"},  // pressed on display 0, now over display 1
        {7, 1, 1, "True 7,8"},   // on the press display: the display-relative position
        {7, 0, 0, "True 30,40"}, // display 0 keeps the event's own position
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        GetTestCameras().relativeX = c.relativeX;
        GetTestCameras().relativeY = c.relativeX != 0 ? c.relativeX + 1 : 0;
        GetTestCameras().relativeDisplay = c.display;
        EXPECT_EQ(c.expected, Call("UIEventModuleChecks", "DragOnPressDisplay", {}, c.pressDisplay));
    }
}

TEST_F(UIEvents, WhilePlayingSafeDestroyDetachesAtOnce)
{
    EXPECT_EQ("False 0", Call("UIEventModuleChecks", "SafeDestroy"));
}

// This build has both physics assemblies: every slot binds their queries. Without them every slot
// is empty, and the physics raycasters report nothing even with a camera. The stand-in query
// classes bind their kinds' slots only.
TEST_F(UIEvents, TheQueryCacheBindsOnlyThePhysicsThatIsPresent)
{
    EXPECT_EQ("11111111 True|11000110|11111111|True 4 6", Call("UIEventRaycastChecks", "QueryCache"));
    GameObject& holder = MakeGameObject("holder");
    AddComponentByName(holder, "Camera");
    EXPECT_EQ("0 True 0 -1", Call("UIEventRaycastChecks", "PhysicsWithoutQueries", {Wrap(holder)}));
}

// Hits sorted by distance; with a two-entry buffer at most two, their indices after the list's
// earlier result; 2D hits measured from the camera, with their sorting values.
TEST_F(UIEvents, PhysicsRaycastersReportTheQueriesHits)
{
    Call("UIEventRaycastChecks", "UseStandIns", {}, true);
    ::Camera& camera = MakeCamera("camera", 0.0f);
    EXPECT_EQ("c1:0:1 c2:1:2 c0:2:3 0 -1|c1:1:1 c0:2:3|c2:0:11.18034 (3.0, 4.0, 0.0) (0.0, 1.0, 0.0)",
              Call("UIEventRaycastChecks", "PhysicsRaycasts", {Wrap(camera)}));
}

// The higher depth first; a graphic not hit-testable, one not yet ordered into the canvas
// (depth -1) and one turned away are not reported (the last one is once reversed graphics are
// allowed); an overlay canvas asks no blocking query and reports distance 0; outside the screen
// nothing; a canvas of higher sorting order sorts first, and indices continue across raycasters.
TEST_F(UIEvents, TheGraphicRaycasterReportsTheFrontMostGraphicsFirst)
{
    Call("UIEventRaycastChecks", "UseStandIns", {}, true);
    EXPECT_EQ("high:0:0 low:1:0|reversed:0:0 high:1:0 low:2:0|high:0:0 low:1:0 0|''|front:2:0 high:0:0 low:1:0",
              Call("UIEventRaycastChecks", "GraphicHits"));
}

TEST_F(UIEvents, EventsOfAnotherDisplayAreIgnoredByTheCanvas)
{
    ScriptingObjectPtr canvas = InvokeCaller("UIEventRaycastChecks", "DisplayCanvas", {});
    EXPECT_EQ("shown:0:0", Call("UIEventRaycastChecks", "DisplayHits", {canvas}));
    GetTestCameras().relativeX = GetTestCameras().relativeY = 10;
    GetTestCameras().relativeDisplay = 1;
    EXPECT_EQ("", Call("UIEventRaycastChecks", "DisplayHits", {canvas}));
    GetTestCameras().relativeDisplay = 0;
    EXPECT_EQ("shown:0:0", Call("UIEventRaycastChecks", "DisplayHits", {canvas}));
}

// On a camera canvas hits lie at their distance along the ray; a 3D collider nearer than the
// graphic hides it, a farther one does not; with both kinds the 2D hit's distance is the limit;
// a graphic turned away from the camera counts only once reversed graphics are allowed.
TEST_F(UIEvents, CameraCanvasHitsStopAtTheNearestBlockingCollider)
{
    RealCameraServices services;
    Call("UIEventRaycastChecks", "UseStandIns", {}, true);
    ::Camera& camera = MakeCamera("camera", 0.0f);
    // The ray starts on the near plane, 0.3 in front of the camera.
    EXPECT_EQ("True ScreenSpaceCamera front:0:9.7 (0.0, 0.0, 10.0)|''|'front:0:9.7'|''|'front:0:9.7'|away:0:9.7 front:1:9.7",
              Call("UIEventRaycastChecks", "CameraHits", {Wrap(camera)}));
}

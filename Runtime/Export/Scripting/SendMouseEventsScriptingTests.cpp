// The legacy input module's mouse-event step and the managed sender it runs, over real cameras on
// a 640 x 480 screen; the raycast natives say what each camera's 3D and 2D raycasts hit.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/InputLegacyModule.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CameraTestNatives.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"

namespace
{
// The default assemblies and the legacy input module; the module's table is built against them on
// the first step and dropped again at the end.
class SendMouseEvents : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        RegisterCameraTestNatives();
        SetScreenSizeQuery([](int32_t& width, int32_t& height) {
            width = 640;
            height = 480;
            return true;
        });
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.dll", "VuzadEngine.CoreModule.dll", kTestAssembly, "VuzadEngine.InputLegacyModule.dll"})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        GetMonoManager().SetAssemblies(names, types);
        GetMonoManager().LoadAssemblies();
        // The reloaded images' classes for the native types (wrappers of game objects, cameras).
        GetMonoManager().RebuildClassIDToScriptingClass();
        ReleaseInputLegacyScriptingClasses();

        m_Input = &ProduceObject<InputManager>();
        m_Input->Reset();
        m_Settings = &ProduceObject<BuildSettings>();
        m_PreviousInput = GetManagerFromTable(kInputManagerSlot);
        m_PreviousSettings = GetManagerFromTable(kBuildSettingsSlot);
        SetManagerPtrInTable(kInputManagerSlot, m_Input);
        SetManagerPtrInTable(kBuildSettingsSlot, m_Settings);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);

        m_A = &AddReceiver("A");
        m_B = &AddReceiver("B");
        m_Camera = AddCamera();
        // Earlier tests may have left hovers and presses behind: a frame over nothing, button up.
        ClearHits();
        Frame(false);
        TakeLog();
    }

    void TearDown() override
    {
        ClearHits();
        Frame(false);
        GetTestCameras() = TestCameraState();
        SetScreenSizeQuery(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        SetManagerPtrInTable(kInputManagerSlot, m_PreviousInput);
        SetManagerPtrInTable(kBuildSettingsSlot, m_PreviousSettings);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Input);
        ManagedCallerTest::TearDown();
        ReleaseInputLegacyScriptingClasses();
        SetDefaultScriptingAssemblies();
        GetMonoManager().LoadAssemblies();
        GetMonoManager().SetupScriptingClasses();
        GetMonoManager().RebuildClassIDToScriptingClass();
    }

    GameObject& AddReceiver(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        AddScript(gameObject, "MouseMessageScript");
        return gameObject;
    }

    // A camera on a game object of its own, enabled last (so listed last).
    size_t AddCamera()
    {
        GameObject& holder = MakeGameObject("Camera");
        AddComponentByName(holder, "Camera");
        ::Camera* camera = holder.QueryComponent<::Camera>();
        EXPECT_NE(nullptr, camera);
        TestCamera entry;
        entry.native = camera;
        GetTestCameras().cameras.push_back(entry);
        return GetTestCameras().cameras.size() - 1;
    }

    TestCamera& Camera(size_t index) { return GetTestCameras().cameras[index]; }
    ::Camera& RealCamera(size_t index) { return *static_cast<::Camera*>(Camera(index).native); }

    void ClearHits()
    {
        for (TestCamera& camera : GetTestCameras().cameras)
            camera.hit3D = camera.hit2D = nullptr;
    }

    // One frame: the pointer at (100, 100), button 0 held or not (a change is this frame's down
    // or up), the step, then the end of the frame.
    void Frame(bool held)
    {
        m_Input->SetMousePosition(Vector2f(100.0f, 100.0f));
        m_Input->SetKeyState(kKeyMouse0, held);
        InputLegacyMouseEventStep();
        m_Input->EndFrame();
    }

    static std::string TakeLog() { return AnswerText(InvokeCaller("MouseMessageCalls", "TakeLog", {})); }

    InputManager* m_Input = nullptr;
    BuildSettings* m_Settings = nullptr;
    Object* m_PreviousInput = nullptr;
    Object* m_PreviousSettings = nullptr;
    bool m_WasPlaying = false;
    GameObject* m_A = nullptr;
    GameObject* m_B = nullptr;
    size_t m_Camera = 0;
};

// The step runs the sender only while the world plays and some script uses the mouse messages:
// otherwise no camera is listed and nothing is hit-tested.
TEST_F(SendMouseEvents, TheStepHitTestsOnlyWhilePlayingWithMouseEventsInUse)
{
    const struct
    {
        bool playing;
        bool usesOnMouseEvents;
        bool hitTests;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}};
    Camera(m_Camera).hit3D = m_A;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.playing << c.usesOnMouseEvents);
        SetIsWorldPlaying(c.playing);
        m_Settings->usesOnMouseEvents = c.usesOnMouseEvents;
        GetTestCameras().raycasts = 0;
        Frame(false);
        EXPECT_EQ(c.hitTests ? 2 : 0, GetTestCameras().raycasts);
        EXPECT_EQ(c.hitTests ? "A.Enter A.Over" : "", TakeLog());
    }
}

// Press over A, hold (a drag), then release over A, over nothing or over B: only the release over
// the pressed object is a click.
TEST_F(SendMouseEvents, PressAndReleaseSendDownUpAsButtonAndUpToThePressedObject)
{
    const struct
    {
        const char* name;
        bool releaseOverB;
        bool releaseOverNothing;
        const char* release;
    } cases[] = {
        {"over the pressed object", false, false, "A.UpAsButton A.Up A.Over"},
        {"over nothing", false, true, "A.Up A.Exit"},
        {"over another object", true, false, "A.Up A.Exit B.Enter B.Over"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Camera(m_Camera).hit3D = m_A;
        Frame(true);
        EXPECT_EQ("A.Down A.Enter A.Over", TakeLog());
        Frame(true);
        EXPECT_EQ("A.Drag A.Over", TakeLog());
        Camera(m_Camera).hit3D = c.releaseOverNothing ? nullptr : c.releaseOverB ? m_B : m_A;
        Frame(false);
        EXPECT_EQ(c.release, TakeLog());
        ClearHits();
        Frame(false);
        TakeLog();
    }
}

// Moving from A to B sends exit to A, then enter and over to B, in the same frame; the 2D slot
// keeps its own hover beside the 3D one.
TEST_F(SendMouseEvents, MovingFromOneObjectToAnotherExitsEntersAndHoversInOneFrame)
{
    Camera(m_Camera).hit3D = m_A;
    Frame(false);
    EXPECT_EQ("A.Enter A.Over", TakeLog());
    Camera(m_Camera).hit3D = m_B;
    Frame(false);
    EXPECT_EQ("A.Exit B.Enter B.Over", TakeLog());
    Camera(m_Camera).hit2D = m_A;
    Frame(false);
    EXPECT_EQ("B.Over A.Enter A.Over", TakeLog());
}

// A later camera that finds nothing clears an earlier camera's hit only when it clears to the
// skybox or a solid colour; a camera with event mask 0 takes no part in the physics slots, and a
// pointer outside a camera's pixel rectangle is not hit-tested through it.
TEST_F(SendMouseEvents, ALaterCameraClearsEarlierHitsOnlyWhenItClearsColour)
{
    const size_t second = AddCamera();
    const struct
    {
        int32_t clearFlags;
        int32_t eventMask;
        Rectf pixelRect;
        const char* log;
    } cases[] = {
        {1, -1, Rectf(0, 0, 640, 480), ""},
        {2, -1, Rectf(0, 0, 640, 480), ""},
        {3, -1, Rectf(0, 0, 640, 480), "A.Enter A.Over B.Enter B.Over"},
        {4, -1, Rectf(0, 0, 640, 480), "A.Enter A.Over B.Enter B.Over"},
        {1, 0, Rectf(0, 0, 640, 480), "A.Enter A.Over B.Enter B.Over"},
        {1, -1, Rectf(200, 200, 100, 100), "A.Enter A.Over B.Enter B.Over"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clearFlags << " " << c.eventMask << " " << c.pixelRect.x);
        Camera(m_Camera).hit3D = m_A;
        Camera(m_Camera).hit2D = m_B;
        RealCamera(second).SetClearFlags(c.clearFlags);
        RealCamera(second).SetEventMask(uint32_t(c.eventMask));
        RealCamera(second).SetPixelRect(c.pixelRect);
        Frame(false);
        EXPECT_EQ(c.log, TakeLog());
        ClearHits();
        Frame(false);
        TakeLog();
    }
}

// After the GUI reported a used mouse the next pass hit-tests nothing (so the hover ends), and the
// pass after it hit-tests again.
TEST_F(SendMouseEvents, AUsedMouseSkipsHitTestingForOneFrame)
{
    Camera(m_Camera).hit3D = m_A;
    Frame(false);
    EXPECT_EQ("A.Enter A.Over", TakeLog());
    InvokeScriptingSetMouseMoved();
    GetTestCameras().raycasts = 0;
    Frame(false);
    EXPECT_EQ(0, GetTestCameras().raycasts);
    EXPECT_EQ("A.Exit", TakeLog());
    Frame(false);
    EXPECT_EQ("A.Enter A.Over", TakeLog());
}

class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// A display answer (not the zero vector) limits hit testing to the cameras of that display, and a
// camera's display is always 0 here, whatever it stores.
TEST_F(SendMouseEvents, ADisplayAnswerSelectsTheCamerasOfThatDisplay)
{
    SetScreenManager(new FixedScreen());
    const struct
    {
        int32_t relativeX;
        int32_t display;
        int32_t targetDisplay;
        bool hit;
    } cases[] = {
        {0, 0, 0, true},   // no display answer: the mouse position as it is
        {0, 0, 1, true},   // a stored display 1 answers 0
        {50, 1, 0, false}, // another display's camera
        {50, 1, 1, false}, // still display 0's camera
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.relativeX << " " << c.display << " " << c.targetDisplay);
        Camera(m_Camera).hit3D = m_A;
        GetTestCameras().relativeX = c.relativeX;
        GetTestCameras().relativeY = c.relativeX != 0 ? 50 : 0;
        GetTestCameras().relativeDisplay = c.display;
        RealCamera(m_Camera).SetTargetDisplay(c.targetDisplay);
        Frame(false);
        EXPECT_EQ(c.hit ? "A.Enter A.Over" : "", TakeLog());
        EXPECT_EQ(100, GetTestCameras().lastRelativeArguments[0]);
        GetTestCameras().relativeX = GetTestCameras().relativeY = GetTestCameras().relativeDisplay = 0;
        RealCamera(m_Camera).SetTargetDisplay(0);
        ClearHits();
        Frame(false);
        TakeLog();
    }
    ReleaseScreenManager();
}

// The managed display list starts with the placeholder display; a position's coordinates reach
// the engine truncated towards zero.
TEST_F(SendMouseEvents, DisplayListStartsWithThePlaceholderAndPositionsAreTruncated)
{
    EXPECT_EQ("1 1 0", AnswerText(InvokeCaller("MouseMessageCalls", "DisplayList", {})));
    GetTestCameras().relativeX = 4;
    GetTestCameras().relativeY = 5;
    GetTestCameras().relativeDisplay = 2;
    ScriptingInvocation invocation(TestMethod("MouseMessageCalls", "RelativeMouseAt"));
    invocation.AddFloat(10.7f);
    invocation.AddFloat(-3.2f);
    EXPECT_EQ("4,5,2", AnswerText(invocation.Invoke(nullptr)));
    EXPECT_EQ(10, GetTestCameras().lastRelativeArguments[0]);
    EXPECT_EQ(-3, GetTestCameras().lastRelativeArguments[1]);
}
}

#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"

#include <cstring>
#include <string>
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/Motion.h"
#include "PlatformDependent/rEvoveZovize/FrameDriverTestSupport.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

namespace
{
// The shell's window and rendering view (320 x 568 points, 640 x 1136 pixels) with the touch
// pool on; touches are queued at window points and delivered as the run loop would.
class TouchPoolTest : public FrameDriverTest
{
protected:
    void SetUp() override
    {
        FrameDriverTest::SetUp();
        ScreenManagerIPhone* screen = new ScreenManagerIPhone(ScreenDeviceFacts::Current());
        screen->SetRenderSize(640, 1136);
        SetScreenManager(screen);
        Launch(true);
        InitializeInput();
        ResetInput();
    }
    void TearDown() override
    {
        ShutdownInput();
        ReleaseScreenManager();
        FrameDriverTest::TearDown();
    }
    static void Deliver(TouchAction action, int32_t finger, CGPoint point)
    {
        UITouchQueueEvent(action, finger, point);
        UITouchDeliverPending();
    }
    // The snapshot after the frame's update: one "fingerId:phase" per touch.
    static std::string Frame()
    {
        UpdateTouches();
        std::string text;
        for (int32_t i = 0; i < GetTouchCount(); ++i)
        {
            TouchRecord touch;
            EXPECT_TRUE(GetTouch(i, touch));
            text += (text.empty() ? "" : " ") + std::to_string(touch.fingerId) + ":" + std::to_string(touch.phase);
        }
        return text;
    }
    static TouchRecord Touch(int32_t index)
    {
        TouchRecord touch;
        EXPECT_TRUE(GetTouch(index, touch));
        return touch;
    }
};
}

// Down and up in one frame: Began in that frame, Ended without movement in the next, then free.
TEST_F(TouchPoolTest, ATapWithinOneFrameShowsBeganThenEnded)
{
    Deliver(TouchAction::kDown, 1, {10, 10});
    Deliver(TouchAction::kUp, 1, {10, 10});
    EXPECT_EQ("0:0", Frame());
    // 10 points of 320 are 20 pixels of 640; y counts from the bottom.
    EXPECT_EQ(Vector2f(20.0f, 1116.0f), Touch(0).position);
    EXPECT_EQ(Vector2f(10.0f, 10.0f), Touch(0).rawPosition);
    EXPECT_EQ("0:3", Frame());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), Touch(0).positionDelta);
    EXPECT_EQ("", Frame());
    TouchRecord none;
    EXPECT_FALSE(GetTouch(0, none));
}

// Moves within one frame add up; a frame without samples is Stationary with no movement.
TEST_F(TouchPoolTest, MovesAccumulateAndQuietFramesAreStationary)
{
    Deliver(TouchAction::kDown, 1, {10, 10});
    EXPECT_EQ("0:0", Frame());
    Deliver(TouchAction::kMove, 1, {20, 10});
    Deliver(TouchAction::kMove, 1, {30, 10});
    EXPECT_EQ("0:1", Frame());
    EXPECT_EQ(Vector2f(40.0f, 0.0f), Touch(0).positionDelta);
    EXPECT_EQ("0:2", Frame());
    EXPECT_EQ(Vector2f(0.0f, 0.0f), Touch(0).positionDelta);
    EXPECT_EQ(1, GetActiveTouchCount());
}

// A released slot is the lowest free one, so the next touch takes its finger ID.
TEST_F(TouchPoolTest, TheLowestFreeSlotIsReused)
{
    Deliver(TouchAction::kDown, 1, {10, 10});
    Deliver(TouchAction::kDown, 2, {50, 50});
    EXPECT_EQ("0:0 1:0", Frame());
    Deliver(TouchAction::kUp, 1, {10, 10});
    EXPECT_EQ("0:3 1:2", Frame());
    EXPECT_EQ("1:2", Frame());
    Deliver(TouchAction::kDown, 3, {90, 90});
    EXPECT_EQ("0:0 1:2", Frame());
}

// The 129th touch is dropped with its error; the 128 in use stay.
TEST_F(TouchPoolTest, The129thTouchIsDropped)
{
    TestConsoleCapture console;
    for (int32_t finger = 1; finger <= kTouchSlotCount + 1; ++finger)
        UITouchQueueEvent(TouchAction::kDown, finger, {double(finger), 10});
    UITouchDeliverPending();
    UpdateTouches();
    EXPECT_EQ(kTouchSlotCount, GetTouchCount());
    EXPECT_EQ(kTouchSlotCount - 1, Touch(kTouchSlotCount - 1).fingerId);
    EXPECT_NE(std::string::npos, console.GetText().find("Out of free touches!"));
}

// Touches of a mode-0 view never reach the pool; forgetting the view lets them in again.
TEST_F(TouchPoolTest, IgnoredViewsGiveNoTouches)
{
    const UIView* view = VuzadViewHandling::Get().GetVuzadView();
    SetTouchViewMode(view, 0);
    Deliver(TouchAction::kDown, 1, {10, 10});
    EXPECT_EQ("", Frame());
    Deliver(TouchAction::kUp, 1, {10, 10});
    SetTouchViewMode(view, 5);
    Deliver(TouchAction::kDown, 2, {10, 10});
    EXPECT_EQ("0:0", Frame());
}

// With the legacy touch path off, touches become GUI mouse events (y from the top) and the
// snapshot stays empty.
TEST_F(TouchPoolTest, WithoutTheLegacyPathTouchesAreMouseEvents)
{
    ShutdownInput();
    GetGUIEventManager().Clear();
    Deliver(TouchAction::kDown, 1, {10, 10});
    Deliver(TouchAction::kMove, 1, {20, 10});
    Deliver(TouchAction::kUp, 1, {20, 10});
    UpdateTouches();
    EXPECT_EQ(0, GetTouchCount());
    ASSERT_EQ(3u, GetGUIEventManager().GetCount());
    const int32_t types[] = {InputEvent::kMouseDown, InputEvent::kMouseDrag, InputEvent::kMouseUp};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(types[i], GetGUIEventManager().GetEvent(i).type) << i;
    EXPECT_EQ(Vector2f(20.0f, 20.0f), GetGUIEventManager().GetEvent(0).mousePosition);
    EXPECT_EQ(1, GetGUIEventManager().GetEvent(0).clickCount);
    GetGUIEventManager().Clear();
}

namespace
{
ScriptingClassPtr InputClass()
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/VuzadEngine.CoreModule.dll");
    return image != nullptr ? ScriptingClassFromName(image, "VuzadEngine", "Input") : nullptr;
}

ScriptingObjectPtr CallInput(const char* method, std::initializer_list<int32_t> arguments, ScriptingExceptionPtr* exception = nullptr)
{
    ScriptingMethodPtr found = ScriptingClassFindMethod(InputClass(), method, int32_t(arguments.size()));
    EXPECT_NE(nullptr, found) << method;
    ScriptingInvocation invocation(found);
    for (int32_t argument : arguments)
        invocation.AddInt(argument);
    invocation.m_LogException = exception == nullptr;
    ScriptingExceptionPtr local = nullptr;
    return invocation.Invoke(exception != nullptr ? exception : &local);
}

const TouchRecord& Unboxed(ScriptingObjectPtr touch)
{
    return *static_cast<const TouchRecord*>(ScriptingObjectUnbox(touch));
}
}

// Through the managed Input: the touches array equals GetTouch of each index in snapshot order,
// an index at the count raises, and the acceleration is the shell's latest sample.
TEST_F(TouchPoolTest, ScriptsReadTheSnapshotThroughInput)
{
    ASSERT_NE(nullptr, InputClass());
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(CallInput("get_touches", {}))));
    for (int32_t finger = 1; finger <= 3; ++finger)
        UITouchQueueEvent(TouchAction::kDown, finger, {double(10 * finger), 20});
    UITouchDeliverPending();
    UpdateTouches();
    EXPECT_EQ(3, *static_cast<const int32_t*>(ScriptingObjectUnbox(CallInput("get_touchCount", {}))));
    ScriptingArrayPtr touches = reinterpret_cast<ScriptingArrayPtr>(CallInput("get_touches", {}));
    ASSERT_EQ(3, ScriptingArrayGetLength(touches));
    for (int32_t i = 0; i < 3; ++i)
    {
        const TouchRecord& element = *static_cast<const TouchRecord*>(ScriptingArrayElementAddress(touches, i, sizeof(TouchRecord)));
        const TouchRecord& single = Unboxed(CallInput("GetTouch", {i}));
        EXPECT_EQ(0, std::memcmp(&element, &single, sizeof(TouchRecord))) << i;
        EXPECT_EQ(i, single.fingerId);
        EXPECT_EQ(float(20 * (i + 1)), single.position.x);
    }
    ScriptingExceptionPtr exception = nullptr;
    CallInput("GetTouch", {3}, &exception);
    ASSERT_NE(nullptr, exception);
    ScriptingExceptionPtr inner = nullptr;
    EXPECT_STREQ("Index out of bounds.",
                 ScriptingStringToCoreString(ScriptingInvocation(reinterpret_cast<ScriptingObjectPtr>(exception), "get_Message").InvokeString(&inner))
                     .c_str());

    EngineSetAcceleration(0.5f, -1.0f, 0.25f, 2.0);
    const Vector3f acceleration = *static_cast<const Vector3f*>(ScriptingObjectUnbox(CallInput("get_acceleration", {})));
    EXPECT_EQ(Vector3f(0.5f, -1.0f, 0.25f), acceleration);
}

// A read into a touch the caller already holds leaves the read record there, and a refused read
// leaves the engine's default record there before its exception arrives.
TEST_F(TouchPoolTest, ATouchReadFillsTheCallersTouchBeforeItsExceptionIsRaised)
{
    for (int32_t finger = 1; finger <= 3; ++finger)
        UITouchQueueEvent(TouchAction::kDown, finger, {double(10 * finger), 20});
    UITouchDeliverPending();
    UpdateTouches();
    ScriptingImagePtr tests = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/ScriptingRuntimeTests.dll");
    ScriptingClassPtr calls = tests != nullptr ? ScriptingClassFromName(tests, "ScriptingTests", "TouchCalls") : nullptr;
    ASSERT_NE(nullptr, calls);
    const struct
    {
        int32_t index;
        const char* held;
    } cases[] = {
        {1, "none 1 0 40"},
        {3, "Index out of bounds. 0 4 0"},
        {-1, "Index out of bounds. 0 4 0"},
    };
    for (const auto& c : cases)
    {
        ScriptingInvocation read(ScriptingClassFindMethod(calls, "ReadIntoHeldTouch", 1));
        read.AddInt(c.index);
        ScriptingExceptionPtr exception = nullptr;
        const std::string held = ScriptingStringToCoreString(read.InvokeString(&exception)).c_str();
        ASSERT_EQ(nullptr, exception);
        EXPECT_EQ(c.held, held) << c.index;
    }
}

// A scene load or the loss of focus resets the touches through the input layer.
TEST_F(TouchPoolTest, ResettingTheTouchInputFreesEverySlot)
{
    Deliver(TouchAction::kDown, 1, {10, 10});
    EXPECT_EQ("0:0", Frame());
    ResetTouchInput();
    EXPECT_EQ(0, GetTouchCount());
    EXPECT_EQ("", Frame());
}

namespace
{
// A view that keeps the last touch delivery it received.
class CapturingView : public UIView
{
public:
    using UIView::UIView;
    void TouchesMoved(const UITouchSet& touches, const UIEvent& event) override
    {
        m_Touches = touches;
        m_Event = event;
    }
    UITouchSet m_Touches;
    UIEvent m_Event;
};

// The live allocations and the peak bytes of every allocator.
std::pair<int64_t, size_t> MemoryCounters()
{
    MemoryManager& memory = GetMemoryManager();
    int64_t allocations = 0;
    size_t peak = 0;
    for (int i = 0; i < memory.GetAllocatorCount() + memory.GetCustomAllocatorCount(); ++i)
        if (BaseAllocator* allocator = memory.GetAllocatorAtIndex(i))
        {
            allocations += allocator->GetNumberOfAllocations();
            peak += allocator->GetPeakAllocatedMemorySize();
        }
    return {allocations, peak};
}
}

// Ten fingers moving for 1,000 frames: the live allocations and the peak bytes of every allocator
// stay as they were, so nothing is kept or grows per sample or frame.
TEST_F(TouchPoolTest, SamplesAndFramesKeepNoMemory)
{
    auto window = std::make_shared<UIWindow>();
    auto view = std::make_shared<CapturingView>(window->GetBounds());
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    for (int32_t finger = 1; finger <= 10; ++finger)
        UITouchQueueEvent(TouchAction::kDown, finger, {double(20 * finger), 100});
    UITouchDeliverPending();
    for (int32_t finger = 1; finger <= 10; ++finger)
        UITouchQueueEvent(TouchAction::kMove, finger, {double(20 * finger + 5), 110});
    UITouchDeliverPending();
    ASSERT_EQ(10u, view->m_Touches.size());
    InputSendTouchesBegan(view->m_Touches, view->m_Event);
    UpdateTouches();

    const auto before = MemoryCounters();
    for (int frame = 0; frame < 1000; ++frame)
    {
        InputSendTouchesMoved(view->m_Touches, view->m_Event);
        UpdateTouches();
    }
    EXPECT_EQ(10, GetTouchCount());
    EXPECT_EQ(before, MemoryCounters());
}

// The sensor poll of 1,000 frames with an accelerometer, device motion and a controller whose
// stick moves keeps no memory either: nothing is allocated per frame.
TEST_F(TouchPoolTest, TheSensorPollKeepsNoMemory)
{
    CMResetMotionHardware();
    CMHostMotionHardware().deviceMotion = true;
    CMHostMotionHardware().motionSample = CMDeviceMotion{};
    CMHostMotionHardware().acceleration = CMAccelerometerData{{0.1, 0.2, -0.9}, 0};
    ResetSensors();
    StartMotionSensors(60);
    GCControllerClass controllers;
    auto controller = std::make_shared<GCController>();
    controller->vendorName = "Pad";
    controller->extendedGamepad = GCExtendedGamepad();
    controller->motion = GCMotion{};
    controllers.controllers = {controller};
    GCInstallControllerClass(&controllers);
    ReadGyroscope();
    ReadAccelerometer();
    UpdateGameControllers();

    const auto before = MemoryCounters();
    for (int frame = 0; frame < 1000; ++frame)
    {
        controller->extendedGamepad->leftThumbstick.xAxis.value = float(frame % 10) * 0.1f;
        ReadGyroscope();
        ReadAccelerometer();
        UpdateGameControllers();
    }
    EXPECT_EQ(before, MemoryCounters());
    GCInstallControllerClass(nullptr);
    StopMotionSensors();
    ResetSensors();
    CMResetMotionHardware();
}

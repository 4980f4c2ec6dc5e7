/*
 * Tests the event queue, the default cursor and the mouse that InputManager simulates from
 * touches. The queue tests mostly use a GUIEventManager of their own, while the touch tests go
 * through the global queue. TouchMouseTest installs a fake touch source and a fixed screen; a test
 * fills the touches, calls Frame to run one frame, and compares the returned events with the keys
 * and mouse position of the manager. The frames of a test build on each other, so their order
 * matters.
 */
#include "Runtime/Input/GUIEventManager.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <vector>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
InputEvent EventOfType(int32_t type, int32_t display = 0)
{
    InputEvent event(display);
    event.type = type;
    return event;
}

// The touches of the frame as a test sets them.
class TestTouchSource : public ITouchSource
{
public:
    // Counts fingers still on the screen: ended, cancelled and indirect touches are left out,
    // whereas GetTouchCount includes them.
    int32_t GetActiveTouchCount() const override
    {
        int32_t count = 0;
        for (const TouchRecord& touch : m_Touches)
            if (touch.phase != TouchRecord::kEnded && touch.phase != TouchRecord::kCanceled && touch.type != TouchRecord::kIndirectType)
                ++count;
        return count;
    }
    int32_t GetTouchCount() const override { return int32_t(m_Touches.size()); }
    bool GetTouch(int32_t index, TouchRecord& touch) const override
    {
        if (index < 0 || size_t(index) >= m_Touches.size())
            return false;
        touch = m_Touches[size_t(index)];
        return true;
    }
    void ResetTouches() override { m_Touches.clear(); }

    std::vector<TouchRecord> m_Touches;
};

// The height of 100 makes the flipped y easy to follow: a touch at y 20 appears in an event at 80.
class FixedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 200; }
    int32_t GetHeight() const override { return 100; }
};

TouchRecord Finger(float x, float y, int32_t phase, int32_t taps = 1)
{
    TouchRecord touch;
    touch.position = Vector2f(x, y);
    touch.tapCount = taps;
    touch.phase = phase;
    return touch;
}

class TouchMouseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = static_cast<InputManager*>(Object::Produce(nullptr, &InputManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        // Kept so that TearDown can put the previous screen manager back for tests that run later.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        SetTouchSource(&m_Touches);
        // Start from the rest state of the touch mouse: no finger, mouse at the origin.
        m_Touches.m_Touches = {Finger(0.0f, 0.0f, TouchRecord::kEnded)};
        Frame();
        m_Touches.m_Touches.clear();
        Frame();
    }
    void TearDown() override
    {
        // The touch source and the screen are members of the fixture, so the global pointers to
        // them have to be replaced before the fixture is destroyed.
        SetTouchSource(nullptr);
        SetScreenManager(m_PreviousScreen);
        DestroySingleObject(m_Input);
    }
    // One frame of touch input; the events it queued.
    std::vector<InputEvent> Frame()
    {
        // Leftover events are dropped first, so the result holds what this frame queued and
        // nothing older.
        GetGUIEventManager().Clear();
        // Clears the pressed and released bits of the previous frame before the touches set new
        // ones; otherwise GetKeyDown would still report an earlier press.
        m_Input->EndFrame();
        m_Input->SimulateMouseFromTouches(0);
        std::vector<InputEvent> events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events.push_back(event);
        return events;
    }

    InputManager* m_Input = nullptr;
    TestTouchSource m_Touches;
    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
};
}

TEST(GUIEventManager, SomeTypesAreNeverQueued)
{
    GUIEventManager queue;
    for (int32_t type = 0; type < 30; ++type)
    {
        // The list is spelled out again here rather than taken from IsQueuedType, so that the
        // function is tested against something independent.
        const bool dropped = type == 9 || type == 10 || type == 11 || type == 15 || type == 16 || type == 20 || type == 21;
        const size_t before = queue.GetCount();
        queue.QueueEvent(EventOfType(type));
        EXPECT_EQ(dropped ? before : before + 1, queue.GetCount()) << type;
        EXPECT_EQ(!dropped, GUIEventManager::IsQueuedType(type)) << type;
    }
}

TEST(GUIEventManager, PopRemoveAndFindKeepArrivalOrder)
{
    GUIEventManager queue;
    InputEvent untouched = EventOfType(4, 7);
    // A failed pop must leave its argument as it was, which the type 4 and display 7 below
    // confirm.
    EXPECT_FALSE(queue.PopEvent(untouched));
    EXPECT_EQ(4, untouched.type);
    EXPECT_EQ(7, untouched.displayIndex);

    InputEvent named = EventOfType(4, 1);
    named.SetCommandName("Copy");
    queue.QueueEvent(named);
    queue.QueueEvent(EventOfType(0, 2));
    queue.QueueEvent(EventOfType(1, 1));
    queue.QueueEvent(EventOfType(3, 2));
    // Display 1 has events of type 4 and then 1, so the newer type 1 is found; for display 2 it is
    // type 3 rather than 0.
    EXPECT_EQ(1, queue.FindLastForDisplay(1)->type);
    EXPECT_EQ(3, queue.FindLastForDisplay(2)->type);
    EXPECT_EQ(nullptr, queue.FindLastForDisplay(5));

    // Removes the type 1 event, leaving types 4, 0, 3. The newest event of display 1 is then the
    // named one of type 4.
    queue.RemoveAt(2);
    queue.RemoveAt(10); // nothing there
    ASSERT_EQ(3u, queue.GetCount());
    EXPECT_EQ(0, queue.GetEvent(1).type);
    EXPECT_EQ(4, queue.FindLastForDisplay(1)->type);

    InputEvent out = EventOfType(2);
    // The target starts with another command name, to show that a pop replaces the name along with
    // the type.
    out.SetCommandName("Old");
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_EQ(4, out.type);
    EXPECT_STREQ("Copy", out.GetCommandName());
    EXPECT_EQ(2u, queue.GetCount());
    queue.Clear();
    EXPECT_EQ(0u, queue.GetCount());
}

TEST(GUIEventManager, TheClearStepEmptiesTheQueue)
{
    // Uses the global queue, since that is the one the step clears; types 12 and 22 are both
    // accepted by it.
    GetGUIEventManager().QueueEvent(EventOfType(12));
    GetGUIEventManager().QueueEvent(EventOfType(22));
    EXPECT_EQ(2u, GetGUIEventManager().GetCount());
    GUIClearEventsStep();
    EXPECT_EQ(0u, GetGUIEventManager().GetCount());
}

TEST(GUIEventManager, TheDefaultCursorIsBothDefaultAndCurrent)
{
    SetDefaultCursor(42, Vector2f(3.0f, 4.0f));
    const DefaultCursorState& cursor = GetDefaultCursorState();
    EXPECT_EQ(42, cursor.defaultTexture);
    EXPECT_EQ(42, cursor.currentTexture);
    EXPECT_EQ(Vector2f(3.0f, 4.0f), cursor.defaultHotSpot);
    EXPECT_EQ(Vector2f(3.0f, 4.0f), cursor.currentHotSpot);
    EXPECT_TRUE(cursor.changed);
}

TEST(GUIEventManager, LoadedPlayerSettingsSetTheDefaultCursor)
{
    PlayerSettings* settings =
        static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    ASSERT_NE(nullptr, settings);
    settings->defaultCursor.SetInstanceID(1234);
    settings->cursorHotspot = Vector2f(8.0f, 2.0f);
    // Loading is what hands the two settings over to the cursor state; assigning the fields above
    // does not do so by itself.
    settings->AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_EQ(1234, GetDefaultCursorState().currentTexture);
    EXPECT_EQ(Vector2f(8.0f, 2.0f), GetDefaultCursorState().defaultHotSpot);
    DestroySingleObject(settings);
}

TEST_F(TouchMouseTest, OneFingerDownMovedAndLifted)
{
    const KeyCode mouse0 = kKeyMouse0;
    // The mouse rests at the origin after SetUp, so the first touch at (10, 20) gives a delta of
    // the same size and a move event ahead of the press.
    m_Touches.m_Touches = {Finger(10.0f, 20.0f, TouchRecord::kBegan)};
    std::vector<InputEvent> events = Frame();
    EXPECT_TRUE(m_Input->GetKeyDown(mouse0));
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_Input->GetMousePosition());
    EXPECT_EQ(Vector2f(10.0f, 20.0f), m_Input->GetMouseDelta());
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kMouseMove, events[0].type);
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    EXPECT_EQ(0, events[1].button);
    EXPECT_EQ(Vector2f(10.0f, 80.0f), events[1].mousePosition); // y from the top of a 100-pixel screen
    EXPECT_EQ(1.0f, events[1].pressure);
    EXPECT_EQ(1, events[1].clickCount);

    // Not moved: no movement event.
    m_Touches.m_Touches = {Finger(10.0f, 20.0f, TouchRecord::kStationary)};
    EXPECT_TRUE(Frame().empty());

    // The drag reports only the change since the last frame, 15 - 10 = 5 in x, and the finger's
    // tap count of 2 as its click count.
    m_Touches.m_Touches = {Finger(15.0f, 20.0f, TouchRecord::kMoved, 2)};
    events = Frame();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(InputEvent::kMouseDrag, events[0].type);
    EXPECT_EQ(Vector2f(5.0f, 0.0f), events[0].delta);
    EXPECT_EQ(2, events[0].clickCount);

    // Lifting gives two release events: one where the finger was, and a second at FLT_MAX with no
    // pressure and no clicks.
    m_Touches.m_Touches = {Finger(15.0f, 20.0f, TouchRecord::kEnded)};
    events = Frame();
    EXPECT_TRUE(m_Input->GetKeyUp(mouse0));
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kMouseUp, events[0].type);
    EXPECT_EQ(Vector2f(15.0f, 80.0f), events[0].mousePosition);
    EXPECT_EQ(InputEvent::kMouseUp, events[1].type);
    EXPECT_EQ(Vector2f(FLT_MAX, FLT_MAX), events[1].mousePosition);
    EXPECT_EQ(0.0f, events[1].pressure);
    EXPECT_EQ(0, events[1].clickCount);
}

TEST_F(TouchMouseTest, AThirdFingerPressesButtonTwoWithoutEvents)
{
    // The fingers land where the mouse already rests, so no movement event mixes with the two
    // presses. All three buttons go down, but events exist for buttons 0 and 1 alone.
    m_Touches.m_Touches = {Finger(0.0f, 0.0f, TouchRecord::kBegan), Finger(0.0f, 0.0f, TouchRecord::kBegan), Finger(0.0f, 0.0f, TouchRecord::kBegan)};
    std::vector<InputEvent> events = Frame();
    for (int32_t button = 0; button < 3; ++button)
        EXPECT_TRUE(m_Input->GetMouseButtonDown(button)) << button;
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(0, events[0].button);
    EXPECT_EQ(1, events[1].button);

    // The third finger lifts: button 2 goes up, still without an event.
    m_Touches.m_Touches = {
        Finger(0.0f, 0.0f, TouchRecord::kStationary), Finger(0.0f, 0.0f, TouchRecord::kStationary), Finger(0.0f, 0.0f, TouchRecord::kEnded)};
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(m_Input->GetMouseButtonUp(2));
    EXPECT_TRUE(m_Input->GetMouseButton(1));
}

TEST_F(TouchMouseTest, WithoutSimulationOnlyTheKeysStayUntouched)
{
    m_Input->SetSimulateMouseWithTouches(false);
    // With simulation off the button state stays up, yet the position follows the finger and the
    // move and press events are still queued.
    m_Touches.m_Touches = {Finger(30.0f, 40.0f, TouchRecord::kBegan)};
    const std::vector<InputEvent> events = Frame();
    EXPECT_FALSE(m_Input->GetMouseButton(0));
    EXPECT_EQ(Vector2f(30.0f, 40.0f), m_Input->GetMousePosition());
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(InputEvent::kMouseDown, events[1].type);
    m_Input->SetSimulateMouseWithTouches(true);
}

TEST_F(TouchMouseTest, ACancelledTouchMovesTheMouseOffTheScreen)
{
    m_Touches.m_Touches = {Finger(10.0f, 10.0f, TouchRecord::kMoved), Finger(20.0f, 20.0f, TouchRecord::kCanceled)};
    Frame();
    // The expected value equals the average of two touches of which one counts as FLT_MAX; the
    // other's 10 is far too small to change the sum.
    EXPECT_EQ(Vector2f(FLT_MAX * 0.5f, FLT_MAX * 0.5f), m_Input->GetMousePosition());
    // Put the mouse back at the origin for the next test.
    m_Touches.m_Touches = {Finger(0.0f, 0.0f, TouchRecord::kEnded)};
    Frame();
}

TEST_F(TouchMouseTest, IndirectTouchesDoNotMoveTheMouseButStillCount)
{
    TouchRecord indirect = Finger(100.0f, 100.0f, TouchRecord::kBegan);
    indirect.type = TouchRecord::kIndirectType;
    m_Touches.m_Touches = {Finger(40.0f, 40.0f, TouchRecord::kBegan), indirect};
    Frame();
    // The indirect touch adds nothing to the position but still counts in the division: 40 / 2 =
    // 20. It presses no button either, so button 1 stays up.
    EXPECT_EQ(Vector2f(20.0f, 20.0f), m_Input->GetMousePosition());
    EXPECT_TRUE(m_Input->GetMouseButton(0));
    EXPECT_FALSE(m_Input->GetMouseButton(1));
}

TEST_F(TouchMouseTest, NoTouchesLeaveTheMouseWhereItWas)
{
    // Set by hand to a place no touch produced, so a frame that wrote the position would be
    // noticed.
    m_Input->SetMousePosition(Vector2f(7.0f, 8.0f));
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(Vector2f(7.0f, 8.0f), m_Input->GetMousePosition());

    // Without a touch source there are no touches at all.
    SetTouchSource(nullptr);
    EXPECT_EQ(0, GetTouchCount());
    EXPECT_EQ(0, GetActiveTouchCount());
    TouchRecord touch;
    EXPECT_FALSE(GetTouch(0, touch));
}

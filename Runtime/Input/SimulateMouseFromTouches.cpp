// The mouse of a touch device: the first touches of the frame press mouse buttons 0-2, their
// average position is the mouse position, and the matching mouse events are queued.
#include <cfloat>
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TouchSource.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
// Buttons that touches can press. The third one only sets its key state and queues no mouse
// events, as kButtonsWithEvents is 2.
constexpr int32_t kSimulatedButtons = 3;
constexpr int32_t kButtonsWithEvents = 2;
// Movement of at most this (squared length over mouse and scroll deltas) queues no event.
constexpr float kMinimumMovementSquared = 0.000001f;

// Touch count kept from the last call, so that only keys pressed by touches are released. Going
// from 2 touches to 1 releases button 1 and leaves button 2 alone.
int32_t s_PreviousTouchCount = 0;
Vector2f s_PreviousMousePosition(0.0f, 0.0f);
bool s_PreviousPressed[kButtonsWithEvents] = {false, false};

// An event for the display at the mouse, y counted from the top of the screen.
InputEvent MakeMouseEvent(const InputManager& input, int32_t display)
{
    InputEvent event(display);
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the height is 0, so the event's y is just the negated mouse y.
    const float height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    event.mousePosition = Vector2f(input.GetMousePosition().x, height - input.GetMousePosition().y);
    event.delta = input.GetMouseDelta();
    event.pressure = 1.0f;
    event.clickCount = 1;
    // The click count is the highest tap count among the active touches, and at least 1.
    const int32_t active = GetActiveTouchCount();
    for (int32_t i = 0; i < active; ++i)
    {
        TouchRecord touch;
        if (GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
    return event;
}

// A press queues one event, a release two.
void QueueMouseButtonEvent(const InputManager& input, int32_t display, int32_t button, bool pressed)
{
    InputEvent event = MakeMouseEvent(input, display);
    event.button = button;
    event.type = pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetGUIEventManager().QueueEvent(event);
    if (pressed)
        return;
    // A release also moves the GUI's mouse off the screen.
    InputEvent away(display);
    away.type = InputEvent::kMouseUp;
    away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
    GetGUIEventManager().QueueEvent(away);
}

// Movement goes out before button changes, and s_PreviousPressed is updated last. A drag therefore
// needs the button held in both this call and the one before; on the frame of the press the
// movement is still a plain move.
void QueueMouseEvents(const InputManager& input, int32_t display, const bool* pressed)
{
    const Vector2f& delta = input.GetMouseDelta();
    const Vector2f& scroll = input.GetMouseScrollDelta();
    if (delta.x * delta.x + delta.y * delta.y + scroll.x * scroll.x + scroll.y * scroll.y > kMinimumMovementSquared)
    {
        InputEvent event = MakeMouseEvent(input, display);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (pressed[0] && s_PreviousPressed[0])
            event.type = InputEvent::kMouseDrag;
        // Tested second, so with both buttons held the drag is reported for button 1.
        if (pressed[1] && s_PreviousPressed[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    for (int32_t button = 0; button < kButtonsWithEvents; ++button)
    {
        if (pressed[button] == s_PreviousPressed[button])
            continue;
        QueueMouseButtonEvent(input, display, button, pressed[button]);
        s_PreviousPressed[button] = pressed[button];
    }
}
}

void InputManager::SimulateMouseFromTouches(int32_t display)
{
    bool pressed[kSimulatedButtons];
    int32_t active = GetActiveTouchCount();
    for (int32_t button = 0; button < kSimulatedButtons; ++button)
    {
        // Filled even when simulation is switched off: the setting gates the key states only,
        // while the queued events follow this array.
        pressed[button] = button < active;
        if (m_SimulateMouseWithTouches)
        {
            if (button < active)
                SetKeyState(kKeyMouse0 + button, true);
            else if (button < s_PreviousTouchCount)
                SetKeyState(kKeyMouse0 + button, false);
        }
        active = GetActiveTouchCount();
    }
    s_PreviousTouchCount = active;

    const int32_t count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        TouchRecord touch;
        if (!GetTouch(i, touch) || touch.type == TouchRecord::kIndirectType)
            continue;
        if (touch.phase == TouchRecord::kCanceled)
        {
            // One canceled touch discards the positions summed so far and sends the mouse far off
            // the screen.
            sum = Vector2f(FLT_MAX, FLT_MAX);
            break;
        }
        sum = Vector2f(sum.x + touch.position.x, sum.y + touch.position.y);
    }
    // With no touches the stored position and delta are left as they stand. Otherwise touches at
    // (100, 200) and (300, 400) put the mouse at (200, 300).
    if (count > 0)
    {
        const float scale = 1.0f / float(count);
        const Vector2f position(sum.x * scale, sum.y * scale);
        m_MousePosition = position;
        m_MouseDelta = Vector2f(position.x - s_PreviousMousePosition.x, position.y - s_PreviousMousePosition.y);
        m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
        s_PreviousMousePosition = position;
    }
    // Comes last because the events read the mouse position and deltas stored above.
    QueueMouseEvents(*this, display, pressed);
}

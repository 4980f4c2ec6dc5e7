#pragma once
// The queue of input events (mouse, key and other events) that the immediate-mode GUI and the
// script-callable event functions consume in arrival order. Events are stored by value; the
// queue is emptied at the end of every frame. Main thread; no locks.
#include <cstddef>
#include <cstdint>
#include <deque>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/InputEvent.h"

class GUIEventManager
{
public:
    // Appends a copy unless the type is one that is never queued (9, 10, 11, 15, 16, 20, 21).
    void QueueEvent(const InputEvent& event);
    // Moves the oldest event into out; false (out untouched) when the queue is empty.
    bool PopEvent(InputEvent& out);
    size_t GetCount() const { return m_Events.size(); }
    // Index 0 is the oldest event.
    const InputEvent& GetEvent(size_t index) const { return m_Events[index]; }
    void RemoveAt(size_t index);
    // The newest queued event of the display, null when there is none.
    const InputEvent* FindLastForDisplay(int32_t display) const;
    void Clear();

    static bool IsQueuedType(int32_t type);

private:
    std::deque<InputEvent> m_Events;
};

GUIEventManager& GetGUIEventManager();

// The player-loop step that empties the queue at the end of the frame.
void GUIClearEventsStep();

// The cursor the player settings name: the default and the current cursor (texture and hot spot)
// and whether it changed.
struct DefaultCursorState
{
    InstanceID defaultTexture = kInstanceIDNone;
    Vector2f defaultHotSpot = Vector2f(0.0f, 0.0f);
    InstanceID currentTexture = kInstanceIDNone;
    Vector2f currentHotSpot = Vector2f(0.0f, 0.0f);
    bool changed = false;
};

// Stores the texture and hot spot as both the default and the current cursor and marks a change.
void SetDefaultCursor(InstanceID texture, const Vector2f& hotSpot);
const DefaultCursorState& GetDefaultCursorState();

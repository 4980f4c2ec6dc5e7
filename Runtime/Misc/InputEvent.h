#pragma once
// The engine's record of one user-interface event (pointer or touch, key, command): made by the
// shell's input code and the input manager, queued by value, read by the immediate-mode GUI and
// exposed to scripts. It owns a copy of its command name.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

struct InputEvent
{
    // Event types the input code produces (touches map their phases onto the pointer types), and
    // those the immediate-mode GUI makes and marks: scroll, drawing, layout, drag and used.
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
    };

    int32_t type;
    int32_t typeHigh;       // the upper half of the type's 64-bit slot; 0
    Vector2f mousePosition; // display coordinates, y measured from the bottom
    Vector2f delta;
    int32_t button;
    int32_t modifiers; // modifier-key bits
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName; // owned copy, null when there is none
    bool flag;         // 0 after construction; carried for its readers

    // Type kIgnore, every other field 0 or null, on the given display.
    explicit InputEvent(int32_t display = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // The command name, "" when there is none.
    const char* GetCommandName() const { return commandName != nullptr ? commandName : ""; }
    // Replaces the owned command name with a copy of name (null clears it).
    void SetCommandName(const char* name);
};
static_assert(sizeof(InputEvent) == 64, "the event record is 64 bytes");

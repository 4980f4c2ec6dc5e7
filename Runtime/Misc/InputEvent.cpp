/*
 * Gives the event record value semantics: copying, assigning and renaming all duplicate the name
 * through one helper, so no two events share a buffer and each can delete its own.
 */
#include "Runtime/Misc/InputEvent.h"
#include <cstring>

namespace
{
// A copy allocated with the global allocator; null stays null.
char* DuplicateCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The extra byte is the terminator, which memcpy copies along: "Copy" takes 5 bytes.
    const size_t size = strlen(name) + 1;
    char* copy = new char[size];
    memcpy(copy, name, size);
    return copy;
}
}

InputEvent::InputEvent(int32_t display)
    : type(kIgnore)
    , typeHigh(0)
    , mousePosition(0.0f, 0.0f)
    , delta(0.0f, 0.0f)
    , button(0)
    , modifiers(0)
    , pressure(0.0f)
    , clickCount(0)
    , character(0)
    , keyCode(0)
    , displayIndex(display)
    , commandName(nullptr)
    , flag(false)
{
}

// Delegating first sets commandName to null, so the assignment's delete[] does not meet an
// uninitialised pointer.
InputEvent::InputEvent(const InputEvent& other)
    : InputEvent(other.displayIndex)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Copy first: other's name may be this event's own.
    char* name = DuplicateCommandName(other.commandName);
    // Nothing has changed before this point, so a throwing allocation leaves the event intact.
    delete[] commandName;
    type = other.type;
    typeHigh = other.typeHigh;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = name;
    flag = other.flag;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the delete because name may point into the current buffer.
    char* copy = DuplicateCommandName(name);
    delete[] commandName;
    commandName = copy;
}

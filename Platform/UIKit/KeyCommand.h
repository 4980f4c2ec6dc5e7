#pragma once
// Key commands: a hardware keyboard reaches the app only through the commands that the views
// of the key window offer. A key press (the script's "key" lines, the window host's keys) runs
// the first offered command whose input and modifier flags match it exactly; there is no key-up.
// Main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum : int64_t
{
    UIKeyModifierAlphaShift = 0x10000,
    UIKeyModifierShift = 0x20000,
    UIKeyModifierControl = 0x40000,
    UIKeyModifierAlternate = 0x80000,
    UIKeyModifierCommand = 0x100000,
    UIKeyModifierNumericPad = 0x200000,
};

// The inputs of the keys without a character.
extern const std::u16string UIKeyInputUpArrow;
extern const std::u16string UIKeyInputDownArrow;
extern const std::u16string UIKeyInputLeftArrow;
extern const std::u16string UIKeyInputRightArrow;
extern const std::u16string UIKeyInputEscape;

struct UIKeyCommand
{
    std::u16string input;
    int64_t modifierFlags = 0;
    std::function<void(const UIKeyCommand& command)> action;
};

// A view that offers key commands; null offers none.
class UIKeyCommandResponder
{
public:
    virtual ~UIKeyCommandResponder() = default;
    virtual const std::vector<UIKeyCommand>* KeyCommands() = 0;
};

// Runs the matching command of the first view of the key window (front to back) that offers
// one; false when none matched.
bool UIKeyCommandPress(const std::u16string& input, int64_t modifierFlags);

// A "key" line's key: INPUT is one character, or a name: "up", "down", "left", "right",
// "escape", "return", "tab", "space", "backspace", "" (a modifier alone); then modifier words
// "shift", "ctrl", "alt", "cmd", "caps", "numpad". False for anything else.
bool ParseKeyLine(const std::vector<std::string>& arguments, std::u16string& input, int64_t& modifierFlags);
// The host-script line "key".
void RegisterKeyCommandScriptLines();

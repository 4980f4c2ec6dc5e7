/*
 * Delivers a key press to the views of the key window and reads the script's "key" lines that
 * cause such presses. A press walks the view tree depth first, children before their parent, and
 * stops at the first matching command. A script line goes through the same parser twice, once when
 * the script is checked and once when it runs, and then takes the same path as any other press.
 */
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/TextInput.h"
#include "Platform/UIKit/Window.h"

// These values are whole words, so they cannot be mistaken for a key that types one character.
const std::u16string UIKeyInputUpArrow = u"UIKeyInputUpArrow";
const std::u16string UIKeyInputDownArrow = u"UIKeyInputDownArrow";
const std::u16string UIKeyInputLeftArrow = u"UIKeyInputLeftArrow";
const std::u16string UIKeyInputRightArrow = u"UIKeyInputRightArrow";
const std::u16string UIKeyInputEscape = u"UIKeyInputEscape";

namespace
{
// Front-most first: the last subview is on top.
bool PressIn(UIView& view, const std::u16string& input, int64_t flags)
{
    // A copy, so that the views stay alive and the iterators stay valid if an action changes the
    // tree.
    const std::vector<std::shared_ptr<UIView>> subviews = view.GetSubviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (PressIn(**it, input, flags))
            return true;
    // UIView does not offer commands itself; the cast finds the interface on views that also
    // derive from it and gives null for the rest.
    UIKeyCommandResponder* responder = dynamic_cast<UIKeyCommandResponder*>(&view);
    const std::vector<UIKeyCommand>* commands = responder != nullptr ? responder->KeyCommands() : nullptr;
    if (commands == nullptr)
        return false;
    for (const UIKeyCommand& command : *commands)
        if (command.input == input && command.modifierFlags == flags)
        {
            // The list may change while the action runs.
            const UIKeyCommand pressed = command;
            if (pressed.action)
                pressed.action(pressed);
            // A match uses up the press even when its action is empty, so views further back are
            // not asked.
            return true;
        }
    return false;
}
}

bool UIKeyCommandPress(const std::u16string& input, int64_t modifierFlags)
{
    UIWindow* window = UIWindow::GetKeyWindow();
    return window != nullptr && PressIn(*window, input, modifierFlags);
}

bool ParseKeyLine(const std::vector<std::string>& arguments, std::u16string& input, int64_t& modifierFlags)
{
    if (arguments.empty())
        return false;
    static const std::pair<const char*, const std::u16string*> kNamed[] = {{"up", &UIKeyInputUpArrow},
                                                                           {"down", &UIKeyInputDownArrow},
                                                                           {"left", &UIKeyInputLeftArrow},
                                                                           {"right", &UIKeyInputRightArrow},
                                                                           {"escape", &UIKeyInputEscape}};
    static const std::pair<const char*, char16_t> kControl[] = {{"return", u'\r'}, {"tab", u'\t'}, {"space", u' '}, {"backspace", u'\b'}};
    const std::string& key = arguments[0];
    input.clear();
    bool known = false;
    for (const auto& [name, named] : kNamed)
        if (key == name)
        {
            input = *named;
            known = true;
        }
    for (const auto& [name, unit] : kControl)
        if (key == name)
        {
            input = std::u16string(1, unit);
            known = true;
        }
    if (!known)
    {
        input = UTF8ToUTF16(key);
        // One character may take several UTF-16 units, as a surrogate pair does, so length alone
        // cannot refuse it: "ab" is two sequences and fails. An empty key passes with an empty
        // input.
        if (input.size() > 1 && ComposedCharacterSequences(input).size() != 1)
            return false;
    }
    static const std::pair<const char*, int64_t> kModifiers[] = {{"shift", UIKeyModifierShift},
                                                                 {"ctrl", UIKeyModifierControl},
                                                                 {"alt", UIKeyModifierAlternate},
                                                                 {"cmd", UIKeyModifierCommand},
                                                                 {"caps", UIKeyModifierAlphaShift},
                                                                 {"numpad", UIKeyModifierNumericPad}};
    // The input is already written at this point, so the outputs mean something only when the
    // result is true.
    modifierFlags = 0;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        bool found = false;
        for (const auto& [name, flag] : kModifiers)
            if (arguments[i] == name)
            {
                // Flags are combined bit by bit, so order and repeats do not matter: "shift cmd"
                // gives 0x20000 | 0x100000 = 0x120000.
                modifierFlags |= flag;
                found = true;
            }
        if (!found)
            return false;
    }
    return true;
}

void RegisterKeyCommandScriptLines()
{
    // Must run before a script with "key" lines is scheduled, or they are refused as unknown
    // events; a script reset drops the kind again.
    RegisterHostScriptLineKind("key",
                               {[](const std::vector<std::string>& arguments) {
                                    std::u16string input;
                                    int64_t flags = 0;
                                    return ParseKeyLine(arguments, input, flags);
                                },
                                [](const HostScriptLine& line) {
                                    std::u16string input;
                                    int64_t flags = 0;
                                    // The result of the press is ignored, so a key that no view
                                    // answers is not an error in the script.
                                    if (ParseKeyLine(line.arguments, input, flags))
                                        UIKeyCommandPress(input, flags);
                                }});
}

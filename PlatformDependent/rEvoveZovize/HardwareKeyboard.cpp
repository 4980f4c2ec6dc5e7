#include "PlatformDependent/rEvoveZovize/HardwareKeyboard.h"
#include <map>
#include <string>
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"

namespace
{
// The plain keys: the digit row, the letter rows with their punctuation, the shifted symbols,
// then space, tab, return, backspace and the backslash once more.
constexpr char16_t kPlainKeys[] = {49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  45,  61,  113, 119, 101, 114, 116, 121, 117,
                                   105, 111, 112, 91,  93,  97,  115, 100, 102, 103, 104, 106, 107, 108, 59,  39,  92,  96,  122,
                                   120, 99,  118, 98,  110, 109, 44,  46,  47,  33,  64,  35,  36,  37,  94,  38,  42,  40,  41,
                                   95,  43,  123, 125, 58,  34,  124, 60,  62,  63,  126, 32,  9,   13,  8,   92};
constexpr const char16_t* kKeypadKeys = u"1234567890-=*+/.\r";
constexpr const char16_t* kCapitals = u"QWERTYUIOPASDFGHJKLZXCVBNM";

std::map<int32_t, double>& HeldKeys()
{
    static std::map<int32_t, double> held;
    return held;
}

std::vector<UIKeyCommand> CreateKeyboard()
{
    const std::u16string keypad(kKeypadKeys);
    const std::u16string capitals(kCapitals);
    std::vector<UIKeyCommand> commands;
    commands.reserve(sizeof(kPlainKeys) / sizeof(kPlainKeys[0]) + keypad.size() + capitals.size() + 11);
    const auto add = [&commands](std::u16string input, int64_t flags) {
        commands.push_back(UIKeyCommand{std::move(input), flags, &HandleHardwareKeyCommand});
    };
    for (char16_t key : kPlainKeys)
        add(std::u16string(1, key), 0);
    for (char16_t key : keypad)
        add(std::u16string(1, key), UIKeyModifierNumericPad);
    for (char16_t key : capitals)
        add(std::u16string(1, key), UIKeyModifierShift);
    for (const std::u16string* input : {&UIKeyInputUpArrow, &UIKeyInputDownArrow, &UIKeyInputLeftArrow, &UIKeyInputRightArrow, &UIKeyInputEscape})
        add(*input, 0);
    for (int64_t flag : {UIKeyModifierAlphaShift, UIKeyModifierShift, UIKeyModifierControl, UIKeyModifierAlternate, UIKeyModifierCommand})
        add(u"", flag);
    return commands;
}

int32_t KeypadKey(char16_t c, int32_t otherwise)
{
    if (c == u'\r')
        return EngineKeyCodeForName("enter");
    if (c == u'=')
        return EngineKeyCodeForName("equals");
    static const std::u16string kBracketed = u"*+-./0123456789";
    if (kBracketed.find(c) == std::u16string::npos)
        return otherwise;
    const char name[4] = {'[', char(c), ']', '\0'};
    return EngineKeyCodeForName(name);
}
}

const std::vector<UIKeyCommand>* HardwareKeyCommands()
{
    if (KeyboardIsVisible())
        return nullptr;
    static const std::vector<UIKeyCommand> commands = CreateKeyboard();
    return &commands;
}

bool IsValidCodeForButton(int32_t code)
{
    return code >= 1 && code <= 127;
}

void HandleHardwareKeyCommand(const UIKeyCommand& command)
{
    if (NewInputContext* context = GetNewInputContext())
        NewInputKeyCommandText(*context, command);
    const char16_t first = command.input.empty() ? 0 : command.input[0];
    const int32_t c = command.input.empty() ? 0 : int32_t(int8_t(first));
    int32_t key = IsValidCodeForButton(c) ? c : 0;
    const int64_t flags = command.modifierFlags;
    if (flags & UIKeyModifierAlphaShift)
        key = EngineKeyCodeForName("caps lock");
    if (flags & UIKeyModifierShift)
        key = EngineKeyCodeForName("left shift");
    if (flags & UIKeyModifierControl)
        key = EngineKeyCodeForName("left ctrl");
    if (flags & UIKeyModifierAlternate)
        key = EngineKeyCodeForName("left alt");
    if (flags & UIKeyModifierCommand)
        key = EngineKeyCodeForName("left cmd");
    if (flags & UIKeyModifierNumericPad)
        key = KeypadKey(first, key);
    static const std::pair<const std::u16string*, const char*> kNamed[] = {{&UIKeyInputUpArrow, "up"},
                                                                           {&UIKeyInputDownArrow, "down"},
                                                                           {&UIKeyInputRightArrow, "right"},
                                                                           {&UIKeyInputLeftArrow, "left"},
                                                                           {&UIKeyInputEscape, "escape"}};
    for (const auto& [input, name] : kNamed)
        if (command.input == *input)
            key = EngineKeyCodeForName(name);
    const double now = RunLoop::Now();
    auto [held, inserted] = HeldKeys().emplace(key, now);
    if (!inserted)
    {
        held->second = now;
        return;
    }
    EngineSetKeyStateBoth(key, true);
}

void ProcessHardwareKeyboard()
{
    std::map<int32_t, double>& held = HeldKeys();
    if (held.empty())
        return;
    const double now = RunLoop::Now();
    for (auto it = held.begin(); it != held.end();)
    {
        if (now - it->second > 0.5)
        {
            const int32_t key = it->first;
            it = held.erase(it);
            EngineSetKeyStateBoth(key, false);
        }
        else
            ++it;
    }
}

void ResetHardwareKeyboard()
{
    HeldKeys().clear();
}

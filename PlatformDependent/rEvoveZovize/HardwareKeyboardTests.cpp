#include "PlatformDependent/rEvoveZovize/HardwareKeyboard.h"

#include <gtest/gtest.h>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/InputEvent.h"

namespace
{
class HardwareKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostSetClockKind(HostClockKind::kVirtual);
        InputManager::InitializeClass();
        ResetHardwareKeyboard();
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        ResetHardwareKeyboard();
        GetGUIEventManager().Clear();
        InputManager::CleanupClass();
        HostSetClockKind(HostClockKind::kReal);
    }
    // The key events queued since the last call, as "+code" and "-code".
    static std::string Events()
    {
        std::string events;
        InputEvent event;
        while (GetGUIEventManager().PopEvent(event))
            events += (event.type == InputEvent::kKeyDown ? "+" : "-") + std::to_string(event.keyCode) + ";";
        return events;
    }
    static void Press(const std::u16string& input, int64_t flags = 0) { HandleHardwareKeyCommand(UIKeyCommand{input, flags, nullptr}); }
    static void At(double seconds) { HostClockAdvanceTo(seconds); }
};
}

TEST_F(HardwareKeyboardTest, ATapIsOneKeyDownAndTheKeyUpComesHalfASecondAfterTheLastRepeat)
{
    At(1.0);
    Press(u"a");
    EXPECT_EQ("+97;", Events());
    At(1.3);
    Press(u"a"); // the system's repeat
    ProcessHardwareKeyboard();
    EXPECT_EQ("", Events());
    At(1.8);
    ProcessHardwareKeyboard();
    EXPECT_EQ("", Events()) << "0.5 s after the repeat is not more than 0.5 s";
    At(1.81);
    ProcessHardwareKeyboard();
    EXPECT_EQ("-97;", Events());
}

TEST_F(HardwareKeyboardTest, CommandsBecomeKeyCodes)
{
    const struct
    {
        std::u16string input;
        int64_t flags;
        int32_t key;
    } cases[] = {
        {u"A", UIKeyModifierShift, 304},
        {u"5", UIKeyModifierNumericPad, 261},
        {u"\r", UIKeyModifierNumericPad, 271},
        {u"=", UIKeyModifierNumericPad, 272},
        {u"\r", 0, 13},
        {UIKeyInputUpArrow, 0, 273},
        {UIKeyInputDownArrow, 0, 274},
        {UIKeyInputRightArrow, 0, 275},
        {UIKeyInputLeftArrow, 0, 276},
        {UIKeyInputEscape, 0, 27},
        {u"\b", 0, 8},
        {u"\t", 0, 9},
        {u" ", 0, 32},
        {u"", UIKeyModifierAlphaShift, 301},
        {u"", UIKeyModifierControl, 306},
        {u"", UIKeyModifierAlternate, 308},
        {u"", UIKeyModifierCommand, 310},
    };
    double now = 10.0;
    for (const auto& c : cases)
    {
        At(now);
        Press(c.input, c.flags);
        EXPECT_EQ("+" + std::to_string(c.key) + ";", Events()) << c.key;
        now += 1.0;
        At(now);
        ProcessHardwareKeyboard();
        Events();
    }
}

TEST_F(HardwareKeyboardTest, TheListHasEveryKeyOnceAndIsWithheldWhileTheOnScreenKeyboardShows)
{
    const std::vector<UIKeyCommand>* commands = HardwareKeyCommands();
    ASSERT_NE(nullptr, commands);
    EXPECT_EQ(73u + 17u + 26u + 5u + 5u, commands->size());
    EXPECT_EQ(u"1", commands->front().input);
    EXPECT_EQ(UIKeyModifierCommand, commands->back().modifierFlags);
    EXPECT_TRUE(IsValidCodeForButton(127));
    EXPECT_FALSE(IsValidCodeForButton(128));
    EXPECT_FALSE(IsValidCodeForButton(0));

    NotificationCenter::Default().Reset();
    VuzadViewHandling::Reset();
    VuzadViewHandling::Get().CreateWindowAndView();
    KeyboardDelegate::Destroy();
    KeyboardCreate(0, true, false, false, false, "", "", 0);
    KeyboardShow();
    EXPECT_EQ(nullptr, HardwareKeyCommands());
    EXPECT_EQ(nullptr, VuzadViewHandling::Get().GetVuzadView()->KeyCommands());
    KeyboardDelegate::Instance().TextInputDone();
    EXPECT_NE(nullptr, HardwareKeyCommands());
    KeyboardDelegate::Destroy();
    VuzadViewHandling::Reset();
    NotificationCenter::Default().Reset();
    RunLoop::Main().Reset();
    UIKeyboardReset();
}

#include "Platform/UIKit/TextInput.h"

#include <any>
#include <gtest/gtest.h>
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/Window.h"

namespace
{
class TextInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NotificationCenter::Default().Reset();
        UIKeyboardReset();
        ResetHostScript();
    }
    void TearDown() override
    {
        NotificationCenter::Default().Reset();
        UIKeyboardReset();
        ResetHostScript();
    }
};

class RefusingDelegate : public UITextInputDelegate
{
public:
    bool ShouldChangeText(UITextInputView&, NSRange range, const std::u16string& replacement) override
    {
        asked.push_back({range, replacement});
        return replacement != u"no";
    }
    void TextDidChange(UITextInputView&) override { ++changes; }
    std::vector<std::pair<NSRange, std::u16string>> asked;
    int changes = 0;
};

void RunLine(const std::string& text)
{
    std::vector<HostScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseHostScript(text, lines, error)) << error;
    ASSERT_EQ(1u, lines.size());
    std::string scheduleError;
    ASSERT_TRUE(ScheduleHostScript(lines, scheduleError)) << scheduleError;
    HostScriptFrameTick(lines[0].frame);
}
}

TEST(TextConversion, UTF8AndUTF16BothWaysWithReplacementOfInvalidInput)
{
    const struct
    {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"hi", u"hi"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x98\x80", u"\u2600"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.utf16, UTF8ToUTF16(c.utf8)) << c.utf8;
        EXPECT_EQ(c.utf8, UTF16ToUTF8(c.utf16)) << c.utf8;
    }
    // A truncated sequence, an overlong one and a stray continuation byte; a lone surrogate.
    EXPECT_EQ(u"a\uFFFD", UTF8ToUTF16("a\xE2\x98"));
    EXPECT_EQ(std::u16string(u"\uFFFD\uFFFD"), UTF8ToUTF16("\xC0\xAF"));
    EXPECT_EQ(u"\uFFFDb",
              UTF8ToUTF16("\x80"
                          "b"));
    EXPECT_EQ("\xEF\xBF\xBD", UTF16ToUTF8(std::u16string(1, char16_t(0xD83D))));
}

TEST(TextConversion, ComposedSequencesKeepMarksPairsAndJoinedCharacters)
{
    const std::u16string text = u"e\u0301"
                                u"\U0001F600"
                                u"1\uFE0F\u20E3"
                                u"\U0001F469\u200D\U0001F467"
                                u"x";
    const std::vector<NSRange> sequences = ComposedCharacterSequences(text);
    const std::vector<NSRange> expected = {{0, 2}, {2, 2}, {4, 3}, {7, 5}, {12, 1}};
    EXPECT_EQ(expected, sequences);
}

TEST_F(TextInputTest, TypingReplacesTheSelectionWhenTheDelegateAgrees)
{
    UITextView view;
    RefusingDelegate delegate;
    view.SetDelegate(&delegate);
    view.SetText(u"abc");
    view.SetSelectedRange({1, 1});
    view.TypeText(u"XY");
    EXPECT_EQ(u"aXYc", view.GetText());
    EXPECT_EQ((NSRange{3, 0}), view.GetSelectedRange());
    EXPECT_EQ(1, delegate.changes);
    view.TypeText(u"no");
    EXPECT_EQ(u"aXYc", view.GetText());
    EXPECT_EQ(1, delegate.changes);
    ASSERT_EQ(2u, delegate.asked.size());
    EXPECT_EQ((NSRange{1, 1}), delegate.asked[0].first);
    // A selection past the text is clamped.
    view.SetSelectedRange({10, 5});
    EXPECT_EQ((NSRange{4, 0}), view.GetSelectedRange());
}

TEST_F(TextInputTest, TheFirstResponderBringsTheKeyboardUpAndItsResignationTakesItDown)
{
    std::vector<std::string> posted;
    std::vector<CGRect> frames;
    NotificationCenter::Default().AddObserver("", nullptr, [&](const Notification& n) {
        posted.push_back(n.name);
        frames.push_back(std::any_cast<CGRect>(n.userInfo.at(UIKeyboardFrameEndUserInfoKey)));
    });
    UITextField field;
    EXPECT_FALSE(UIKeyboardIsShown());
    field.BecomeFirstResponder();
    EXPECT_TRUE(field.IsFirstResponder());
    EXPECT_EQ(&field, UIKeyboardFirstResponder());
    const CGRect screen = UIScreen::Main().GetBounds();
    ASSERT_EQ(3u, posted.size());
    EXPECT_EQ(UIKeyboardWillShowNotification, posted[0]);
    EXPECT_EQ(UIKeyboardDidShowNotification, posted[2]);
    EXPECT_EQ(screen.size.height - kUIKeyboardHeight, frames[0].origin.y);
    EXPECT_EQ(screen.size.width, frames[0].size.width);
    field.ResignFirstResponder();
    ASSERT_EQ(6u, posted.size());
    EXPECT_EQ(UIKeyboardWillHideNotification, posted[3]);
    EXPECT_EQ(screen.size.height, frames[3].origin.y);
    EXPECT_FALSE(UIKeyboardIsShown());
    EXPECT_EQ(nullptr, UIKeyboardFirstResponder());
}

TEST_F(TextInputTest, ScriptLinesTypeIntoTheFocusAndTapTheToolbarItems)
{
    RegisterKeyboardScriptLines();
    auto toolbar = std::make_shared<UIToolbar>();
    auto field = std::make_shared<UITextField>();
    std::string tapped;
    int edits = 0;
    field->SetEditingChangedAction([&] { ++edits; });
    toolbar->SetItems({{UIBarButtonCustomView, field, nullptr},
                       {UIBarButtonSystemItemDone, nullptr, [&] { tapped += "done;"; }},
                       {UIBarButtonSystemItemCancel, nullptr, [&] { tapped += "cancel;"; }}});
    EXPECT_EQ(toolbar.get(), field->GetSuperview());
    RunLine("@1 text \"hi \xC3\xA9\"");
    EXPECT_EQ(u"", field->GetText()) << "no focus, no typing";
    field->BecomeFirstResponder();
    RunLine("@1 text \"hi \xC3\xA9\"");
    EXPECT_EQ(u"hi \u00E9", field->GetText());
    EXPECT_EQ(1, edits);
    RunLine("@1 keyboard-done");
    RunLine("@1 keyboard-cancel");
    EXPECT_EQ("done;cancel;", tapped);
    // The return key ends the editing: the field resigns and says so.
    int ended = 0;
    NotificationCenter::Default().AddObserver(UITextFieldTextDidEndEditingNotification, field.get(), [&](const Notification&) { ++ended; });
    field->PressReturn();
    EXPECT_EQ(1, ended);
    EXPECT_FALSE(field->IsFirstResponder());
}

namespace
{
class CommandView : public UIView, public UIKeyCommandResponder
{
public:
    using UIView::UIView;
    const std::vector<UIKeyCommand>* KeyCommands() override { return offer ? &commands : nullptr; }
    std::vector<UIKeyCommand> commands;
    bool offer = true;
};
}

TEST_F(TextInputTest, KeyLinesParseAndRunTheMatchingCommandOfTheKeyWindow)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool valid;
        std::u16string input;
        int64_t flags;
    } cases[] = {
        {{"a"}, true, u"a", 0},
        {{"A", "shift"}, true, u"A", UIKeyModifierShift},
        {{"5", "numpad"}, true, u"5", UIKeyModifierNumericPad},
        {{"up"}, true, UIKeyInputUpArrow, 0},
        {{"escape"}, true, UIKeyInputEscape, 0},
        {{"return"}, true, u"\r", 0},
        {{"", "caps", "ctrl"}, true, u"", UIKeyModifierAlphaShift | UIKeyModifierControl},
        {{"ab"}, false, u"", 0},
        {{"a", "hyper"}, false, u"", 0},
        {{}, false, u"", 0},
    };
    for (const auto& c : cases)
    {
        std::u16string input;
        int64_t flags = -1;
        EXPECT_EQ(c.valid, ParseKeyLine(c.arguments, input, flags)) << testing::PrintToString(c.arguments);
        if (c.valid)
        {
            EXPECT_EQ(c.input, input);
            EXPECT_EQ(c.flags, flags);
        }
    }

    auto window = std::make_shared<UIWindow>();
    auto view = std::make_shared<CommandView>();
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    std::string pressed;
    view->commands = {{u"a", 0, [&](const UIKeyCommand&) { pressed += "a;"; }},
                      {u"A", UIKeyModifierShift, [&](const UIKeyCommand&) { pressed += "A;"; }}};
    RegisterKeyCommandScriptLines();
    RunLine("@1 key a");
    RunLine("@1 key A shift");
    RunLine("@1 key A");
    EXPECT_EQ("a;A;", pressed) << "only an exact match runs";
    view->offer = false;
    EXPECT_FALSE(UIKeyCommandPress(u"a", 0));
}

TEST_F(TextInputTest, TheAccelLineGivesTheAccelerometerItsSampleWhileItsUpdatesRun)
{
    CMResetMotionHardware();
    RegisterMotionScriptLines();
    CMMotionManager manager;
    EXPECT_TRUE(manager.IsAccelerometerAvailable());
    EXPECT_FALSE(manager.IsGyroAvailable());
    RunLine("@1 accel 0.1 0.2 -0.9");
    EXPECT_EQ(nullptr, manager.GetAccelerometerData()) << "updates not started";
    manager.StartAccelerometerUpdates();
    const CMAccelerometerData* data = manager.GetAccelerometerData();
    ASSERT_NE(nullptr, data);
    EXPECT_DOUBLE_EQ(0.1, data->acceleration.x);
    EXPECT_DOUBLE_EQ(-0.9, data->acceleration.z);
    manager.StartGyroUpdates();
    EXPECT_FALSE(manager.IsGyroActive()) << "no gyroscope on this host";
    std::vector<HostScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseHostScript("@1 accel 0.1 x 0\n", lines, error));
    EXPECT_FALSE(ScheduleHostScript(lines, error));
    CMResetMotionHardware();
}

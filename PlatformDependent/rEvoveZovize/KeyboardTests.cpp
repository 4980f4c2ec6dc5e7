/*
 * Drives the keyboard delegate through the engine's Keyboard* functions and a simulated UIKit,
 * then checks text, status, selection, focus and layout. The fixture rebuilds the process-wide
 * state around each test: delegate, notification center, simulated keyboard, run loop and view.
 * Typing goes through the input view, so edits pass the delegate's decision as a user's would,
 * while SetText places a text directly. Hides finish only when the run loop runs, so tests that
 * depend on one call RunDelayedHides first.
 */
#include "PlatformDependent/rEvoveZovize/Keyboard.h"

#include <gtest/gtest.h>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/KeyboardOnScreen.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"

namespace
{
class KeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The delayed hide runs on the virtual clock, whatever the machine's load.
        HostSetClockKind(HostClockKind::kVirtual);
        // The delegate holds observer ids, so it goes before the notification center that gave
        // them out is reset.
        KeyboardDelegate::Destroy();
        NotificationCenter::Default().Reset();
        UIKeyboardReset();
        RunLoop::Main().Reset();
        VuzadViewHandling::Reset();
        // The delegate's areas are in the rendering view's points, so the view is made before the
        // delegate.
        VuzadViewHandling::Get().CreateWindowAndView();
        KeyboardDelegate::Initialize();
    }
    void TearDown() override
    {
        KeyboardDelegate::Destroy();
        VuzadViewHandling::Reset();
        NotificationCenter::Default().Reset();
        UIKeyboardReset();
        RunLoop::Main().Reset();
        // Creating a KeyboardOnScreen queues a show event; one left over would show a keyboard in
        // a later test.
        ClearShellPlatformEvents();
        HostSetClockKind(HostClockKind::kReal);
    }

    static KeyboardDelegate& Keyboard() { return KeyboardDelegate::Instance(); }
    // A request of the engine's keyboard type, then the show the next repaint makes.
    static void Open(int32_t type, const char* text, int32_t limit = 0, bool multiline = false)
    {
        KeyboardCreate(type, true, multiline, false, false, text, "name", limit);
        KeyboardShow();
    }
    static void RunDelayedHides()
    {
        // The condition is never true, so the loop runs until its time limit of 0.1 and a hide due
        // within that time gets its turn.
        RunLoop::Main().RunUntil([] { return false; }, 0.1);
    }
};
}

// The limit keeps what fits of a paste, refused as given; an edit that shortens is never cut;
// the cut never splits a surrogate pair.
TEST_F(KeyboardTest, TheCharacterLimitKeepsWhatFitsAndNeverSplitsAPair)
{
    // Four units under a limit of 5 leave room for one: of "xyz" only the "x" goes in.
    Open(0, "abcd", 5);
    UITextInputView* input = Keyboard().GetInputView();
    ASSERT_NE(nullptr, input);
    input->SetSelectedRange({4, 0});
    input->TypeText(u"xyz");
    EXPECT_EQ(u"abcdx", input->GetText());

    // SetText is not held to the limit: seven units stand under a limit of 5. Deleting one leaves
    // six, still too many, yet the edit passes because it shortens the text.
    Keyboard().SetText(u"abcdefg");
    input->SetSelectedRange({6, 1});
    input->TypeText(u"");
    EXPECT_EQ(u"abcdef", input->GetText()) << "deleting from a text above the limit";

    Keyboard().SetText(u"abcd");
    input->SetSelectedRange({4, 0});
    // The emoji takes two UTF-16 units and only one is free. The "z" behind it would fit alone,
    // but the cut keeps a leading part of the replacement and does not skip ahead.
    input->TypeText(u"\U0001F642z");
    EXPECT_EQ(u"abcd", input->GetText()) << "one unit would split the pair: none is kept";
}

TEST_F(KeyboardTest, AListedEmojiRefusesTheWholeEdit)
{
    // One listed sequence is enough to refuse the whole replacement, as "sun" with its symbol
    // shows. A composed sequence alone is no reason: "e" with a combining accent passes, "1" with
    // the keycap mark does not.
    const struct
    {
        std::u16string replacement;
        bool refused;
    } cases[] = {
        {u"caf\u00E9", false},
        {u"e\u0301", false},
        {u"sun \u2600", true},
        {u"\u00A9", true},
        {u"\U0001F600", true},
        {u"1\u20E3", true},
        {u"\u2605", false}, // not in the list
        {u"\U0001FA00", false},
    };
    Open(0, "");
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.refused, ReplacementContainsEmoji(c.replacement)) << UTF16ToUTF8(c.replacement);
        // Starts each case from an empty text, since an accepted replacement would otherwise stay
        // in front of the next one.
        Keyboard().SetText(u"");
        Keyboard().GetInputView()->TypeText(c.replacement);
        EXPECT_EQ(c.refused ? u"" : c.replacement, Keyboard().GetInputView()->GetText()) << UTF16ToUTF8(c.replacement);
    }
}

TEST_F(KeyboardTest, CancelReturnsTheInitialTextDoneTheEditedOne)
{
    Open(0, "start");
    Keyboard().GetInputView()->TypeText(u"ed");
    EXPECT_EQ(u"started", Keyboard().GetText());
    Keyboard().TextInputCancel();
    EXPECT_EQ(kKeyboardCanceled, KeyboardGetStatus());
    // The edit to "started" is dropped: cancel goes back to the text the keyboard was opened with.
    EXPECT_EQ("start", KeyboardGetText());

    Open(0, "start");
    // A new request clears the canceled status of the previous round.
    EXPECT_EQ(kKeyboardVisible, KeyboardGetStatus());
    Keyboard().GetInputView()->TypeText(u"ed");
    EXPECT_TRUE(UIKeyboardTapToolbarItem(UIBarButtonSystemItemDone));
    EXPECT_EQ(kKeyboardDone, KeyboardGetStatus());
    EXPECT_EQ("started", KeyboardGetText());
    // Losing focus after done keeps done.
    Keyboard().TextInputLostFocus();
    EXPECT_EQ(kKeyboardDone, KeyboardGetStatus());
    // Done sets the status at once but gives up the focus later, so the focus is checked only
    // after the loop has run.
    RunDelayedHides();
    EXPECT_FALSE(Keyboard().GetInputView()->IsFirstResponder());
}

TEST_F(KeyboardTest, WithoutAKeyboardTheStatusIsCanceled)
{
    KeyboardDelegate::Destroy();
    // A fresh delegate starts with status 0, so canceled here stands for having no delegate at
    // all.
    EXPECT_EQ(kKeyboardCanceled, KeyboardGetStatus());
    EXPECT_FALSE(KeyboardIsActive());
    // Starts from nonzero values to prove that both outputs are written even without a keyboard.
    int32_t location = 7, length = 7;
    KeyboardGetSelection(location, length);
    EXPECT_EQ(0, location);
    EXPECT_EQ(0, length);
}

TEST_F(KeyboardTest, HiddenInputStaysVisibleForThePadsAndTakesTheDoneKeyOtherwise)
{
    KeyboardSetInputHidden(true);
    Open(4, "12"); // the number pad
    EXPECT_FALSE(Keyboard().IsInputHidden());
    EXPECT_FALSE(Keyboard().GetEditView()->IsHidden());
    EXPECT_EQ(UIReturnKeyDefault, Keyboard().GetTextField().GetReturnKeyType());
    Keyboard().TextInputDone();
    RunDelayedHides();

    // The hide request made before the number pad still holds: it is not repeated, and now takes
    // effect because type 0 allows hidden input.
    Open(0, "ab");
    EXPECT_TRUE(Keyboard().IsInputHidden());
    EXPECT_TRUE(Keyboard().GetEditView()->IsHidden());
    EXPECT_EQ(UIReturnKeyDone, Keyboard().GetTextField().GetReturnKeyType());
    // Hidden input types over the kept selection.
    KeyboardSetSelection(0, 1);
    // The selection covers "a", so "Z" replaces it and gives "Zb". The caret then stands behind
    // the new unit, at 0 + 1 = 1, with nothing selected.
    Keyboard().GetInputView()->TypeText(u"Z");
    EXPECT_EQ("Zb", KeyboardGetText());
    int32_t location = 0, length = 0;
    KeyboardGetSelection(location, length);
    EXPECT_EQ(1, location);
    EXPECT_EQ(0, length);
}

TEST_F(KeyboardTest, TheInputSitsAboveTheKeyboardAndAFrameBelowTheViewHidesIt)
{
    Open(0, "ab");
    UIView* view = VuzadViewHandling::Get().GetVuzadView();
    const CGRect bounds = view->GetBounds();
    // The area is the keyboard's with the toolbar over it.
    const double keyboardTop = bounds.size.height - kUIKeyboardHeight;
    const KeyboardDelegate::Area area = KeyboardGetArea();
    // The area starts 40 points above the keyboard and is 40 points taller, so its bottom edge
    // still meets the bottom of the view.
    EXPECT_EQ(keyboardTop - 40, area.y);
    EXPECT_EQ(kUIKeyboardHeight + 40, area.height);
    const CGRect edit = Keyboard().GetEditView()->GetFrame();
    EXPECT_EQ(keyboardTop - 40, edit.origin.y);
    EXPECT_EQ(40, edit.size.height);
    EXPECT_EQ(area.width - 174, Keyboard().GetTextField().GetFrame().size.width);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(KeyboardIsVisible());

    NotificationUserInfo below;
    // The frame begins exactly at the view's bottom edge, so no part of it overlaps the view.
    below[UIKeyboardFrameEndUserInfoKey] = CGRect{{0, bounds.size.height}, {bounds.size.width, kUIKeyboardHeight}};
    NotificationCenter::Default().Post(UIKeyboardDidChangeFrameNotification, nullptr, below);
    EXPECT_TRUE(Keyboard().GetEditView()->IsHidden());
    EXPECT_EQ(0, KeyboardGetArea().height);
}

TEST_F(KeyboardTest, ARotationKeepsTheKeyboardActiveThroughItsHide)
{
    Open(0, "ab");
    // The same hide notification is posted twice: between start and finish it leaves the keyboard
    // active, afterwards it ends the activity.
    KeyboardDelegate::StartReorientation();
    NotificationCenter::Default().Post(UIKeyboardWillHideNotification, nullptr);
    EXPECT_TRUE(KeyboardIsActive());
    KeyboardDelegate::FinishReorientation();
    NotificationCenter::Default().Post(UIKeyboardWillHideNotification, nullptr);
    EXPECT_FALSE(KeyboardIsActive());
}

// The engine's keyboard object keeps its limit, forwards to the delegate and is shown by the next
// repaint; the shell's reports land in it while it exists.
TEST_F(KeyboardTest, TheEngineObjectKeepsItsLimitAndHearsTheShell)
{
    int shows = 0;
    // The handler captures nothing, so it reaches the local counter through a static pointer.
    static int* s_Shows = nullptr;
    s_Shows = &shows;
    SetEngineKeyboardShowHandler([] {
        ++*s_Shows;
        KeyboardShow();
    });
    {
        KeyboardOnScreen keyboard("hi", 0, true, false, false, false, "name", 5);
        EXPECT_EQ(5, keyboard.GetCharacterLimit());
        EXPECT_FALSE(Keyboard().GetInputView()->IsFirstResponder()) << "shown at the next repaint, not at once";
        EngineApplyScreenUpdates();
        // The first update uses up the queued show event; the second proves that it is not handled
        // again.
        EngineApplyScreenUpdates();
        EXPECT_EQ(1, shows);
        EXPECT_TRUE(Keyboard().GetInputView()->IsFirstResponder());
        Keyboard().GetInputView()->TypeText(u"!");
        EXPECT_EQ("hi!", keyboard.GetReportedText());
        EXPECT_EQ("hi!", keyboard.GetText());
        // The new limit equals the length of "hi!", and has to reach both the object's own copy
        // and the delegate.
        keyboard.SetCharacterLimit(3);
        EXPECT_EQ(3, keyboard.GetCharacterLimit());
        EXPECT_EQ(3, Keyboard().GetCharacterLimit());
        keyboard.SetActive(false);
        // The first status is asked from the delegate, the second is the copy stored by its
        // report; both must agree.
        EXPECT_EQ(kKeyboardLostFocus, keyboard.GetStatus());
        EXPECT_EQ(kKeyboardLostFocus, keyboard.GetReportedStatus());
    }
    // No object: the reports do nothing.
    KeyboardStatusChanged(1);
    KeyboardTextChanged(u"x");
    EXPECT_EQ(nullptr, KeyboardOnScreen::Current());
    // The handler writes through a pointer to this test's local counter, so it must be gone before
    // the test returns.
    SetEngineKeyboardShowHandler(nullptr);
}

TEST_F(KeyboardTest, ASecondInitializeIsRefused)
{
    KeyboardDelegate* first = &Keyboard();
    // The refusal shows up as a message on stderr, which is captured to be searched.
    testing::internal::CaptureStderr();
    KeyboardDelegate::Initialize();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("[KeyboardDelegate Initialize] called after creating keyboard"));
    // The same address shows that the first instance was kept and not replaced.
    EXPECT_EQ(first, &Keyboard());
}

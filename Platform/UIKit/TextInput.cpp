/*
 * Models text entry with an on-screen keyboard: one shared state records which view has the focus
 * and whether the keyboard is up. Gaining or giving up the focus changes that state and posts the
 * keyboard notifications. Typed text goes from the keyboard functions to the focused view, past
 * its delegate, into the text, and then to the view's change hook. The UTF conversions turn script
 * text into the UTF-16 units that texts and ranges are counted in, and the script line kinds drive
 * the same functions.
 */
#include "Platform/UIKit/TextInput.h"
#include <algorithm>
#include "Platform/UIKit/HostScript.h"
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/Screen.h"

const char* const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
const char* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

namespace
{
struct KeyboardState
{
    // Not owned; the view's destructor clears it, so it does not outlive the view.
    UITextInputView* firstResponder = nullptr;
    bool shown = false;
};

KeyboardState& Keyboard()
{
    static KeyboardState state;
    return state;
}

// The keyboard's frame when up: the bottom of the main screen over its whole width.
CGRect ShownFrame()
{
    // Read anew on each call, so the frame follows the screen's current orientation.
    const CGRect screen = UIScreen::Main().GetBounds();
    return CGRect{{0.0, screen.size.height - kUIKeyboardHeight}, {screen.size.width, kUIKeyboardHeight}};
}

// Below the screen, where the keyboard goes when it hides.
CGRect HiddenFrame()
{
    const CGRect screen = UIScreen::Main().GetBounds();
    return CGRect{{0.0, screen.size.height}, {screen.size.width, kUIKeyboardHeight}};
}

void PostKeyboard(const char* name, CGRect frame)
{
    NotificationUserInfo info;
    info[UIKeyboardFrameEndUserInfoKey] = frame;
    NotificationCenter::Default().Post(name, nullptr, std::move(info));
}

void ShowKeyboard()
{
    KeyboardState& state = Keyboard();
    if (state.shown)
        return;
    // Set before posting, so an observer that asks for the keyboard's state sees it up, and one
    // that focuses another view does not start a second round of notifications.
    state.shown = true;
    PostKeyboard(UIKeyboardWillShowNotification, ShownFrame());
    PostKeyboard(UIKeyboardDidChangeFrameNotification, ShownFrame());
    PostKeyboard(UIKeyboardDidShowNotification, ShownFrame());
}

void HideKeyboard()
{
    KeyboardState& state = Keyboard();
    if (!state.shown)
        return;
    // As when showing, the state changes first: observers of the will-hide notification already
    // find the keyboard down and its frame empty.
    state.shown = false;
    PostKeyboard(UIKeyboardWillHideNotification, HiddenFrame());
    PostKeyboard(UIKeyboardDidChangeFrameNotification, HiddenFrame());
    PostKeyboard(UIKeyboardDidHideNotification, HiddenFrame());
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code point at i and its unit count.
char32_t CodePointAt(const std::u16string& text, size_t i, size_t& units)
{
    // The length is tested before the second unit is read, so a high surrogate at the end of the
    // text is handled. A surrogate without its partner is returned as it is, with one unit.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
    {
        units = 2;
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        return 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    units = 1;
    return text[i];
}

// Marks that stay with the character before them.
bool ExtendsSequence(char32_t c)
{
    // Covers combining marks, variation selectors, emoji skin tones and tag characters. With
    // U+0301 after it, an "e" stays one sequence of two units.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

constexpr char32_t kZeroWidthJoiner = 0x200D;

void AppendUTF16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000)
    {
        // The inverse of CodePointAt: 0x1F600 becomes 0xF600, whose upper bits 0x3D give D83D and
        // whose lower ten bits 0x200 give DE00.
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
    else
        out.push_back(char16_t(c));
}

// The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2 82
// AC. Surrogates are not filtered here; the caller replaces them first.
void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800)
    {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The toolbar that holds the view (among its superviews) or is its accessory view.
UIToolbar* ToolbarOf(UITextInputView& input)
{
    // The nearest toolbar above the view wins; the accessory view is tried only when there is
    // none.
    for (UIView* view = input.GetSuperview(); view != nullptr; view = view->GetSuperview())
        if (UIToolbar* toolbar = dynamic_cast<UIToolbar*>(view))
            return toolbar;
    return dynamic_cast<UIToolbar*>(input.GetInputAccessoryView().get());
}
}

UITextInputView::~UITextInputView()
{
    if (Keyboard().firstResponder == this)
        Keyboard().firstResponder = nullptr;
}

// Puts the caret at the end. Neither the delegate nor DidChangeText is called, so a change handler
// may set the text without calling itself again.
void UITextInputView::SetText(const std::u16string& text)
{
    m_Text = text;
    m_Selection = NSRange{m_Text.size(), 0};
}

void UITextInputView::SetSelectedRange(NSRange range)
{
    const uint64_t size = m_Text.size();
    // The location is clamped first so that the subtraction below cannot wrap. In a text of 5
    // units, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, size);
    range.length = std::min(range.length, size - range.location);
    m_Selection = range;
}

bool UITextInputView::BecomeFirstResponder()
{
    KeyboardState& state = Keyboard();
    if (state.firstResponder != this)
        state.firstResponder = this;
    // Does nothing when the keyboard is already up, so moving the focus from one field to another
    // posts no notifications.
    ShowKeyboard();
    return true;
}

bool UITextInputView::ResignFirstResponder()
{
    KeyboardState& state = Keyboard();
    if (state.firstResponder != this)
        return false;
    // Cleared before the keyboard hides, so observers of the notifications find no first
    // responder. A view without the focus has returned above and cannot hide another view's
    // keyboard.
    state.firstResponder = nullptr;
    HideKeyboard();
    return true;
}

bool UITextInputView::IsFirstResponder() const
{
    return Keyboard().firstResponder == this;
}

void UITextInputView::TypeText(const std::u16string& text)
{
    const NSRange range = m_Selection;
    if (m_Delegate != nullptr && !m_Delegate->ShouldChangeText(*this, range, text))
        return;
    // Clamped again because the delegate has just run and may have shortened the text.
    const size_t location = std::min<size_t>(range.location, m_Text.size());
    m_Text.replace(location, std::min<size_t>(range.length, m_Text.size() - location), text);
    // The caret goes behind the new text before the hook runs, so handlers see the final state.
    // Typing "a" over {1, 3} in "hello" gives "hao" with the caret at {2, 0}.
    m_Selection = NSRange{location + text.size(), 0};
    DidChangeText();
}

void UITextField::PressReturn()
{
    if (GetDelegate() != nullptr && !GetDelegate()->ShouldReturn(*this))
        return;
    // The keyboard's hide notifications go out before the end-editing one. The result is ignored:
    // the end of editing is posted even when the field did not have the focus.
    ResignFirstResponder();
    NotificationCenter::Default().Post(UITextFieldTextDidEndEditingNotification, this);
}

void UITextField::DidChangeText()
{
    if (m_EditingChanged)
        m_EditingChanged();
}

void UITextView::DidChangeText()
{
    if (GetDelegate() != nullptr)
        GetDelegate()->TextDidChange(*this);
}

void UIToolbar::SetItems(std::vector<UIBarButtonItem> items)
{
    // Old views leave before the new list is stored, so a view in both lists is removed and added
    // again. A view that has since moved to another superview is left there.
    for (const UIBarButtonItem& item : m_Items)
        if (item.customView != nullptr && item.customView->GetSuperview() == this)
            item.customView->RemoveFromSuperview();
    m_Items = std::move(items);
    for (const UIBarButtonItem& item : m_Items)
        if (item.customView != nullptr)
            AddSubview(item.customView);
}

bool UIToolbar::TapSystemItem(int64_t systemItem) const
{
    for (const UIBarButtonItem& item : m_Items)
        if (item.systemItem == systemItem)
        {
            // An item without an action still counts as found; only the first match is tapped.
            if (item.action)
                item.action();
            return true;
        }
    return false;
}

UITextInputView* UIKeyboardFirstResponder()
{
    return Keyboard().firstResponder;
}

bool UIKeyboardIsShown()
{
    return Keyboard().shown;
}

CGRect UIKeyboardFrame()
{
    return Keyboard().shown ? ShownFrame() : CGRect{};
}

bool UIKeyboardTypeText(const std::u16string& text)
{
    UITextInputView* input = Keyboard().firstResponder;
    if (input == nullptr)
        return false;
    input->TypeText(text);
    return true;
}

bool UIKeyboardTapToolbarItem(int64_t systemItem)
{
    UITextInputView* input = Keyboard().firstResponder;
    UIToolbar* toolbar = input != nullptr ? ToolbarOf(*input) : nullptr;
    // False when there is no focused view, no toolbar for it, or no such item on the toolbar.
    return toolbar != nullptr && toolbar->TapSystemItem(systemItem);
}

void UIKeyboardReset()
{
    // Posts nothing and calls no view; both the focus and the shown flag are simply forgotten.
    Keyboard() = KeyboardState();
}

// Ranges are in UTF-16 units, follow each other without gaps and cover the whole text. The first
// code point is taken whatever it is, so a mark at the very start forms a sequence too.
std::vector<NSRange> ComposedCharacterSequences(const std::u16string& text)
{
    std::vector<NSRange> sequences;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t start = i;
        size_t units = 0;
        CodePointAt(text, i, units);
        i += units;
        while (i < text.size())
        {
            const char32_t next = CodePointAt(text, i, units);
            if (ExtendsSequence(next))
                i += units;
            else if (next == kZeroWidthJoiner)
            {
                // A joiner also pulls in the code point after it, unchecked. Two emoji of two
                // units each with a joiner between them form one range of length 5. A joiner that
                // ends the text just stays in its sequence.
                i += units;
                if (i < text.size())
                {
                    CodePointAt(text, i, units);
                    i += units;
                }
            }
            else
                break;
        }
        sequences.push_back(NSRange{start, i - start});
    }
    return sequences;
}

std::u16string UTF8ToUTF16(const std::string& text)
{
    std::u16string out;
    // Enough for any input, as no byte yields more than one UTF-16 unit.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t lead = uint8_t(text[i]);
        size_t extra = 0;
        char32_t c = 0;
        if (lead < 0x80)
            c = lead;
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            c = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            c = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            c = lead & 0x07;
        }
        else
        {
            // A continuation byte without a lead, or a byte from F8 up, is replaced on its own.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t read = 1;
        // Stops at the first byte that is no continuation, which is then read as a new lead: E2 82
        // 41 gives one U+FFFD and "A".
        while (read <= extra && i + read < text.size() && (uint8_t(text[i + read]) & 0xC0) == 0x80)
        {
            c = (c << 6) | (uint8_t(text[i + read]) & 0x3F);
            ++read;
        }
        // A sequence cut short is one replacement for the bytes it had.
        if (read <= extra)
        {
            out.push_back(0xFFFD);
            i += read;
            continue;
        }
        static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values past the Unicode range and encoded surrogates. Only the
        // lead is skipped, so the bytes after it are replaced one by one: C0 80 gives two U+FFFD.
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        AppendUTF16(out, c);
        i += extra + 1;
    }
    return out;
}

std::string UTF16ToUTF8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        size_t units = 0;
        char32_t c = CodePointAt(text, i, units);
        // CodePointAt has already joined the valid pairs, so a value in this range is an unpaired
        // surrogate.
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUTF8(out, c);
        i += units;
    }
    return out;
}

void RegisterKeyboardScriptLines()
{
    // The first function accepts exactly one argument, which the second relies on when it reads
    // arguments[0]. With no focused view the typed text is dropped.
    RegisterHostScriptLineKind("text",
                               {[](const std::vector<std::string>& arguments) { return arguments.size() == 1; },
                                [](const HostScriptLine& line) { UIKeyboardTypeText(UTF8ToUTF16(line.arguments[0])); }});
    const auto noArguments = [](const std::vector<std::string>& arguments) { return arguments.empty(); };
    RegisterHostScriptLineKind("keyboard-done", {noArguments, [](const HostScriptLine&) { UIKeyboardTapToolbarItem(UIBarButtonSystemItemDone); }});
    RegisterHostScriptLineKind("keyboard-cancel",
                               {noArguments, [](const HostScriptLine&) { UIKeyboardTapToolbarItem(UIBarButtonSystemItemCancel); }});
}

#pragma once
// Text entry: one-line text fields and multi-line text views over UTF-16 text with a selection,
// their delegates, toolbars with bar-button items, and the system's on-screen keyboard. A text
// input that becomes first responder brings the keyboard up: the keyboard's show and frame
// notifications are posted with its frame (the bottom of the main screen); when the last input
// resigns, it goes down again. The host types into the first responder (the script's "text"
// lines) and taps the done or cancel item of the toolbar that holds it or is its accessory view
// ("keyboard-done", "keyboard-cancel"). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform/UIKit/View.h"

// A range of UTF-16 units.
struct NSRange
{
    uint64_t location = 0;
    uint64_t length = 0;
    bool operator==(const NSRange& other) const { return location == other.location && length == other.length; }
};

// The keyboard notifications and the key of their end frame (a CGRect in screen points).
extern const char* const UIKeyboardWillShowNotification;
extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;
extern const char* const UIKeyboardFrameEndUserInfoKey;
// Posted with the text field as object when it stops editing.
extern const char* const UITextFieldTextDidEndEditingNotification;

// The height of the stand-in's keyboard in points.
inline constexpr double kUIKeyboardHeight = 216.0;

enum : int64_t
{
    UIReturnKeyDefault = 0,
    UIReturnKeyDone = 9,
};

enum : int64_t
{
    UIBarButtonSystemItemDone = 0,
    UIBarButtonSystemItemCancel = 1,
    UIBarButtonCustomView = -1,
};

class UITextInputView;
class UITextField;

// What an input asks of its delegate; every answer defaults to yes.
class UITextInputDelegate
{
public:
    virtual ~UITextInputDelegate() = default;
    virtual bool ShouldChangeText(UITextInputView& input, NSRange range, const std::u16string& replacement) { return true; }
    // The text view's did-change callback.
    virtual void TextDidChange(UITextInputView& input) {}
    // The text field's return key.
    virtual bool ShouldReturn(UITextField& field) { return true; }
};

// What text fields and text views share: text, selection, traits, focus.
class UITextInputView : public UIView
{
public:
    using UIView::UIView;
    ~UITextInputView() override;

    virtual bool IsMultiline() const = 0;

    const std::u16string& GetText() const { return m_Text; }
    // Sets the text; the selection moves to the end.
    void SetText(const std::u16string& text);
    NSRange GetSelectedRange() const { return m_Selection; }
    // Clamped to the text.
    void SetSelectedRange(NSRange range);

    void SetDelegate(UITextInputDelegate* delegate) { m_Delegate = delegate; }
    UITextInputDelegate* GetDelegate() const { return m_Delegate; }

    int64_t GetKeyboardType() const { return m_KeyboardType; }
    void SetKeyboardType(int64_t type) { m_KeyboardType = type; }
    int64_t GetAutocorrectionType() const { return m_Autocorrection; }
    void SetAutocorrectionType(int64_t type) { m_Autocorrection = type; }
    int64_t GetKeyboardAppearance() const { return m_Appearance; }
    void SetKeyboardAppearance(int64_t appearance) { m_Appearance = appearance; }
    int64_t GetAutocapitalizationType() const { return m_Autocapitalization; }
    void SetAutocapitalizationType(int64_t type) { m_Autocapitalization = type; }
    bool IsSecureTextEntry() const { return m_Secure; }
    void SetSecureTextEntry(bool secure) { m_Secure = secure; }
    int64_t GetReturnKeyType() const { return m_ReturnKey; }
    void SetReturnKeyType(int64_t type) { m_ReturnKey = type; }
    double GetFontSize() const { return m_FontSize; }
    void SetFontSize(double size) { m_FontSize = size; }

    // The view shown over the keyboard while this input has the focus.
    void SetInputAccessoryView(std::shared_ptr<UIView> view) { m_Accessory = std::move(view); }
    const std::shared_ptr<UIView>& GetInputAccessoryView() const { return m_Accessory; }

    // Takes the keyboard focus (the keyboard comes up); false when the input is in no window.
    virtual bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;
    // Counts how often the input views were reloaded (the kit has nothing to redraw).
    void ReloadInputViews() { ++m_Reloads; }
    int GetReloadCount() const { return m_Reloads; }

    // The keyboard types text: the selection is replaced when the delegate agrees, then the
    // change is reported (the text field's editing-changed action, the text view's did-change).
    void TypeText(const std::u16string& text);

protected:
    virtual void DidChangeText() = 0;

private:
    std::u16string m_Text;
    NSRange m_Selection;
    UITextInputDelegate* m_Delegate = nullptr;
    int64_t m_KeyboardType = 0;
    int64_t m_Autocorrection = 0;
    int64_t m_Appearance = 0;
    int64_t m_Autocapitalization = 0;
    int64_t m_ReturnKey = UIReturnKeyDefault;
    bool m_Secure = false;
    double m_FontSize = 17.0;
    int m_Reloads = 0;
    std::shared_ptr<UIView> m_Accessory;
};

class UITextField : public UITextInputView
{
public:
    using UITextInputView::UITextInputView;
    bool IsMultiline() const override { return false; }

    const std::u16string& GetPlaceholder() const { return m_Placeholder; }
    void SetPlaceholder(const std::u16string& placeholder) { m_Placeholder = placeholder; }
    int64_t GetBorderStyle() const { return m_BorderStyle; }
    void SetBorderStyle(int64_t style) { m_BorderStyle = style; }
    int64_t GetClearButtonMode() const { return m_ClearButtonMode; }
    void SetClearButtonMode(int64_t mode) { m_ClearButtonMode = mode; }
    // The target of the editing-changed event.
    void SetEditingChangedAction(std::function<void()> action) { m_EditingChanged = std::move(action); }
    // The return key: the delegate is asked; the field then stops editing (resigns and posts
    // the end-of-editing notification).
    void PressReturn();

protected:
    void DidChangeText() override;

private:
    std::u16string m_Placeholder;
    int64_t m_BorderStyle = 0;
    int64_t m_ClearButtonMode = 0;
    std::function<void()> m_EditingChanged;
};

class UITextView : public UITextInputView
{
public:
    using UITextInputView::UITextInputView;
    bool IsMultiline() const override { return true; }

protected:
    void DidChangeText() override;
};

struct UIBarButtonItem
{
    int64_t systemItem = UIBarButtonCustomView;
    std::shared_ptr<UIView> customView;
    std::function<void()> action;
};

class UIToolbar : public UIView
{
public:
    using UIView::UIView;
    // Custom-view items become subviews of the toolbar.
    void SetItems(std::vector<UIBarButtonItem> items);
    const std::vector<UIBarButtonItem>& GetItems() const { return m_Items; }
    // Runs the action of the first item of that system kind; false when there is none.
    bool TapSystemItem(int64_t systemItem) const;

private:
    std::vector<UIBarButtonItem> m_Items;
};

// The input that has the keyboard focus, or null.
UITextInputView* UIKeyboardFirstResponder();
// Whether the keyboard is up, and its frame in screen points (zero when it is down).
bool UIKeyboardIsShown();
CGRect UIKeyboardFrame();
// The host's text goes to the first responder; false without one.
bool UIKeyboardTypeText(const std::u16string& text);
// Taps the done or cancel item of the toolbar that holds the first responder or is its
// accessory view; false when there is none.
bool UIKeyboardTapToolbarItem(int64_t systemItem);
// Forgets the focus without notifications (tests).
void UIKeyboardReset();

// The composed character sequences of a text: a base unit (a surrogate pair as one) with the
// combining marks, variation selectors, skin-tone modifiers and joined characters after it.
std::vector<NSRange> ComposedCharacterSequences(const std::u16string& text);

// UTF-8 and UTF-16 both ways; invalid input becomes U+FFFD.
std::u16string UTF8ToUTF16(const std::string& text);
std::string UTF16ToUTF8(const std::u16string& text);

// The host-script lines "text", "keyboard-done" and "keyboard-cancel".
void RegisterKeyboardScriptLines();

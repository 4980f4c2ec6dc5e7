#pragma once
// The on-screen keyboard of the shell: one keyboard delegate for the process owns a hidden text
// input with the keyboard focus (a one-line field in a toolbar above the keyboard, or a
// multi-line text view with a toolbar of its own), passes every text change and end of editing
// to the engine, enforces the character limit, refuses emoji, keeps a selection for hidden input
// and places the input above the keyboard. The engine drives it through the Keyboard* functions.
// Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include "Platform/UIKit/Notification.h"
#include "Platform/UIKit/TextInput.h"

// The keyboard status shared with the engine.
enum KeyboardStatus : int32_t
{
    kKeyboardVisible = 0,
    kKeyboardDone = 1,
    kKeyboardCanceled = 2,
    kKeyboardLostFocus = 3,
};

struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
    int32_t characterLimit = 0;
};

class KeyboardDelegate : public UITextInputDelegate
{
public:
    // At launch; a second call is an assertion failure and does nothing.
    static void Initialize();
    // The instance, made when there is none.
    static KeyboardDelegate& Instance();
    static KeyboardDelegate* Existing();
    // Around interface rotations: a hide notification then keeps the keyboard active.
    static void StartReorientation();
    static void FinishReorientation();
    // Drops the instance (tests).
    static void Destroy();

    KeyboardDelegate();
    ~KeyboardDelegate() override;

    // A new keyboard request.
    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();
    // The input takes the focus again unless the status is not 0.
    void BecomeFirstResponder();

    // x, y, width, height in the rendering view's points.
    struct Area
    {
        double x = 0, y = 0, width = 0, height = 0;
    };
    Area QueryArea() const;
    bool IsActive() const { return m_Active; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }
    NSRange QuerySelection() const;
    void AssignSelection(NSRange range);
    void SetText(const std::u16string& text);
    std::u16string GetText() const;
    // The engine's hide-input request: remembered and applied at the next update (at once with
    // an active keyboard).
    void RequestInputHidden(bool hidden);
    bool IsInputHidden() const { return m_InputHidden; }

    // The decision on an edit of text (range and replacement in UTF-16 units): false refuses
    // it as given (the limit and the hidden selection may have applied their own edit).
    bool CurrentTextShouldChange(const std::u16string& text, NSRange range, const std::u16string& replacement);

    UITextField& GetTextField() const { return *m_TextField; }
    UITextView& GetTextView() const { return *m_TextView; }
    UIView* GetEditView() const { return m_EditView; }
    UITextInputView* GetInputView() const { return m_InputView; }

    // UITextInputDelegate
    bool ShouldChangeText(UITextInputView& input, NSRange range, const std::u16string& replacement) override;
    void TextDidChange(UITextInputView& input) override;
    bool ShouldReturn(UITextField& field) override;

private:
    void ShowUI();
    void HideUI();
    void HideUIDelayed();
    void ShouldHideInput(bool hidden);
    void UpdateInputHidden();
    void PositionInput(CGRect keyboard, double x, double y);
    void SystemHideKeyboard();
    void SetStatus(int32_t status);
    void KeyboardWillShow(const Notification& notification);
    void KeyboardDidChangeFrame(const Notification& notification);
    // The keyboard's end frame in the rendering view's points.
    bool KeyboardFrameInView(const Notification& notification, CGRect& frame) const;
    void ReportText();

    std::shared_ptr<UITextView> m_TextView;
    std::shared_ptr<UIToolbar> m_ViewToolbar;
    double m_WidthConstraint = 0;
    std::shared_ptr<UITextField> m_TextField;
    std::shared_ptr<UIToolbar> m_FieldToolbar;
    UITextInputView* m_InputView = nullptr;
    UIView* m_EditView = nullptr;
    KeyboardParams m_CachedParams;
    bool m_HasParams = false;
    std::string m_CachedText;
    std::string m_CachedPlaceholder;
    Area m_Area;
    std::u16string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    int32_t m_Status = kKeyboardVisible;
    int32_t m_CharacterLimit = 0;
    bool m_Rotating = false;
    NSRange m_HiddenSelection;
    // The engine's hide-input request waiting for the next update.
    bool m_HideInputPending = false;
    bool m_HideInputRequest = false;
    NotificationObserverId m_Observers[5] = {};
};

// Whether a replacement holds one of the listed emoji (by composed character sequence).
bool ReplacementContainsEmoji(const std::u16string& replacement);

// The engine's calls.
void KeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                    int32_t characterLimit);
void KeyboardShow();
void KeyboardHide();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
int32_t KeyboardGetStatus();
void KeyboardSetInputHidden(bool hidden);
void KeyboardSetCharacterLimit(int32_t limit);
void KeyboardGetSelection(int32_t& location, int32_t& length);
void KeyboardSetSelection(int32_t location, int32_t length);
// Whether the keyboard shows (its status is 0): the game view then offers no key commands.
bool KeyboardIsVisible();
// The keyboard's area in the rendering view's points (zero without a keyboard).
KeyboardDelegate::Area KeyboardGetArea();

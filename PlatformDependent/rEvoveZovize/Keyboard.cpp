#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include <algorithm>
#include <any>
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/KeyboardOnScreen.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"

namespace
{
// Lives to the end of the process (never destroyed at exit: the notification centre may be gone).
KeyboardDelegate* s_Instance = nullptr;
// Set while the constructor of the one instance runs.
bool s_Creating = false;

// The engine's keyboard type index to the platform's keyboard type.
constexpr int64_t kKeyboardTypes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 8};

struct CodeRange
{
    char16_t first, last;
};
// The single code units that count as emoji (163 code points).
constexpr CodeRange kEmojiUnits[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA},
    {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0},
    {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653}, {0x2660, 0x2660}, {0x2663, 0x2663},
    {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A1}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D},
    {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734},
    {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsEmojiUnit(char16_t unit)
{
    for (const CodeRange& range : kEmojiUnits)
        if (unit >= range.first && unit <= range.last)
            return true;
    return false;
}

bool SameTraits(const KeyboardParams& a, const KeyboardParams& b)
{
    return a.multiline == b.multiline && a.secure == b.secure && a.keyboardType == b.keyboardType && a.autocorrectionType == b.autocorrectionType &&
           a.appearance == b.appearance;
}

UIView* RenderingView()
{
    return VuzadViewHandling::Get().GetVuzadView();
}

std::shared_ptr<UIToolbar> MakeToolbar(KeyboardDelegate& delegate, const std::shared_ptr<UIView>& custom)
{
    auto toolbar = std::make_shared<UIToolbar>(CGRect{{0, 840}, {320, 40}});
    SetTouchViewMode(toolbar.get(), 0);
    toolbar->SetHidden(false);
    std::vector<UIBarButtonItem> items;
    if (custom != nullptr)
        items.push_back(UIBarButtonItem{UIBarButtonCustomView, custom, nullptr});
    items.push_back(UIBarButtonItem{UIBarButtonSystemItemDone, nullptr, [&delegate] { delegate.TextInputDone(); }});
    items.push_back(UIBarButtonItem{UIBarButtonSystemItemCancel, nullptr, [&delegate] { delegate.TextInputCancel(); }});
    toolbar->SetItems(std::move(items));
    return toolbar;
}

CGRect Union(const CGRect& a, const CGRect& b)
{
    const double left = std::min(a.origin.x, b.origin.x);
    const double top = std::min(a.origin.y, b.origin.y);
    const double right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return CGRect{{left, top}, {right - left, bottom - top}};
}
}

bool ReplacementContainsEmoji(const std::u16string& replacement)
{
    for (const NSRange& sequence : ComposedCharacterSequences(replacement))
    {
        const char16_t u = replacement[sequence.location];
        const char16_t v = sequence.length > 1 ? replacement[sequence.location + 1] : 0;
        if (IsHighSurrogate(u))
        {
            if (sequence.length >= 2)
            {
                const char32_t code = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00);
                if (code >= 0x1D000 && code <= 0x1F9FF)
                    return true;
            }
        }
        else if (sequence.length >= 2 && v == 0x20E3)
            return true;
        if (IsEmojiUnit(u))
            return true;
    }
    return false;
}

void KeyboardDelegate::Initialize()
{
    if (s_Instance != nullptr)
    {
        NSAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Creating = true;
    s_Instance = new KeyboardDelegate();
    s_Creating = false;
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (s_Instance == nullptr)
        Initialize();
    return *s_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_Instance;
}

void KeyboardDelegate::StartReorientation()
{
    if (s_Instance != nullptr && s_Instance->m_Active)
        s_Instance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (s_Instance != nullptr)
        s_Instance->m_Rotating = false;
}

void KeyboardDelegate::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (!s_Creating)
        NSAssertionFailure("You can have only one instance of KeyboardDelegate");
    m_TextView = std::make_shared<UITextView>(CGRect{{0, 840}, {480, 30}});
    m_TextView->SetFontSize(18);
    m_TextView->SetHidden(true);
    m_TextView->SetDelegate(this);

    m_TextField = std::make_shared<UITextField>(CGRect{{0, 0}, {120, 30}});
    m_TextField->SetBorderStyle(3);
    m_TextField->SetFontSize(20);
    m_TextField->SetClearButtonMode(1);
    m_TextField->SetDelegate(this);
    m_TextField->SetEditingChangedAction([this] { ReportText(); });
    m_WidthConstraint = m_TextField->GetFrame().size.width;

    m_ViewToolbar = MakeToolbar(*this, nullptr);
    m_FieldToolbar = MakeToolbar(*this, m_TextField);

    NotificationCenter& center = NotificationCenter::Default();
    m_Observers[0] = center.AddObserver(UIKeyboardWillShowNotification, nullptr, [this](const Notification& n) { KeyboardWillShow(n); });
    m_Observers[1] = center.AddObserver(UIKeyboardDidShowNotification, nullptr, [this](const Notification&) { m_Active = true; });
    m_Observers[2] = center.AddObserver(UIKeyboardWillHideNotification, nullptr, [this](const Notification&) { SystemHideKeyboard(); });
    m_Observers[3] = center.AddObserver(UIKeyboardDidChangeFrameNotification, nullptr, [this](const Notification& n) { KeyboardDidChangeFrame(n); });
    m_Observers[4] = center.AddObserver(UITextFieldTextDidEndEditingNotification, nullptr, [this](const Notification&) { TextInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    for (NotificationObserverId observer : m_Observers)
        NotificationCenter::Default().RemoveObserver(observer);
    RunLoop::Main().CancelPerformRequests(this);
    m_TextField->ResignFirstResponder();
    m_TextView->ResignFirstResponder();
    m_TextView->SetDelegate(nullptr);
    m_TextField->SetDelegate(nullptr);
    m_TextField->SetEditingChangedAction(nullptr);
    SetTouchViewMode(m_ViewToolbar.get(), -1);
    SetTouchViewMode(m_FieldToolbar.get(), -1);
    if (m_EditView != nullptr)
        m_EditView->RemoveFromSuperview();
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    if (m_EditView != nullptr && !m_EditView->IsHidden())
    {
        RunLoop::Main().CancelPerformRequests(this);
        if (m_HasParams && !SameTraits(params, m_CachedParams))
            HideUIDelayed();
    }
    m_CachedText = params.text != nullptr ? params.text : "";
    m_CachedPlaceholder = params.placeholder != nullptr ? params.placeholder : "";
    m_CachedParams = params;
    m_CachedParams.text = m_CachedText.c_str();
    m_CachedParams.placeholder = m_CachedPlaceholder.c_str();
    m_HasParams = true;
    if (m_Active)
        Hide();

    m_InitialText = UTF8ToUTF16(m_CachedText);
    m_CharacterLimit = params.characterLimit;
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;
    const int64_t autocapitalization = (m_KeyboardType == 3 || m_KeyboardType == 7 || m_KeyboardType == 10) ? 0 : 2;

    UITextInputView& input = m_Multiline ? static_cast<UITextInputView&>(*m_TextView) : *m_TextField;
    input.SetText(m_InitialText);
    input.SetKeyboardType(params.keyboardType);
    input.SetAutocorrectionType(params.autocorrectionType);
    input.SetKeyboardAppearance(params.appearance);
    input.SetAutocapitalizationType(autocapitalization);
    input.SetSecureTextEntry(params.secure);
    if (!m_Multiline)
        m_TextField->SetPlaceholder(UTF8ToUTF16(m_CachedPlaceholder));
    input.SetSelectedRange(NSRange{input.GetText().size(), 0});

    m_InputView = &input;
    m_EditView = m_Multiline ? static_cast<UIView*>(m_TextView.get()) : m_FieldToolbar.get();
    ShouldHideInput(m_HideInputRequest);
    SetStatus(kKeyboardVisible);
    m_Active = true;
}

void KeyboardDelegate::ShouldHideInput(bool hidden)
{
    switch (m_KeyboardType)
    {
        case 0:
        case 1:
        case 2:
        case 3:
        case 7:
        case 9:
        case 10: m_InputHidden = hidden; break;
        default: break;
    }
}

void KeyboardDelegate::Show()
{
    ShowUI();
}

void KeyboardDelegate::Hide()
{
    HideUI();
}

void KeyboardDelegate::ShowUI()
{
    RunLoop::Main().CancelPerformRequests(this);
    if (m_InputView == nullptr)
        return;
    if (!m_InputView->IsFirstResponder())
    {
        m_EditView->SetHidden(true);
        if (UIView* view = RenderingView())
            view->AddSubview(m_Multiline ? std::static_pointer_cast<UIView>(m_TextView) : std::static_pointer_cast<UIView>(m_FieldToolbar));
        if (m_Multiline)
            m_TextView->SetInputAccessoryView(m_ViewToolbar);
        m_InputView->BecomeFirstResponder();
    }
    m_InputView->ReloadInputViews();
}

void KeyboardDelegate::HideUI()
{
    RunLoop::Main().CancelPerformRequests(this);
    RunLoop::Main().PerformAfterDelay(this, 0.05, [this] { HideUIDelayed(); });
}

void KeyboardDelegate::HideUIDelayed()
{
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

void KeyboardDelegate::SetStatus(int32_t status)
{
    m_Status = status;
    KeyboardStatusChanged(status);
}

void KeyboardDelegate::TextInputDone()
{
    if (m_Status == kKeyboardVisible)
        SetStatus(kKeyboardDone);
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    SetStatus(kKeyboardCanceled);
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardVisible)
        SetStatus(kKeyboardLostFocus);
    Hide();
}

void KeyboardDelegate::BecomeFirstResponder()
{
    if (m_Status == kKeyboardVisible && m_InputView != nullptr)
        m_InputView->BecomeFirstResponder();
}

bool KeyboardDelegate::KeyboardFrameInView(const Notification& notification, CGRect& frame) const
{
    const auto found = notification.userInfo.find(UIKeyboardFrameEndUserInfoKey);
    UIView* view = RenderingView();
    if (found == notification.userInfo.end() || view == nullptr)
        return false;
    const CGRect* screenFrame = std::any_cast<CGRect>(&found->second);
    if (screenFrame == nullptr)
        return false;
    frame = CGRect{view->ConvertPointFromWindow(screenFrame->origin), screenFrame->size};
    return true;
}

void KeyboardDelegate::KeyboardWillShow(const Notification& notification)
{
    CGRect frame;
    if (m_InputView == nullptr || !KeyboardFrameInView(notification, frame))
        return;
    PositionInput(frame, frame.origin.x, RenderingView()->GetBounds().size.height - frame.size.height);
}

void KeyboardDelegate::KeyboardDidChangeFrame(const Notification& notification)
{
    if (m_InputView == nullptr)
        return;
    m_Active = true;
    CGRect frame;
    if (!KeyboardFrameInView(notification, frame))
        return;
    const CGRect bounds = RenderingView()->GetBounds();
    if (frame.origin.y >= bounds.origin.y + bounds.size.height)
        SystemHideKeyboard();
    else
        PositionInput(frame, frame.origin.x, bounds.size.height - frame.size.height);
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating || m_EditView == nullptr)
        return;
    m_Active = m_EditView == m_InputView && m_InputView->IsFirstResponder();
    m_EditView->SetHidden(true);
    m_Area = Area();
}

void KeyboardDelegate::PositionInput(CGRect keyboard, double x, double y)
{
    double left = 0, right = 0;
    UIView* view = RenderingView();
    if (view != nullptr && DeviceInformation::GetSystemVersionNumber() >= 110000)
    {
        const UIEdgeInsets insets = view->GetSafeAreaInsets();
        left = float(insets.left);
        right = float(insets.right);
    }
    const double width = keyboard.size.width - left - right;
    if (m_Multiline)
    {
        const double height = DeviceInformation::GetDisplayDensity() > 300 ? 75 : 100;
        m_EditView->SetFrame(CGRect{{left, y - height}, {width, height}});
    }
    else
    {
        m_EditView->SetFrame(CGRect{{0, y - 40}, {keyboard.size.width, 40}});
        CGRect field = m_TextField->GetFrame();
        field.size.width = width - 174;
        m_TextField->SetFrame(field);
        m_WidthConstraint = field.size.width;
    }
    m_Area = Area{x, y, keyboard.size.width, keyboard.size.height};
    UpdateInputHidden();
}

void KeyboardDelegate::RequestInputHidden(bool hidden)
{
    m_HideInputRequest = hidden;
    m_HideInputPending = true;
    if (m_Active)
        UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (m_HideInputPending)
    {
        ShouldHideInput(m_HideInputRequest);
        m_HideInputPending = false;
    }
    m_TextField->SetReturnKeyType(m_InputHidden ? UIReturnKeyDone : UIReturnKeyDefault);
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

KeyboardDelegate::Area KeyboardDelegate::QueryArea() const
{
    if (m_EditView == nullptr || m_EditView->IsHidden())
        return m_Area;
    const CGRect edit = m_EditView->GetFrame();
    const CGRect both = Union(CGRect{{m_Area.x, m_Area.y}, {m_Area.width, m_Area.height}}, edit);
    return Area{both.origin.x, both.origin.y, both.size.width, both.size.height};
}

NSRange KeyboardDelegate::QuerySelection() const
{
    if (m_InputHidden && m_HiddenSelection.length != 0)
        return m_HiddenSelection;
    return m_InputView != nullptr ? m_InputView->GetSelectedRange() : NSRange{};
}

void KeyboardDelegate::AssignSelection(NSRange range)
{
    if (m_InputView == nullptr)
        return;
    m_InputView->SetSelectedRange(range);
    if (m_InputHidden)
        m_HiddenSelection = range;
}

void KeyboardDelegate::SetText(const std::u16string& text)
{
    if (m_InputView == nullptr)
        return;
    m_InputView->SetText(text);
    m_HiddenSelection = NSRange{text.size(), 0};
}

std::u16string KeyboardDelegate::GetText() const
{
    if (m_Status == kKeyboardCanceled || m_InputView == nullptr)
        return m_InitialText;
    return m_InputView->GetText();
}

bool KeyboardDelegate::CurrentTextShouldChange(const std::u16string& text, NSRange range, const std::u16string& replacement)
{
    if (m_CharacterLimit != 0)
    {
        const int64_t limit = m_CharacterLimit;
        const int64_t kept = int64_t(text.size()) - int64_t(range.length);
        const int64_t newLength = kept + int64_t(replacement.size());
        if (newLength > limit && newLength >= int64_t(text.size()))
        {
            size_t take = kept < limit ? size_t(limit - kept) : 0;
            // Never keep half of a surrogate pair.
            if (take > 0 && take < replacement.size() && IsHighSurrogate(replacement[take - 1]))
                --take;
            std::u16string changed = text;
            changed.replace(size_t(range.location), size_t(range.length), replacement.substr(0, take));
            if (m_InputView != nullptr)
                m_InputView->SetText(changed);
            return false;
        }
    }
    if (m_InputHidden && m_HiddenSelection.length != 0)
    {
        std::u16string changed = text;
        const size_t location = std::min<size_t>(m_HiddenSelection.location, changed.size());
        changed.replace(location, std::min<size_t>(m_HiddenSelection.length, changed.size() - location), replacement);
        if (m_InputView != nullptr)
            m_InputView->SetText(changed);
        m_HiddenSelection = NSRange{location + replacement.size(), 0};
        AssignSelection(m_HiddenSelection);
        return false;
    }
    m_HiddenSelection = NSRange{range.location + replacement.size(), 0};
    return true;
}

bool KeyboardDelegate::ShouldChangeText(UITextInputView& input, NSRange range, const std::u16string& replacement)
{
    const std::u16string& text = input.GetText();
    if (range.location + range.length > text.size())
        return false;
    const std::u16string current = text;
    if (!CurrentTextShouldChange(current, range, replacement))
        return false;
    return !ReplacementContainsEmoji(replacement);
}

void KeyboardDelegate::TextDidChange(UITextInputView&)
{
    ReportText();
}

bool KeyboardDelegate::ShouldReturn(UITextField&)
{
    TextInputDone();
    return false;
}

void KeyboardDelegate::ReportText()
{
    if (m_InputView != nullptr)
        KeyboardTextChanged(m_InputView->GetText());
}

void KeyboardCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text, const char* placeholder,
                    int32_t characterLimit)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    params.keyboardType = type >= 0 && type < 12 ? kKeyboardTypes[type] : 0;
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.appearance = alert ? 1 : 0;
    params.multiline = multiline;
    params.secure = secure;
    params.characterLimit = characterLimit;
    KeyboardDelegate::Instance().SetKeyboardParams(params);
}

void KeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void KeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->TextInputLostFocus();
}

void KeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance().SetText(UTF8ToUTF16(text != nullptr ? text : ""));
}

std::string KeyboardGetText()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr ? UTF16ToUTF8(keyboard->GetText()) : std::string();
}

bool KeyboardIsActive()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsActive();
}

int32_t KeyboardGetStatus()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr ? keyboard->GetStatus() : kKeyboardCanceled;
}

void KeyboardSetInputHidden(bool hidden)
{
    KeyboardDelegate::Instance().RequestInputHidden(hidden);
}

void KeyboardSetCharacterLimit(int32_t limit)
{
    KeyboardDelegate::Instance().SetCharacterLimit(limit);
}

void KeyboardGetSelection(int32_t& location, int32_t& length)
{
    location = 0;
    length = 0;
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
    {
        const NSRange range = keyboard->QuerySelection();
        location = int32_t(range.location);
        length = int32_t(range.length);
    }
}

void KeyboardSetSelection(int32_t location, int32_t length)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->AssignSelection(NSRange{uint64_t(std::max(location, 0)), uint64_t(std::max(length, 0))});
}

bool KeyboardIsVisible()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsActive() && keyboard->GetStatus() == kKeyboardVisible;
}

KeyboardDelegate::Area KeyboardGetArea()
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr ? keyboard->QueryArea() : KeyboardDelegate::Area();
}

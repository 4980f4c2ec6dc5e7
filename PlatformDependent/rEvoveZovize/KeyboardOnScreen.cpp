/*
 * Turns calls on a keyboard object into Keyboard* calls on the one system keyboard and stores what
 * the shell reports back. Construction sends the request and queues a show event, which a later
 * repaint handles. Reports arrive through the two free functions at the end, which tell the input
 * context first and then the object in s_Current. GetText and GetStatus ask the system keyboard
 * each time, while the reported copies change only with a report.
 */
#include "PlatformDependent/rEvoveZovize/KeyboardOnScreen.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"
#include "Platform/UIKit/TextInput.h"
#include "PlatformDependent/rEvoveZovize/Keyboard.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"

namespace
{
// Not owned: the object made last, cleared by its own destructor.
KeyboardOnScreen* s_Current = nullptr;
}

KeyboardOnScreen::KeyboardOnScreen(const core::string& text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                                   const core::string& placeholder, int32_t characterLimit)
    : m_KeyboardType(keyboardType)
    , m_Placeholder(placeholder)
    , m_Autocorrection(autocorrection)
    , m_Multiline(multiline)
    , m_Secure(secure)
    , m_Alert(alert)
    , m_CharacterLimit(characterLimit)
    , m_ReportedText(text)
{
    // Set before KeyboardCreate, so that a report raised during creation would reach this object
    // and not the one before it.
    s_Current = this;
    KeyboardCreate(keyboardType, autocorrection, multiline, secure, alert, text.c_str(), m_Placeholder.c_str(), characterLimit);
    QueueShellPlatformEvent(ShellPlatformEvent::kKeyboardShow);
}

KeyboardOnScreen::~KeyboardOnScreen()
{
    // An older object may die after a newer one was made: with A, then B, deleting A must leave B
    // as the receiver of the reports.
    if (s_Current == this)
        s_Current = nullptr;
}

bool KeyboardOnScreen::IsActive() const
{
    return KeyboardIsActive();
}

void KeyboardOnScreen::SetActive(bool active)
{
    if (active)
        KeyboardShow();
    else
        KeyboardHide();
}

int32_t KeyboardOnScreen::GetStatus() const
{
    return KeyboardGetStatus();
}

core::string KeyboardOnScreen::GetText() const
{
    const std::string text = KeyboardGetText();
    return core::string(text.c_str(), text.size());
}

void KeyboardOnScreen::SetText(const core::string& text)
{
    KeyboardSetText(text.c_str());
}

void KeyboardOnScreen::SetInputHidden(bool hidden)
{
    m_InputHidden = hidden;
    KeyboardSetInputHidden(hidden);
}

void KeyboardOnScreen::SetCharacterLimit(int32_t limit)
{
    m_CharacterLimit = limit;
    KeyboardSetCharacterLimit(limit);
}

void KeyboardOnScreen::GetSelection(int32_t& start, int32_t& length) const
{
    KeyboardGetSelection(start, length);
}

void KeyboardOnScreen::SetSelection(int32_t start, int32_t length)
{
    KeyboardSetSelection(start, length);
}

KeyboardOnScreen* KeyboardOnScreen::Current()
{
    return s_Current;
}

void KeyboardOnScreen::CloseOnEngineRequest()
{
    KeyboardHide();
}

void KeyboardTextChanged(const std::u16string& text)
{
    // The input context hears of the change even when no keyboard object exists, so this comes
    // before the early return.
    if (NewInputContext* context = GetNewInputContext())
        OnScreenKeyboardTextChanged(*context, text);
    if (s_Current == nullptr)
        return;
    const std::string utf8 = UTF16ToUTF8(text);
    s_Current->m_ReportedText = core::string(utf8.c_str(), utf8.size());
}

void KeyboardStatusChanged(int32_t status)
{
    if (NewInputContext* context = GetNewInputContext())
        OnScreenKeyboardStatusChanged(*context, status);
    if (s_Current != nullptr)
        s_Current->m_ReportedStatus = status;
}

#pragma once
// The engine object behind the scripts' on-screen keyboard: it keeps the keyboard's type,
// placeholder, flags and character limit and forwards every operation to the shell's keyboard
// delegate; the shell reports the text and status back while the object exists. A new keyboard
// is shown at the next repaint, not at once. Main thread.
#include <cstdint>
#include <string>
#include "Runtime/Core/Containers/String.h"

class KeyboardOnScreen
{
public:
    KeyboardOnScreen(const core::string& text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                     const core::string& placeholder, int32_t characterLimit);
    ~KeyboardOnScreen();
    KeyboardOnScreen(const KeyboardOnScreen&) = delete;
    KeyboardOnScreen& operator=(const KeyboardOnScreen&) = delete;

    bool IsActive() const;
    // True shows the keyboard, false makes the text input lose focus.
    void SetActive(bool active);
    int32_t GetStatus() const;
    core::string GetText() const;
    void SetText(const core::string& text);
    bool IsInputHidden() const { return m_InputHidden; }
    void SetInputHidden(bool hidden);
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit);
    void GetSelection(int32_t& start, int32_t& length) const;
    void SetSelection(int32_t start, int32_t length);

    int32_t GetKeyboardType() const { return m_KeyboardType; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }
    // The text and status the shell reported last.
    const core::string& GetReportedText() const { return m_ReportedText; }
    int32_t GetReportedStatus() const { return m_ReportedStatus; }

    // The object the shell reports to (the one made last), or null.
    static KeyboardOnScreen* Current();
    // The engine asks the keyboard to close (the text input loses focus).
    static void CloseOnEngineRequest();

private:
    friend void KeyboardTextChanged(const std::u16string& text);
    friend void KeyboardStatusChanged(int32_t status);

    int32_t m_KeyboardType;
    core::string m_Placeholder;
    // The options the keyboard was opened with; the platform keyboard takes them at creation and
    // nothing reads them back.
    [[maybe_unused]] bool m_Autocorrection;
    [[maybe_unused]] bool m_Multiline;
    [[maybe_unused]] bool m_Secure;
    [[maybe_unused]] bool m_Alert;
    int32_t m_CharacterLimit;
    bool m_InputHidden = false;
    core::string m_ReportedText;
    int32_t m_ReportedStatus = 0;
};

// The shell's reports: stored in the current keyboard object; nothing without one.
void KeyboardTextChanged(const std::u16string& text);
void KeyboardStatusChanged(int32_t status);

/*
 * Guards the text with a mutex and returns it as a copy, so a caller's text is unaffected by later
 * changes.
 */
#include "Platform/UIKit/Pasteboard.h"

UIPasteboard& UIPasteboard::General()
{
    static UIPasteboard s_General;
    return s_General;
}

std::optional<std::string> UIPasteboard::GetString() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Text;
}

void UIPasteboard::SetString(std::string text)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An empty string still counts as a text.
    m_Text = std::move(text);
}

void UIPasteboard::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Text.reset();
}

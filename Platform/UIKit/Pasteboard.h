#pragma once
// The general pasteboard: one text, kept in memory for the process (headless there is no other
// application to share it with).
#include <mutex>
#include <optional>
#include <string>

class UIPasteboard
{
public:
    static UIPasteboard& General();
    // The text; none when the pasteboard holds no text.
    std::optional<std::string> GetString() const;
    void SetString(std::string text);
    // Empties the pasteboard (tests).
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::optional<std::string> m_Text;
};

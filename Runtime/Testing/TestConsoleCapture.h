/*
 * Formats each console message into statics shared by every instance, so the captured text
 * outlives the capture object and stays until Clear or the next construction empties it.
 * Destruction removes the hook.
 */
#pragma once
// Test helper: collects the console text written while an instance is alive (the console hook
// consumes it, so nothing reaches stdout), as one text and as the individual writes.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Logging/LogAssert.h"

class TestConsoleCapture
{
public:
    struct Write
    {
        int level;
        std::string text;
    };

    TestConsoleCapture()
    {
        Clear();
        SetConsoleMessageHook(Hook);
    }
    ~TestConsoleCapture() { SetConsoleMessageHook(nullptr); }
    TestConsoleCapture(const TestConsoleCapture&) = delete;
    TestConsoleCapture& operator=(const TestConsoleCapture&) = delete;

    const std::string& GetText() const { return Text(); }
    const std::vector<Write>& GetWrites() const { return Writes(); }
    void Clear()
    {
        Text().clear();
        Writes().clear();
    }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static std::vector<Write>& Writes()
    {
        static std::vector<Write> writes;
        return writes;
    }
    static int Hook(int level, const char* format, va_list args)
    {
        // Formatting consumes a va_list, so the measuring pass runs on a copy and args stays fresh
        // for the second.
        va_list measure;
        va_copy(measure, args);
        int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string chunk;
        // An empty message skips the formatting but is still recorded as a write.
        if (length > 0)
        {
            // vsnprintf needs room for its terminator: "abc" gives length 3, a buffer of 4, then a
            // resize back to 3.
            chunk.assign(size_t(length) + 1, '\0');
            std::vsnprintf(chunk.data(), chunk.size(), format, args);
            chunk.resize(size_t(length));
        }
        Text() += chunk;
        Writes().push_back({level, chunk});
        return 0;
    }
};

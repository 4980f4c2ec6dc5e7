/*
 * Tests the once-only filter through its console output, and the set behind it directly under four
 * threads.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // Moving on by one character counts overlapping matches too.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}
}

TEST(LogMessageOnce, SameTripleLogsOnceAndAnotherInstanceLogsAgain)
{
    // The set is shared by the process; a triple left by an earlier test would suppress the first
    // message.
    ClearLogMessagesOnce();
    TestConsoleCapture capture;
    LogMessageOnce("Shader keyword limit reached", kModeWarning, 10);
    LogMessageOnce("Shader keyword limit reached", kModeWarning, 10);
    EXPECT_EQ(1u, CountOf(capture.GetText(), "Shader keyword limit reached"));
    // A changed instance or mode makes a new triple, taking the count from 1 to 3.
    LogMessageOnce("Shader keyword limit reached", kModeWarning, 12);
    LogMessageOnce("Shader keyword limit reached", kModeError, 10);
    EXPECT_EQ(3u, CountOf(capture.GetText(), "Shader keyword limit reached"));

    ClearLogMessagesOnce();
    LogMessageOnce("Shader keyword limit reached", kModeWarning, 10);
    EXPECT_EQ(4u, CountOf(capture.GetText(), "Shader keyword limit reached"));
}

TEST(LogMessageOnce, ConcurrentInsertsOfTheSameTripleAdmitOne)
{
    LogMessageOnceSet set(kMemUtility);
    std::vector<std::thread> threads;
    std::atomic<int> admitted{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The four threads try the same 500 texts, so 2000 inserts must admit exactly 500.
            for (int i = 0; i < 500; ++i)
                if (set.Insert(("message " + std::to_string(i)).c_str(), kModeWarning, 0))
                    ++admitted;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(500, admitted.load());
    EXPECT_EQ(500u, set.Size());
    EXPECT_FALSE(set.Insert("message 7", kModeWarning, 0));
    // The text is known, but instance 1 makes it a new triple.
    EXPECT_TRUE(set.Insert("message 7", kModeWarning, 1));
}

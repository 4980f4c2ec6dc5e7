/*
 * Checks the exact text the log produces, first through a capturing sink and then on the real
 * standard error of a child process. LogCapture installs the sink for the length of one test and
 * restores the default after it, which the last test relies on.
 */
#include "Platform/UIKit/Log.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// Messages are appended, so one comparison covers their text, order and number.
std::string s_Logged;
void Take(const std::string& message)
{
    s_Logged += message;
}

struct LogCapture
{
    LogCapture()
    {
        s_Logged.clear();
        SetNSLogSink(&Take);
    }
    ~LogCapture() { SetNSLogSink(nullptr); }
};
}

TEST(NSLog, FormatsObjectsAsTextAndEndsEveryMessageWithOneLineBreak)
{
    LogCapture capture;
    NSLog("Uncaught exception: %@: %@\n%@", "Name", "Reason", "stack");
    NSLog("-> registered mono modules\n");
    NSLog("100%% %@ %d", "sure", 7);
    // The empty message accounts for the second of the two line breaks that end the expected text.
    NSLog("");
    EXPECT_EQ(s_Logged, "Uncaught exception: Name: Reason\nstack\n-> registered mono modules\n100% sure 7\n\n");
}

TEST(NSLog, AnAssertionFailureIsLoggedAndReturns)
{
    LogCapture capture;
    NSAssertionFailure("[VuzadAppController startVuzad:] called after Vuzad has been initialized");
    NSAssertionFailure("second");
    EXPECT_EQ(s_Logged,
              "*** Assertion failure: [VuzadAppController startVuzad:] called after Vuzad has been initialized\n*** Assertion failure: second\n");
}

TEST(NSLogDeathTest, WritesToStandardErrorWithoutASink)
{
    EXPECT_EXIT(
        {
            NSLog("to the %@ stream", "error");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^to the error stream\n$");
}

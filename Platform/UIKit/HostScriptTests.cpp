/*
 * Covers the script's path from text through parsing and checking to the events that run. The
 * parsing tests compare fields and exact error texts. The scheduling test registers one kind,
 * "mark", that appends its argument and the current time in tenths of a second to a trace, so the
 * trace shows both what ran and when. That test uses the shared run loop, clock and kind table, so
 * it resets them at its start and restores the clock at its end.
 */
#include "Platform/UIKit/HostScript.h"
#include <gtest/gtest.h>
#include <string>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/RunLoop.h"

TEST(HostScript, ParsesTimedLinesWithQuotedArguments)
{
    std::vector<HostScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseHostScript("# a comment\n\nt=1.5 open-url \"vuzad://a b\" mail\r\n@12 touch-down 1 10 20\n  t=0 quit", lines, error)) << error;
    // The comment and the blank line give no entries but are counted, so the first event is number
    // 3 and the last is number 5.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_FALSE(lines[0].byFrame);
    EXPECT_DOUBLE_EQ(lines[0].time, 1.5);
    EXPECT_EQ(lines[0].kind, "open-url");
    EXPECT_EQ(lines[0].arguments, (std::vector<std::string>{"vuzad://a b", "mail"}));
    EXPECT_TRUE(lines[1].byFrame);
    EXPECT_EQ(lines[1].frame, 12);
    EXPECT_EQ(lines[1].arguments.size(), 3u);
    EXPECT_EQ(lines[2].number, 5);
    EXPECT_EQ(lines[2].kind, "quit");
}

TEST(HostScript, MalformedLinesNameTheLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"quit", "line 1: expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"quit\""},
        {"\nt=1", "line 2: no event after the time"},
        {"t=-1 quit", "line 1: expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"t=-1\""},
        {"t=1x quit", "line 1: expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"t=1x\""},
        {"@1.5 quit", "line 1: expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"@1.5\""},
        {"t=nan quit", "line 1: expected \"t=SECONDS\" or \"@FRAME\" before the event, got \"t=nan\""},
        {"t=1 open-url \"vuzad://a", "line 1: unclosed quote"},
    };
    for (const auto& c : cases)
    {
        std::vector<HostScriptLine> lines;
        std::string error;
        EXPECT_FALSE(ParseHostScript(c.text, lines, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<HostScriptLine> lines;
    std::string error;
    EXPECT_FALSE(ReadHostScriptFile("/nonexistent/script", lines, error));
    EXPECT_EQ(error, "cannot read \"/nonexistent/script\"");
}

TEST(HostScript, SchedulesClockLinesOnTheRunLoopAndFrameLinesOnTicks)
{
    HostSetClockKind(HostClockKind::kVirtual);
    RunLoop::Main().Reset();
    ResetHostScript();
    std::string trace;
    RegisterHostScriptLineKind(
        "mark",
        {[](const std::vector<std::string>& arguments) { return arguments.size() == 1; },
         [&](const HostScriptLine& line) { trace += line.arguments[0] + "@" + std::to_string(int(RunLoop::Now() * 10)) + ";"; }});
    std::vector<HostScriptLine> lines;
    std::string error;

    // An unknown kind or wrong arguments schedule nothing.
    for (const char* text : {"t=1 mark a\nt=2 jump", "t=1 mark a\n@1 mark"})
    {
        ASSERT_TRUE(ParseHostScript(text, lines, error));
        EXPECT_FALSE(ScheduleHostScript(lines, error));
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
    EXPECT_FALSE(RunLoop::Main().HasWork());
    EXPECT_FALSE(HostScriptHasFrameLines());

    ASSERT_TRUE(ParseHostScript("t=0.5 mark b\nt=0.2 mark a\n@3 mark f3\n@2 mark f2\nt=0.5 mark c", lines, error));
    ASSERT_TRUE(ScheduleHostScript(lines, error)) << error;
    // The condition never holds, so it cannot cut the run short. The lines run by time, not file
    // order, and the two at 0.5 keep their file order.
    RunLoop::Main().RunUntil([] { return false; });
    EXPECT_EQ(trace, "a@2;b@5;c@5;");
    HostScriptFrameTick(1);
    EXPECT_EQ(trace, "a@2;b@5;c@5;");
    // Tick 2 is left out on purpose: both lines are due at once, and f3 runs first because it
    // stands first in the file.
    HostScriptFrameTick(3);
    EXPECT_EQ(trace, "a@2;b@5;c@5;f3@5;f2@5;");
    EXPECT_FALSE(HostScriptHasFrameLines());
    // The registered handler captures the local trace by reference, so it must be dropped before
    // the test returns.
    ResetHostScript();
    HostSetClockKind(HostClockKind::kReal);
}

/*
 * Checks the text, level and order of what the logging functions print and pass to listeners.
 * LogAssertTest captures console writes and restores the stack-trace settings after a test;
 * LogReportTest builds on it and also records the dispatched reports with their unit, line, mode
 * and object. The settings and the listener array outlive a single test, so whatever a test
 * changes there has to be undone before the next one runs. The fatal report is the exception: it
 * runs in a child process and is matched through stderr.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/Word.h"

namespace
{
class LogAssertTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The override is lifted first, because a setting made while one is active does not show
        // through it.
        OverrideAllStackTraceLogTypes(-1);
        const int32_t defaults[] = {1, 1, 1, 0, 1, 1};
        for (int kind = 0; kind < 6; ++kind)
            SetStackTraceLogType(kind, defaults[kind]);
    }

    const std::vector<TestConsoleCapture::Write>& Writes() const { return m_Console.GetWrites(); }

    // A fixture member, so that the capture spans the whole test body and TearDown.
    TestConsoleCapture m_Console;
};

struct ListenerRecord
{
    // Held as std::string, because the record is read after the dispatch that supplied the text
    // has ended.
    std::string message;
    LogType kind;
    bool mainThread;
};
std::vector<ListenerRecord> g_Heard;
int g_NestLevels = 0;

void RecordListener(const LogEntryData& data, LogType kind, bool mainThread)
{
    g_Heard.push_back({data.message, kind, mainThread});
}

// Logs again from inside the dispatch, g_NestLevels deep.
void NestingListener(const LogEntryData& data, LogType, bool)
{
    // The counter drops before the nested call, so a re-entrant call would already see the lower
    // value and the recursion stays bounded.
    if (g_NestLevels-- > 0)
        DebugStringToFile("nested", "Runtime/Nest", 2, kModeError);
}
}

TEST_F(LogAssertTest, ConsoleFormsFollowTheModeAndStartTables)
{
    struct Case
    {
        int32_t mode;
        const char* expected;
        int level;
    };
    // Text, unit and line stay fixed, so a row's output depends on its mode alone: kModeWarning
    // brings the filename block, while kModeLog prints the bare text and a newline.
    const Case cases[] = {
        {kModeWarning, "careful\n \n(Filename: Runtime/Unit Line: 7)\n\n", kConsoleWarning},
        {kModeError, "careful\n \n(Filename: Runtime/Unit Line: 7)\n\n", kConsoleError},
        {kModeAssert, "careful\n \n(Filename: Runtime/Unit Line: 7)\n\n", kConsoleAssert},
        {kModeLog, "careful\n", kConsoleLog},
        // No stack trace: still decorated for script-warning bits, plain otherwise.
        {kModeWarningNoStack, "careful\n \n(Filename: Runtime/Unit Line: 7)\n\n", kConsoleWarning},
        {kModeErrorNoStack, "careful\n", kConsoleError},
    };
    for (const Case& c : cases)
    {
        // Clearing per row keeps index 0 the write of the current row.
        m_Console.Clear();
        DebugStringToFile("careful", "Runtime/Unit", 7, c.mode);
        ASSERT_EQ(Writes().size(), 1u) << c.mode;
        EXPECT_EQ(Writes()[0].text, c.expected) << c.mode;
        EXPECT_EQ(Writes()[0].level, c.level) << c.mode;
    }
}

TEST_F(LogAssertTest, DispatchWithoutStackFieldUsesSingleLineDecoration)
{
    LogEntryData data;
    data.message = "one line";
    data.file = "F";
    data.line = 3;
    data.mode = kModeError;
    // Dispatching directly leaves the stack field unset; file and line then follow the message on
    // its own line instead of in a separate block.
    DispatchLogEntry(data);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].text, "one line (Filename: F Line: 3)\n");
}

TEST_F(LogAssertTest, FullStackTraceSettingAttachesPlatformText)
{
    // A plain log prints without the filename block under the default settings; with stack text
    // attached it gets one.
    OverrideAllStackTraceLogTypes(kStackTraceLogFull);
    DebugStringToFile("msg", "U", 1, kModeLog);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].text, "msg\nStacktrace is not supported on this platform. \n(Filename: U Line: 1)\n\n");
}

TEST_F(LogAssertTest, OverridesWinOverLaterSettings)
{
    OverrideAllStackTraceLogTypes(kStackTraceLogFull);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);
    // -1 lifts the override, and only then does the per-kind setting take effect.
    OverrideAllStackTraceLogTypes(-1);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);
}

TEST_F(LogAssertTest, KindAndScriptModes)
{
    // The exception bit wins although an error bit is set beside it.
    EXPECT_EQ(LogModeToLogType(kScriptingException | kError), kLogTypeException);
    EXPECT_EQ(LogModeToLogType(kModeFatalError), kLogTypeError);
    EXPECT_EQ(LogModeToLogType(kScriptingAssertion), kLogTypeAssert);
    EXPECT_EQ(LogModeToLogType(kModeWarning), kLogTypeWarning);
    EXPECT_EQ(LogModeToLogType(kModeLog), kLogTypeLog);
    EXPECT_EQ(LogTypeToLogMode(0, 0), 0x100);
    EXPECT_EQ(LogTypeToLogMode(1, 0), 0x200000);
    EXPECT_EQ(LogTypeToLogMode(3, 1), 0x400 | 0x40000);
    // 9 lies outside the kinds 0 to 5 and gives the same mode as kind 1.
    EXPECT_EQ(LogTypeToLogMode(9, 0), 0x200000);
}

TEST_F(LogAssertTest, ListenersHearOnlyTheOuterReportAndThirdLevelIsDropped)
{
    g_Heard.clear();
    GetLogSystem().GetListeners().Register(RecordListener, nullptr, nullptr);
    GetLogSystem().GetListeners().Register(NestingListener, nullptr, nullptr);
    g_NestLevels = 2;
    DebugStringToFile("outer", "Runtime/Unit", 1, kModeError);
    // The array is shared by the whole process, so a listener left behind would keep logging or
    // recording during later tests.
    GetLogSystem().GetListeners().Unregister(NestingListener, nullptr);
    GetLogSystem().GetListeners().Unregister(RecordListener, nullptr);

    ASSERT_EQ(g_Heard.size(), 1u);
    EXPECT_EQ(g_Heard[0].message, "outer");
    EXPECT_EQ(g_Heard[0].kind, kLogTypeError);
    EXPECT_TRUE(g_Heard[0].mainThread);
    // The nested report (depth 2) is printed before the outer one; the third level prints nothing.
    ASSERT_EQ(Writes().size(), 2u);
    EXPECT_EQ(Writes()[0].text.rfind("nested", 0), 0u);
    EXPECT_EQ(Writes()[1].text.rfind("outer", 0), 0u);
}

namespace
{
int StderrHook(int, const char* format, va_list args)
{
    // The exit test matches the child's stderr, so the console text has to be sent there.
    vfprintf(stderr, format, args);
    return 0;
}
void StderrListener(const LogEntryData& data, LogType, bool)
{
    fprintf(stderr, "listener:%s\n", data.message);
}
}

TEST(LogAssertDeathTest, FatalStopsAfterListenersAndConsole)
{
    // The statement runs in a child process, so the hook and the listener do not reach the other
    // tests. The child must die by SIGTRAP inside the report; running on to the last print would
    // end the statement without that signal and fail the test. The pattern also fixes the order,
    // listener first and console second, and escapes the parentheses because it is a regular
    // expression.
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(StderrHook);
            GetLogSystem().GetListeners().Register(StderrListener, nullptr, nullptr);
            DebugStringToFile("boom", "Runtime/Unit", 9, kModeFatalError);
            fprintf(stderr, "survived\n");
        },
        testing::KilledBySignal(SIGTRAP),
        "listener:boom\nboom\n \n\\(Filename: Runtime/Unit Line: 9\\)");
}

TEST_F(LogAssertTest, LongMessagesArePrintedInPieces)
{
    // Appended: gcc 12 reports the same text built with operator+ as a copy out of bounds
    // inside libstdc++ (a false -Warray-bounds).
    std::string text = std::string("\r\n").append(3000, 'x').append("\n\n\r").append("tail");
    PrintLongMessageLines(text.c_str());
    // The line breaks at the start and in the middle produce no pieces of their own. The 3000 x's
    // split into 1023 + 1023 + 954 characters, and each piece gains a newline: 1024, 1024 and 955.
    ASSERT_EQ(Writes().size(), 4u);
    EXPECT_EQ(Writes()[0].text.size(), 1024u);
    EXPECT_EQ(Writes()[1].text.size(), 1024u);
    EXPECT_EQ(Writes()[2].text.size(), 955u);
    EXPECT_EQ(Writes()[3].text, "tail\n");
    EXPECT_EQ(Writes()[0].level, kConsolePlain);
}

namespace
{
struct RecordedEntry
{
    std::string message;
    std::string file;
    int32_t line;
    int32_t mode;
    int32_t instanceID;
};

// Records every report made while a test runs, with its unit, line, mode and object.
class LogReportTest : public LogAssertTest
{
protected:
    void SetUp() override { GetLogSystem().GetListeners().Register(Record, nullptr, nullptr); }
    void TearDown() override
    {
        // Unregistering comes before the clear so that no report can land in the emptied list. The
        // base TearDown has to be called by hand because this one overrides it.
        GetLogSystem().GetListeners().Unregister(Record, nullptr);
        Entries().clear();
        LogAssertTest::TearDown();
    }

    static std::vector<RecordedEntry>& Entries()
    {
        // One list for the process, made on first use: the static Record has no fixture instance
        // through which it could reach a plain member.
        static std::vector<RecordedEntry> entries;
        return entries;
    }

private:
    static void Record(const LogEntryData& data, LogType, bool)
    {
        Entries().push_back({data.message, data.file, data.line, data.mode, data.instanceID});
    }
};

// The path of this source without its extension, which is how reports name their unit.
const char* const kOwnUnit = "Runtime/Logging/LogAssertTests";

int HalfOfEven(int value)
{
    // For 3 the remainder is 1, so the macro reports "3 is odd" and returns -1 before the
    // division.
    VZ_CHECK_RETURN(value % 2 == 0, -1, "%d is odd", value);
    return value / 2;
}

void StoreNonNegative(int value, int& stored)
{
    // The return value is left empty because the function is void; on failure stored keeps its old
    // value.
    VZ_CHECK_RETURN(value >= 0, , "%d is negative", value);
    stored = value;
}
}

TEST_F(LogReportTest, FormattedReportsCarryUnitLineModeAndObject)
{
    VZ_REPORT(kModeWarning, "%d apples in %s", 3, "the basket");
    // Must stay directly below the report, since the expected line is worked out from this one.
    const int32_t reportLine = __LINE__ - 1;
    VZ_REPORT_OBJECT(kModeLog, 42, "object %s", "named");
    // The doubled percent sign collapses to one even without arguments, so the text still goes
    // through formatting.
    VZ_REPORT(kModeError, "no arguments, 100%% literal");

    ASSERT_EQ(Entries().size(), 3u);
    EXPECT_EQ(Entries()[0].message, "3 apples in the basket");
    EXPECT_EQ(Entries()[0].file, kOwnUnit);
    EXPECT_EQ(Entries()[0].line, reportLine);
    EXPECT_EQ(Entries()[0].mode, kModeWarning);
    EXPECT_EQ(Entries()[0].instanceID, 0);
    EXPECT_EQ(Entries()[1].message, "object named");
    EXPECT_EQ(Entries()[1].mode, kModeLog);
    EXPECT_EQ(Entries()[1].instanceID, 42);
    EXPECT_EQ(Entries()[2].message, "no arguments, 100% literal");
    ASSERT_EQ(Writes().size(), 3u);
    EXPECT_EQ(Writes()[0].text, "3 apples in the basket\n \n(Filename: Runtime/Logging/LogAssertTests Line: " + std::to_string(reportLine) + ")\n\n");
}

TEST_F(LogReportTest, FormattedReportsAreCutLikeFormattedStrings)
{
    const std::string longText(20000, 'x');
    VZ_REPORT(kModeError, "<%s>", longText.c_str());
    ASSERT_EQ(Entries().size(), 1u);
    // The full text would be 20002 characters; 10239 are kept, the same cut that FormatToString
    // makes.
    EXPECT_EQ(Entries()[0].message.size(), 10239u);
    EXPECT_EQ(Entries()[0].message, FormatToString("<%s>", longText.c_str()).c_str());
}

TEST_F(LogReportTest, CheckReturnReportsAndReturnsOnlyWhenTheConditionFails)
{
    EXPECT_EQ(HalfOfEven(8), 4);
    int stored = 7;
    StoreNonNegative(5, stored);
    EXPECT_EQ(stored, 5);
    EXPECT_TRUE(Entries().empty());

    EXPECT_EQ(HalfOfEven(3), -1);
    StoreNonNegative(-2, stored);
    // Still 5 from the earlier call: the failed check returned before the store.
    EXPECT_EQ(stored, 5);
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[0].message, "3 is odd");
    EXPECT_EQ(Entries()[0].mode, kModeError);
    EXPECT_EQ(Entries()[0].file, kOwnUnit);
    EXPECT_EQ(Entries()[1].message, "-2 is negative");
}

TEST_F(LogReportTest, AssertEvaluatesOnceAndReportsTheFailure)
{
    int evaluations = 0;
    // Counts its calls, so a macro that expanded its condition twice would be noticed.
    auto counted = [&evaluations](bool result) {
        ++evaluations;
        return result;
    };
    VZ_ASSERT(counted(true), "never shown");
    EXPECT_EQ(evaluations, 1);
    EXPECT_TRUE(Entries().empty());

    // The assert text is not treated as a format: its lone percent sign comes through unchanged.
    VZ_ASSERT(counted(false), "100% broken");
    const int32_t assertLine = __LINE__ - 1;
    EXPECT_EQ(evaluations, 2);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].message, "Assertion failed: 100% broken");
    EXPECT_EQ(Entries()[0].mode, kModeAssert);
    EXPECT_EQ(Entries()[0].line, assertLine);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].level, kConsoleAssert);
    EXPECT_EQ(Writes()[0].text,
              "Assertion failed: 100% broken\n \n(Filename: Runtime/Logging/LogAssertTests Line: " + std::to_string(assertLine) + ")\n\n");
}

TEST_F(LogReportTest, AFileCanNameTheUnitItsReportsPrint)
{
    // Defined after the includes: reports expanded from here on print the named unit.
#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Misc/Elsewhere"
    ErrorStringObject("named", 5);
    VZ_REPORT(kModeWarning, "named %d", 2);
    VZ_ASSERT(false, "named");
#undef VZ_SOURCE_UNIT_OVERRIDE
    // With the macro undefined again, reports go back to this file's own unit.
    ErrorString("own");

    ASSERT_EQ(Entries().size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Entries()[i].file, "Runtime/Misc/Elsewhere") << i;
    EXPECT_EQ(Entries()[0].instanceID, 5);
    EXPECT_EQ(Entries()[3].file, kOwnUnit);
}

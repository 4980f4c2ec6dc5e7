#include "Runtime/Utilities/Argv.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct CommandLineTest : testing::Test
{
    void TearDown() override
    {
        ParseCommandLine(0, nullptr);
        GetBootConfig().Clear();
    }

    static std::vector<std::string> Values(const char* name)
    {
        std::vector<std::string> values;
        for (const core::string& value : GetValuesForCommandLineArgument(name))
            values.emplace_back(value.c_str());
        return values;
    }
};
typedef std::vector<std::string> Strings;
}

TEST_F(CommandLineTest, EverythingIsAbsentBeforeParsing)
{
    ParseCommandLine(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("debugallocator"));
    EXPECT_TRUE(GetFirstValueForCommandLineArgument("debugallocator").empty());
    EXPECT_TRUE(GetValuesForCommandLineArgument("x").empty());
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsHeadless());
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, OptionsCompareIgnoringCaseOverWholeArguments)
{
    const char* argv[] = {"-player", "-BATCHMODE", "--host", "batchmode", "-nographicsX"};
    ParseCommandLine(5, argv);
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(IsBatchMode());
    EXPECT_TRUE(HasCommandLineArgument("PLAYER")); // the program name takes part
    EXPECT_TRUE(HasCommandLineArgument("-host"));
    EXPECT_FALSE(HasCommandLineArgument("host"));
    EXPECT_FALSE(HasCommandLineArgument("nographics"));
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLineTest, ValuesRunUntilTheNextOptionOrAnEmptyArgument)
{
    const char* argv[] = {
        "app", "-forceFullStacktrace", "Error", "Log", "-batchmode", "-x", "-5", "y", "-z", "-lone", "-", "", "after", "-X", "second"};
    ParseCommandLine(15, argv);
    EXPECT_EQ(Values("forceFullStacktrace"), (Strings{"Error", "Log"}));
    EXPECT_EQ(Values("x"), (Strings{"-5", "y"})); // the first "-x" wins over the later "-X"
    EXPECT_EQ(Values("z"), Strings{});
    EXPECT_EQ(Values("lone"), (Strings{"-"}));
    EXPECT_EQ(Values("absent"), Strings{});
    EXPECT_STREQ(GetFirstValueForCommandLineArgument("X").c_str(), "-5");
    EXPECT_TRUE(GetFirstValueForCommandLineArgument("batchmode").empty());
}

TEST_F(CommandLineTest, BatchModeCanBeSetAtRunTime)
{
    const char* argv[] = {"app", "-batchmode"};
    ParseCommandLine(2, argv);
    EXPECT_TRUE(IsBatchMode());
    SetBatchMode(false);
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(WasStartedInBatchMode()); // the option itself is not overwritten
    SetBatchMode(true);
    EXPECT_TRUE(IsBatchMode());

    const char* plain[] = {"app"};
    ParseCommandLine(1, plain);
    SetBatchMode(true);
    EXPECT_FALSE(WasStartedInBatchMode());
}

TEST_F(CommandLineTest, HeadlessAndInteractiveSession)
{
    struct Case
    {
        std::vector<const char*> argv;
        bool headless;
        bool interactive;
    };
    const Case cases[] = {
        {{"app"}, false, true},
        {{"app", "-headless"}, true, true},
        {{"app", "-nographics"}, false, true},
        {{"app", "-batchmode", "-nographics"}, true, false},
        {{"app", "-automated"}, false, false},
        {{"app", "-runTests"}, false, false},
        {{"app", "-runeditortests"}, false, false},
        {{"app", "-runNativeTests"}, false, false},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = c.argv;
        ParseCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(IsHeadless(), c.headless) << argv.back();
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << argv.back();
    }

    ParseCommandLine(0, nullptr);
    GetBootConfig().InitFromText(nullptr, 0, "Headless");
    EXPECT_TRUE(IsHeadless());
}

TEST_F(CommandLineTest, StackTraceOptionsReachTheLogSink)
{
    int32_t saved[6];
    for (int type = 0; type < 6; ++type)
        saved[type] = GetStackTraceLogType(type);

    const char* full[] = {"app", "-stackTraceLogType", "Full"};
    ParseCommandLine(3, full);
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(GetStackTraceLogType(type), kStackTraceLogFull) << type;

    const char* none[] = {"app", "-stackTraceLogType", "None"};
    ParseCommandLine(3, none);
    const char* ignored[] = {"app", "-stackTraceLogType", "full", "-forceFullStacktrace", "Warning", "Exception", "Bogus", "error"};
    ParseCommandLine(8, ignored);
    for (int type = 0; type < 6; ++type)
    {
        const bool forced = type == kLogTypeWarning || type == kLogTypeException;
        EXPECT_EQ(GetStackTraceLogType(type), forced ? kStackTraceLogFull : kStackTraceLogNone) << type;
    }

    OverrideAllStackTraceLogTypes(-1);
    for (int type = 0; type < 6; ++type)
        SetStackTraceLogType(type, saved[type]);
}

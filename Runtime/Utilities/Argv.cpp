#include "Runtime/Utilities/Argv.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Constant-initialised: valid before any static constructor runs.
struct CommandLineState
{
    int argc = 0;
    const char** argv = nullptr;
    bool batchMode = false;
    bool batchModeOption = false;
    bool headless = false;
    bool noGraphics = false;
    bool testRun = false;
    bool automated = false;
};
constinit CommandLineState s_CommandLine;

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name) == 0;
}

bool IsOptionValue(const char* argument)
{
    if (argument == nullptr || argument[0] == 0)
        return false;
    return !(argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9'));
}

// The values of an option as a range of the stored vector; count 0 when absent.
struct OptionValues
{
    const char** first = nullptr;
    int count = 0;
};

OptionValues FindOptionValues(const char* name)
{
    const CommandLineState& state = s_CommandLine;
    for (int i = 0; i < state.argc; ++i)
    {
        if (!IsOption(state.argv[i], name))
            continue;
        OptionValues values;
        values.first = state.argv + i + 1;
        while (i + 1 + values.count < state.argc && IsOptionValue(values.first[values.count]))
            ++values.count;
        return values;
    }
    return OptionValues();
}

bool StringEquals(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

void ApplyStackTraceOptions()
{
    static const char* const kModeNames[] = {"None", "ScriptOnly", "Full"};
    OptionValues mode = FindOptionValues("stackTraceLogType");
    if (mode.count > 0)
    {
        for (int setting = 0; setting < 3; ++setting)
        {
            if (StringEquals(mode.first[0], kModeNames[setting]))
                OverrideAllStackTraceLogTypes(setting);
        }
    }

    static const char* const kLogTypeNames[] = {"Error", "Assert", "Warning", "Log", "Exception", "Debug"};
    OptionValues forced = FindOptionValues("forceFullStacktrace");
    for (int v = 0; v < forced.count; ++v)
    {
        for (int type = 0; type < 6; ++type)
        {
            if (StringEquals(forced.first[v], kLogTypeNames[type]))
                OverrideStackTraceLogType(type, kStackTraceLogFull);
        }
    }
}
}

void ParseCommandLine(int argc, const char** argv)
{
    CommandLineState& state = s_CommandLine;
    state.argc = argv != nullptr ? argc : 0;
    state.argv = argv;
    state.batchModeOption = HasCommandLineArgument("batchmode");
    state.batchMode = state.batchModeOption;
    state.headless = HasCommandLineArgument("headless");
    state.noGraphics = HasCommandLineArgument("nographics");
    state.testRun = HasCommandLineArgument("runTests") || HasCommandLineArgument("runEditorTests") || HasCommandLineArgument("runNativeTests");
    state.automated = HasCommandLineArgument("automated");
    ApplyStackTraceOptions();
}

bool HasCommandLineArgument(const char* name)
{
    const CommandLineState& state = s_CommandLine;
    for (int i = 0; i < state.argc; ++i)
    {
        if (IsOption(state.argv[i], name))
            return true;
    }
    return false;
}

std::vector<core::string> GetValuesForCommandLineArgument(const char* name)
{
    OptionValues values = FindOptionValues(name);
    std::vector<core::string> result;
    result.reserve(values.count);
    for (int i = 0; i < values.count; ++i)
        result.emplace_back(values.first[i]);
    return result;
}

core::string GetFirstValueForCommandLineArgument(const char* name)
{
    OptionValues values = FindOptionValues(name);
    if (values.count == 0)
        return core::string();
    return core::string(values.first[0]);
}

bool IsBatchMode()
{
    return s_CommandLine.batchMode;
}

void SetBatchMode(bool batchMode)
{
    s_CommandLine.batchMode = batchMode;
}

bool WasStartedInBatchMode()
{
    return s_CommandLine.batchModeOption;
}

bool IsHeadless()
{
    const CommandLineState& state = s_CommandLine;
    return state.headless || (state.batchMode && state.noGraphics) || GetBootConfig().HasKey("headless");
}

bool IsInteractiveSession()
{
    const CommandLineState& state = s_CommandLine;
    return !state.batchMode && !state.automated && !state.testRun;
}

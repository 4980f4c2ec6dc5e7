// The app in the player program: the app's log lines as its settings print them; on fixture content
// of their own, laid over a copy of Content/ so that the content's shaders come along. The test
// behaviours print one line per check ("app-check NAME ok" or "app-check NAME failed: WHY"), which
// the tests read from the run's output.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>
#include "Classes/PlayerTestSupport.h"
#include "Platform/URLSession/URLSessionTestSupport.h"
#include "Runtime/Utilities/Base64.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"
#include "Tools/DataBuilder/Library/PictureFile.h"
#include "app/tests/AppRunSharedSupport.h"
#include "app/tests/AppRunSupport.h"
#include "VzTestPaths.h"

using namespace appruntests;

namespace
{
// How the console printed one probe message: 's' with the managed stack and the "(Filename: …)"
// line, 'f' with the "(Filename: …)" line alone, 'p' as the message alone, '-' not at all. An
// entry runs from its message to the next probe message, or to its "(Filename: …)" line.
char ProbeEntryForm(const std::string& output, const std::string& message)
{
    const size_t at = output.find(message);
    if (at == std::string::npos)
        return '-';
    size_t end = output.find("console-probe ", at + message.size());
    end = end == std::string::npos ? output.size() : output.rfind('\n', end);
    const size_t filename = output.find("(Filename: ", at);
    if (filename == std::string::npos || filename > end)
        return 'p';
    return output.find("PictureBookTests.ConsoleProbe:Start", at) < filename ? 's' : 'f';
}
}

// Under the app's own settings a log line is its message alone, while a warning, an error, an
// assertion and an exception carry the managed stack and the "(Filename: …)" line; the command
// line's "-stackTraceLogType" sets every type over the settings (with None, script warnings,
// errors and exceptions keep the "(Filename: …)" line).
TEST(AppConsole, TheAppsSettingsPrintLogLinesAloneAndTheOtherTypesWithTheirStack)
{
    const AppFixtureBundle bundle("Console", "", {true, false});
    ASSERT_TRUE(bundle.built);
    const struct
    {
        const char* options;
        const char* forms; // log, warning, error, assertion, exception
    } cases[] = {{"", "pssss"}, {"-stackTraceLogType ScriptOnly", "sssss"}, {"-stackTraceLogType None", "pffpf"}};
    for (const auto& c : cases)
    {
        const TestProcessRun run = RunApp(bundle, "t=3 quit\n", 600, "", c.options);
        EXPECT_EQ(0, run.exitCode) << run.output;
        std::string forms;
        for (const char* message :
             {"console-probe log", "console-probe warning", "console-probe error", "console-probe assert", "console-probe exception"})
            forms += ProbeEntryForm(run.output, message);
        EXPECT_EQ(c.forms, forms) << c.options << "\n" << run.output;
    }
}

/*
 * Checks the rewriting of managed stack traces from two sides. A table of raw and expected texts
 * goes straight through ProcessStackTrace, with "/project" as the current directory because file
 * paths are stripped against it. The log tests go through LogStackTraceCallback, either by a
 * managed call that logs an error or by calling it directly, and show when managed frames are
 * added and when the outputs stay as they were.
 */
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Runs with a project folder as the current directory and restores the previous one.
class ProjectFolder
{
public:
    // The call that switches the directory also returns the one it replaces, so the member has to
    // be initialized from it.
    explicit ProjectFolder(const char* folder)
        : m_Previous(VirtualFileSystem::SetCurrentDirectory(folder))
    {
    }
    ~ProjectFolder() { VirtualFileSystem::SetCurrentDirectory(m_Previous.c_str()); }

private:
    core::string m_Previous;
};

std::string Process(const char* raw)
{
    // The marker tells a trace that was rewritten to nothing from one that was not written at all;
    // both would look empty otherwise.
    core::string output("untouched");
    ProcessStackTrace(raw, output);
    return output.c_str();
}

struct RewriteCase
{
    const char* name;
    const char* raw;
    const char* expected;
};

class StackTraceRewrite : public testing::TestWithParam<RewriteCase>
{
};
}

TEST_P(StackTraceRewrite, Rewrites)
{
    // Must be in place before Process runs, since the current directory decides what is cut from
    // "/project/Assets/Foo.cs:12" to leave "Assets/Foo.cs:12".
    ProjectFolder folder("/project");
    EXPECT_EQ(GetParam().expected, Process(GetParam().raw));
}

// In the engine run, the frames at a.cs, b.cs and c.cs shrink to C:Three without its location, as
// a game frame follows; a lone System frame at the end keeps "(at s.cs:9)". RenderGameViewCameras
// drops itself and all that follows, so Game:B is lost too. The name of each case becomes part of
// the test name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackTraceRewrite,
    testing::Values(
        RewriteCase{"ProjectFolderAndOffset", "at Foo.Bar () [0x0001a] in /project/Assets/Foo.cs:12", "Foo.Bar () (at Assets/Foo.cs:12)\n"},
        RewriteCase{
            "EngineRunKeepsLastWithoutLocation",
            "VuzadEngine.A:One () (at a.cs:1)\nVuzadEngine.B:Two () (at b.cs:2)\nVuzadEngine.C:Three () (at c.cs:3)\nGame:Update () (at g.cs:4)",
            "VuzadEngine.C:Three ()\nGame:Update () (at g.cs:4)\n"},
        RewriteCase{"LoneSystemFrameOnLastLineKeepsLocation",
                    "Game:Update ()\nSystem.Thing:Do () (at s.cs:9)",
                    "Game:Update ()\nSystem.Thing:Do () (at s.cs:9)\n"},
        RewriteCase{"EditorRenderStopsEverything", "Game:A ()\nVuzadEditor.EditorGUIUtility:RenderGameViewCameras ()\nGame:B ()", "Game:A ()\n"},
        RewriteCase{"EmptyTrace", "", ""}, RewriteCase{"OnlyDroppedLines", "  \n\t\r\nin (unmanaged) x\n[file line 3]", ""},
        RewriteCase{"WrapperAndUnknownFrames",
                    "  at (wrapper managed-to-native) X.Y ()\n  at (wrapper delegate-invoke) Z ()\nat <0x00000> <unknown method>\nGame:Run ()",
                    "Game:Run ()\n"},
        RewriteCase{"FilenameUnknownAndBackslashes",
                    "  at Game.Run () [0x00001] in <filename unknown>:0\nGame:Path () (at C:\\x\\y.cs:3)",
                    "Game.Run ()\nGame:Path () (at C:/x/y.cs:3)\n"},
        RewriteCase{
            "LastInIsUsed", "at Game.In (System.String in) [0x00001] in /project/in/File.cs:5", "Game.In (System.String in) (at in/File.cs:5)\n"},
        RewriteCase{"UnclosedOffsetIsKept", "Game:Odd [0x12 ()", "Game:Odd [0x12 ()\n"}),
    [](const testing::TestParamInfo<RewriteCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(StackTraceRewrite, NullLeavesOutputUntouched)
{
    // Differs from the EmptyTrace case, where an empty text does clear the output.
    EXPECT_EQ("untouched", Process(nullptr));
}

TEST(StackTraceRewrite, EngineAndSystemFrames)
{
    for (const char* line : {"VuzadEditor.X", "VuzadEngine.X", "System.X", "VuzadScript.Lang.X", "Boo.Lang.X"})
        EXPECT_TRUE(IsEngineOrSystemFrame(line)) << line;
    // The prefix has to start the line and include its dot: "at VuzadEngine.X" begins with "at",
    // and "Systemic.X" has no dot after "System".
    for (const char* line : {"at VuzadEngine.X", "Systemic.X", "Game.X", ""})
        EXPECT_FALSE(IsEngineOrSystemFrame(line)) << line;
}

TEST(LogStackTrace, NativeErrorDuringManagedCallGetsManagedFrames)
{
    ProjectFolder folder("");
    ScopedLogCapture capture;
    ScriptingInvocation invocation(TestMethod("Traces", "Log"));
    invocation.AddString("native error");
    invocation.Invoke(nullptr, false);
    // An assertion that stops the test here, because the next line takes entry 0.
    ASSERT_EQ(1u, capture.GetEntries().size());
    const CapturedLogEntry& entry = capture.GetEntries()[0];
    EXPECT_EQ("native error", entry.message);
    // The raw trace gets the native location appended; the processed one drops it again.
    EXPECT_NE(std::string::npos, entry.stackTrace.find("ScriptingTests.Traces:Log (String)\n"));
    EXPECT_NE(std::string::npos, entry.stackTrace.find("\n[Runtime/Tests/Native line 12]"));
    EXPECT_NE(std::string::npos, entry.strippedStackTrace.find("ScriptingTests.Traces:Log (String)\n"));
    EXPECT_EQ(std::string::npos, entry.strippedStackTrace.find("[Runtime/Tests/Native"));
}

TEST(LogStackTrace, ProviderSkipsSuppressedModesAndUnattachedThreads)
{
    core::string processed("kept");
    core::string trace;
    core::string file("f");
    int32_t line = 1;
    int32_t column = 0;
    // With a mode that suppresses the stack, the processed text keeps its starting value and the
    // raw trace stays empty.
    LogStackTraceCallback(core::string("m"), processed, trace, file, &line, &column, kModeErrorNoStack, 0);
    EXPECT_STREQ("kept", processed.c_str());
    EXPECT_EQ(0u, trace.size());

    // Called from native code only: no managed frames, so nothing is attached.
    LogStackTraceCallback(core::string("m"), processed, trace, file, &line, &column, kModeError, 0);
    EXPECT_STREQ("kept", processed.c_str());
    EXPECT_EQ(0u, trace.size());

    std::string managedTrace;
    // The counterpart to the native-only call: inside a managed method there is a frame to report.
    ScriptingInvocation current(TestMethod("Traces", "Current"));
    managedTrace = ScriptingStringToCoreString(current.InvokeString(nullptr)).c_str();
    EXPECT_EQ("ScriptingTests.Traces:Current ()\n", managedTrace);
}

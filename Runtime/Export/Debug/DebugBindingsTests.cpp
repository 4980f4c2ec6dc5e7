// The engine side of the managed log writer, the default log handler and debug drawing.
#include <thread>
#include <gtest/gtest.h>
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(DebugBindings, LogModesByTypeAndOptions)
{
    // Every row carries 0x4000, the mark of a scripting call, and 0x40000 joins it where bit 0 of
    // the options is set. The unknown types 7 and -1 get the same 0x200000 as type 1.
    const struct
    {
        int32_t type, options, mode;
    } kCases[] = {
        {0, 0, 0x100 | 0x4000},
        {1, 0, 0x200000 | 0x4000},
        {2, 0, 0x200 | 0x4000},
        {3, 0, 0x400 | 0x4000},
        {3, 1, 0x44400},
        {4, 0, 0x20000 | 0x4000},
        {7, 0, 0x200000 | 0x4000},
        {-1, 1, 0x200000 | 0x40000 | 0x4000},
    };
    // The label names type and options, so a failure points to its row and the other rows are
    // still checked.
    for (const auto& c : kCases)
        EXPECT_EQ(c.mode, DebugBindings::LogModeFor(c.type, c.options)) << c.type << "/" << c.options;
}

TEST(DebugBindings, InternalLogWritesOneEntryFromTheBindingsSource)
{
    ScopedLogCapture capture;
    // The percent sign would not survive if the message were used as a format.
    DebugLogHandler_Internal_Log(kLogTypeLog, 1, ScriptingStringNew("count %d"), nullptr);
    // Option 0 here, against 1 above, so this entry's mode lacks 0x40000.
    DebugLogHandler_Internal_Log(kLogTypeWarning, 0, nullptr, nullptr);
    const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
    // Stops the test before the entries are indexed if one is missing.
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("count %d", entries[0].message);
    EXPECT_EQ(0x44400, entries[0].mode);
    EXPECT_EQ("./Runtime/Export/Debug/Debug.bindings.h", entries[0].file);
    EXPECT_EQ(35, entries[0].line);
    EXPECT_EQ(0, entries[0].instanceID);
    EXPECT_EQ("", entries[1].message) << "a null message logs as empty text";
    EXPECT_EQ(0x200 | 0x4000, entries[1].mode);
}

// The context's instance ID on the main thread; 0 for a wrapper whose object is gone. Off the main
// thread the context is never read (a pointer that is no object is safe there).
TEST(DebugBindings, ContextIsReadOnTheMainThreadOnly)
{
    EXPECT_EQ(0, DebugBindings::ContextInstanceID(nullptr));
    GameObject& live = ProduceObject<GameObject>();
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&live);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(live.GetInstanceID(), DebugBindings::ContextInstanceID(wrapper));
    // A managed object made without a native one stands in for the wrapper of a destroyed object.
    ScriptingObjectPtr unbound = ScriptingObjectNew(GetCoreScriptingClasses().Class(kCore_Object));
    ScopedLogCapture capture;
    // Goes through the whole log call to show that the message is still logged and only the ID
    // becomes 0.
    DebugLogHandler_Internal_Log(kLogTypeLog, 0, ScriptingStringNew("gone"), unbound);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ(0, capture.GetEntries()[0].instanceID);
    DestroySingleObject(&live);
    // Starts at a value the function is not expected to return, so the 0 below proves that the
    // worker wrote it.
    int32_t id = -1;
    // Address 0x10 holds no object, so reading it would crash; the call can return only if the
    // thread is checked before the context is touched.
    std::thread worker([&] { id = DebugBindings::ContextInstanceID(reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x10))); });
    // The worker writes id through a reference, so it must have ended before id is read.
    worker.join();
    EXPECT_EQ(0, id);
}

TEST(DebugBindings, LogWriterPrintsTheTextLiterally)
{
    ScopedLogCapture capture;
    VuzadLogWriter_WriteStringToVuzadLogImpl(ScriptingStringNew("100%d %s done\n"));
    // A null string adds nothing, so the console text below is exactly the first one.
    VuzadLogWriter_WriteStringToVuzadLogImpl(nullptr);
    EXPECT_EQ("100%d %s done\n", capture.GetConsoleText());
    // The writer goes straight to the console and leaves no log entry behind.
    EXPECT_TRUE(capture.GetEntries().empty());
}

namespace
{
// Runs a method of the managed LogChecks class and returns its string. An exception marks the test
// as failed under the method's name but does not stop it, so the caller still compares the text.
std::string CallString(const char* method)
{
    ScriptingInvocation run(TestMethod("LogChecks", method));
    ScriptingExceptionPtr exception = nullptr;
    const std::string text = ScriptingStringToCoreString(run.InvokeString(&exception)).c_str();
    EXPECT_EQ(nullptr, exception) << method;
    return text;
}
}

TEST(DebugBindings, ManagedLoggerFiltersAndFormats)
{
    EXPECT_EQ("", CallString("Run"));
}

// The engine's exception hook is found in the core table; it declines while the default handler
// is in place and hands the exception to a replacement.
TEST(DebugBindings, OverriddenDebugHandlerIsCalledOnlyWhenReplaced)
{
    // Checked apart from the behaviour, so a hook missing from the table shows as such and not as
    // a wrong result string.
    EXPECT_NE(nullptr, GetCoreScriptingClasses().Method(kCore_Debug_CallOverridenDebugHandler));
    EXPECT_EQ("False True Exception:handled", CallString("OverriddenHandler"));
}

TEST(DebugBindings, DebugLogsThroughTheDefaultHandler)
{
    ScopedLogCapture capture;
    ScriptingInvocation run(TestMethod("LogChecks", "LogThroughDebug"));
    ScriptingExceptionPtr exception = nullptr;
    run.Invoke(&exception);
    // An exception would cut the managed method short, so the entries are looked at only if there
    // was none.
    ASSERT_EQ(nullptr, exception);
    const std::vector<CapturedLogEntry>& entries = capture.GetEntries();
    ASSERT_EQ(5u, entries.size()) << "debug drawing logs nothing";
    const struct
    {
        // A null message means that the text is not compared. The modes are kind plus scripting
        // mark, as in 0x200 | 0x4000 = 0x4200 for the warning; none has 0x40000.
        const char* message;
        int32_t mode;
    } kExpected[] = {{"1.5", 0x4400}, {"bad", 0x4100}, {"careful", 0x4200}, {"asserted", 0x204000}, {nullptr, 0x4400}};
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (kExpected[i].message != nullptr)
        {
            EXPECT_EQ(kExpected[i].message, entries[i].message) << i;
        }
        EXPECT_EQ(kExpected[i].mode, entries[i].mode) << i;
        // The fixed line shows that each entry came through DebugLogHandlerLog.
        EXPECT_EQ(35, entries[i].line) << i;
    }
    EXPECT_FALSE(entries[4].message.empty()) << "a null message logs a text of its own";
}

TEST(DebugBindings, ExceptionsAreLoggedWithoutPrefixAndReachTheListeners)
{
    ScopedLogCapture capture;
    ScriptingInvocation run(TestMethod("LogChecks", "LogExceptionThroughDebug"));
    ScriptingExceptionPtr exception = nullptr;
    run.Invoke(&exception);
    // The managed method is to log its exception, not let it escape, so the invocation itself must
    // end without one.
    ASSERT_EQ(nullptr, exception);
    ASSERT_EQ(1u, capture.GetEntries().size());
    const CapturedLogEntry& entry = capture.GetEntries()[0];
    // A find result of 0 means the text begins with the exception's type and message, with nothing
    // in front.
    EXPECT_EQ(0, entry.message.find("InvalidOperationException: boom")) << entry.message;
    // Tests the one bit and leaves the rest of the mode open.
    EXPECT_NE(0, entry.mode & kScriptingException);
    EXPECT_EQ(0, entry.instanceID);
}

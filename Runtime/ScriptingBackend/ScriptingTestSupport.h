#pragma once
// Test helpers shared by the scripting tests: the classes of the test assembly and a capture of
// the log entries made while it is alive. The managed runtime itself is started once per test
// executable by the environment in ScriptingRuntimeTestSupport.cpp.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Testing/TestConsoleCapture.h"

inline const char* const kTestAssembly = "ScriptingRuntimeTests.dll";

// Sets the scripting manager's assembly list to the one the tests run with (the engine facade,
// the core module, the test assembly and the module assemblies whose faces the tests call, each a
// lookup fallback); call LoadAssemblies after it.
void SetDefaultScriptingAssemblies();

// Called by the environment once the assemblies are loaded, before any test runs a script (set
// from the static initialisation pass by the tests that look at the runtime's first state).
bool SetScriptingTestStartObserver(void (*observe)());

// The internal calls the environment's hook saw registered, in order, and how many native
// destructors ran in the test assembly's raising native.
std::vector<std::string>& ScriptingTestHookedCalls();
int32_t& ScriptingTestGuardDestructions();

// The bytes of a managed byte array; none for null.
inline std::vector<int> ScriptingByteArrayValues(ScriptingArrayPtr array)
{
    std::vector<int> bytes;
    for (int32_t i = 0; array != nullptr && i < ScriptingArrayGetLength(array); ++i)
        bytes.push_back(*static_cast<uint8_t*>(ScriptingArrayElementAddress(array, i, 1)));
    return bytes;
}

// "Ns.Outer/Inner" of a class.
inline std::string ScriptingClassFullName(ScriptingClassPtr klass)
{
    ScriptingClassPtr outer = ScriptingClassGetDeclaringType(klass);
    if (outer != nullptr)
        return ScriptingClassFullName(outer) + "/" + ScriptingClassGetName(klass);
    const std::string nameSpace = ScriptingClassGetNamespace(klass);
    return nameSpace.empty() ? ScriptingClassGetName(klass) : nameSpace + "." + ScriptingClassGetName(klass);
}

// "Ns.ExceptionClass|message" of a raised exception, "none" for none.
inline std::string ScriptingExceptionText(ScriptingExceptionPtr exception)
{
    if (exception == nullptr)
        return "none";
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(exception);
    ScriptingInvocation message(object, "get_Message");
    ScriptingExceptionPtr inner = nullptr;
    const core::string text = ScriptingStringToCoreString(message.InvokeString(&inner));
    return ScriptingClassFullName(ScriptingObjectGetClass(object)) + "|" + text.c_str();
}

// The text answer of the call made while the next `failing` arrays the engine makes fail (as when
// memory cannot be had), followed by " (not reached)" when one of them was never asked for.
template<typename Call>
std::string WithFailingArrays(int32_t failing, Call call)
{
    ScriptingFailNextArrayAllocationsForTests(failing);
    const std::string answer = call();
    const bool unreached = ScriptingPendingArrayAllocationFailuresForTests() > 0;
    ScriptingFailNextArrayAllocationsForTests(0);
    return unreached ? answer + " (not reached)" : answer;
}

inline ScriptingClassPtr TestClass(const char* name)
{
    return LookupScriptingClass(kTestAssembly, "ScriptingTests", name);
}

inline ScriptingMethodPtr TestMethod(const char* className, const char* methodName, int32_t parameterCount = -1)
{
    ScriptingClassPtr klass = TestClass(className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, parameterCount) : nullptr;
}

struct CapturedLogEntry
{
    std::string message;
    std::string context;
    std::string strippedStackTrace;
    std::string stackTrace;
    std::string file;
    int32_t line;
    int32_t mode;
    int32_t instanceID;
};

// Records every log entry passed to the listeners and keeps the console quiet.
class ScopedLogCapture
{
public:
    ScopedLogCapture()
    {
        Entries().clear();
        GetLogSystem().GetListeners().Register(Listen);
    }
    ~ScopedLogCapture() { GetLogSystem().GetListeners().Unregister(Listen); }

    const std::vector<CapturedLogEntry>& GetEntries() const { return Entries(); }
    const std::string& GetConsoleText() const { return m_Console.GetText(); }

private:
    static std::vector<CapturedLogEntry>& Entries()
    {
        static std::vector<CapturedLogEntry> entries;
        return entries;
    }
    static std::string Text(const char* text) { return text != nullptr ? text : ""; }
    static void Listen(const LogEntryData& data, LogType, bool)
    {
        Entries().push_back(CapturedLogEntry{Text(data.message),
                                             Text(data.context),
                                             Text(data.strippedStacktrace),
                                             Text(data.stacktrace),
                                             Text(data.file),
                                             data.line,
                                             data.mode,
                                             data.instanceID});
    }

    TestConsoleCapture m_Console;
};

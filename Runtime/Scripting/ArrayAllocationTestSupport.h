#pragma once
// Runs the calls of AssetFaceTests.ArrayAllocations (bindings that answer a new array or fill a
// list) while the engine's array allocations fail, as when memory cannot be had.
#include <string>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

// The named call of the callers' class (its objects made first) run with the next `failing`
// arrays the engine makes failing: the answer's length or the managed exception the call raised,
// followed by " (not reached)" when an allocation meant to fail was never asked for. The objects
// the call made are destroyed after it.
inline std::string ArrayCallOutcome(ScriptingClassPtr callers, const char* call, int32_t failing)
{
    ScriptingInvocation make(ScriptingClassFindMethod(callers, "Call", 1));
    make.AddString(call);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr prepared = make.Invoke(&exception);
    std::string answer;
    if (prepared == nullptr || exception != nullptr)
        answer = "not prepared: " + ScriptingExceptionText(exception);
    else
    {
        ScriptingInvocation run(ScriptingClassFindMethod(callers, "Run", 1));
        run.AddObject(prepared);
        ScriptingFailNextArrayAllocationsForTests(failing);
        ScriptingStringPtr text = run.InvokeString(&exception);
        const int32_t left = ScriptingPendingArrayAllocationFailuresForTests();
        ScriptingFailNextArrayAllocationsForTests(0);
        if (exception != nullptr)
            answer = "escaped: " + ScriptingExceptionText(exception);
        else
            answer = std::string(ScriptingStringToCoreString(text).c_str()) + (left > 0 ? " (not reached)" : "");
    }
    ScriptingInvocation(ScriptingClassFindMethod(callers, "Release", 0)).Invoke(nullptr);
    return answer;
}

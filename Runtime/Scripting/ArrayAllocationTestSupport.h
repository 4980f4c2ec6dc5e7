#pragma once
// Runs the calls of AssetFaceTests.ArrayAllocations (bindings that answer a new array or fill a
// list) while the engine's array allocations fail, as when memory cannot be had.
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>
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
        answer = WithFailingArrays(failing, [&] {
            ScriptingInvocation run(ScriptingClassFindMethod(callers, "Run", 1));
            run.AddObject(prepared);
            ScriptingStringPtr text = run.InvokeString(&exception);
            return exception != nullptr ? "escaped: " + ScriptingExceptionText(exception) : std::string(ScriptingStringToCoreString(text).c_str());
        });
    ScriptingInvocation(ScriptingClassFindMethod(callers, "Release", 0)).Invoke(nullptr);
    return answer;
}

struct ArrayCall
{
    const char* call;
    const char* length; // the answer's length when the allocations succeed
};

// Each call of the callers' class in the assembly at the path answers its length, and raises
// System.OutOfMemoryException when its first array fails.
inline void ExpectArrayCalls(const char* assemblyPath, std::initializer_list<ArrayCall> calls)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(assemblyPath);
    ScriptingClassPtr callers = image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "ArrayAllocations") : nullptr;
    ASSERT_NE(nullptr, callers) << assemblyPath;
    for (const ArrayCall& c : calls)
    {
        EXPECT_EQ(c.length, ArrayCallOutcome(callers, c.call, 0)) << c.call;
        EXPECT_EQ("System.OutOfMemoryException", ArrayCallOutcome(callers, c.call, 1)) << c.call;
    }
}

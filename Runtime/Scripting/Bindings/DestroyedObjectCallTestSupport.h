#pragma once
// The table-driven check that an instance call on an engine object whose native object was
// destroyed raises System.NullReferenceException with an empty message. A managed runner of the
// test assembly, (string call, Object target, Object other) -> string, makes the named call on
// the target and answers "none" or "<exception type>|<message>"; "other" is a live object the
// call may be asked to change, which the caller checks afterwards.
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

inline const char* const kDestroyedObjectFailure = "System.NullReferenceException|";

// The runner's answer for one call.
inline std::string RunCallOnObject(ScriptingMethodPtr runner, const char* call, ScriptingObjectPtr target, ScriptingObjectPtr other)
{
    ScriptingInvocation invocation(runner);
    invocation.AddString(call);
    invocation.AddObject(target);
    invocation.AddObject(other);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = invocation.InvokeString(&exception);
    if (exception != nullptr)
        return "the runner raised";
    return ScriptingStringToCoreString(answer).c_str();
}

// Runs every call of the list on the destroyed target; each must raise the empty-message
// NullReferenceException.
inline void ExpectCallsOnDestroyedObjectRaise(ScriptingMethodPtr runner, ScriptingObjectPtr destroyed, ScriptingObjectPtr other,
                                              std::initializer_list<const char*> calls)
{
    ASSERT_NE(nullptr, runner);
    ASSERT_NE(nullptr, destroyed);
    ASSERT_EQ(nullptr, ScriptingObjectGetCachedPtr(destroyed)) << "the target's native object is gone";
    for (const char* call : calls)
        EXPECT_EQ(kDestroyedObjectFailure, RunCallOnObject(runner, call, destroyed, other)) << call;
}

#pragma once
// Test helpers of the managed-field transfers: objects of the test assembly's classes and their
// fields by name.
#include <gtest/gtest.h>
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace managed_field_test
{
// A new object of the class with its constructor run.
inline ScriptingObjectPtr Construct(const char* className)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(TestClass(className), &exception);
    EXPECT_NE(nullptr, object) << className;
    return object;
}

// An object of the class with every field zero or null (no constructor run).
inline ScriptingObjectPtr Blank(const char* className)
{
    return ScriptingObjectNew(TestClass(className));
}

template<typename T>
T& Field(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    EXPECT_NE(nullptr, field) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

inline void SetField(ScriptingObjectPtr object, const char* name, ScriptingObjectPtr value)
{
    ScriptingStoreReference(&Field<ScriptingObjectPtr>(object, name), value);
}
}

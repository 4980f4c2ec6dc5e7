// A forced crash of an unknown kind is an exception, not a crash.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Export/Diagnostics/DiagnosticsExport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(ForceCrashByKind, UnknownKindsStoreAnArgumentException)
{
    for (int32_t kind : {4, 7, -1})
    {
        ScriptingExceptionPtr exception = nullptr;
        ForceCrashByKind(kind, &exception);
        ASSERT_NE(nullptr, exception);
        ScriptingExceptionInfo info;
        ScriptingExceptionExtractInfo(exception, info);
        EXPECT_STREQ("ArgumentException", ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception))));
        EXPECT_EQ("ArgumentException: Invalid crash type: " + std::to_string(kind), info.message.c_str());
    }
}

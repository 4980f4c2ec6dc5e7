// Game object queries that hand managed exceptions to script-facing callers.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
std::string MessageOf(ScriptingExceptionPtr exception)
{
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(exception);
    ScriptingInvocation invocation(object, ScriptingClassFindMethod(ScriptingObjectGetClass(object), "get_Message", 0));
    return ScriptingStringToCoreString(invocation.InvokeString(nullptr)).c_str();
}

std::string FullClassNameOf(ScriptingExceptionPtr exception)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception));
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

TEST(GameObjectQueriesScripting, StringToTagHandsOutAnArgumentOrVuzadException)
{
    // No tag manager: every non-empty name is unknown.
    ASSERT_EQ(nullptr, GetManagerPtrFromTable(kTagManagerSlot));

    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(-1, StringToTagThrowing(core::string(""), &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("System.ArgumentException", FullClassNameOf(exception));
    EXPECT_EQ("Tag: tag name is null or empty.", MessageOf(exception));

    EXPECT_EQ(-1, StringToTagThrowing(core::string("Enemy"), &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("VuzadEngine.VuzadException", FullClassNameOf(exception));
    EXPECT_EQ("Tag: Enemy is not defined.", MessageOf(exception));
}
}

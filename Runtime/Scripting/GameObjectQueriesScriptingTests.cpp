// Game object queries that hand managed exceptions to script-facing callers.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/TagScripting.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Reads the text through the managed get_Message getter, looked up on the exception's own class,
// so the tests compare what a script would see.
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

    // The empty name gets its own error even with no tag manager registered, so -1 comes with an
    // ArgumentException here and a VuzadException for "Enemy" below.
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(-1, StringToTagThrowing(core::string(""), &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("System.ArgumentException", FullClassNameOf(exception));
    EXPECT_EQ("Tag: tag name is null or empty.", MessageOf(exception));

    // The slot still holds the previous exception, so it is the class and message checks that
    // prove a new one was written.
    EXPECT_EQ(-1, StringToTagThrowing(core::string("Enemy"), &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("VuzadEngine.VuzadException", FullClassNameOf(exception));
    EXPECT_EQ("Tag: Enemy is not defined.", MessageOf(exception));
}

TEST(GameObjectQueriesScripting, StringToTagResolvesThroughTheTagManagerAndClearsTheException)
{
    TagManager& tags =
        *static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // Reset supplies the built-in tags; "Player" resolving to 6 below depends on it.
    tags.Reset();
    Object* saved = GetManagerPtrFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, &tags);

    // Any non-null pointer serves as the starting value: only a call that clears the slot on
    // success can leave it null.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&tags);
    EXPECT_EQ(6, StringToTagThrowing(core::string("Player"), &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(-1, StringToTagThrowing(core::string("Nope"), &exception));
    EXPECT_NE(nullptr, exception);
    // A null slot is accepted, and the failure then shows only as -1.
    EXPECT_EQ(-1, StringToTagThrowing(core::string(""), nullptr));

    // The saved entry goes back before the manager is destroyed, so the table never points at a
    // dead object.
    SetManagerPtrInTable(kTagManagerSlot, saved);
    DestroySingleObject(&tags);
}
}

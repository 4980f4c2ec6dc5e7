#include <gtest/gtest.h>
#include <set>
#include <string>
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(CoreScriptingClasses, EngineEntryPointsAreFound)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ASSERT_NE(nullptr, classes.asyncOperationInvokeCompletionEvent);
    EXPECT_STREQ("InvokeCompletionEvent", ScriptingMethodGetName(classes.asyncOperationInvokeCompletionEvent));
    EXPECT_STREQ("AsyncOperation", ScriptingClassGetName(ScriptingMethodGetDeclaringClass(classes.asyncOperationInvokeCompletionEvent)));
    ASSERT_NE(nullptr, classes.rectTransformSendReapplyDrivenProperties);
    EXPECT_EQ(1, ScriptingMethodGetParamCount(classes.rectTransformSendReapplyDrivenProperties));
    EXPECT_FALSE(ScriptingMethodIsInstance(classes.rectTransformSendReapplyDrivenProperties));
}

TEST(CoreScriptingClasses, ReapplyDrivenPropertiesRaisesTheClassWideEvent)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().rectTransformSendReapplyDrivenProperties;
    ASSERT_NE(nullptr, method);
    ScriptingObjectPtr driven = ScriptingObjectNew(ScriptingMethodGetDeclaringClass(method));
    ASSERT_NE(nullptr, driven);
    const int32_t before = ScriptingInvocation(TestMethod("ReapplyEvents", "Count")).InvokeInt(nullptr);
    ScriptingInvocation(TestMethod("ReapplyEvents", "Listen")).Invoke(nullptr);
    ScriptingInvocation send(method);
    send.AddObject(driven);
    send.Invoke(nullptr);
    ScriptingInvocation(TestMethod("ReapplyEvents", "Stop")).Invoke(nullptr);
    send.Invoke(nullptr);

    EXPECT_EQ(before + 1, ScriptingInvocation(TestMethod("ReapplyEvents", "Count")).InvokeInt(nullptr));
    ScriptingInvocation last(TestMethod("ReapplyEvents", "LastWas"));
    last.AddObject(driven);
    EXPECT_TRUE(last.InvokeBoolean(nullptr));
}

TEST(CoreScriptingClasses, EveryPlayerLoopTypeIsNestedInItsPhase)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    std::set<ScriptingClassPtr> distinct;
    for (int32_t i = 0; i < CoreScriptingClasses::kPlayerLoopTypeCount; ++i)
    {
        const std::string name = CoreScriptingClasses::kPlayerLoopTypeNames[i];
        ScriptingClassPtr klass = classes.playerLoopTypes[i];
        ASSERT_NE(nullptr, klass) << name;
        distinct.insert(klass);
        const size_t slash = name.find('/');
        ScriptingClassPtr phase = ScriptingClassGetDeclaringType(klass);
        if (slash == std::string::npos)
        {
            EXPECT_EQ(nullptr, phase) << name;
            EXPECT_EQ(name, ScriptingClassGetName(klass));
            EXPECT_STREQ("VuzadEngine.Experimental.PlayerLoop", ScriptingClassGetNamespace(klass));
            continue;
        }
        ASSERT_NE(nullptr, phase) << name;
        EXPECT_EQ(name.substr(0, slash), ScriptingClassGetName(phase));
        EXPECT_EQ(name.substr(slash + 1), ScriptingClassGetName(klass));
        EXPECT_EQ(klass, classes.FindPlayerLoopType(name.c_str()));
    }
    EXPECT_EQ(size_t(CoreScriptingClasses::kPlayerLoopTypeCount), distinct.size());
    EXPECT_EQ(nullptr, classes.FindPlayerLoopType("EarlyUpdate/NoSuchStep"));
}

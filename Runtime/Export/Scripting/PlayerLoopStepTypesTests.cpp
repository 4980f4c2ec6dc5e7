/*
 * Checks the table that pairs player loop steps with managed classes and native functions. Filling
 * it must give each step number the class whose "phase/step" name the name table holds, and
 * looking that name up must lead back to the same number. The callbacks object is shared, so
 * InitializeStepTypes runs before its step types are read.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
void StepFunction() {}

std::string QualifiedName(ScriptingClassPtr step)
{
    ScriptingClassPtr phase = ScriptingClassGetDeclaringType(step);
    return std::string(phase != nullptr ? ScriptingClassGetName(phase) : "?") + "/" + ScriptingClassGetName(step);
}
}

TEST(PlayerLoopStepTypes, FillTakesTheCoreClassesInLoopOrder)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    PlayerLoopCallbacks::InitializeStepTypes();
    EXPECT_EQ("FixedUpdate/ScriptRunBehaviourFixedUpdate", QualifiedName(callbacks.stepTypes[40]));
    EXPECT_EQ("Update/ScriptRunBehaviourUpdate", QualifiedName(callbacks.stepTypes[57]));
    EXPECT_EQ("PreLateUpdate/ScriptRunBehaviourLateUpdate", QualifiedName(callbacks.stepTypes[69]));
    EXPECT_EQ("Initialization/PlayerUpdateTime", QualifiedName(callbacks.stepTypes[0]));
    EXPECT_EQ("PostLateUpdate/ProfilerEndFrame", QualifiedName(callbacks.stepTypes[109]));
    for (int32_t i = 0; i < PlayerLoopCallbacks::kStepCount; ++i)
    {
        ASSERT_NE(nullptr, callbacks.stepTypes[i]) << i;
        EXPECT_EQ(GetPlayerLoopStepName(i), QualifiedName(callbacks.stepTypes[i])) << i;
        EXPECT_EQ(i, FindPlayerLoopStep(GetPlayerLoopStepName(i)));
    }
}

TEST(PlayerLoopStepTypes, FunctionSlotOfAStepIsSlot110PlusItsNumber)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    PlayerLoopCallbacks::InitializeStepTypes();
    // Reads the callbacks as a flat pointer array: the step types come first, then the functions.
    // Update/ScriptRunBehaviourUpdate is step 57, so its type is slot 57 and its function slot 110
    // + 57 = 167. A member placed before or between the two arrays would break this.
    void* const* slots = reinterpret_cast<void* const*>(&callbacks);
    for (const char* name : {"EarlyUpdate/PollPlayerConnection", "Update/ScriptRunBehaviourUpdate", "PostLateUpdate/ExecuteGameCenterCallbacks"})
    {
        const int32_t step = FindPlayerLoopStep(name);
        ASSERT_GE(step, 0) << name;
        callbacks.stepFunctions[step] = &StepFunction;
        EXPECT_EQ(reinterpret_cast<void*>(&StepFunction), slots[PlayerLoopCallbacks::kStepCount + step]) << name;
        EXPECT_EQ(name, QualifiedName(static_cast<ScriptingClassPtr>(slots[step])));
        callbacks.stepFunctions[step] = nullptr;
    }
    EXPECT_EQ(108, FindPlayerLoopStep("PostLateUpdate/ExecuteGameCenterCallbacks"));
    // An unknown name gives -1, and 110, one past the last step, has no name.
    EXPECT_EQ(-1, FindPlayerLoopStep("EarlyUpdate/PollHtcsPlayerConnection"));
    EXPECT_EQ(nullptr, GetPlayerLoopStepName(110));
}

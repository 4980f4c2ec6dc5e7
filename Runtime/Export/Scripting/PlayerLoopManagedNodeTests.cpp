/*
 * Runs a hand-built player loop in which a managed method throws before a native step, and checks
 * that the exception becomes one log entry and the native step still runs.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
int s_NativeRuns = 0;
void NativeStep()
{
    ++s_NativeRuns;
}

TEST(PlayerLoopManagedNode, AThrowingManagedNodeIsLoggedAndTheLoopGoesOn)
{
    ScriptingMethodPtr method = TestMethod("Calls", "ThrowBool", 0);
    ASSERT_NE(nullptr, method);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    const PlayerLoopStepFunction saved = callbacks.stepFunctions[3];
    callbacks.stepFunctions[3] = &NativeStep;
    PlayerLoopTable loop(3, kMemDynamicArray);
    // The root counts the two nodes after it as its children; the throwing one comes first, so a
    // run count of 1 proves the loop went on.
    loop[0].subNodeCount = 2;
    loop[1].delegateMethod = method;
    loop[2].updateFunction = &callbacks.stepFunctions[3];
    s_NativeRuns = 0;
    ScopedLogCapture log;
    PlayerLoop::RunSystems(loop.data());
    callbacks.stepFunctions[3] = saved;
    EXPECT_EQ(1, s_NativeRuns);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("no bool"));
    EXPECT_NE(0, log.GetEntries()[0].mode & kScriptingException);
}
}

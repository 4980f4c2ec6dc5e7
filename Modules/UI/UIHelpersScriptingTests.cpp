// The UI system's generic helpers: the dense set and the pools, property changes, event delivery
// to the handler components of game objects, and tweens driven frame by frame as coroutines.
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::string Text(ScriptingObjectPtr text)
{
    return text != nullptr ? ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(text)).c_str() : "<none>";
}

// Calls a managed method without an instance and returns its text. A null argument means a call
// without arguments, so null itself cannot be passed on. A managed exception fails the expectation
// under the method's name and gives "<thrown>".
std::string CallText(const char* className, const char* method, ScriptingObjectPtr argument = nullptr)
{
    ScriptingInvocation call(TestMethod(className, method));
    if (argument != nullptr)
        call.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return exception == nullptr ? Text(result) : "<thrown>";
}

// Unlike CallText this has no marker for a raised exception: the expectation fails, but the number
// from the call is returned as it is.
int32_t CallInt(const char* className, const char* method, ScriptingObjectPtr argument = nullptr)
{
    ScriptingInvocation call(TestMethod(className, method));
    if (argument != nullptr)
        call.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    const int32_t result = call.InvokeInt(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return result;
}

// An entry counts once however often it holds the text. It matches with at least one of the mode
// bits, so kError | kScriptingError accepts either.
size_t CountEntries(const ScopedLogCapture& log, const std::string& text, int32_t mode)
{
    size_t count = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        count += entry.message.find(text) != std::string::npos && (entry.mode & mode) != 0;
    return count;
}
}

// The answer is compared as one string with bars between its parts, so the order of the letters
// counts as well as their presence.
TEST(UIHelpersScripting, DenseSetKeepsListAndPositionsInStep)
{
    EXPECT_EQ("cb|ab|adcb cb|axc no b|False3-1|abcd|NotImplementedException NotSupportedException False|"
              "ArgumentException ArgumentNullException ArgumentNullException ArgumentException ArgumentOutOfRangeException abcd",
              CallText("UIHelperChecks", "DenseSet"));
}

TEST(UIHelpersScripting, PoolsReuseTheirObjectsAndListsComeBackEmpty)
{
    EXPECT_EQ("get;110|release True;get;True1|release True;0|True0True", CallText("UIHelperChecks", "Pools"));
    // Opened after the pool checks, so the total of one entry covers the double release alone: a
    // second entry of whatever kind fails the test.
    ScopedLogCapture log;
    EXPECT_EQ("1 True", CallText("UIHelperChecks", "ReleaseTwice"));
    EXPECT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ(1u, CountEntries(log, "already released", kError | kScriptingError));
    EXPECT_EQ(0, CallInt("UIHelperChecks", "ScratchListAllocations"));
}

TEST(UIHelpersScripting, PropertyChangesStoreOnlyDifferentValues)
{
    EXPECT_EQ("False3 True4|False FalseTrue TrueTrue|False FalseTrue True2", CallText("UIHelperChecks", "PropertyChanges"));
}

namespace
{
// Game objects with script components: grandparent (one handler) <- parent (two handlers) <-
// child (none), and a separate target with a raising, a live and a disabled handler.
class UIExecutionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Handler = CreateMonoScriptForClass(TestClass("TestEventHandler"));
        m_Raising = CreateMonoScriptForClass(TestClass("RaisingEventHandler"));
        m_Host = CreateMonoScriptForClass(TestClass("TweenHost"));
        m_Grandparent = &Make("grandparent", {m_Handler});
        m_Parent = &Make("parent", {m_Handler, m_Handler});
        m_Child = &Make("child", {});
        m_Target = &Make("target", {m_Raising, m_Handler, m_Handler});
        m_Transforms[m_Parent]->SetParent(m_Transforms[m_Grandparent]);
        m_Transforms[m_Child]->SetParent(m_Transforms[m_Parent]);
        // Activation waits until the objects have their components and parents, so the handlers
        // come alive in the finished hierarchy.
        for (GameObject* go : {m_Grandparent, m_Parent, m_Child, m_Target})
            go->Activate();
        // Make appends behaviours in creation order and the target was made last, so the back of
        // the list is the target's third script.
        m_Behaviours.back()->SetEnabled(false);
    }

    void TearDown() override
    {
        // Children go before their parents, so each pointer still names a live object when its
        // turn comes. The scripts follow once the behaviours that refer to them are gone.
        for (GameObject* go : {m_Child, m_Parent, m_Grandparent, m_Target})
            DestroyObjectNow(go);
        for (MonoScript* script : {m_Handler, m_Raising, m_Host})
            DestroyObjectNow(script);
        EndOfFrameCallback::RunAll();
    }

    // A script listed twice gives two separate components. Activation is left to the caller, who
    // may first set the parent through m_Transforms.
    GameObject& Make(const char* name, std::initializer_list<MonoScript*> scripts)
    {
        GameObject& go = ProduceObject<GameObject>();
        go.SetName(name);
        Transform& transform = ProduceObject<Transform>();
        go.AddComponentInternal(transform);
        m_Transforms[&go] = &transform;
        for (MonoScript* script : scripts)
        {
            MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
            // The script is set before the behaviour joins the object, so the component is not
            // added without its class.
            behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
            go.AddComponentInternal(behaviour);
            m_Behaviours.push_back(&behaviour);
        }
        return go;
    }

    ScriptingObjectPtr Wrapper(GameObject* go) { return ScriptingWrapperFor(go); }

    ScopedTestPlayerManagers m_Managers;
    MonoScript* m_Handler = nullptr;
    MonoScript* m_Raising = nullptr;
    MonoScript* m_Host = nullptr;
    GameObject* m_Grandparent = nullptr;
    GameObject* m_Parent = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Target = nullptr;
    std::vector<MonoBehaviour*> m_Behaviours;
    std::map<GameObject*, Transform*> m_Transforms;
};
}

// The answer is the handled flag, then the object's name once per handler that ran: the raising
// handler adds only a log entry, the second adds "target;".
TEST_F(UIExecutionTest, ARaisingHandlerIsLoggedOnceAndTheNextStillRuns)
{
    ScopedLogCapture log;
    // The disabled third handler is skipped.
    EXPECT_EQ("True target;", CallText("ExecutionChecks", "Execute", Wrapper(m_Target)));
    EXPECT_EQ(1u, CountEntries(log, "handler raised", kError | kScriptingException));
    EXPECT_EQ("False ", CallText("ExecutionChecks", "Execute", Wrapper(m_Child)));
    // The parent's handlers stay enabled; the inactive object alone turns the answer to False.
    m_Parent->SetActive(false);
    EXPECT_EQ("False ", CallText("ExecutionChecks", "Execute", Wrapper(m_Parent)));
}

// The child has no handler, so the search moves to the parent, where both handlers run. The
// grandparent's handler would add its own name and must not appear.
TEST_F(UIExecutionTest, TheUpHierarchySearchStopsAtTheFirstLiveHandler)
{
    EXPECT_EQ("parent parent;parent;", CallText("ExecutionChecks", "ExecuteHierarchy", Wrapper(m_Child)));
    EXPECT_EQ("parent null ", CallText("ExecutionChecks", "GetEventHandler", Wrapper(m_Child)));
    EXPECT_EQ(0, CallInt("ExecutionChecks", "ExecuteAllocations", Wrapper(m_Parent)));
}

namespace
{
// A tween host on its own game object, with the frame clock under the test's control.
double s_Now = 0.0;
// Time stands still between calls to Frame, which makes each frame's length exact.
double TestClock()
{
    return s_Now;
}

class UITweenTest : public UIExecutionTest
{
protected:
    void SetUp() override
    {
        UIExecutionTest::SetUp();
        s_Now = 10.0;
        m_Time.SetRealTimeSource(&TestClock);
        m_Time.ResetTime(true);
        m_Time.Update();
        m_HostObject = &Make("host", {m_Host});
        m_HostObject->Activate();
        // Make has just appended the host's only behaviour, so it is the last one.
        m_TweenHost = m_Behaviours.back();
        // The first frame after a reset advances by the resume step, not by the real time.
        Frame(0.25);
        Frame(0.25);
        // Taking the text also empties it, so each test starts without leftovers from the set-up.
        CallText("TweenHost", "Take");
    }

    void TearDown() override
    {
        // The host object goes first because the base class destroys the m_Host script its
        // behaviour refers to.
        DestroyObjectNow(m_HostObject);
        UIExecutionTest::TearDown();
    }

    // The clock moves first, then the time manager takes the new frame length, then the coroutines
    // run. Running them earlier would step the tweens by the previous frame's length.
    void Frame(double seconds)
    {
        s_Now += seconds;
        m_Time.Update();
        m_Managers.GetDelayed().Update(DelayedCallManager::kDelayedDynamicFrameRate);
    }

    void Play(float duration, bool ignoreTimeScale, bool withHost = true)
    {
        ScriptingInvocation call(m_TweenHost->GetInstance(), "Play");
        call.AddFloat(duration);
        call.AddBoolean(ignoreTimeScale);
        call.AddBoolean(withHost);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        EXPECT_EQ(nullptr, exception);
    }

    std::string Applied() { return CallText("TweenHost", "Take"); }

    // Bound to a member of the base class, which is constructed before this one.
    TimeManager& m_Time = m_Managers.GetTime();
    GameObject* m_HostObject = nullptr;
    MonoBehaviour* m_TweenHost = nullptr;
};
}

TEST_F(UITweenTest, ATweenAppliesOneFrameOfProgressPerStepThenTheEndOnceMore)
{
    // The first step runs inside the start; the tween is copied, so the later change of the
    // caller's duration does not reach it.
    Play(1.0f, false);
    // The start already shows 0.25 / 1.0 = 0.25. Three frames reach 1, the fourth applies 1 again
    // and the fifth applies nothing.
    std::string applied = Applied();
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.25);
        applied += "|" + Applied();
    }
    EXPECT_EQ("0.25;|0.5;|0.75;|1;|1;|", applied);
}

TEST_F(UITweenTest, AnInactiveHostGetsTheEndAtOnceAndAMissingHostAWarning)
{
    ScopedLogCapture log;
    Play(1.0f, false, false);
    EXPECT_EQ(1u, CountEntries(log, "coroutine host", kScriptingWarning));
    EXPECT_EQ("", Applied());
    // With the object inactive the tween jumps to its end value inside Play, and the later frame
    // must add nothing.
    m_HostObject->SetActive(false);
    Play(1.0f, false);
    EXPECT_EQ("1;", Applied());
    Frame(0.25);
    EXPECT_EQ("", Applied());
}

TEST_F(UITweenTest, IgnoringTheTimeScaleAdvancesOnUnscaledTime)
{
    m_Time.SetTimeScale(0.0f);
    Frame(0.25);
    Play(1.0f, true);
    Frame(0.25);
    EXPECT_EQ("0.25;0.5;", Applied());
    // Starting the scaled tween also stops the unscaled one, otherwise 0.75 would show up beside
    // the two zeros.
    Play(1.0f, false);
    Frame(0.25);
    EXPECT_EQ("0;0;", Applied());
}

TEST_F(UITweenTest, ANewTweenStopsThePlayingOneWhereItStands)
{
    Play(1.0f, false);
    Frame(0.25);
    // Over 2 seconds each 0.25 s frame is worth 0.125, so the steps are 0.125 and 0.25 and cannot
    // be mistaken for the first tween's.
    Play(2.0f, false);
    Frame(0.25);
    // The first tween stopped at 0.5; only the second goes on.
    EXPECT_EQ("0.25;0.5;0.125;0.25;", Applied());
}

// The Animator's script calls on the live rows, from managed callers: adding an Animator and
// assigning its controller, bool and trigger parameters by name, speed, Play by name, and calls
// on an Animator whose native object is gone (some of the calls pass recording natives on their
// way to the engine's bodies).
#include <limits>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Runtime/Scripting/AnimatorRecordingNativesTestSupport.h"
#include "Runtime/Scripting/Bindings/DestroyedObjectCallTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Each test calls a method of the managed class AnimatorRows through Call, which returns the
// answer as text, and then checks the native Animator or its controller playable directly. That
// way a call that answers well but stores nothing still fails. This registration makes the
// animation library known during static initialization, before the fixture creates its controller
// and Animators.
StaticInitCleanupRegistration s_AnimationLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);

using animator_test::kClosedState;
using animator_test::kOpen;

// Owns one panel controller per test, shared by the Animators the test makes.
class AnimatorRows : public ManagedCallerTest
{
protected:
    void SetUp() override
    {
        ManagedCallerTest::SetUp();
        // Follows the base SetUp and precedes every managed call of the test.
        RegisterAnimatorRecordingNatives();
        m_Controller = animator_test::NewPanelController(1);
    }
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        // Runs the commands still queued after the objects are gone, before the controller they
        // may concern is destroyed.
        GetDirectorManager().ProcessCommands();
        animator_test::DestroyPanelController(m_Controller);
    }

    Animator& NewAnimator()
    {
        GameObject& gameObject = MakeGameObject("Panel");
        Animator* animator = static_cast<Animator*>(AddComponent(gameObject, Animator::GetClassTypeStatic()));
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(nullptr, animator);
        animator->SetRuntimeAnimatorController(m_Controller);
        return *animator;
    }
    static AnimatorControllerPlayable& ControllerOf(Animator& animator)
    {
        // Dereferences without a check, so the Animator must have its controller playable;
        // assigning the controller in NewAnimator provides it.
        return *static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayable());
    }
    static bool Open(Animator& animator)
    {
        bool value = false;
        // Reads the value from the playable, past the managed calls under test. A failed read is
        // reported and gives false.
        EXPECT_EQ(kParameterSuccess, ControllerOf(animator).GetBool(kOpen, value));
        return value;
    }
    static std::string Call(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<const char*> strings = {})
    {
        return AnswerText(InvokeCaller("AnimatorRows", method, objects, strings));
    }

    AnimatorController* m_Controller = nullptr;
};
}

TEST_F(AnimatorRows, AnAddedAnimatorReadsBackTheControllerAssignedToIt)
{
    GameObject& gameObject = MakeGameObject("Panel");
    EXPECT_EQ("False True True", Call("AddAndAssign", {ScriptingWrapperFor(&gameObject), ScriptingWrapperFor(m_Controller)}));
    // The game object starts without an Animator, so the one found here was added by the managed
    // call.
    Animator* animator = gameObject.QueryComponent<Animator>();
    ASSERT_NE(nullptr, animator);
    EXPECT_EQ(m_Controller, animator->GetRuntimeAnimatorController());
    EXPECT_STREQ("Panel.Animator", animator->GetGraph().Get()->GetName().c_str());
}

TEST_F(AnimatorRows, AnUnknownTriggerChangesNothingAndATriggerOnABoolSetsIt)
{
    Animator& animator = NewAnimator();
    // Establishes that the name is unknown natively. The managed call below must get past it
    // without an error and still reach "open".
    ASSERT_EQ(Animator::kParameterMissing, animator.SetTrigger(Animator::StringToHash("Missing")));
    EXPECT_EQ("ok", Call("SetParameters", {ScriptingWrapperFor(&animator)}, {"Missing", "open"}));
    EXPECT_TRUE(Open(animator));
    // Resetting works on the bool as well and puts it back to false.
    EXPECT_EQ("ok", Call("ResetTrigger", {ScriptingWrapperFor(&animator)}, {"open"}));
    EXPECT_FALSE(Open(animator));
}

TEST_F(AnimatorRows, ANegativeSpeedStoresZero)
{
    Animator& animator = NewAnimator();
    Call("SetSpeed", {ScriptingWrapperFor(&animator)}, {"-1"});
    EXPECT_EQ(0.0f, animator.GetSpeed());
    // The clamped value has to reach the playable's input too, not just the Animator's own field.
    EXPECT_EQ(0.0f, ControllerOf(animator).GetControllerInput()->m_Speed);
    // A speed in range is stored unchanged, also after the clamped one.
    Call("SetSpeed", {ScriptingWrapperFor(&animator)}, {"0.5"});
    EXPECT_EQ(0.5f, animator.GetSpeed());
}

TEST_F(AnimatorRows, PlayByNameOfTheCurrentStateContinuesAndAtTimeZeroRestarts)
{
    Animator& animator = NewAnimator();
    AnimatorControllerPlayable& playable = ControllerOf(animator);
    playable.UpdateStateMachines(0.1f);
    const float before = playable.GetLayerStateMachineMemory(0)->m_CurrentTime;
    ASSERT_GT(before, 0.0f);
    Call("Play", {ScriptingWrapperFor(&animator)}, {"Base Layer.Closed", "continue"});
    playable.UpdateStateMachines(0.1f);
    // Two equal steps add up to twice the first time only if Play left the running state alone; a
    // restart would have lost the first step.
    EXPECT_NEAR(2.0f * before, playable.GetLayerStateMachineMemory(0)->m_CurrentTime, 1e-6f);
    Call("Play", {ScriptingWrapperFor(&animator)}, {"Base Layer.Closed", "restart"});
    playable.UpdateStateMachines(0.1f);
    // Without the restart the time would be near three steps. It is even below one, so the update
    // after a restart does not add a full step.
    EXPECT_LT(playable.GetLayerStateMachineMemory(0)->m_CurrentTime, before);
    AnimatorStateInfo current;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, kStateInfoCurrent, current));
    EXPECT_EQ(kClosedState, current.m_FullPathID);
}

TEST_F(AnimatorRows, EveryCallOnADestroyedAnimatorRaisesNullReferenceException)
{
    Animator& animator = NewAnimator();
    // Fetched while the Animator is alive, because the managed wrapper outlives the native object
    // and is what the calls are made on.
    ScriptingObjectPtr destroyed = ScriptingWrapperFor(&animator);
    DestroyObjectNow(&animator);
    // The controller passed along still exists, so the destroyed Animator is what makes each call
    // raise.
    ExpectCallsOnDestroyedObjectRaise(TestMethod("AnimatorRows", "OnDestroyed"),
                                      destroyed,
                                      ScriptingWrapperFor(m_Controller),
                                      {"SetBool",
                                       "SetTrigger",
                                       "ResetTrigger",
                                       "Play",
                                       "set_speed",
                                       "hasBoundPlayables",
                                       "runtimeAnimatorController",
                                       "set_runtimeAnimatorController"});
}

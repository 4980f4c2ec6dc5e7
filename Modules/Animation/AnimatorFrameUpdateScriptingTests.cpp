// The Animator frame update with scripts: who moves an Animator's game object after its
// evaluation when a script takes the root motion (a script implementing "OnAnimatorMove" receives
// it, and neither the built-in motion nor the root's own curves move the object), and the state
// machine behaviours' messages of the evaluation.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_AnimationLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);

class AnimatorFrameUpdateScripts : public ManagedCallerTest
{
protected:
    void TearDown() override
    {
        ManagedCallerTest::TearDown();
        GetDirectorManager().ProcessCommands();
        for (AnimatorController* controller : m_Controllers)
        {
            AnimationClip* clip = controller->GetClipList()[0].Get();
            DestroyObjectNow(controller);
            DestroyObjectNow(clip);
        }
    }

    // An object whose Animator plays a clip moving its own x at 1 unit per second, evaluated
    // after half a second of it; answers the object's x.
    float MovedX(bool applyRootMotion, bool withScript)
    {
        GameObject& mover = MakeGameObject("Mover");
        if (withScript)
            AddScript(mover, "AnimatorMoveTaker");
        mover.UpdateSupportedMessages();
        Animator* animator = static_cast<Animator*>(AddComponent(mover, Animator::GetClassTypeStatic()));
        m_Controllers.push_back(animator_test::NewControllerPlaying(animator_test::NewMovingClip()));
        animator->SetRuntimeAnimatorController(m_Controllers.back());
        animator->SetApplyRootMotion(applyRootMotion);
        EXPECT_TRUE(animator->EnsureBound());
        static_cast<AnimatorControllerPlayable*>(animator->GetControllerPlayable())->UpdateStateMachines(0.5f);
        AnimationOutputList outputs(kMemTempAlloc);
        outputs.push_back(animator->GetOutput());
        UpdateAnimators(outputs, true, true, false);
        return mover.QueryTransform()->GetLocalPosition().x;
    }

    std::vector<AnimatorController*> m_Controllers;
};
}

TEST_F(AnimatorFrameUpdateScripts, AnOnAnimatorMoveScriptTakesTheMotionOverTheBuiltInMotionAndTheRootCurves)
{
    struct Case
    {
        bool applyRootMotion;
        bool withScript;
        float x;
        const char* moves;
    } cases[] = {
        {true, false, 0.5f, "0"},  // the Animator applies the motion itself
        {false, false, 0.5f, "0"}, // nobody takes it: the root's curves place the object
        {true, true, 0.0f, "1"},   // the script takes it: nothing moves the object
        {false, true, 0.0f, "1"},
    };
    for (const Case& c : cases)
    {
        AnswerText(InvokeCaller("AnimatorRootMotionCalls", "TakeMoves", {}));
        EXPECT_NEAR(c.x, MovedX(c.applyRootMotion, c.withScript), 1e-5f) << c.applyRootMotion << c.withScript;
        EXPECT_EQ(c.moves, AnswerText(InvokeCaller("AnimatorRootMotionCalls", "TakeMoves", {}))) << c.applyRootMotion << c.withScript;
    }
}

namespace
{
int32_t RecordedEnters()
{
    ScriptingInvocation invocation(TestClass("RecordingStateBehaviour"), "Enters");
    ScriptingExceptionPtr exception = nullptr;
    const int32_t value = invocation.InvokeInt(&exception);
    EXPECT_EQ(nullptr, exception);
    return value;
}
}

TEST_F(AnimatorFrameUpdateScripts, TheEvaluationSendsTheStatesEnterOnceThenUpdates)
{
    // One layer, one state (full path 0) with a recording behaviour.
    MonoScript* script = CreateMonoScriptForClass(TestClass("RecordingStateBehaviour"));
    ASSERT_NE(nullptr, script);
    m_Made.push_back(script->GetInstanceID());
    MonoBehaviour& behaviour = ProduceObject<MonoBehaviour>();
    behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
    m_Made.push_back(behaviour.GetInstanceID());
    AnimatorController& controller = ProduceObject<AnimatorController>();
    zezazor::animation::ControllerDescription description;
    description.stateMachines.resize(1);
    description.stateMachines[0].states.resize(1);
    description.layers = {{0, 0, 1.0f}};
    controller.SetController(zezazor::animation::BuildControllerConstant(description, controller.GetAllocator()), 0);
    controller.GetStateMachineBehaviours() = {PPtr<MonoBehaviour>(&behaviour)};
    StateMachineBehaviourVectorDescription& behaviours = controller.GetStateMachineBehaviourVectorDescription();
    behaviours.m_StateMachineBehaviourRanges.m_Pairs = {{StateKey{0, 0}, StateRange{0, 1}}};
    behaviours.m_StateMachineBehaviourIndices = {0};
    controller.AwakeFromLoad(kAwakeFromLoadDefault);

    GameObject& door = MakeGameObject("Door");
    Animator* animator = static_cast<Animator*>(AddComponent(door, Animator::GetClassTypeStatic()));
    animator->SetRuntimeAnimatorController(&controller);
    ASSERT_TRUE(animator->EnsureBound());
    AnimatorControllerPlayable& playable = *static_cast<AnimatorControllerPlayable*>(animator->GetControllerPlayable());
    AnimationOutputList outputs(kMemTempAlloc);
    outputs.push_back(animator->GetOutput());
    const int32_t enters = RecordedEnters();
    // The first update with time enters the state; the evaluation ends that first update.
    playable.GetControllerMemory()->m_UpdatePhase = 1;
    for (int frame = 0; frame < 3; ++frame)
    {
        playable.UpdateStateMachines(0.1f);
        UpdateAnimators(outputs, true, true, false);
        EXPECT_EQ(enters + 1, RecordedEnters()) << frame;
    }
    DestroyObjectNow(&door);
    GetDirectorManager().ProcessCommands();
    DestroyObjectNow(&controller);
}

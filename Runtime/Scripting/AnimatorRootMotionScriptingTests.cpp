// Who moves an Animator's game object after its evaluation when a script takes the root motion:
// a script implementing "OnAnimatorMove" receives it, and neither the built-in motion nor the
// root's own curves move the object.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Runtime/Scripting/ManagedCallerTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_AnimationLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);

class AnimatorRootMotionScripts : public ManagedCallerTest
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

TEST_F(AnimatorRootMotionScripts, AnOnAnimatorMoveScriptTakesTheMotionOverTheBuiltInMotionAndTheRootCurves)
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

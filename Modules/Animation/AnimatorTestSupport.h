#pragma once
// Test support of the Animator: a panel controller (states Closed with x = 0 and Open with
// x = 100, the bool "open" and a 0.25 s transition between them) over two constant clips of the
// animated object's own position, Animators added as scripts add components, and one direct
// evaluation of an Animator (its controller's state machines, both passes of its source, then the
// write-back), as the frame update will run it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

namespace animator_test
{
namespace za = zezazor::animation;

inline const uint32_t kOpen = AnimationNameHash("open");
inline const uint32_t kClosedState = AnimationNameHash("Base Layer.Closed");
inline const uint32_t kOpenState = AnimationNameHash("Base Layer.Open");
inline constexpr float kTransitionSeconds = 0.25f;

// Closed (clip 0) goes to Open (clip 1) while "open" is set, Open back to Closed while it is not;
// every further layer plays the same state machine's second motion set.
inline za::ControllerDescription PanelController(uint32_t layers)
{
    za::ControllerDescription description;
    description.parameters = {{kOpen, za::kBoolType, 0.0f}};
    za::StateMachineDescription machine;
    machine.motionSetCount = layers;
    machine.states.resize(2);
    const char* names[] = {"Closed", "Open"};
    for (uint32_t s = 0; s < 2; ++s)
    {
        za::StateDescription& state = machine.states[s];
        state.nameID = AnimationNameHash(names[s]);
        state.pathID = AnimationNameHash((std::string("Base Layer.") + names[s]).c_str());
        state.fullPathID = state.pathID;
        state.loop = true;
        state.clips.assign(layers, int32_t(s));
        za::TransitionDescription transition;
        transition.destination = 1 - s;
        transition.duration = kTransitionSeconds;
        transition.fixedDuration = true;
        transition.conditions = {{s == 0 ? za::kConditionIf : za::kConditionIfNot, kOpen, 0.0f}};
        state.transitions = {transition};
    }
    description.stateMachines = {machine};
    for (uint32_t l = 0; l < layers; ++l)
        description.layers.push_back({0, l, 1.0f});
    return description;
}

// One evaluation of a bound Animator: its controller's state machines advance by deltaTime, its
// source tree evaluates into the bound layout, and the values go back into the hierarchy and the
// bound properties (floats, integers, object references).
inline void EvaluateAnimator(Animator& animator, float deltaTime, RuntimeBaseAllocator& heap)
{
    ASSERT_TRUE(animator.EnsureBound());
    ASSERT_NE(nullptr, animator.GetControllerPlayable());
    AnimatorControllerPlayable& playable = *static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayable());
    playable.UpdateStateMachines(deltaTime);
    const AnimationEvaluationConstant& constant = animator.GetEvaluationConstant();
    playable.AllocateBindingsTree(constant);
    za::AnimationNodeOutput* result = za::CreateAnimationNodeOutput(*constant.m_ValueConstant, false, true, heap);
    AnimationEvaluationOutput output{result};
    AnimationEvaluationInput motion;
    motion.m_MotionRequested = true;
    CreateEvaluationInputMasks(motion, constant, heap);
    playable.EvaluateMotionPass(constant, motion, output);
    AnimationEvaluationInput pose;
    pose.m_ValuesRequested = true;
    CreateEvaluationInputMasks(pose, constant, heap);
    playable.EvaluatePosePass(constant, pose, output);
    const AnimatorBindingConstant& binding = *animator.GetSceneBinding().m_Constant;
    Transform& root = *animator.GetGameObject()->QueryTransform();
    WriteTransformBindings(binding, *result->m_Values, &root, 0);
    WriteRootTransform(binding, *result->m_Values, root, animator.GetApplyRootMotion(), 0);
    WriteFloatBindings(binding, *result->m_Values);
    WriteIntegerBindings(binding, *result->m_Values);
    WriteObjectBindings(binding, *result->m_Values);
    DestroyEvaluationInputMasks(pose, heap);
    DestroyEvaluationInputMasks(motion, heap);
    za::DestroyAnimationNodeOutput(result, heap);
}

// The director's part of one player-loop frame: its queued commands, then its steps in the loop's
// order. The caller advances the time manager first.
inline void RunDirectorFrameSteps()
{
    GetDirectorManager().ProcessCommands();
    for (const char* step : {"EarlyUpdate/DirectorSampleTime",
                             "Update/DirectorUpdate",
                             "PreLateUpdate/DirectorUpdateAnimationBegin",
                             "PreLateUpdate/DirectorUpdateAnimationEnd",
                             "PreLateUpdate/DirectorDeferredEvaluate",
                             "PostLateUpdate/DirectorLateUpdate"})
        if (PlayerLoopStepFunction function = GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(step)])
            function();
}

// Sets "open" and evaluates in steps of 0.05 s: while the layer is in its transition the panel's x
// is 100 times the transition's progress, and once Open is current it is 100. Answers whether a
// step of the transition was seen.
inline bool ExpectPanelOpensThroughItsTransition(Animator& animator, RuntimeBaseAllocator& heap)
{
    Transform& panel = *animator.GetGameObject()->QueryTransform();
    EvaluateAnimator(animator, 0.0f, heap);
    EXPECT_EQ(0.0f, panel.GetLocalPosition().x);
    EXPECT_EQ(Animator::kParameterStored, animator.SetBool(kOpen, true));
    AnimatorControllerPlayable& playable = *static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayable());
    bool sawTransition = false;
    for (int frame = 0; frame < 10; ++frame)
    {
        EvaluateAnimator(animator, 0.05f, heap);
        const za::StateMachineMemory& memory = *playable.GetLayerStateMachineMemory(0);
        if (memory.m_InTransition)
        {
            sawTransition = true;
            EXPECT_NEAR(100.0f * memory.m_TransitionProgress, panel.GetLocalPosition().x, 1e-3f) << frame;
        }
    }
    AnimatorStateInfo current;
    EXPECT_TRUE(playable.GetAnimatorStateInfo(0, kStateInfoCurrent, current));
    EXPECT_EQ(kOpenState, current.m_FullPathID);
    EXPECT_FALSE(playable.IsInTransition(0));
    EXPECT_FLOAT_EQ(100.0f, panel.GetLocalPosition().x);
    return sawTransition;
}

// A clip whose constant curves hold the animated object's own position at (x, 0, 0).
inline AnimationClip* NewPositionClip(float x)
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    zezazor::memory::ChainedAllocator& allocator = clip->GetAllocator();
    za::ClipMuscleConstant* muscle = NewBlobRecord<za::ClipMuscleConstant>(allocator, 16);
    za::Clip* curves = NewBlobRecord<za::Clip>(allocator, 8);
    float* values = static_cast<float*>(allocator.Allocate(3 * sizeof(float), 4));
    values[0] = x;
    values[1] = 0.0f;
    values[2] = 0.0f;
    curves->m_ConstantClip.data.m_Count = 3;
    curves->m_ConstantClip.data.m_Data.Set(values);
    muscle->m_Clip.Set(curves);
    clip->SetMuscleClip(muscle, 1);
    GenericBinding binding;
    CreateTransformGenericBinding(core::string(""), kBindTransformPosition, binding);
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    return clip;
}

// A clip whose curve moves the position of the transform at path (the animated object's own by
// default) along x at 1 unit per second, for two seconds, looping.
inline AnimationClip* NewMovingClip(const char* path = "")
{
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    Vector3Curve curve;
    for (float time : {0.0f, 2.0f})
    {
        Vector3Keyframe key(time, Vector3f(time, 0.0f, 0.0f));
        key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
        curve.AddKey(key);
    }
    clip->AddPositionCurve(curve, core::string(path));
    clip->m_AnimationClipSettings.m_LoopTime = true;
    clip->BuildMuscleClip();
    return clip;
}

// The one-layer panel controller with the clip in both states; the caller destroys both.
inline AnimatorController* NewControllerPlaying(AnimationClip* clip)
{
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    controller->SetName("Mover");
    controller->SetController(za::BuildControllerConstant(PanelController(1), controller->GetAllocator()), 0);
    controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
    controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    return controller;
}

// A controller of one float parameter (its default given) and one state playing the clip; the
// caller destroys both.
inline AnimatorController* NewControllerWithFloat(AnimationClip* clip, uint32_t parameter, float defaultValue)
{
    za::ControllerDescription description;
    description.parameters = {{parameter, za::kFloatType, defaultValue}};
    za::StateMachineDescription machine;
    machine.states.resize(1);
    machine.states[0].fullPathID = machine.states[0].pathID = machine.states[0].nameID = 1;
    machine.states[0].clips = {0};
    description.stateMachines = {machine};
    description.layers = {{0, 0, 1.0f}};
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    controller->SetController(za::BuildControllerConstant(description, controller->GetAllocator()), 0);
    controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    return controller;
}

// The panel controller over two new clips (x = closedX, 0 by default, and x = 100), which the
// caller destroys after it.
inline AnimatorController* NewPanelController(uint32_t layers, float closedX = 0.0f)
{
    AnimatorController* controller = serialize_test::Create<AnimatorController>();
    controller->SetName("Panel");
    controller->SetController(za::BuildControllerConstant(PanelController(layers), controller->GetAllocator()), 0);
    controller->GetClipList().push_back(PPtr<AnimationClip>(NewPositionClip(closedX)));
    controller->GetClipList().push_back(PPtr<AnimationClip>(NewPositionClip(100.0f)));
    controller->AwakeFromLoad(kAwakeFromLoadDefault);
    return controller;
}

// Destroys the controller, then its clips.
inline void DestroyPanelController(AnimatorController* controller)
{
    dynamic_array<PPtr<AnimationClip>> clips(controller->GetClipList(), kMemTempAlloc);
    DestroySingleObject(controller);
    for (const PPtr<AnimationClip>& clip : clips)
        if (AnimationClip* object = clip.Get())
            DestroySingleObject(object);
}

class AnimatorSceneTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Controller = NewController(1);
    }
    void TearDown() override
    {
        // Deactivated first, as the engine's destruction does: an Animator lets go of the
        // renderers it follows then, before either of them is destroyed.
        for (InstanceID id : m_Created)
            if (GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectNoRead(id, true)))
                gameObject->Deactivate(0);
        SceneGraphTest::TearDown();
        GetDirectorManager().ProcessCommands();
        for (AnimatorController* controller : m_Controllers)
            DestroyPanelController(controller);
        for (Object* object : m_Assets)
            DestroySingleObject(object);
    }

    AnimationClip* NewClip(float x)
    {
        AnimationClip* clip = NewPositionClip(x);
        m_Assets.push_back(clip);
        return clip;
    }
    AnimatorController* NewController(uint32_t layers, float closedX = 0.0f)
    {
        m_Controllers.push_back(NewPanelController(layers, closedX));
        return m_Controllers.back();
    }

    // As a script's AddComponent: created, reset, attached and awoken.
    static Vuzad::Component* AddComponent(GameObject& gameObject, const ClassType& type) { return ::AddComponent(gameObject, type); }
    // Detached from its game object, then destroyed.
    static void DestroyComponent(Vuzad::Component& component)
    {
        GameObject& gameObject = *component.GetGameObject();
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
            if (&gameObject.GetComponentAtIndex(i) == &component)
                gameObject.RemoveComponentAtIndex(i);
        DestroySingleObject(&component);
    }
    Animator& AddAnimator(GameObject& gameObject) { return AddAnimator(gameObject, m_Controller); }
    Animator& AddAnimator(GameObject& gameObject, RuntimeAnimatorController* controller)
    {
        Animator* animator = static_cast<Animator*>(AddComponent(gameObject, Animator::GetClassTypeStatic()));
        EXPECT_NE(nullptr, animator);
        animator->SetRuntimeAnimatorController(controller);
        return *animator;
    }
    Animator& NewPanel(const char* name) { return AddAnimator(NewGameObject(name)); }
    // A CullAll panel whose child "Lid" carries a line renderer (the only renderer it follows).
    Animator& NewCullAllPanelWithLid(Renderer*& lid)
    {
        GameObject& panel = NewGameObject("Panel");
        GameObject& child = NewChild(panel, "Lid");
        lid = static_cast<Renderer*>(AddComponent(child, LineRenderer::GetClassTypeStatic()));
        Animator& animator = AddAnimator(panel);
        animator.SetCullingMode(Animator::kCullAll);
        animator.Rebind(false);
        return animator;
    }

    static AnimatorControllerPlayable& ControllerOf(Animator& animator)
    {
        EXPECT_NE(nullptr, animator.GetControllerPlayable());
        return *static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayable());
    }
    static bool Bool(Animator& animator, uint32_t id)
    {
        bool value = false;
        EXPECT_EQ(kParameterSuccess, ControllerOf(animator).GetBool(id, value));
        return value;
    }

    template<typename Function>
    static void ExpectErrorWhile(const std::string& text, Function function)
    {
        TestConsoleCapture console;
        function();
        EXPECT_NE(std::string::npos, console.GetText().find(text)) << console.GetText();
    }

    void Evaluate(Animator& animator, float deltaTime) { EvaluateAnimator(animator, deltaTime, m_Heap); }

    zezazor::memory::HeapAllocator m_Heap{kMemAnimation};
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimatorController*> m_Controllers;
    std::vector<Object*> m_Assets;
};
}

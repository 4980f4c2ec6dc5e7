/*
 * Stores a layer's pose for later playback and moves a state machine's two state trees and that
 * pose between three mixer slots. Normally the slots hold the current tree, the next tree and the
 * pose; when a transition is interrupted, the pose takes the current slot and the frozen tree
 * waits in the pose slot. m_PoseSlot records which layout applies, so it must change together with
 * the connections. BindStateMachine has to come before SetupStatePlayables, which notes the state
 * that StepStateMotion later uses for that side.
 */
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace za = zezazor::animation;

ScriptingClassPtr AnimationPosePlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimationPosePlayable);
}

// Creates the stored pose only when no bindings exist yet, so a repeated bindings walk keeps a
// captured pose.
void AnimationPosePlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    if (!m_BindingsAllocated)
        m_Pose = za::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_Humanoid, constant.m_WithoutSecondPose, m_Allocator);
    AnimationPlayable::AllocateBindings(constant);
}

// Drops any captured pose with the bindings. Both passes return early while m_Pose is null, so the
// playable then writes nothing.
void AnimationPosePlayable::DeallocateBindings()
{
    if (m_BindingsAllocated)
    {
        za::DestroyAnimationNodeOutput(m_Pose, m_Allocator);
        m_Pose = nullptr;
    }
    AnimationPlayable::DeallocateBindings();
}

// A request is served once. If the stored pose or the output is missing, it stays pending for a
// later call.
void AnimationPosePlayable::CapturePoses(const AnimationEvaluationConstant& constant, za::AnimationNodeOutput* output)
{
    if (m_CaptureRequested && m_Pose != nullptr && output != nullptr)
    {
        za::CopyAnimationNodeOutput(*output, *m_Pose, constant.m_Humanoid, zezazor::human::FullHumanPoseMask());
        // Marks the root values as set even where the captured mask left them unset, so the motion
        // pass hands them on at playback.
        if (constant.m_HasRootTransformValues)
            za::ValueArrayTransformSetMask(*m_Pose->m_Mask, constant.m_RootIndices, true);
        m_CaptureRequested = false;
    }
    AnimationPlayable::CapturePoses(constant, output);
}

// Root values are copied whenever the layout has them, whatever the input requests. Motion is
// copied only on request, and a values request in this pass brings over just the floats.
void AnimationPosePlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                               AnimationEvaluationOutput& output)
{
    if (m_Pose == nullptr)
        return;
    za::AnimationNodeOutput& out = *output.m_NodeOutput;
    if (input.m_MotionRequested)
        za::CopyAnimationNodeMotion(*m_Pose, out, constant.m_Humanoid, input.m_HumanPoseMask);
    if (constant.m_HasRootTransformValues)
    {
        za::ValueArrayTransformCopyMask(*m_Pose->m_Mask, *out.m_Mask, constant.m_RootIndices);
        za::ValueArrayTransformCopy(*m_Pose->m_Values, *out.m_Values, constant.m_RootIndices);
    }
    if (input.m_ValuesRequested)
    {
        za::OrFloatValueArrayMask(*m_Pose->m_Mask, *out.m_Mask);
        za::FloatValueArrayMaskedCopy(*m_Pose->m_Values, *out.m_Values, *m_Pose->m_Mask);
    }
    out.m_HasMotion = input.m_MotionRequested;
}

void AnimationPosePlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    if (m_Pose == nullptr)
        return;
    za::AnimationNodeOutput& out = *output.m_NodeOutput;
    za::OrValueArrayMask(*m_Pose->m_Mask, *out.m_Mask);
    // The root values belong to the motion pass.
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformSetMask(*out.m_Mask, constant.m_RootIndices, false);
    // Must follow the clearing of the root entries above, or the copy would overwrite the root
    // values the motion pass wrote.
    za::ValueArrayMaskedCopy(*m_Pose->m_Values, *out.m_Values, *out.m_Mask);
    if (constant.m_Humanoid)
    {
        za::CopyAnimationNodeHumanPoses(*m_Pose, out, input.m_HumanPoseMask);
        out.m_HasHuman = 1;
        output.m_IKOnFeet = m_IKOnFeet;
    }
}

// Skips null playables and leaves their slots empty. It connects through
// AnimationPlayable::Connect, which does not raise m_InputsChanged, so internal moves do not count
// as a user's change.
void AnimationStateMachineMixerPlayable::Reconnect(std::initializer_list<std::pair<AnimationPlayable*, int32_t>> connections, int32_t sourcePort)
{
    for (const auto& [playable, slot] : connections)
        if (playable != nullptr)
            AnimationPlayable::Connect(playable, this, sourcePort, slot);
}

// Ends a transition. The normal layout (current, next, pose) becomes (next, current, pose); the
// frozen layout (pose, next, tree) becomes (next, tree, pose), which is the normal one again.
void AnimationStateMachineMixerPlayable::PromoteNextState()
{
    // Inputs and weight are read before any slot is disconnected, since the slots no longer lead
    // to them afterwards.
    AnimationPlayable* current = InputAt(kCurrentSlot);
    AnimationPlayable* next = InputAt(kNextSlot);
    const float currentWeight = GetInputWeight(kCurrentSlot);
    if (m_PoseSlot == kPoseSlot)
    {
        for (int32_t slot : {kCurrentSlot, kNextSlot})
            Playable::DisconnectInput(this, slot);
        // Clears the change flag after disconnecting, so that moving the trees is not reported as
        // new wiring.
        m_InputsChanged = false;
        Reconnect({{next, kCurrentSlot}, {current, kNextSlot}}, 0);
        // The old current tree's clip inputs (all but its trailing pose playable) fall silent
        // and lose their clips.
        if (current != nullptr)
            for (int32_t i = 0; i + 1 < current->GetInputCount(); ++i)
            {
                current->SetInputWeight(i, 0.0f);
                if (AnimationPlayable* input = current->GetAnimationInput(i))
                    if (AnimationClipPlayable* clip = input->AsClipPlayable())
                        clip->SetClip(nullptr);
            }
    }
    else
    {
        AnimationPlayable* frozenTree = InputAt(kPoseSlot);
        for (int32_t slot : {kCurrentSlot, kNextSlot, kPoseSlot})
            Playable::DisconnectInput(this, slot);
        m_InputsChanged = false;
        Reconnect({{next, kCurrentSlot}, {frozenTree, kNextSlot}, {current, kPoseSlot}}, 0);
        m_PoseSlot = kPoseSlot;
        // In this layout the current slot holds the pose playable, which makes the cast valid.
        if (current != nullptr)
            static_cast<AnimationPosePlayable*>(current)->m_IKOnFeet = 0;
    }
    // The weight belongs to the slot: the promoted tree takes over the weight of the one it
    // replaces, and the other two slots fall silent.
    SetInputWeight(kCurrentSlot, currentWeight);
    SetInputWeight(kNextSlot, 0.0f);
    SetInputWeight(kPoseSlot, 0.0f);
}

// Swaps the pose into the current slot and parks the interrupted tree in the pose slot at weight
// 0; the next tree and its weight are untouched.
void AnimationStateMachineMixerPlayable::FreezeCurrentState(bool ikOnFeet, bool emptyFlag)
{
    m_FrozenPoseEmpty = emptyFlag;
    AnimationPosePlayable* pose = PosePlayable();
    AnimationPlayable* current = InputAt(kCurrentSlot);
    const float currentWeight = GetInputWeight(kCurrentSlot);
    if (pose != nullptr)
        pose->m_IKOnFeet = ikOnFeet ? 1 : 0;
    Playable::DisconnectInput(this, kCurrentSlot);
    Playable::DisconnectInput(this, m_PoseSlot);
    m_InputsChanged = false;
    Reconnect({{pose, kCurrentSlot}}, 0);
    Reconnect({{current, kPoseSlot}}, -1);
    SetInputWeight(kCurrentSlot, currentWeight);
    SetInputWeight(kPoseSlot, 0.0f);
    // Changed last, because the disconnect above still needs the pose's old slot.
    m_PoseSlot = kCurrentSlot;
}

// Acts only when the wanted layout differs from the present one, so repeated calls are harmless.
// ikOnFeet matters only when this call freezes the state.
void AnimationStateMachineMixerPlayable::RestoreLayout(bool frozen, bool ikOnFeet)
{
    if (m_PoseSlot == kCurrentSlot && !frozen)
        PromoteNextState();
    else if (m_PoseSlot != kCurrentSlot && frozen)
        FreezeCurrentState(ikOnFeet, false);
}

// Stores the data without touching the trees; they change at the next SetupStatePlayables. The
// state machine is kept as a plain pointer and is not freed here, so it must stay alive while
// bound.
void AnimationStateMachineMixerPlayable::BindStateMachine(const zezazor::animation::StateMachineConstant* stateMachine, uint32_t motionSet,
                                                          const AnimationBlendTreeClips& clips)
{
    m_StateMachine = stateMachine;
    m_MotionSet = motionSet;
    m_Clips = clips;
}

// Gives null for the current side while frozen, because that slot then holds a pose playable and
// the cast to a blend tree would be wrong.
AnimationBlendTreePlayable* AnimationStateMachineMixerPlayable::GetStateTree(bool current) const
{
    if (current && m_PoseSlot == kCurrentSlot)
        return nullptr;
    return static_cast<AnimationBlendTreePlayable*>(GetStateInput(current));
}

void AnimationStateMachineMixerPlayable::SetInputWeight(za::StateSide side, float weight)
{
    Playable::SetInputWeight(side == za::kCurrentSide ? kCurrentSlot : kNextSlot, weight);
}

// An index past the state array is ignored and the side keeps its former state: with three states,
// 3 is already out of range.
void AnimationStateMachineMixerPlayable::SetupStatePlayables(za::StateSide side, uint32_t state)
{
    AnimationBlendTreePlayable* tree = GetStateTree(side == za::kCurrentSide);
    if (tree == nullptr || m_StateMachine == nullptr || state >= m_StateMachine->m_StateConstantArray.m_Count)
        return;
    const za::StateConstant& constant = *m_StateMachine->m_StateConstantArray[state];
    m_SlotStates[side] = state;
    AnimationBlendTreeState played;
    played.m_IKOnFeet = constant.m_IKOnFeet;
    played.m_KeepRootDefaults = !constant.m_WriteDefaultValues;
    played.m_Speed = constant.m_Speed;
    tree->SetBlendTree(constant.GetBlendTree(m_MotionSet), played, m_Clips);
    // A newly set tree starts silent; ApplyBlendTreeWeights supplies the weights when the state is
    // stepped with leaves.
    for (int32_t i = 0; i < tree->GetClipInputCount(); ++i)
        tree->Playable::SetInputWeight(i, 0.0f);
}

// The recorded states follow the trees: sides (2, 5) become (5, 5), and the next side keeps its 5
// until another state is set up there.
void AnimationStateMachineMixerPlayable::ResetStateMixers()
{
    PromoteNextState();
    m_SlotStates[za::kCurrentSide] = m_SlotStates[za::kNextSide];
}

void AnimationStateMachineMixerPlayable::FreezeCurrentPose(bool ikOnFeet, bool currentHadWeightedInput)
{
    // Has to run before the capture request, which is made only when the pose already sits in the
    // current slot.
    FreezeCurrentState(ikOnFeet, !currentHadWeightedInput);
    MarkCurrentInterrupted();
}

// Only places the request; the copy is made when CapturePoses next runs. In the normal layout it
// does nothing.
void AnimationStateMachineMixerPlayable::MarkCurrentInterrupted()
{
    // The pose in the current slot holds the layer's pose as it was when the transition broke off.
    if (m_PoseSlot == kCurrentSlot)
        if (AnimationPosePlayable* pose = PosePlayable())
            pose->m_CaptureRequested = true;
}

// Returns false when the side has no tree, as the current side does while frozen, or no valid
// state. Without leaves the weights stay as they were and only the clip times move. State speed
// and step factor multiply: 2 × 0.5 plays at 1.
bool AnimationStateMachineMixerPlayable::StepStateMotion(za::StateSide side, const za::StateMotionStep& step)
{
    AnimationBlendTreePlayable* tree = GetStateTree(side == za::kCurrentSide);
    const uint32_t state = m_SlotStates[side];
    if (tree == nullptr || m_StateMachine == nullptr || state >= m_StateMachine->m_StateConstantArray.m_Count)
        return false;
    const za::StateConstant& constant = *m_StateMachine->m_StateConstantArray[state];
    if (step.m_Leaves != nullptr)
        tree->ApplyBlendTreeWeights(*step.m_Leaves, constant.m_Speed * step.m_SpeedFactor, step.m_Mirror, step.m_CycleOffset);
    return tree->SetClipTimes(step.m_Time, step.m_PreviousTime);
}

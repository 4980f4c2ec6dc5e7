#pragma once
// The two playables of one state machine in one layer: the pose playable, which holds a pose
// captured from the layer's evaluated output and plays it back unchanged, and the state machine
// mixer, whose three inputs hold the current state, the next state and a frozen pose, moved
// between these slots when a transition ends or is interrupted.
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/zezazor/StateMachine.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ScriptingClassPtr GetScriptClass() const override;
    void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output) override;
    // Copies the given node output into the held pose when a capture was requested.
    void CapturePoses(const AnimationEvaluationConstant& constant, zezazor::animation::AnimationNodeOutput* output) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    zezazor::animation::AnimationNodeOutput* m_Pose = nullptr;
    bool m_CaptureRequested = false;
    uint8_t m_IKOnFeet = 0;
};

// It is the mixer a controller's state machine drives for one motion set: the update sets the
// weights of its two state slots, binds a state's blend tree to a slot, hands a slot's tree its
// leaves and times, promotes the next state and freezes an interrupted transition's pose.
class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable, public zezazor::animation::StateMachineMixer
{
public:
    using AnimationMixerPlayable::SetInputWeight;
    enum : int32_t
    {
        kCurrentSlot = 0,
        kNextSlot = 1,
        kPoseSlot = 2,
    };

    void SetPoseSlot(int32_t slot) { m_PoseSlot = slot % 3; }
    AnimationPlayable* GetStateInput(bool current) const { return InputAt(current ? kCurrentSlot : kNextSlot); }
    AnimationPlayable* GetPoseInput() const { return InputAt(m_PoseSlot); }
    // The next state becomes the current one; a frozen layout returns to the normal one.
    void PromoteNextState();
    // The pose playable takes the current state's slot and the current state's tree waits at slot 2.
    void FreezeCurrentState(bool ikOnFeet, bool emptyFlag);
    // Brings the layout in line with a frozen flag.
    void RestoreLayout(bool frozen, bool ikOnFeet);

    // The state machine and motion set the mixer plays, and the clips its leaves index.
    void BindStateMachine(const zezazor::animation::StateMachineConstant* stateMachine, uint32_t motionSet, const AnimationBlendTreeClips& clips);
    // The blend tree of a state slot; null while the frozen pose holds the current slot.
    AnimationBlendTreePlayable* GetStateTree(bool current) const;

    // What the state machine update drives.
    void SetInputWeight(zezazor::animation::StateSide side, float weight) override;
    void SetupStatePlayables(zezazor::animation::StateSide side, uint32_t state) override;
    void ResetStateMixers() override;
    void FreezeCurrentPose(bool ikOnFeet, bool currentHadWeightedInput) override;
    void MarkCurrentInterrupted() override;
    bool IsFrozenPoseEmpty() const override { return m_FrozenPoseEmpty; }
    bool StepStateMotion(zezazor::animation::StateSide side, const zezazor::animation::StateMotionStep& step) override;

    int32_t m_PoseSlot = kPoseSlot;
    bool m_FrozenPoseEmpty = false;
    const zezazor::animation::StateMachineConstant* m_StateMachine = nullptr;
    uint32_t m_MotionSet = 0;
    AnimationBlendTreeClips m_Clips;
    // The state bound to the current and the next slot.
    uint32_t m_SlotStates[2] = {zezazor::animation::kNoIndex, zezazor::animation::kNoIndex};

private:
    AnimationPlayable* InputAt(int32_t index) const
    {
        return index < GetInputCount() ? static_cast<AnimationPlayable*>(GetInput(index).source) : nullptr;
    }
    AnimationPosePlayable* PosePlayable() const { return static_cast<AnimationPosePlayable*>(GetPoseInput()); }
    void Reconnect(std::initializer_list<std::pair<AnimationPlayable*, int32_t>> connections, int32_t sourcePort);
};

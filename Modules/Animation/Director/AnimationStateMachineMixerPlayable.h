#pragma once
// The two playables of one state machine in one layer: the pose playable, which holds a pose
// captured from the layer's evaluated output and plays it back unchanged, and the state machine
// mixer, whose three inputs hold the current state, the next state and a frozen pose, moved
// between these slots when a transition ends or is interrupted.
#include "Modules/Animation/Director/AnimationMixerPlayable.h"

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

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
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

    int32_t m_PoseSlot = kPoseSlot;
    bool m_FrozenPoseEmpty = false;

private:
    AnimationPlayable* InputAt(int32_t index) const
    {
        return index < GetInputCount() ? static_cast<AnimationPlayable*>(GetInput(index).source) : nullptr;
    }
    AnimationPosePlayable* PosePlayable() const { return static_cast<AnimationPosePlayable*>(GetPoseInput()); }
    void Reconnect(std::initializer_list<std::pair<AnimationPlayable*, int32_t>> connections, int32_t sourcePort);
};

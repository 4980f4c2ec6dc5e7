#pragma once
// Plays one animation clip inside an animation graph: it owns the clip's evaluation memories for
// the bound value layout, turns its local time into clip time (loop, speed, cycle offset,
// mirror), evaluates the clip's compiled curves into values, root motion and human poses, and
// reports the clip's events with the weight it plays at.
#include "Modules/Animation/AnimationDependentList.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/ClipRootMotion.h"

// The playing state's record a clip reports its last events against: the state's normalized
// time and the exit point of the transition leaving it.
struct AnimationClipStateRecord
{
    float m_NormalizedTime = 0.0f;
    float m_ExitOffset = 0.0f;
    bool m_ExitOffsetInSeconds = false;
};

// What the blend tree hands each clip about its state: the state record, the values reported
// with the clip's events (the last one is the state's speed factor) and an int reported with them.
struct AnimationClipStateSettings
{
    static constexpr int kValueCount = 8;
    static constexpr int kSpeedFactorValue = kValueCount - 1;

    const AnimationClipStateRecord* m_State = nullptr;
    float m_Values[kValueCount] = {};
    int32_t m_Int = 0;
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override = default;

    void SetTime(double time) override;
    Object* GetAsset() const override;
    ScriptingClassPtr GetScriptClass() const override;
    void AdvanceTime(double delta) override;
    void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables) override;
    void CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;
    void SetLastEventWeight(float weight) override { m_LastEventWeight = weight; }
    AnimationClipPlayable* AsClipPlayable() override { return this; }

    // A different clip marks the bindings dirty, so the next binding walk rebuilds the memories.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    // The clip's length in seconds, 0 without a clip.
    float GetClipLength() const;

    const zezazor::animation::ClipMuscleConstant* m_MuscleClip = nullptr;
    const zezazor::animation::ClipBindings* m_ClipBinding = nullptr;
    zezazor::animation::ClipMemory* m_ClipMemory = nullptr;
    zezazor::animation::ClipOutput* m_ClipOutput = nullptr;
    zezazor::animation::RootMotionFrames* m_MotionBuffer = nullptr;
    zezazor::animation::ClipMemory* m_PreviousClipMemory = nullptr;
    zezazor::animation::ClipOutput* m_PreviousClipOutput = nullptr;
    zezazor::skeleton::SkeletonPose* m_RootPoseA = nullptr;
    zezazor::skeleton::SkeletonPose* m_RootPoseB = nullptr;
    // The clip's start, stop and additive reference values in the bound layout, for the
    // reference subtraction of additive evaluation and the loop-pose correction.
    zezazor::animation::ValueArray* m_StartValues = nullptr;
    zezazor::animation::ValueArray* m_StopValues = nullptr;
    zezazor::animation::ValueArray* m_ReferenceValues = nullptr;
    float m_EvaluatedNormalizedTime = 0.0f;
    bool m_MotionPassDone = false;
    float m_PreviousClipTime = 0.0f;
    float m_LastEventWeight = 0.0f;
    float m_ClipSpeed = 1.0f;
    bool m_PlayMirrored = false;
    float m_PlayCycleOffset = 0.0f;
    bool m_KeepRoot = true;
    float m_EventWindow[2] = {-1.0f, -1.0f};
    bool m_Loop = false;
    AnimationClipStateSettings m_StateSettings;
    AnimationClip* m_Clip = nullptr;
    AnimationDependentEntry m_DependencyLink;
    bool m_OutputFlag1 = true;
    bool m_OutputFlag2 = false;
    // Found when bindings are allocated; cleared when they are released.
    bool m_HasHumanCurves = false;
    bool m_HasRootMotionCurves = false;
    bool m_AnimatesRoot = false;
    bool m_LoopOverride[2] = {false, false};
    float m_TimeQuantization = -1.0f;

private:
    // A normalized time as clip time; cycles receives the whole cycles played.
    float ClipTime(float normalizedTime, float& cycleNormalizedTime, float& cycles) const;
    zezazor::animation::ClipPlaybackInput PlaybackInput() const;
    // The curves at the current time into the clip output, and the cycle's normalized time.
    void EvaluateCurrentCurves(const zezazor::animation::ClipPlaybackInput& playback);
    // Both passes' path without a clip: the root values to the defaults unless kept, and the
    // masked defaults when values are asked for.
    void WriteWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          zezazor::animation::AnimationNodeOutput& node) const;
    // The root-motion sample of the root transform values the clip animates, from previousValues
    // to the current output, with the clip's start and stop; false when it animates neither the
    // root position nor its rotation.
    bool DeltasCoverCurves() const;
    bool RootMotionSample(const AnimationEvaluationConstant& constant, const float* previousValues,
                          zezazor::animation::GenericRootMotionSample& sample) const;
    // Whether the loop-pose correction applies: a looping clip that blends its loop pose.
    bool CorrectsLoopPose() const;
    // Whether the additive reference or the loop-pose correction applies, and the clip carries
    // the start, stop and reference floats of every curve.
    bool NeedsValueDeltas(const AnimationEvaluationInput& input) const;
    // The additive and reference steps on the node values (the floats alone when floatsOnly):
    // the start, stop and reference values from the clip's deltas, then the reference taken out
    // of an additive evaluation's values. False when neither correction applies.
    bool TakeOutReference(const AnimationEvaluationInput& input, zezazor::animation::AnimationNodeOutput& node, bool floatsOnly);
    // The loop-pose correction: the start-minus-stop difference added in proportion to the
    // evaluated cycle time, after TakeOutReference answered true.
    void AddLoopPoseDifference(zezazor::animation::AnimationNodeOutput& node, bool floatsOnly) const;
    // The same two corrections on the root transform values alone.
    void ApplyRootValueDeltas(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                              zezazor::animation::AnimationNodeOutput& node) const;
    // Whether the avatar is generic with a root-motion bone and the chain's bindings are known.
    bool RebasesRootMotionBone(const AnimationEvaluationConstant& constant) const;
    // Moves the root-motion bone's motion in values onto a root at rootX.
    void RebaseRootMotionBone(const AnimationEvaluationConstant& constant, const zezazor::math::xform& rootX, zezazor::animation::ValueArray& values);
};

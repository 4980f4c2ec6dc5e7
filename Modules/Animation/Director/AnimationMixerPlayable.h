#pragma once
// A playable that blends its weighted inputs: each active input is evaluated into the mixer's own
// node output and accumulated, weighted, into the record the mixer was handed; weight missing at
// the end is filled from the default values. One input at exactly weight 1 writes straight into
// the mixer's record.
#include "Modules/Animation/Director/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable();
    ~AnimationMixerPlayable() override = default;

    ScriptingClassPtr GetScriptClass() const override;
    bool ConnectInput(Playable* source, int32_t index, int32_t sourcePort) override;
    void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    // The steps one pass blends with.
    struct BlendSteps
    {
        void (*m_Empty)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&, AnimationMixerPlayable&);
        void (*m_Begin)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&, AnimationMixerPlayable&);
        void (*m_Accumulate)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&, AnimationMixerPlayable&,
                             const AnimationEvaluationOutput& child, float weight);
        void (*m_End)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&, AnimationMixerPlayable&,
                      float weightSum);
    };
    using InputPass = void (AnimationPlayable::*)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&);

    void BlendInputs(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                     InputPass pass, const BlendSteps& steps);

    zezazor::animation::ValueArrayWeight* m_ValueWeights = nullptr;
    zezazor::animation::ValueArrayMask* m_ValueMask = nullptr;
    zezazor::animation::AnimationNodeOutput* m_NodeOutput = nullptr;
    dynamic_array<float> m_Weights;
    dynamic_array<AnimationPlayable*> m_ActiveInputs;
};

// The blend steps of the two passes.
extern const AnimationMixerPlayable::BlendSteps kMixerMotionSteps;
extern const AnimationMixerPlayable::BlendSteps kMixerPoseSteps;

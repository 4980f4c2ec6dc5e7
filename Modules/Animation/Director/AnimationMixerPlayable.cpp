/*
 * Blends a playable's weighted inputs in two passes, motion and pose, through one driver,
 * BlendInputs. Each pass gives the driver the child method to call and a table of four step
 * functions, so inputs are chosen the same way in both and only the steps differ. The steps write
 * to the caller's node output and share the mixer's per-value weights; the pose steps also park a
 * mask in the mixer from begin to end. AllocateBindings must have run before inputs are really
 * mixed, because that path dereferences the mixer's own records.
 */
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;

AnimationMixerPlayable::AnimationMixerPlayable()
    : m_Weights(kMemAnimation)
    , m_ActiveInputs(kMemAnimation)
{
}

ScriptingClassPtr AnimationMixerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimationMixerPlayable);
}

bool AnimationMixerPlayable::ConnectInput(Playable* source, int32_t index, int32_t sourcePort)
{
    if (!AnimationPlayable::ConnectInput(source, index, sourcePort))
        return false;
    // BlendInputs pushes at most one entry per input, so reserving the input count here keeps it
    // from growing the arrays during evaluation. A refused connection returns before this point.
    m_Weights.reserve(size_t(GetInputCount()));
    m_ActiveInputs.reserve(size_t(GetInputCount()));
    return true;
}

void AnimationMixerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    // The base call below sets this flag, so it has to come last: made first, it would make this
    // test fail and leave the three records null. A repeated call with no deallocation in between
    // keeps the existing records.
    if (!m_BindingsAllocated)
    {
        m_ValueWeights = za::CreateValueArrayWeight(*constant.m_ValueConstant, m_Allocator);
        m_ValueMask = za::CreateValueArrayMask(*constant.m_ValueConstant, m_Allocator);
        m_NodeOutput = za::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_Humanoid, constant.m_WithoutSecondPose, m_Allocator);
    }
    AnimationPlayable::AllocateBindings(constant);
}

void AnimationMixerPlayable::DeallocateBindings()
{
    // Tested before the base call clears the flag, otherwise the records would never be released.
    // A node that was never bound skips the block.
    if (m_BindingsAllocated)
    {
        za::DestroyValueArrayWeight(m_ValueWeights, m_Allocator);
        za::DestroyValueArrayMask(m_ValueMask, m_Allocator);
        za::DestroyAnimationNodeOutput(m_NodeOutput, m_Allocator);
        m_ValueWeights = nullptr;
        m_ValueMask = nullptr;
        m_NodeOutput = nullptr;
    }
    AnimationPlayable::DeallocateBindings();
}

void AnimationMixerPlayable::BlendInputs(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                         AnimationEvaluationOutput& output, InputPass pass, const BlendSteps& steps)
{
    // Scratch arrays, rebuilt on every call and kept as members so that their storage is reused.
    // They stay parallel to each other, but once an input is skipped their index no longer equals
    // the input index.
    m_Weights.clear();
    m_ActiveInputs.clear();
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float weight = GetInputWeight(i);
        AnimationPlayable* child = GetBlendedInput(i);
        if (child == nullptr)
            continue;
        m_Weights.push_back(weight);
        m_ActiveInputs.push_back(child);
    }

    // Even with nothing to blend, the record must not keep the marks of an earlier evaluation, so
    // the pass resets it through its empty step.
    if (m_ActiveInputs.empty())
    {
        steps.m_Empty(constant, input, output, *this);
        return;
    }
    // The comparison is exact: a lone input at 0.5 takes the blending path below, where the
    // defaults can supply the other half. Here the child gets the caller's own output, flags
    // included, and the mixer's records are not touched.
    if (m_ActiveInputs.size() == 1 && m_Weights[0] == 1.0f)
    {
        (m_ActiveInputs[0]->*pass)(constant, input, output);
        return;
    }

    steps.m_Begin(constant, input, output, *this);
    // The steps gather in these weights how much each value has received, and the end step reads
    // the shortfall from them, so they restart at zero for each blend. With inputs at 0.25 and
    // 0.5, a value written by the first alone has gathered 0.25 and leaves 0.75 to the defaults.
    za::SetValueArrayWeight(*m_ValueWeights, 0.0f);
    za::SetValueArrayMask(*m_NodeOutput->m_Mask, false);
    float weightSum = 0.0f;
    for (size_t i = 0; i < m_ActiveInputs.size(); ++i)
    {
        // A fresh output per child stops one child's flags from carrying over to the next. The
        // node output behind it is shared by all children, so each result has to be accumulated
        // before the next child runs.
        AnimationEvaluationOutput childOutput;
        childOutput.m_NodeOutput = m_NodeOutput;
        (m_ActiveInputs[i]->*pass)(constant, input, childOutput);
        steps.m_Accumulate(constant, input, output, *this, childOutput, m_Weights[i]);
        weightSum += m_Weights[i];
    }
    // The sum covers active inputs only, 0.75 for weights 0.25 and 0.5. The end steps need it for
    // root motion and human poses, which are normalised as a whole and not value by value.
    steps.m_End(constant, input, output, *this, weightSum);
}

void AnimationMixerPlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                AnimationEvaluationOutput& output)
{
    BlendInputs(constant, input, output, &AnimationPlayable::EvaluateMotionPass, kMixerMotionSteps);
}

void AnimationMixerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                              AnimationEvaluationOutput& output)
{
    BlendInputs(constant, input, output, &AnimationPlayable::EvaluatePosePass, kMixerPoseSteps);
}

namespace
{
void MotionEmpty(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                 AnimationMixerPlayable&)
{
    // Only the mask entries this pass is responsible for are cleared: the root transform when it
    // is bound, and the whole mask when values were requested.
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformSetMask(*node.m_Mask, constant.m_RootIndices, false);
    if (input.m_ValuesRequested)
        za::SetValueArrayMask(*node.m_Mask, false);
    za::ResetAnimationNodeMotion(node);
}

void MotionBegin(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                 AnimationMixerPlayable&)
{
    // Accumulation adds to what is already in the record, so the motion delta and the mask entries
    // are cleared first, under the same conditions that MotionAccumulate uses to write them.
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    if (input.m_MotionRequested)
    {
        za::ClearRootMotionDelta(*node.m_Motion, constant.m_Humanoid);
        node.m_HasMotion = false;
    }
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformSetMask(*node.m_Mask, constant.m_RootIndices, false);
    if (input.m_ValuesRequested)
        za::SetValueArrayMask(*node.m_Mask, false);
}

void MotionAccumulate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
                      AnimationMixerPlayable& mixer, const AnimationEvaluationOutput& child, float weight)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    const za::AnimationNodeOutput& from = *child.m_NodeOutput;
    // One child with motion is enough to mark the blend as having motion, whatever its weight.
    node.m_HasMotion |= from.m_HasMotion;
    if (input.m_MotionRequested)
        za::AccumulateRootMotionDelta(*node.m_Motion, *from.m_Motion, constant.m_Humanoid, input.m_HumanPoseMask, weight);
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformWeightedAccumulate(
            *from.m_Values, *from.m_Mask, *node.m_Values, *node.m_Mask, *mixer.m_ValueWeights, weight, constant.m_RootIndices);
    if (input.m_ValuesRequested)
        za::FloatValueArrayWeightedAccumulate(*from.m_Values, *from.m_Mask, *node.m_Values, *node.m_Mask, *mixer.m_ValueWeights, weight);
}

void MotionEnd(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
               AnimationMixerPlayable& mixer, float weightSum)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    // Values are completed from the per-value weights, while the motion delta is divided out by
    // the total weight of the inputs. Each branch repeats a condition of MotionAccumulate, so
    // nothing is finished that was not accumulated.
    const za::ValueArray* defaults = input.DefaultValues(constant);
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformCompleteWithDefault(defaults, *node.m_Mask, *mixer.m_ValueWeights, *node.m_Values, constant.m_RootIndices);
    if (input.m_ValuesRequested)
        za::FloatValueArrayCompleteWithDefault(defaults, *node.m_Mask, *mixer.m_ValueWeights, *node.m_Values);
    if (input.m_MotionRequested)
        za::NormalizeAccumulatedRootMotionDelta(*node.m_Motion, constant.m_Humanoid, input.m_HumanPoseMask, weightSum);
}

void PoseEmpty(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& output, AnimationMixerPlayable&)
{
    za::SetValueArrayMask(*output.m_NodeOutput->m_Mask, false);
    za::ResetAnimationNodeHumanPoses(*output.m_NodeOutput);
}

void PoseBegin(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
               AnimationMixerPlayable& mixer)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    // The mask the values are merged against at the end: what the motion pass already set.
    if (input.m_ValuesRequested)
        za::CopyValueArrayMask(*node.m_Mask, *mixer.m_ValueMask);
    // This has to follow the copy above, which would otherwise save an empty mask. From here on
    // the node's mask records just what the pose inputs write.
    za::SetValueArrayMask(*node.m_Mask, false);
    if (constant.m_Humanoid)
    {
        // Either human pose can be absent from a node output, so each is tested on its own here
        // and in the later steps.
        if (node.m_HumanPose != nullptr)
            zh::ClearHumanPose(*node.m_HumanPose);
        if (node.m_SecondHumanPose != nullptr)
            zh::ClearHumanPose(*node.m_SecondHumanPose);
        node.m_HasHuman = 0;
    }
}

void PoseAccumulate(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput&, AnimationEvaluationOutput& output,
                    AnimationMixerPlayable& mixer, const AnimationEvaluationOutput& child, float weight)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    const za::AnimationNodeOutput& from = *child.m_NodeOutput;
    za::ValueArrayWeightedAccumulate(*from.m_Values, *from.m_Mask, *node.m_Values, *node.m_Mask, *mixer.m_ValueWeights, weight);
    // The flags and human poses below matter to humanoid avatars only; a generic one is done once
    // its values are added.
    if (!constant.m_Humanoid)
        return;
    output.m_IKOnFeet |= child.m_IKOnFeet;
    output.m_SecondFlag |= child.m_SecondFlag;
    node.m_HasHuman |= from.m_HasHuman;
    if (node.m_HumanPose != nullptr && from.m_HumanPose != nullptr)
        zh::AccumulateHumanPose(*node.m_HumanPose, *from.m_HumanPose, weight);
    if (node.m_SecondHumanPose != nullptr && from.m_SecondHumanPose != nullptr)
        zh::AccumulateHumanPose(*node.m_SecondHumanPose, *from.m_SecondHumanPose, weight);
}

void PoseEnd(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& output,
             AnimationMixerPlayable& mixer, float weightSum)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    // Completion runs before the saved mask is merged back, so it sees only entries set by this
    // pass. Merging first would present the motion pass's entries as accumulated here, although
    // they gathered no weight in this blend.
    za::ValueArrayCompleteWithDefault(input.DefaultValues(constant), *node.m_Mask, *mixer.m_ValueWeights, *node.m_Values);
    if (input.m_ValuesRequested)
        za::OrValueArrayMask(*mixer.m_ValueMask, *node.m_Mask);
    if (constant.m_Humanoid)
    {
        if (node.m_HumanPose != nullptr)
            zh::NormalizeAccumulatedHumanPose(*node.m_HumanPose, weightSum);
        if (node.m_SecondHumanPose != nullptr)
            zh::NormalizeAccumulatedHumanPose(*node.m_SecondHumanPose, weightSum);
    }
}
}

// The initialisers follow the field order of BlendSteps: empty, begin, accumulate, end. Empty and
// begin have the same signature, so swapping them would still compile.
const AnimationMixerPlayable::BlendSteps kMixerMotionSteps = {MotionEmpty, MotionBegin, MotionAccumulate, MotionEnd};
const AnimationMixerPlayable::BlendSteps kMixerPoseSteps = {PoseEmpty, PoseBegin, PoseAccumulate, PoseEnd};

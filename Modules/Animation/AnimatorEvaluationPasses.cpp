#include "Modules/Animation/AnimatorEvaluationPasses.h"
#include <cmath>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/Memory.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;
namespace zm = zezazor::math;

namespace
{
Vector3f ToVector(const zm::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Vector3f ToVector(const zm::float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Quaternionf ToQuaternion(const zm::float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Normalised, or the identity when the squared length is at most 1e-30.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float squared = Dot(q, q);
    if (!(squared > 1e-30f))
        return kQuaternionIdentity;
    const float inverse = 1.0f / std::sqrt(squared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Root-motion pass: the root transform's values and the motion.
void PrepareRootMotion(const AnimationEvaluationConstant& constant, AnimationPlayable& playable)
{
    // The tree's bindings were just made current. A state change or a frozen transition asks its
    // pose playables to take the layers' poses of the last evaluation before this one runs.
    playable.m_RootBindingsDirty = false;
    if (playable.m_NeedsStateUpdate)
        playable.CapturePoses(constant, nullptr);
}

void BeforeRootMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput&, AnimationEvaluationOutput& work, bool additive)
{
    if (additive)
        return;
    za::ResetAnimationNodeMotion(*work.m_NodeOutput);
    if (constant.m_HasRootTransformValues)
        za::ValueArrayTransformSetMask(*work.m_NodeOutput->m_Mask, constant.m_RootIndices, false);
}

void BlendRootMotion(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, const AnimationEvaluationOutput& work,
                     AnimationEvaluationOutput& accumulator, bool additive, float weight)
{
    za::AnimationNodeOutput& to = *accumulator.m_NodeOutput;
    const za::AnimationNodeOutput& from = *work.m_NodeOutput;
    to.m_HasMotion |= from.m_HasMotion;
    za::BlendRootMotionDelta(*to.m_Motion, *from.m_Motion, constant.m_Humanoid, input.m_HumanPoseMask, weight);
    if (constant.m_HasRootTransformValues && constant.m_DefaultValues != nullptr)
        za::ValueArrayTransformLayerBlend(
            *constant.m_DefaultValues, *from.m_Values, *from.m_Mask, additive, *to.m_Values, *to.m_Mask, weight, constant.m_RootIndices);
}

// Animation pass: every value and, for a humanoid avatar, the human pose.
void PrepareAnimation(const AnimationEvaluationConstant&, AnimationPlayable&) {}

void BeforeAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput&, AnimationEvaluationOutput& work, bool additive)
{
    if (additive)
        return;
    za::SetValueArrayMask(*work.m_NodeOutput->m_Mask, false);
    if (constant.m_Humanoid)
        za::ResetAnimationNodeHumanPoses(*work.m_NodeOutput);
}

void BlendAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, const AnimationEvaluationOutput& work,
                    AnimationEvaluationOutput& accumulator, bool additive, float weight)
{
    za::AnimationNodeOutput& to = *accumulator.m_NodeOutput;
    const za::AnimationNodeOutput& from = *work.m_NodeOutput;
    if (constant.m_Humanoid)
    {
        accumulator.m_IKOnFeet |= work.m_IKOnFeet;
        accumulator.m_SecondFlag |= work.m_SecondFlag;
        to.m_HasHuman |= from.m_HasHuman;
        if (from.m_HasHuman != 0 && to.m_HumanPose != nullptr && from.m_HumanPose != nullptr)
            zh::BlendHumanPoseMasked(*to.m_HumanPose, *from.m_HumanPose, input.m_HumanPoseMask, weight);
    }
    if (constant.m_DefaultValues != nullptr)
        za::ValueArrayLayerBlend(*constant.m_DefaultValues, *from.m_Values, *from.m_Mask, additive, *to.m_Values, *to.m_Mask, weight);
}

const AnimatorOutputBlendSteps kRootMotionSteps = {&PrepareRootMotion, &BeforeRootMotion, &BlendRootMotion, &AnimationPlayable::EvaluateMotionPass};
const AnimatorOutputBlendSteps kAnimationSteps = {&PrepareAnimation, &BeforeAnimation, &BlendAnimation, &AnimationPlayable::EvaluatePosePass};

bool RootMotionRequested(Animator& animator)
{
    return animator.GetApplyRootMotion() || animator.HasOnAnimatorMove();
}

// The root-motion pass of a job changes nothing that is read afterwards when nothing the job
// plays can move the root and nobody asks for the motion: the Animator's own controller is its
// one input at full weight (overriding), no root transform value and no float value is bound,
// the avatar (if any) is generic without a root-motion bone, and the controller's subtree
// produces no motion (see MotionPassHasNoEffect). Its results would be the empty motion; what
// else it leaves, the clips' curves at the current time and cleared node masks, the animation
// pass then does itself.
bool MotionPassHasNoEffect(Animator& animator, const AnimatorJob& job)
{
    const AnimationEvaluationConstant& constant = *job.constant;
    if (constant.m_HasRootTransformValues || constant.m_Humanoid || RootMotionRequested(animator))
        return false;
    if (constant.m_DefaultValues == nullptr || constant.m_DefaultValues->m_FloatValues.m_Count != 0)
        return false;
    if (constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->m_RootMotionBoneIndex != -1)
        return false;
    if (job.inputs.size() != 1 || job.inputs[0].weight != 1.0f || job.inputs[0].blendMode != 0)
        return false;
    const dynamic_array<AnimatorControllerPlayable*>& controllers = animator.GetControllerPlayables();
    if (controllers.size() != 1 || controllers[0] == nullptr || controllers[0] != animator.GetControllerPlayable())
        return false;
    AnimatorControllerPlayable& controller = *controllers[0];
    if (job.inputs[0].source.Get() != &controller)
        return false;
    // The tree is bound again first when a node of it asks for it, as the pass itself would do
    // before evaluating (and then it no longer asks).
    if (controller.m_BindingsDirty || !controller.m_BindingsAllocated || controller.m_RootBindingsDirty)
    {
        const za::AvatarOutput* output = job.avatarDataSet->m_Output;
        if (constant.m_ValueConstant == nullptr || output == nullptr || output->m_Values == nullptr)
            return false;
        controller.AllocateBindingsTree(constant);
        PrepareRootMotion(constant, controller);
        controller.ForgetMotionScan();
    }
    return controller.MotionPassHasNoEffect(animator.GetBindingVersion());
}
}

za::AnimationNodeOutput AnimatorOutputView(const AvatarDataSet& dataSet)
{
    za::AnimationNodeOutput view;
    if (const za::AvatarOutput* output = dataSet.m_Output)
    {
        view.m_Values = output->m_Values;
        view.m_Mask = output->m_Mask;
        view.m_Motion = output->m_Motion;
        view.m_HumanPose = output->m_HumanPose;
    }
    return view;
}

void PrepareAnimatorEvaluation(AvatarDataSet&, const AnimationEvaluationConstant& constant, AnimationEvaluationInput& input,
                               za::AnimationNodeOutput& output, bool rootMotionRequested, bool rootMotionPass)
{
    if (input.m_ValueMask != nullptr)
    {
        za::ValueArrayMask& mask = const_cast<za::ValueArrayMask&>(*input.m_ValueMask);
        za::SetValueArrayMask(mask, !rootMotionPass);
        if (constant.m_HasRootTransformValues)
            za::ValueArrayTransformSetMask(mask, constant.m_RootIndices, rootMotionPass);
    }
    if (output.m_Motion != nullptr)
        za::ResetRootMotionDelta(*output.m_Motion);
    output.m_HasMotion = false;
    input.m_RootMotionMode = rootMotionRequested ? 1 : 0;
}

void EvaluateAnimatorOutputs(AnimatorJob& job, const AnimationEvaluationConstant& constant, AnimationEvaluationInput& input,
                             AnimationEvaluationOutput& finalOutput, const AnimatorOutputBlendSteps& steps)
{
    if (constant.m_ValueConstant == nullptr || finalOutput.m_NodeOutput == nullptr || finalOutput.m_NodeOutput->m_Values == nullptr)
        return;
    const bool single = job.inputs.size() == 1 && job.inputs[0].weight == 1.0f;
    zezazor::memory::HeapAllocator temporary(kMemTempJobAlloc);
    za::AnimationNodeOutput* accumulator = nullptr;
    za::AnimationNodeOutput* work = nullptr;
    if (!single)
    {
        accumulator = za::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_Humanoid, constant.m_WithoutSecondPose, temporary);
        work = za::CreateAnimationNodeOutput(*constant.m_ValueConstant, constant.m_Humanoid, constant.m_WithoutSecondPose, temporary);
        za::SetValueArrayMask(*accumulator->m_Mask, false);
        za::ClearRootMotionDelta(*accumulator->m_Motion, constant.m_Humanoid);
    }
    AnimationEvaluationOutput accumulated;
    accumulated.m_NodeOutput = accumulator;
    bool first = true;
    for (const AnimatorJobInput& entry : job.inputs)
    {
        Playable* source = entry.source.Get();
        if (source == nullptr || source->m_Kind != kPlayableKindAnimation)
            continue;
        AnimationPlayable& playable = *static_cast<AnimationPlayable*>(source);
        const bool additive = entry.blendMode == 1;
        input.m_Additive = additive;
        // The tree is bound again only when a node of it asks for it (through its root's flags).
        if (playable.m_BindingsDirty || !playable.m_BindingsAllocated || playable.m_RootBindingsDirty)
            playable.AllocateBindingsTree(constant);
        steps.prepare(constant, playable);
        AnimationEvaluationOutput output;
        output.m_NodeOutput = single ? finalOutput.m_NodeOutput : work;
        if (!single)
        {
            // The first output starts from nothing, later ones from what is blended so far.
            if (first)
                za::SetValueArrayMask(*work->m_Mask, false);
            else
                za::CopyAnimationNodeOutput(*accumulator, *work, constant.m_Humanoid, input.m_HumanPoseMask);
            if (additive && constant.m_DefaultValues != nullptr)
                za::ValueArrayCopy(*constant.m_DefaultValues, *work->m_Values);
        }
        steps.before(constant, input, output, additive);
        (playable.*steps.evaluate)(constant, input, output);
        if (single)
        {
            finalOutput.m_IKOnFeet |= output.m_IKOnFeet;
            finalOutput.m_SecondFlag |= output.m_SecondFlag;
        }
        else
            steps.blend(constant, input, output, accumulated, additive, entry.weight);
        first = false;
    }
    if (!single)
    {
        input.m_Additive = false;
        steps.blend(constant, input, accumulated, finalOutput, false, 1.0f);
        za::DestroyAnimationNodeOutput(work, temporary);
        za::DestroyAnimationNodeOutput(accumulator, temporary);
    }
}

bool BeginRootMotionPass(Animator& animator, AnimatorJob& job)
{
    animator.GetRootMotion() = Animator::RootMotion();
    const bool skip = MotionPassHasNoEffect(animator, job);
    animator.SetMotionPassSkipped(skip);
    if (skip)
        return false;
    for (AnimatorControllerPlayable* controller : animator.GetControllerPlayables())
        if (controller != nullptr)
            controller->ForgetMotionScan();
    return true;
}

void ProcessAnimatorRootMotionPass(Animator& animator, AnimatorJob& job)
{
    if (BeginRootMotionPass(animator, job))
        EvaluateRootMotion(animator, job);
}

void EvaluateRootMotion(Animator& animator, AnimatorJob& job)
{
    AvatarDataSet& dataSet = *job.avatarDataSet;
    const AnimationEvaluationConstant& constant = *job.constant;
    Animator::RootMotion& results = animator.GetRootMotion();

    za::AnimationNodeOutput view = AnimatorOutputView(dataSet);
    AnimationEvaluationInput input;
    input.m_MotionRequested = true;
    input.m_ValueMask = animator.GetEvaluationMask();
    PrepareAnimatorEvaluation(dataSet, constant, input, view, RootMotionRequested(animator), true);
    AnimationEvaluationOutput output;
    output.m_NodeOutput = &view;
    EvaluateAnimatorOutputs(job, constant, input, output, kRootMotionSteps);
    if (!view.m_HasMotion || view.m_Motion == nullptr)
        return;

    // The motion in the root's world space, over the frame's delta time.
    za::RootMotionDelta& motion = *view.m_Motion;
    const float dt = dataSet.m_Input != nullptr ? dataSet.m_Input->m_DeltaTime : 0.0f;
    motion.m_DeltaTime = dt;
    float s = 1.0f;
    if (constant.m_Humanoid && constant.m_AvatarConstant != nullptr && !constant.m_AvatarConstant->m_Human.IsNull())
        s = constant.m_AvatarConstant->m_Human->m_Scale;
    motion.m_RootX.t = zm::float3(motion.m_RootX.t.x * s, motion.m_RootX.t.y * s, motion.m_RootX.t.z * s);

    const Quaternionf R = NormalizedOrIdentity(ToQuaternion(dataSet.m_RootX.q));
    const Vector3f S = ToVector(dataSet.m_RootX.s);
    const Vector3f t = ToVector(za::GetDeltaPosition(motion));
    results.deltaPosition = RotateVectorByQuat(R, Scale(t * s, S));
    results.deltaRotation = NormalizedOrIdentity(ToQuaternion(za::GetDeltaRotation(motion)));
    results.velocity = dt != 0.0f ? RotateVectorByQuat(R, Scale((t / dt) * s, S)) : Vector3f(0.0f, 0.0f, 0.0f);
    results.angularVelocity = dt != 0.0f ? RotateVectorByQuat(R, ToVector(za::GetRootMotionAngularVelocity(motion))) : Vector3f(0.0f, 0.0f, 0.0f);

    // The root's target pose after the motion, and the derived world-space values.
    const Vector3f T = ToVector(dataSet.m_RootX.t) + results.deltaPosition;
    const Quaternionf target = NormalizedOrIdentity(R * results.deltaRotation);
    dataSet.m_RootX.t = zm::float3(T.x, T.y, T.z);
    dataSet.m_RootX.q = zm::float4(target.x, target.y, target.z, target.w);
    results.bodyPosition = T + RotateVectorByQuat(target, Scale(ToVector(motion.m_RootX.t), S));
    results.bodyRotation = NormalizedOrIdentity(target * ToQuaternion(motion.m_RootX.q));
    results.pivotPosition = T;
}

void ProcessAnimatorAnimationPass(Animator& animator, AnimatorJob& job)
{
    AvatarDataSet& dataSet = *job.avatarDataSet;
    const AnimationEvaluationConstant& constant = *job.constant;
    za::AnimationNodeOutput view = AnimatorOutputView(dataSet);
    AnimationEvaluationInput input;
    input.m_ValuesRequested = true;
    input.m_ValueMask = animator.GetEvaluationMask();
    // A skipped root-motion pass counts while the job plays the same controller under the same,
    // current bindings (what else it looked at changes only in a state machine update).
    if (animator.TakeMotionPassSkipped() && job.inputs.size() == 1 && animator.GetControllerPlayables().size() == 1)
    {
        AnimatorControllerPlayable* controller = animator.GetControllerPlayables()[0];
        AnimationPlayable* source = static_cast<AnimationPlayable*>(job.inputs[0].source.Get());
        input.m_MotionPassSkipped = controller != nullptr && source == controller && controller->IsValid() && !source->m_BindingsDirty &&
                                    source->m_BindingsAllocated && !source->m_RootBindingsDirty;
        if (input.m_MotionPassSkipped)
            controller->ClearNodeMasks();
    }
    // The motion the root-motion pass computed stays; only the values are evaluated again.
    za::RootMotionDelta* motion = view.m_Motion;
    view.m_Motion = nullptr;
    PrepareAnimatorEvaluation(dataSet, constant, input, view, RootMotionRequested(animator), false);
    view.m_Motion = motion;
    AnimationEvaluationOutput output;
    output.m_NodeOutput = &view;
    EvaluateAnimatorOutputs(job, constant, input, output, kAnimationSteps);
    if (constant.m_Humanoid && dataSet.m_Input != nullptr)
    {
        dataSet.m_Input->m_StabilizeFeet = output.m_IKOnFeet != 0;
        dataSet.m_Input->m_Flag = output.m_SecondFlag != 0;
    }
}

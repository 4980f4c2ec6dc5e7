/*
 * Plays one animation clip: it samples the clip's curves at the playable's time and writes values,
 * root motion, human pose and event records. AllocateBindings picks the clip's binding record and
 * makes the buffers that the evaluation methods share. EvaluateMotionPass samples the curves and
 * derives root motion; EvaluatePosePass then reuses those samples for the full set of values, or
 * does the sampling itself if the earlier pass has not run. m_Time and m_PreviousClipTime bound
 * the span that motion and events cover. A playable without a bound clip writes default values
 * instead.
 */
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include <cmath>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ClipTime.h"
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"
#include "Modules/Animation/zezazor/RootTransforms.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace za = zezazor::animation;

// CollectAnimationEvents copies the settings' values into the record with a std::copy that has no
// bound of its own, so the two sizes are tied together here.
static_assert(AnimationClipStateSettings::kValueCount == sizeof(AnimationPlayableEvent::m_StateValues) / sizeof(float),
              "an event record reports every state value");

namespace
{
// How far a started clip's previous time moves back, so that events at its very start fire.
constexpr float kStartEventLead = 1e-6f;
// Root-motion slots 0 to 6 (motion curves) and 7 to 13 (root curves).
constexpr int32_t kRootMotionSlotCount = 14;

// Tells whether the clip drives the root's position or rotation; scale alone does not count. A
// root index below 0 means the value does not exist, and a binding entry of -1 means no curve of
// the clip feeds it. Rotation may come from either quaternion or Euler curves.
bool BindsRoot(const za::ClipBindings& bindings, const za::TransformValueIndices& root)
{
    const bool position = root.position >= 0 && bindings.m_PositionIndex != nullptr && bindings.m_PositionIndex[root.position] != -1;
    const bool rotation = root.rotation >= 0 && ((bindings.m_QuaternionIndex != nullptr && bindings.m_QuaternionIndex[root.rotation] != -1) ||
                                                 (bindings.m_EulerIndex != nullptr && bindings.m_EulerIndex[root.rotation] != -1));
    return position || rotation;
}
}

AnimationClipPlayable::AnimationClipPlayable() = default;

void AnimationClipPlayable::SetTime(double time)
{
    // This must read m_Time before the base call replaces it. Going from 1.0 to 1.5 leaves a span
    // of 1.0 to 1.5 for root motion and events.
    m_PreviousClipTime = float(m_Time);
    AnimationPlayable::SetTime(time);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

ScriptingClassPtr AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimationClipPlayable);
}

void AnimationClipPlayable::AdvanceTime(double delta)
{
    // With the flag up, the previous time stays as SetTime or the blend tree left it; overwriting
    // it here would lose the span they chose.
    if (!HasFlag(kPlayableTimeSet))
        m_PreviousClipTime = float(m_Time);
    AnimationPlayable::AdvanceTime(delta);
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Setting the same clip again is free, which matters because SetBlendTree calls this for its
    // inputs on every assignment. A real change needs new bindings, since the buffers are sized
    // from the clip's curves.
    if (clip == m_Clip)
        return;
    m_Clip = clip;
    MarkBindingsDirty();
}

float AnimationClipPlayable::GetClipLength() const
{
    return m_Clip != nullptr ? m_Clip->GetClipLength() : 0.0f;
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectClipPlayables(playables);
}

// Binds the clip to the record that the constant holds for it. Without a clip, or without a record
// for a valid muscle clip, it returns with m_MuscleClip unset, and the evaluation passes take
// their no-clip path.
void AnimationClipPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    m_MotionPassDone = false;
    if (m_BindingsAllocated || m_Clip == nullptr)
        return;
    const za::ClipBindingRecord* record = nullptr;
    for (uint32_t i = 0; i < constant.m_ClipBindingCount && record == nullptr; ++i)
        if (constant.m_ClipBindings[i].m_Clip == m_Clip && m_Clip->HasValidMuscleClip())
            record = &constant.m_ClipBindings[i];
    if (record == nullptr)
        return;

    m_MuscleClip = m_Clip->GetMuscleClip();
    // The first collection with weight after binding thus counts as a start.
    m_LastEventWeight = 0.0f;
    // These flags only gather bits here; DeallocateBindings is what clears them before another
    // clip is bound.
    for (int32_t slot = 0; slot < kRootMotionSlotCount; ++slot)
        m_HasRootMotionCurves |= m_MuscleClip->m_IndexArray[slot] != -1;
    m_AnimatesRoot |= BindsRoot(record->m_Bindings, constant.m_RootIndices);
    m_HasHumanCurves |= m_MuscleClip->HasHumanoidCurves();
    m_ClipBinding = &record->m_Bindings;

    const za::Clip& curves = *m_MuscleClip->m_Clip;
    // The clip memory is sized by the record's value count or by the curves alone, as the constant
    // asks. Current and previous time get separate memories and outputs, because the root motion
    // needs both samples at once.
    if (constant.m_ValueCountFromBinding)
    {
        m_ClipMemory = za::CreateClipMemory(curves, record->m_ValueCount, m_Allocator);
        m_PreviousClipMemory = za::CreateClipMemory(curves, record->m_ValueCount, m_Allocator);
    }
    else
    {
        m_ClipMemory = za::CreateClipMemory(curves, m_Allocator);
        m_PreviousClipMemory = za::CreateClipMemory(curves, m_Allocator);
    }
    m_ClipOutput = za::CreateClipOutput(curves, m_Allocator);
    m_PreviousClipOutput = za::CreateClipOutput(curves, m_Allocator);
    // The two poses are working space for RebaseRootMotionBone. They stay null when the avatar has
    // no root-motion bone, and RebasesRootMotionBone tests for that.
    if (const zezazor::human::AvatarConstant* avatar = constant.m_AvatarConstant;
        avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 && !avatar->m_RootMotionSkeleton.IsNull())
    {
        m_RootPoseA = zezazor::skeleton::CreateSkeletonPose(*avatar->m_RootMotionSkeleton, m_Allocator);
        m_RootPoseB = zezazor::skeleton::CreateSkeletonPose(*avatar->m_RootMotionSkeleton, m_Allocator);
    }
    // Without a value constant the start, stop and reference arrays stay null, which makes
    // NeedsValueDeltas false and so turns off both reference subtraction and loop-pose correction.
    if (constant.m_ValueConstant != nullptr)
    {
        m_StartValues = za::CreateValueArray(*constant.m_ValueConstant, m_Allocator);
        m_StopValues = za::CreateValueArray(*constant.m_ValueConstant, m_Allocator);
        m_ReferenceValues = za::CreateValueArray(*constant.m_ValueConstant, m_Allocator);
    }
    void* buffer = m_Allocator.Allocate(sizeof(za::RootMotionFrames), alignof(za::RootMotionFrames));
    // The buffer may be null after a failed allocation, so its users test it before they touch
    // root-motion frames.
    m_MotionBuffer = buffer != nullptr ? new (buffer) za::RootMotionFrames() : nullptr;
    // The first override entry tells whether to override, the second gives the loop setting to
    // use. It is read only here, so a later change takes effect at the next allocation.
    m_Loop = m_LoopOverride[0] ? m_LoopOverride[1] : m_MuscleClip->m_LoopTime;
    AnimationPlayable::AllocateBindings(constant);
}

// Releases what AllocateBindings made and nulls the pointers, so that a second call or a later
// allocation starts from an empty state. The frees have to come before the base call, as they
// depend on m_BindingsAllocated.
void AnimationClipPlayable::DeallocateBindings()
{
    if (m_BindingsAllocated)
    {
        za::DestroyClipMemory(m_ClipMemory, m_Allocator);
        za::DestroyClipMemory(m_PreviousClipMemory, m_Allocator);
        za::DestroyClipOutput(m_ClipOutput, m_Allocator);
        za::DestroyClipOutput(m_PreviousClipOutput, m_Allocator);
        if (m_MotionBuffer != nullptr)
            m_Allocator.Deallocate(m_MotionBuffer);
        for (zezazor::skeleton::SkeletonPose* pose : {m_RootPoseA, m_RootPoseB})
            if (pose != nullptr)
                zezazor::skeleton::DestroySkeletonPose(pose, m_Allocator);
        for (za::ValueArray* values : {m_StartValues, m_StopValues, m_ReferenceValues})
            if (values != nullptr)
                DestroyBlob(values, m_Allocator);
        m_RootPoseA = m_RootPoseB = nullptr;
        m_StartValues = m_StopValues = m_ReferenceValues = nullptr;
        m_ClipMemory = m_PreviousClipMemory = nullptr;
        m_ClipOutput = m_PreviousClipOutput = nullptr;
        m_MotionBuffer = nullptr;
        m_MuscleClip = nullptr;
        m_ClipBinding = nullptr;
    }
    // What the clip animates is found again from the clip and bindings the next allocation sees.
    m_HasHumanCurves = m_HasRootMotionCurves = m_AnimatesRoot = false;
    AnimationPlayable::DeallocateBindings();
}

// Turns a normalized time into a time in the clip, and gives back the position within the cycle
// and the cycle count. It reads the muscle clip without a test, so a clip must be bound. The
// clip's own cycle offset and the one set from outside add up.
float AnimationClipPlayable::ClipTime(float normalizedTime, float& cycleNormalizedTime, float& cycles) const
{
    const za::ClipMuscleConstant& muscle = *m_MuscleClip;
    return za::ComputeClipTime(m_Loop,
                               m_Time < 0.0,
                               normalizedTime,
                               muscle.m_StartTime,
                               muscle.m_StopTime,
                               muscle.m_CycleOffset + m_PlayCycleOffset,
                               m_ClipSpeed,
                               m_TimeQuantization,
                               cycleNormalizedTime,
                               cycles);
}

// Expresses the playable's times in clip lengths, not wrapped: with a length of 2, a time of 3 and
// a previous time of 2.5 become 1.5 and 1.25. A clip of zero length gives 0 for both instead of
// dividing by zero.
za::ClipPlaybackInput AnimationClipPlayable::PlaybackInput() const
{
    const float length = GetClipLength();
    za::ClipPlaybackInput playback;
    playback.m_Time = length != 0.0f ? float(m_Time) / length : 0.0f;
    playback.m_PreviousTime = length != 0.0f ? m_PreviousClipTime / length : 0.0f;
    playback.m_Speed = m_ClipSpeed;
    playback.m_Mirror = m_PlayMirrored;
    playback.m_CycleOffset = m_PlayCycleOffset;
    playback.m_FrameRate = m_TimeQuantization;
    return playback;
}

// Stands in for a clip that is not bound. The root transform is masked in with its default values,
// unless m_KeepRoot is set, in which case it stays masked out. When values are requested, the
// input's value mask is added and its defaults are copied.
void AnimationClipPlayable::WriteWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             za::AnimationNodeOutput& node) const
{
    const za::ValueArray* defaults = input.DefaultValues(constant);
    if (constant.m_HasRootTransformValues || input.m_ValuesRequested)
    {
        // The mask is cleared first so that nothing from an earlier use of the node counts as
        // written.
        za::SetValueArrayMask(*node.m_Mask, false);
        za::ValueArrayTransformSetMask(*node.m_Mask, constant.m_RootIndices, !m_KeepRoot);
        if (!m_KeepRoot && defaults != nullptr)
            za::ValueArrayTransformCopy(*defaults, *node.m_Values, constant.m_RootIndices);
    }
    if (input.m_ValuesRequested && input.m_ValueMask != nullptr)
    {
        za::OrValueArrayMask(*input.m_ValueMask, *node.m_Mask);
        if (defaults != nullptr)
            za::ValueArrayMaskedCopy(*defaults, *node.m_Values, *input.m_ValueMask);
    }
}

bool AnimationClipPlayable::CorrectsLoopPose() const
{
    return m_Loop && m_MuscleClip->m_LoopBlend;
}

bool AnimationClipPlayable::DeltasCoverCurves() const
{
    // Clips read from data may carry a shorter start and stop array than curves; those have no
    // start or stop values to correct or sample root motion with.
    return m_MuscleClip->m_ValueArrayDelta.m_Count >= m_MuscleClip->m_Clip->GetCurveCount();
}

// Tells whether start, stop and reference values are both wanted and obtainable. An empty
// reference pose is accepted, a partial one is not: for 10 curves, 0 or 10 reference values pass
// and 6 fail. CorrectsLoopPose reads the muscle clip, so a clip must be bound.
bool AnimationClipPlayable::NeedsValueDeltas(const AnimationEvaluationInput& input) const
{
    if (!(input.m_Additive || CorrectsLoopPose()) || m_StartValues == nullptr)
        return false;
    const uint32_t references = m_MuscleClip->m_ValueArrayReferencePose.m_Count;
    return DeltasCoverCurves() && (references == 0 || references >= m_MuscleClip->m_Clip->GetCurveCount());
}

// Fills the start, stop and reference arrays from the clip, and for an additive input subtracts
// the reference from the node's values. A true result means that the start and stop arrays are
// valid for this evaluation, which AddLoopPoseDifference needs. The motion pass asks for floats
// only, as its root transform goes through ApplyRootValueDeltas.
bool AnimationClipPlayable::TakeOutReference(const AnimationEvaluationInput& input, za::AnimationNodeOutput& node, bool floatsOnly)
{
    if (!NeedsValueDeltas(input))
        return false;
    if (floatsOnly)
    {
        za::FloatValueArrayFromValueDelta(*m_MuscleClip, *m_ClipBinding, node.m_Mask, *m_StartValues, *m_StopValues, *m_ReferenceValues);
        if (input.m_Additive)
            za::FloatValueArraySubtractReference(*m_ReferenceValues, *node.m_Mask, *node.m_Values);
    }
    else
    {
        za::ValueArrayFromValueDelta(*m_MuscleClip, *m_ClipBinding, node.m_Mask, *m_StartValues, *m_StopValues, *m_ReferenceValues);
        if (input.m_Additive)
            za::ValueArraySubtractReference(*m_ReferenceValues, *node.m_Mask, *node.m_Values);
    }
    return true;
}

// Spreads the gap between a loop's start and stop poses over the cycle, scaled by the normalized
// time that EvaluateCurrentCurves stored. Call it only after TakeOutReference returned true, since
// it dereferences the start and stop arrays.
void AnimationClipPlayable::AddLoopPoseDifference(za::AnimationNodeOutput& node, bool floatsOnly) const
{
    if (!CorrectsLoopPose())
        return;
    if (floatsOnly)
        za::FloatValueArrayAddScaledDelta(*m_StartValues, *m_StopValues, *node.m_Mask, *node.m_Values, m_EvaluatedNormalizedTime);
    else
        za::ValueArrayAddScaledDelta(*m_StartValues, *m_StopValues, *node.m_Mask, *node.m_Values, m_EvaluatedNormalizedTime);
}

// Does for the root transform what TakeOutReference and AddLoopPoseDifference do for the value
// arrays, in the same order: reference first, loop difference second. It works on local
// transforms, so the member arrays are left untouched.
void AnimationClipPlayable::ApplyRootValueDeltas(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                 za::AnimationNodeOutput& node) const
{
    if (!NeedsValueDeltas(input))
        return;
    const za::TransformValueIndices& root = constant.m_RootIndices;
    za::xform start, stop, reference;
    za::RootTransformDeltasFromClip(root.position, root.rotation, root.scale, *m_MuscleClip, *m_ClipBinding, *node.m_Mask, start, stop, reference);
    if (input.m_Additive)
        za::ValueArrayTransformSubtractReference(reference, *node.m_Mask, *node.m_Values, root);
    if (CorrectsLoopPose())
        za::ValueArrayTransformAddScaledDelta(start, stop, *node.m_Mask, *node.m_Values, m_EvaluatedNormalizedTime, root);
}

// Human avatars are left out, and the pointers that RebaseRootMotionBone dereferences are tested
// here, so this must hold before that method is called.
bool AnimationClipPlayable::RebasesRootMotionBone(const AnimationEvaluationConstant& constant) const
{
    const zezazor::human::AvatarConstant* avatar = constant.m_AvatarConstant;
    return avatar != nullptr && !avatar->IsHuman() && avatar->m_RootMotionBoneIndex != -1 && m_RootPoseA != nullptr && m_RootPoseB != nullptr &&
           constant.m_RootMotionBindings != nullptr && m_MotionBuffer != nullptr;
}

void AnimationClipPlayable::RebaseRootMotionBone(const AnimationEvaluationConstant& constant, const za::xform& rootX, za::ValueArray& values)
{
    za::RebaseRootMotionBone(*constant.m_AvatarConstant, constant.m_RootMotionBindings, rootX, values, *m_RootPoseA, *m_RootPoseB);
}

// Reads the root transform at the previous and current sample and at the clip's start and stop. It
// fails when the start and stop arrays are shorter than the curves or when the clip has neither
// root position nor rotation; the caller then passes no sample on.
bool AnimationClipPlayable::RootMotionSample(const AnimationEvaluationConstant& constant, const float* previousValues,
                                             za::GenericRootMotionSample& sample) const
{
    if (!DeltasCoverCurves())
        return false;
    za::RootMotionTransforms transforms;
    za::RootMotionTransformsFromClip(constant.m_RootIndices.position,
                                     constant.m_RootIndices.rotation,
                                     *m_MuscleClip,
                                     previousValues,
                                     m_ClipOutput->m_Values,
                                     *m_ClipBinding,
                                     transforms);
    if (!transforms.hasPosition && !transforms.hasRotation)
        return false;
    sample.m_PreviousX = transforms.first;
    sample.m_CurrentX = transforms.second;
    sample.m_StopX = transforms.stop;
    sample.m_StartX = transforms.start;
    sample.m_PositionValid = transforms.hasPosition;
    sample.m_RotationValid = transforms.hasRotation;
    return true;
}

void AnimationClipPlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                               AnimationEvaluationOutput& output)
{
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    // An animated root counts as motion only when motion is requested, whereas root-motion curves
    // count regardless. The flag is merged with what the node already holds.
    node.m_HasMotion |= m_HasRootMotionCurves || (input.m_MotionRequested && m_AnimatesRoot);
    if (m_MuscleClip == nullptr)
    {
        za::ResetAnimationNodeMotion(node);
        WriteWithoutClip(constant, input, node);
        return;
    }

    const za::Clip& curves = *m_MuscleClip->m_Clip;
    const za::ClipPlaybackInput playback = PlaybackInput();
    float cycleTime = 0.0f;
    float cycles = 0.0f;
    // The previous time's values feed only the root motion: a clip without motion or root curves,
    // under a constant without root transform values, has none to take from them.
    const bool motionFromValues =
        m_MotionBuffer != nullptr && (constant.m_HasRootTransformValues || za::HasMotionCurves(*m_MuscleClip) || za::HasRootCurves(*m_MuscleClip));
    if (input.m_MotionRequested && motionFromValues)
    {
        const float previous = ClipTime(playback.m_PreviousTime, cycleTime, cycles);
        // The previous sample has its own memory and output, so taking it does not disturb the
        // current sample evaluated below.
        za::ClearClipOutput(*m_PreviousClipOutput, uint32_t(m_PreviousClipMemory->m_CurveCount));
        za::EvaluateClip(curves, previous, *m_PreviousClipMemory, *m_PreviousClipOutput);
    }
    // This is needed whatever was requested: the root values, the motion and the later pose pass
    // all read m_ClipOutput.
    EvaluateCurrentCurves(playback);

    const za::ValueArray* defaults = input.DefaultValues(constant);
    if ((constant.m_HasRootTransformValues || input.m_ValuesRequested) && defaults != nullptr)
    {
        za::SetValueArrayMask(*node.m_Mask, false);
        const za::TransformValueIndices& root = constant.m_RootIndices;
        za::RootTransformValuesFromClip(
            root.position, root.rotation, root.scale, *defaults, m_ClipOutput->m_Values, *m_ClipBinding, *node.m_Values, *node.m_Mask, false);
        // The corrections act on the values just written and on their mask, so they have to follow
        // the root values.
        if (constant.m_HasRootTransformValues)
            ApplyRootValueDeltas(constant, input, node);
        if (input.m_ValuesRequested)
            za::FloatValueArrayFromClipOutput(*defaults, m_ClipOutput->m_Values, *m_ClipBinding, *node.m_Values, *node.m_Mask, false, nullptr);
    }

    if (m_MotionBuffer != nullptr && (input.m_MotionRequested || input.m_HumanPosesRequested))
    {
        // Without requested motion the frame's motion runs on the current time alone.
        const float* previousValues = input.m_MotionRequested ? m_PreviousClipOutput->m_Values : m_ClipOutput->m_Values;
        // A clip without motion or root curves moves by the root transform values it animates.
        za::GenericRootMotionSample sample;
        const bool sampled = constant.m_HasRootTransformValues && RootMotionSample(constant, previousValues, sample);
        za::EvaluateClipRootMotion(*m_MuscleClip,
                                   playback,
                                   previousValues,
                                   m_ClipOutput->m_Values,
                                   sampled ? &sample : nullptr,
                                   *node.m_Motion,
                                   *m_MotionBuffer,
                                   constant.m_Humanoid,
                                   false,
                                   m_Loop);
        // For human poses the node's root values are replaced by the root frame that the motion
        // evaluation just left in the buffer.
        if (input.m_HumanPosesRequested && constant.m_HasRootTransformValues)
        {
            const za::TransformValueIndices& root = constant.m_RootIndices;
            za::float3 position = m_MotionBuffer->m_RootX.t;
            if (constant.m_Humanoid && constant.m_AvatarConstant != nullptr && !constant.m_AvatarConstant->m_Human.IsNull())
            {
                // Only the position is scaled for a human avatar: at scale 0.5 a height of 1
                // becomes 0.5. The rotation is taken over as it is.
                const float scale = constant.m_AvatarConstant->m_Human->m_Scale;
                position = za::float3(position.x * scale, position.y * scale, position.z * scale);
            }
            if (root.position >= 0)
                node.m_Values->m_PositionValues[root.position] = position;
            if (root.rotation >= 0)
                node.m_Values->m_QuaternionValues[root.rotation] = m_MotionBuffer->m_RootX.q;
            za::TransformValueIndices positionAndRotation = root;
            // Scale was not written here, so its index is dropped to keep the mask from being set
            // for it.
            positionAndRotation.scale = -1;
            za::ValueArrayTransformSetMask(*node.m_Mask, positionAndRotation, true);
        }
    }
    if (input.m_ValuesRequested && TakeOutReference(input, node, true))
        AddLoopPoseDifference(node, true);
    // Lets EvaluatePosePass reuse this pass's samples instead of evaluating them again.
    m_MotionPassDone = true;
}

void AnimationClipPlayable::EvaluateCurrentCurves(const za::ClipPlaybackInput& playback)
{
    float cycleTime = 0.0f;
    float cycles = 0.0f;
    const float current = ClipTime(playback.m_Time, cycleTime, cycles);
    za::EvaluateClip(*m_MuscleClip->m_Clip, current, *m_ClipMemory, *m_ClipOutput);
    // The time within the cycle is kept because the loop-pose and root corrections scale by it
    // after this method has returned.
    m_EvaluatedNormalizedTime = cycleTime;
}

// Writes the full set of values and, for humanoids, the human pose. It relies on m_ClipOutput
// being current, so it first makes sure the curves were evaluated this frame.
void AnimationClipPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationEvaluationOutput& output)
{
    // Without a root-motion pass this frame the curves are evaluated here, as that pass would
    // have (a clip without motion or root curves has no other work in it).
    if (input.m_MotionPassSkipped)
    {
        if (m_MuscleClip != nullptr)
            EvaluateCurrentCurves(PlaybackInput());
    }
    else if (!m_MotionPassDone)
        EvaluateMotionPass(constant, input, output);
    za::AnimationNodeOutput& node = *output.m_NodeOutput;
    const za::ValueArray* defaults = input.DefaultValues(constant);
    if (m_MuscleClip == nullptr)
        WriteWithoutClip(constant, input, node);
    else if (defaults != nullptr)
    {
        // This goes over all of the clip's bound values, so corrections made on the node in the
        // motion pass are applied anew below.
        za::ValueArrayFromClipOutput(
            *defaults, m_ClipOutput->m_Values, *m_ClipBinding, constant.m_ObjectTableStride, *node.m_Values, *node.m_Mask, false, nullptr);
        const bool rebase = RebasesRootMotionBone(constant);
        if (rebase && m_StartValues != nullptr && CorrectsLoopPose())
        {
            // The chain nodes the clip leaves alone keep this evaluation's values at the start and stop.
            za::ValueArrayCopy(*node.m_Values, *m_StartValues);
            za::ValueArrayCopy(*node.m_Values, *m_StopValues);
        }
        // The order of the operands matters: TakeOutReference must run even without loop
        // correction, because it also subtracts the reference for additive inputs.
        const bool loopPose = TakeOutReference(input, node, false) && CorrectsLoopPose();
        if (rebase)
        {
            // The start and stop values are re-rooted too, so that the loop-pose difference is
            // taken between poses relative to their own root.
            const za::RootMotionFrames& frames = *m_MotionBuffer;
            // Without loopPose the start and stop arrays are not used further, so only the node's
            // values are re-rooted.
            if (loopPose)
            {
                RebaseRootMotionBone(constant, frames.m_StartX, *m_StartValues);
                RebaseRootMotionBone(constant, frames.m_StopX, *m_StopValues);
            }
            RebaseRootMotionBone(constant, frames.m_RootX, *node.m_Values);
        }
        // This comes last, when the node, start and stop values share the same kind of root.
        if (loopPose)
            AddLoopPoseDifference(node, false);
    }

    if (constant.m_Humanoid)
    {
        // The output flags are merged, so a clip can raise them but not clear what is already set.
        output.m_IKOnFeet |= m_OutputFlag1 ? 1 : 0;
        output.m_SecondFlag |= m_OutputFlag2 ? 1 : 0;
        node.m_HasHuman |= m_HasHumanCurves ? 1 : 0;
        if (m_MuscleClip == nullptr)
        {
            za::ResetAnimationNodeMotion(node);
            za::ResetAnimationNodeHumanPoses(node);
        }
        else if (node.m_HumanPose != nullptr && m_MotionBuffer != nullptr)
            za::EvaluateClipHumanPose(*m_MuscleClip, PlaybackInput(), m_ClipOutput->m_Values, *m_MotionBuffer, *node.m_HumanPose, m_Loop);
    }
    // The samples belong to this frame only; leaving the flag up would make the next pose pass
    // reuse old curves.
    m_MotionPassDone = false;
}

// Adds one record with the time span to search for events while the clip has weight, plus a final
// one when the weight falls to zero. For weights 0, 0.5, 0 the first call adds nothing, the second
// adds a start and the third a stop.
void AnimationClipPlayable::CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight)
{
    if (m_Clip == nullptr || !m_BindingsAllocated || m_MuscleClip == nullptr || m_Clip->m_Events.empty())
        return;
    const bool started = weight > 0.0f && m_LastEventWeight == 0.0f;
    const bool stopped = weight == 0.0f && m_LastEventWeight > 0.0f;
    // The comparison with the last weight has to happen before this line, or starts and stops
    // would go unnoticed.
    m_LastEventWeight = weight;
    if (weight > 0.0f || started || stopped)
    {
        const float length = GetClipLength();
        const AnimationClipStateRecord* state = m_StateSettings.m_State;
        AnimationPlayableEvent record;
        record.m_Playable = this;
        record.m_Weight = weight;
        record.m_Clip = m_Clip;
        std::copy(std::begin(m_StateSettings.m_Values), std::end(m_StateSettings.m_Values), record.m_StateValues);
        record.m_StateInt = m_StateSettings.m_Int;
        record.m_ClipInstanceID = m_Clip->GetInstanceID();
        // The state's speed factor counts only with a state record: clip speed 2 and factor 0.5
        // give 1. The sign decides below how the span is unwrapped.
        record.m_Speed = state != nullptr ? m_ClipSpeed * m_StateSettings.m_Values[AnimationClipStateSettings::kSpeedFactorValue] : m_ClipSpeed;

        float current = 0.0f;
        float previous = 0.0f;
        // A window start of zero or more means that SetClipTimes supplied the state's normalized
        // times. Otherwise the span comes from the playable's own times, and for a zero-length
        // clip both ends stay 0.
        if (m_EventWindow[0] >= 0.0f)
        {
            current = m_EventWindow[1];
            previous = m_EventWindow[0];
        }
        else if (length != 0.0f)
        {
            current = float(m_Time) / length;
            previous = m_PreviousClipTime / length;
        }
        float cycleTime = 0.0f;
        float currentCycles = 0.0f;
        float previousCycles = 0.0f;
        record.m_Time = ClipTime(current, cycleTime, currentCycles);
        record.m_PreviousTime = ClipTime(previous, cycleTime, previousCycles);
        // Undoes the wrap so the span stays continuous across a loop. With length 2, a previous
        // time of 1.8 in cycle 0 and a current time of 0.2 in cycle 1 give 1.8 to 2.2. Playing
        // backward, 0.2 in cycle 1 to 1.8 in cycle 0 ends at -0.2.
        if (currentCycles > previousCycles && record.m_Speed > 0.0f)
            record.m_Time += length * (currentCycles - previousCycles);
        else if (currentCycles < previousCycles && record.m_Speed < 0.0f)
            record.m_Time -= length * (previousCycles - currentCycles);

        // A looping clip that stops with its state must not report events past the point where the
        // state was left, so the span is cut at that exit time.
        if (stopped && m_Loop && state != nullptr)
        {
            const za::ClipMuscleConstant& muscle = *m_MuscleClip;
            float stateCycles = 0.0f;
            float exit = za::ComputeClipTime(true,
                                             false,
                                             state->m_NormalizedTime,
                                             muscle.m_StartTime,
                                             muscle.m_StopTime,
                                             muscle.m_CycleOffset + m_PlayCycleOffset,
                                             m_ClipSpeed,
                                             m_TimeQuantization,
                                             cycleTime,
                                             stateCycles);
            // A result of exactly 0 is read as the end of a cycle, not its start, so the exit lies
            // one length later.
            if (exit == 0.0f)
                exit += length;
            // The offset is in seconds or in clip lengths: 0.25 adds 0.25 or, with length 2, 0.5.
            exit += state->m_ExitOffsetInSeconds ? state->m_ExitOffset : state->m_ExitOffset * length;
            // Rounding could leave the exit a hair off the stop time and upset the exact
            // comparisons that follow.
            if (std::fabs(exit - muscle.m_StopTime) < 1e-6f)
                exit = muscle.m_StopTime;
            // With length 2 and exit 2, a time of 2.2 is cut to 2; as 2 is a whole number of
            // lengths, the record is also marked not to fire. An exit of 1.5 cuts the time to 1.5
            // and leaves the mark alone.
            if (record.m_Time >= exit)
            {
                record.m_Time = exit;
                if (length != 0.0f && std::fmod(exit, length) == 0.0f)
                    record.m_Fire = false;
            }
            // Cutting the end may put it before the previous time, so that is pulled back as well.
            record.m_PreviousTime = std::min(record.m_PreviousTime, record.m_Time);
        }
        // The lead goes against the direction of play: a previous time of 0 becomes -0.000001
        // going forward and 0.000001 going backward. It is applied after the cut above so that it
        // is not lost.
        if (started)
            record.m_PreviousTime -= std::signbit(record.m_Speed) ? -kStartEventLead : kStartEventLead;
        events.push_back(record);
    }
    AnimationPlayable::CollectAnimationEvents(events, weight);
}

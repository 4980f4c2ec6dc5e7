/*
 * Builds, copies, resets and frees the records an evaluation writes into. A create function takes
 * the record itself from the allocator first and then hangs its parts on it; the matching destroy
 * function frees the parts before the record and needs the same allocator. Parts that do not apply
 * to a record stay null, and the motion and human pose functions test for that. Root motion resets
 * and copies and human pose copies run through one replaceable function table shared by all
 * callers, so swapping it affects every later call.
 */
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/PoseCore.h"

namespace zezazor
{
namespace animation
{
namespace
{
// Filled by position, so the order has to follow the table's fields: motion reset, motion copy,
// masked human pose copy.
const PoseCoreFunctions kPoseCore = {ResetRootMotionDelta, CopyRootMotionDelta, human::CopyHumanPoseMasked};
// Never null: it starts at the built-in table and SetPoseCoreFunctions turns null back into that
// table, which is why the getter dereferences it unchecked.
const PoseCoreFunctions* g_PoseCore = &kPoseCore;

// Callers free whatever the record points to first, because those pointers are read out of the
// record. They also pass null here for parts that were never made, such as the human poses of a
// generic node output.
template<typename T>
void DestroyRecord(T* record, RuntimeBaseAllocator& allocator)
{
    DestroyBlob(record, allocator);
}
}

const PoseCoreFunctions& GetPoseCoreFunctions()
{
    return *g_PoseCore;
}

// Keeps the pointer rather than a copy of the table, so a caller's table has to stay alive until
// another one, or null for the built-in one, is set.
void SetPoseCoreFunctions(const PoseCoreFunctions* functions)
{
    g_PoseCore = functions != nullptr ? functions : &kPoseCore;
}

// Values and mask are sized from the same constant, so their entries correspond. withoutSecondPose
// matters only with humanoid: (true, true) makes one human pose, (true, false) two, and (false,
// either) none.
AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool humanoid, bool withoutSecondPose,
                                               RuntimeBaseAllocator& allocator)
{
    AnimationNodeOutput* output = NewBlobRecord<AnimationNodeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_Mask = CreateValueArrayMask(constant, allocator);
    output->m_Motion = NewBlobRecord<RootMotionDelta>(allocator, 16);
    if (humanoid)
    {
        output->m_HumanPose = NewBlobRecord<HumanPose>(allocator, 16);
        if (!withoutSecondPose)
            output->m_SecondHumanPose = NewBlobRecord<HumanPose>(allocator, 16);
    }
    return output;
}

void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyBlob(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_Mask, allocator);
    DestroyRecord(output->m_Motion, allocator);
    DestroyRecord(output->m_HumanPose, allocator);
    DestroyRecord(output->m_SecondHumanPose, allocator);
    DestroyRecord(output, allocator);
}

// Copies the contents into the destination's own motion record, so each output goes on owning its
// memory. Nothing happens when either side lacks the record, and the destination's m_HasMotion is
// left as it was.
void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool human, const HumanPoseMask& mask)
{
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        GetPoseCoreFunctions().copyMotion(*destination.m_Motion, *source.m_Motion, human, mask);
}

// Each pose needs a record on both sides. From an output with two poses to one with a single pose,
// only the first is copied. m_HasHuman is not carried over.
void CopyAnimationNodeHumanPoses(const AnimationNodeOutput& source, AnimationNodeOutput& destination, const HumanPoseMask& mask)
{
    const PoseCoreFunctions& core = GetPoseCoreFunctions();
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        core.copyHumanPose(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (source.m_SecondHumanPose != nullptr && destination.m_SecondHumanPose != nullptr)
        core.copyHumanPose(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
}

// Both outputs must have values and a mask, which are dereferenced unchecked; motion and poses may
// be absent. Motion is copied whatever human says, and the flag is just handed on to the table's
// function.
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool human, const HumanPoseMask& mask)
{
    ValueArrayCopy(*source.m_Values, *destination.m_Values);
    CopyValueArrayMask(*source.m_Mask, *destination.m_Mask);
    CopyAnimationNodeMotion(source, destination, human, mask);
    if (human)
        CopyAnimationNodeHumanPoses(source, destination, mask);
}

// The flag is cleared even when there is no motion record, so the output then reports no motion in
// either case.
void ResetAnimationNodeMotion(AnimationNodeOutput& output)
{
    if (output.m_Motion != nullptr)
        GetPoseCoreFunctions().resetMotion(*output.m_Motion);
    output.m_HasMotion = false;
}

// Calls InitHumanPose directly rather than through the function table, so a table set with
// SetPoseCoreFunctions does not change this reset.
void ResetAnimationNodeHumanPoses(AnimationNodeOutput& output)
{
    if (output.m_HumanPose != nullptr)
        human::InitHumanPose(*output.m_HumanPose);
    if (output.m_SecondHumanPose != nullptr)
        human::InitHumanPose(*output.m_SecondHumanPose);
    output.m_HasHuman = 0;
}

AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<AvatarInput>(allocator);
}

void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator)
{
    DestroyRecord(input, allocator);
}

human::AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<human::AvatarMemory>(allocator, 16);
}

void DestroyAvatarMemory(human::AvatarMemory* memory, RuntimeBaseAllocator& allocator)
{
    DestroyRecord(memory, allocator);
}

AvatarWorkspace* CreateAvatarWorkspace(const human::AvatarConstant& constant, RuntimeBaseAllocator& allocator)
{
    AvatarWorkspace* workspace = NewBlobRecord<AvatarWorkspace>(allocator, 16);
    if (workspace == nullptr)
        return nullptr;
    // IsHuman is tested before m_Human is dereferenced below. When the condition fails, the three
    // poses stay null and the rest of the workspace is still usable.
    if (constant.IsHuman() && !constant.m_AvatarSkeleton.IsNull())
    {
        // The poses are sized by the human's own skeleton, not the avatar's: with 3 avatar nodes
        // and 2 human nodes each pose has 2 entries.
        const skeleton::Skeleton& humanSkeleton = *constant.m_Human->m_Skeleton;
        workspace->m_HumanLocalPose = skeleton::CreateSkeletonPose(humanSkeleton, allocator);
        workspace->m_HumanGlobalPose = skeleton::CreateSkeletonPose(humanSkeleton, allocator);
        workspace->m_HumanScratchPose = skeleton::CreateSkeletonPose(humanSkeleton, allocator);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_HumanScratchPose, allocator);
    skeleton::DestroySkeletonPose(workspace->m_HumanGlobalPose, allocator);
    skeleton::DestroySkeletonPose(workspace->m_HumanLocalPose, allocator);
    DestroyRecord(workspace, allocator);
}

// Makes the pose and matrix part of the output; motion, values and mask stay null until
// CreateAvatarOutputValues adds them.
AvatarOutput* CreateAvatarOutput(const human::AvatarConstant& constant, bool skipMatrices, RuntimeBaseAllocator& allocator)
{
    AvatarOutput* output = NewBlobRecord<AvatarOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const skeleton::Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    const bool humanoid = constant.IsHuman();
    if (avatar != nullptr && avatar->m_Count > 0)
    {
        // A humanoid needs the local pose even without matrices, so only a generic avatar with
        // skipMatrices set goes without both.
        if (!skipMatrices || humanoid)
            output->m_LocalPose = skeleton::CreateSkeletonPose(*avatar, allocator);
        if (!skipMatrices)
        {
            output->m_NodeMatrices = static_cast<Matrix4x4f*>(allocator.Allocate(sizeof(Matrix4x4f) * avatar->m_Count, 16));
            if (output->m_NodeMatrices != nullptr)
            {
                // Set only once the array exists, so a failed allocation leaves a count of 0
                // beside the null pointer.
                output->m_NodeMatrixCount = avatar->m_Count;
                for (uint32_t i = 0; i < avatar->m_Count; ++i)
                {
                    Matrix4x4f& m = output->m_NodeMatrices[i];
                    m.SetIdentity();
                    // The last diagonal element is cleared after SetIdentity, so a fresh matrix
                    // has the diagonal 1, 1, 1, 0 instead of a true identity's 1, 1, 1, 1.
                    m.Get(3, 3) = 0.0f;
                }
            }
        }
    }
    if (humanoid)
    {
        output->m_HumanPose = NewBlobRecord<HumanPose>(allocator, 16);
        output->m_BaseHumanPose = NewBlobRecord<HumanPose>(allocator, 16);
        output->m_GoalHumanPose = NewBlobRecord<HumanPose>(allocator, 16);
    }
    return output;
}

// Overwrites the three pointers without freeing what they held, so an output that already has
// values must go through DestroyAvatarOutputValues before this is called again.
void CreateAvatarOutputValues(AvatarOutput& output, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    output.m_Motion = NewBlobRecord<RootMotionDelta>(allocator, 16);
    output.m_Values = CreateValueArray(constant, allocator);
    output.m_Mask = CreateValueArrayMask(constant, allocator);
}

void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator)
{
    DestroyValueArrayMask(output.m_Mask, allocator);
    DestroyBlob(output.m_Values, allocator);
    DestroyRecord(output.m_Motion, allocator);
    // Clearing the pointers lets new values be created afterwards, and lets DestroyAvatarOutput,
    // which calls this function again, run without freeing them twice.
    output.m_Mask = nullptr;
    output.m_Values = nullptr;
    output.m_Motion = nullptr;
}

void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyAvatarOutputValues(*output, allocator);
    DestroyRecord(output->m_GoalHumanPose, allocator);
    DestroyRecord(output->m_BaseHumanPose, allocator);
    DestroyRecord(output->m_HumanPose, allocator);
    DestroyBlob(output->m_NodeMatrices, allocator);
    skeleton::DestroySkeletonPose(output->m_LocalPose, allocator);
    DestroyRecord(output, allocator);
}

AnimationClipSet* CreateAnimationClipSet(uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    AnimationClipSet* set = NewBlobRecord<AnimationClipSet>(allocator);
    if (set == nullptr)
        return nullptr;
    if (clipCount > 0)
    {
        set->m_Clips = static_cast<ClipBindingRecord*>(allocator.Allocate(sizeof(ClipBindingRecord) * clipCount, 8));
        // The allocation is raw memory, so each record is constructed in place; that gives the
        // null binding pointers the destroy function depends on.
        if (set->m_Clips != nullptr)
            for (uint32_t i = 0; i < clipCount; ++i)
                new (&set->m_Clips[i]) ClipBindingRecord();
    }
    // Falls back to 0 when the array could not be allocated, so loops up to m_ClipCount never
    // touch a null array.
    set->m_ClipCount = set->m_Clips != nullptr ? clipCount : 0;
    return set;
}

// The set owns each record's binding arrays and the value constant, which therefore must come from
// this same allocator. The clips that m_Clip points to are not freed here.
void DestroyAnimationClipSet(AnimationClipSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        ClipBindings& bindings = set->m_Clips[i].m_Bindings;
        for (int16_t* array : {bindings.m_PositionIndex,
                               bindings.m_QuaternionIndex,
                               bindings.m_EulerIndex,
                               bindings.m_RotationOrder,
                               bindings.m_ScaleIndex,
                               bindings.m_FloatIndex,
                               bindings.m_IntIndex,
                               bindings.m_IntIsObjectTable})
            DestroyBlob(array, allocator);
    }
    // Has to follow the loop, which reads the binding pointers out of this array.
    DestroyBlob(set->m_Clips, allocator);
    DestroyValueArrayConstant(set->m_ValueConstant, allocator);
    DestroyRecord(set, allocator);
}
}
}

/*
 * Reads transforms and human poses out of flat arrays of curve values by looking each model
 * channel up in m_IndexArray, and fills a constant's start and stop data through the same reads.
 * GroupX and ReadHumanPose hold the channel layout and the defaults once; the public functions
 * differ only in the lambda that fetches a float from a clip output, a start value or a stop
 * value. CreateClipMuscleConstant sizes the delta array by the clip's curve count, and
 * ComputeClipStartStop writes it later, so the reads of start and stop values mean something only
 * after that call.
 */
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/Animation/zezazor/Rotation.h"

namespace zezazor
{
namespace animation
{
namespace
{
// Channel slot's value through read, or the value of a missing channel: 0, and 1 for a
// quaternion's w.
template<typename Read>
float Channel(const ClipMuscleConstant& constant, int32_t slot, bool isW, Read read)
{
    const int32_t index = constant.m_IndexArray[slot];
    return index == -1 ? (isW ? 1.0f : 0.0f) : read(index);
}

template<typename Read>
xform GroupX(const ClipMuscleConstant& constant, int32_t base, Read read)
{
    float channels[7];
    // A group without any curve comes out as t = (0, 0, 0) and q = (0, 0, 0, 1), the identity,
    // because only c == 6 defaults to 1.
    for (int32_t c = 0; c < 7; ++c)
        channels[c] = Channel(constant, base + c, c == 6, read);
    xform x;
    x.t = float3(channels[0], channels[1], channels[2]);
    // The four components are separate curves, so together they need not have unit length. With x,
    // y, z = 0.1, 0.2, 0.3 and no w curve the length is sqrt(1.14), and all four are divided by
    // it.
    x.q = math::NormalizeClipQuaternion(math::float4(channels[3], channels[4], channels[5], channels[6]));
    return x;
}

bool AnyChannel(const ClipMuscleConstant& constant, int32_t first, int32_t count)
{
    for (int32_t slot = first; slot < first + count; ++slot)
        if (constant.m_IndexArray[slot] != -1)
            return true;
    return false;
}

template<typename Read>
void ReadHumanPose(const ClipMuscleConstant& constant, human::HumanPose& pose, Read read)
{
    const xform root = GroupX(constant, kRootCurveFirst, read);
    pose.m_RootX.t = root.t;
    pose.m_RootX.q = root.q;
    // Unlike the goals' scales, the root's scale is overwritten, whatever the caller had in it.
    pose.m_RootX.s = float3(1.0f, 1.0f, 1.0f);
    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        // Goals follow each other every 7 channels: the first starts at 14, so goal 3 reads
        // channels 35 to 41.
        const xform goal = GroupX(constant, kGoalCurveFirst + 7 * g, read);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (int32_t j = 0; j < human::kBodyDoFCount; ++j)
        pose.m_DoFArray[j] = Channel(constant, kBodyMuscleCurveFirst + j, false, read);
    for (int32_t k = 0; k < human::kHandDoFCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = Channel(constant, kLeftHandCurveFirst + k, false, read);
        pose.m_RightHandPose.m_DoFArray[k] = Channel(constant, kRightHandCurveFirst + k, false, read);
    }
    for (int32_t k = 0; k < human::kTDoFCount; ++k)
    {
        // Three channels per offset: the block starts at 137, so k = 1 reads 140, 141 and 142.
        const int32_t base = kTDoFCurveFirst + 3 * k;
        pose.m_TDoFArray[k] =
            float3(Channel(constant, base, false, read), Channel(constant, base + 1, false, read), Channel(constant, base + 2, false, read));
    }
}
}

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, RuntimeBaseAllocator& allocator)
{
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip.Set(clip);
    // The count is read through the constant, so m_Clip must be set before this line.
    const uint32_t count = GetClipCurveCount(*constant);
    if (count != 0)
    {
        ValueDelta* deltas = static_cast<ValueDelta*>(allocator.Allocate(sizeof(ValueDelta) * count, 4));
        if (deltas == nullptr)
        {
            // The half-built constant is released, so a failure leaves nothing of this call
            // allocated; the clip stays with the caller.
            allocator.Deallocate(constant);
            return nullptr;
        }
        for (uint32_t i = 0; i < count; ++i)
            new (&deltas[i]) ValueDelta();
        constant->m_ValueArrayDelta.m_Count = count;
        constant->m_ValueArrayDelta.m_Data.Set(deltas);
    }
    return constant;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? clip->GetCurveCount() : 0;
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyChannel(constant, kMotionCurveFirst, 7);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyChannel(constant, kRootCurveFirst, 7);
}

xform GetXFromValues(const ClipMuscleConstant& constant, const float* values, int32_t base)
{
    return GroupX(constant, base, [values](int32_t index) { return values[index]; });
}

xform GetStartXFromDeltas(const ClipMuscleConstant& constant, int32_t base)
{
    return GroupX(constant, base, [&constant](int32_t index) { return constant.m_ValueArrayDelta[index].m_Start; });
}

xform GetStopXFromDeltas(const ClipMuscleConstant& constant, int32_t base)
{
    return GroupX(constant, base, [&constant](int32_t index) { return constant.m_ValueArrayDelta[index].m_Stop; });
}

void ValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose)
{
    ReadHumanPose(constant, pose, [values](int32_t index) { return values[index]; });
}

// The deltas are the caller's, not m_ValueArrayDelta: any array in the clip's curve order can be
// read through this constant's index table.
void DeltaStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, human::HumanPose& pose)
{
    ReadHumanPose(constant, pose, [deltas](int32_t index) { return deltas[index].m_Start; });
}

void ComputeClipStartStop(ClipMuscleConstant& constant, bool humanoid)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    memory::HeapAllocator temporary(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(*clip, temporary);
    ClipOutput* start = CreateClipOutput(*clip, temporary);
    ClipOutput* stop = CreateClipOutput(*clip, temporary);
    EvaluateClip(*clip, constant.m_StartTime, *memory, *start);
    // Both evaluations share one memory. With the start time first, the second one only has to
    // apply the keys between the two times.
    EvaluateClip(*clip, constant.m_StopTime, *memory, *stop);
    // Outputs and deltas are both in curve order, so one index addresses all three arrays.
    for (uint32_t i = 0; i < constant.m_ValueArrayDelta.m_Count; ++i)
        constant.m_ValueArrayDelta[i] = ValueDelta{start->m_Values[i], stop->m_Values[i]};
    constant.m_StartX = GetXFromValues(constant, start->m_Values, kRootCurveFirst);
    constant.m_StopX = GetXFromValues(constant, stop->m_Values, kRootCurveFirst);
    if (humanoid)
    {
        human::HumanPose startPose, stopPose;
        // ValuesToHumanPose writes only part of a pose; initialising both gives the remaining
        // fields the same known content before the subtraction.
        human::InitHumanPose(startPose);
        human::InitHumanPose(stopPose);
        ValuesToHumanPose(constant, start->m_Values, startPose);
        ValuesToHumanPose(constant, stop->m_Values, stopPose);
        human::SubtractHumanPose(constant.m_DeltaPose, startPose, stopPose);
        // Goals 0 and 1 are the left and the right foot. With m_DeltaPose these start transforms
        // are enough to rebuild the feet at the stop time.
        constant.m_LeftFootStartX = startPose.m_GoalArray[0].m_X;
        constant.m_RightFootStartX = startPose.m_GoalArray[1].m_X;
    }
    DestroyClipOutput(stop, temporary);
    DestroyClipOutput(start, temporary);
    DestroyClipMemory(memory, temporary);
}
}
}

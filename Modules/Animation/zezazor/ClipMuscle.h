#pragma once
// What a muscle clip caches of its clip's first and last frame: every curve's value at the start
// and the stop time, the root transform (channels 7-13) at both and, for a humanoid clip, the
// start-to-stop difference pose and the feet's start transforms; and the reads of transforms and
// human poses out of a clip output through the index table of the human model's channels.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
// A new constant for clip (null leaves m_Clip null) with the default settings, every index entry
// -1 and one zeroed start and stop entry per clip curve (no block for a clip without curves).
// Null when the allocator cannot provide the memory.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, RuntimeBaseAllocator& allocator);

// Streamed + dense + constant curves: the size of a clip output.
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// Whether any motion channel (0-6), respectively any root channel (7-13), has a curve.
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);

// The transform of the 7-channel group from base (t.x, t.y, t.z, q.x, q.y, q.z, q.w) read from
// a clip output, or from the start or stop values; a missing channel reads 0, a missing q.w 1;
// q is normalised and the scale is 1.
xform GetXFromValues(const ClipMuscleConstant& constant, const float* values, int32_t base);
xform GetStartXFromDeltas(const ClipMuscleConstant& constant, int32_t base);
xform GetStopXFromDeltas(const ClipMuscleConstant& constant, int32_t base);

// The humanoid channels of a clip output (or of the start values of deltas) written into pose:
// the root, the four goals' t and q, the body muscles, both hands' finger values and the
// translation offsets. Look-at, goal weights and hints, grab transforms, hand overrides and the
// goal scales are left as they are, so the caller passes an initialised pose.
void ValuesToHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
void DeltaStartToHumanPose(const ClipMuscleConstant& constant, const ValueDelta* deltas, human::HumanPose& pose);

// Evaluates the clip at m_StartTime and m_StopTime (temporary memory and outputs labelled
// "TempAlloc") and fills m_ValueArrayDelta, m_StartX and m_StopX; with humanoid also m_DeltaPose
// (start pose minus stop pose), m_LeftFootStartX and m_RightFootStartX. Runs after the clip
// settings were copied into the constant.
void ComputeClipStartStop(ClipMuscleConstant& constant, bool humanoid);
}
}

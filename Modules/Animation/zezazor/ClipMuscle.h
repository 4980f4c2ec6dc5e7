#pragma once
// What a muscle clip caches of its clip's first and last frame: every curve's value at the start
// and the stop time and the root transform (channels 7-13) at both, read through the index
// table of the human model's channels.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
// Streamed + dense + constant curves: the size of a clip output.
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// The transform of the 7-channel group from base (t.x, t.y, t.z, q.x, q.y, q.z, q.w) read from
// a clip output, or from the start or stop values; a missing channel reads 0, a missing q.w 1;
// q is normalised and the scale is 1.
xform GetXFromValues(const ClipMuscleConstant& constant, const float* values, int32_t base);
xform GetStartXFromDeltas(const ClipMuscleConstant& constant, int32_t base);
xform GetStopXFromDeltas(const ClipMuscleConstant& constant, int32_t base);

// Evaluates the clip at m_StartTime and m_StopTime and fills m_ValueArrayDelta (one entry per
// curve, allocated from allocator when absent), m_StartX and m_StopX.
void ComputeClipStartStop(ClipMuscleConstant& constant, RuntimeBaseAllocator& allocator);
}
}

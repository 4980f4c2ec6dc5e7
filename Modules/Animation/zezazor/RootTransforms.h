#pragma once
// The position, rotation and scale of one transform (the root of a clip's bindings) from a
// clip's float values: written into a value array with its mask, sampled at two evaluated times
// together with the clip's start and stop for root motion, and the start, stop and additive
// reference transforms from the clip's value deltas and reference pose. Euler curves are read in
// degrees and converted in their rotation order; a quaternion curve wins over an Euler curve.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Modules/Animation/zezazor/ValueArray.h"

namespace zezazor
{
namespace animation
{
// The transforms at the first and second evaluated time and at the clip's stop and start (unit
// scales), and whether the clip animates the position and the rotation.
struct RootMotionTransforms
{
    xform first;
    xform second;
    xform stop;
    xform start;
    bool hasPosition = false;
    bool hasRotation = false;
};

// For each value-array index that is not -1: the clip's value with the mask set when the clip
// has a curve for it, else the default's value with the default mask value. An index of -1
// writes nothing and leaves its mask.
void RootTransformValuesFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults, const float* values,
                                 const ClipBindings& bindings, ValueArray& output, ValueArrayMask& mask, bool defaultMask);

// The first and second transforms from the two outputs, the stop and start ones from the value
// deltas (quaternions of those taken as stored).
void RootMotionTransformsFromClip(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& muscleClip, const float* firstValues,
                                  const float* secondValues, const ClipBindings& bindings, RootMotionTransforms& transforms);

// Start, stop and reference transform of one transform; components the mask does not mark, or
// the clip does not animate, are zero positions, identity rotations and unit scales. Without a
// reference pose the reference is the start.
void RootTransformDeltasFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& muscleClip,
                                 const ClipBindings& bindings, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference);
}
}

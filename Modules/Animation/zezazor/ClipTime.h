#pragma once
// The pieces of clip playback that the per-frame root motion and the clip import share: a
// playable's normalized time turned into clip time (looping, cycle offset, reverse playback,
// frame snapping), a rotation reduced to its turn about the vertical axis (y), the rotation of an
// orientation offset, the root-motion offset a clip's settings ask for, and the clip's average
// linear and angular speed, computed once at import.
#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
// The clip time in seconds of normalized time n between start and stop. With loop, n plus the
// cycle offset wraps (its whole part goes to cycles, a negative playable time adds one); without
// it n is clamped to [0, 1] and cycles is 0. A speed with its sign bit set (-0 too) plays from
// the stop. With frameRate above 0 (and a positive duration) the time snaps to the nearest frame.
// normalizedTime receives the clip time's place in [0, 1].
float ComputeClipTime(bool loop, bool negative, float n, float start, float stop, float cycleOffset, float speed, float frameRate,
                      float& normalizedTime, float& cycles);

// q's rotation about the vertical axis: q after the shortest rotation that brings q's up axis
// back onto y, reduced to its y and w parts and normalised; the identity when nothing is left.
math::float4 YawRotation(const math::float4& q);

// The rotation by degrees about the vertical axis, the angle first wrapped into [-180, 180].
math::float4 OrientationOffsetRotation(float degrees);

// x.t += offsetT; x.q = normalise(offsetQ · x.q); then the baked parts taken from reference:
// its rotation, its height, its horizontal position. x.s is not touched. reference may be x.
void ApplyRootMotionOffset(xform& x, const math::float4& offsetT, const math::float4& offsetQ, const xform& reference, bool bakeRotation,
                           bool bakeHeight, bool bakeHorizontal);

// m_AverageSpeed and m_AverageAngularSpeed from samples + 1 evaluations evenly spaced between
// m_StartTime and m_StopTime (the motion transform, or the root reduced to its yaw with the
// orientation offset); a baked axis gets no speed. Without samples or without duration both are 0.
void ComputeClipAverageSpeed(ClipMuscleConstant& constant, int32_t samples);
}
}

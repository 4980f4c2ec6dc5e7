#pragma once
// Arithmetic on humanoid poses in muscle space: initialisation and resets, copies (whole, muscles
// only, by mask), composition with a delta pose and its inverse, scaling, weighted accumulation
// with normalisation, masked override blending and masked additive layering, and mirroring from
// one side of the body to the other. Pure functions of their arguments that never allocate; the
// ones that compute on transforms are templates over the four-component arithmetic (the default
// SIMD build, math::Float4Scalar the reference).
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

// Grab transform identity, the 20 finger values and the four hand floats 0.
void InitHandPose(HandPose& hand);
// The 20 finger values only.
void CopyHandPoseFingers(const HandPose& source, HandPose& destination);

// Root and goal transforms identity (t 0, q (0, 0, 0, 1), s (1, 1, 1, 1)); look-at, weights,
// hints, hands, muscles and translation offsets 0.
void InitHumanPose(HumanPose& pose);
// As InitHumanPose, but goal weights and hints and the hands' grab transforms and four floats kept.
void ResetHumanPose(HumanPose& pose);
// An accumulator: root and goal transforms t 0, q (0, 0, 0, 0), s 1; muscles, fingers, offsets 0.
void ClearHumanPose(HumanPose& pose);
// Muscles, finger values and offsets; without musclesOnly also root, look-at and the goals.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly);
// The full mask copies as CopyHumanPose; any other copies the selected parts and resets the rest.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
// Resets every part whose bit is clear (muscle and finger values 0, transforms identity, offsets 0).
void ResetUnmaskedHumanPose(HumanPose& pose, const HumanPoseMask& mask);

// destination = base composed with delta (root and goals as transform products, values summed).
template<typename F = math::Float4Simd>
void AddHumanPose(HumanPose& destination, const HumanPose& base, const HumanPose& delta);
// destination = reference inverted and composed with pose (scales 1, values subtracted).
template<typename F = math::Float4Simd>
void SubtractHumanPose(HumanPose& destination, const HumanPose& pose, const HumanPose& reference);
// destination = k × source: translations and values scaled, rotations' vector parts scaled.
template<typename F = math::Float4Simd>
void ScaleHumanPose(HumanPose& destination, const HumanPose& source, float k);
// accumulator += w × source, rotations sign-aligned with the accumulator's.
template<typename F = math::Float4Simd>
void AccumulateHumanPose(HumanPose& accumulator, const HumanPose& source, float w);
// Fills the weight missing from totalWeight with the identity rotation and normalises.
template<typename F = math::Float4Simd>
void NormalizeAccumulatedHumanPose(HumanPose& accumulator, float totalWeight);
// The selected parts w of the way towards source; nothing for w ≤ 0, a copy for w ≥ 1.
template<typename F = math::Float4Simd>
void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float w);
// The selected parts of source layered onto destination with weight k (nothing unless k > 0).
template<typename F = math::Float4Simd>
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask, float k);

// Left and right exchanged and sideways and twist values negated, in place.
template<typename F = math::Float4Simd>
void MirrorHumanPose(HumanPose& pose);
}
}

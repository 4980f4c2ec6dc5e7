/*
 * Bends, aims, stretches and twists a three-joint limb in place, towards a goal for its end and a
 * hint for its middle. Distances and directions come from the global pose. Turns are composed
 * there and converted back to local rotations, while the stretch scales local translations
 * directly. Positions below a changed joint can be out of date on return, so recompute the global
 * pose before reading it.
 */
#include "Modules/Animation/zezazor/LimbSolvers.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace skeleton
{
namespace
{
// The multiply clears the fourth lane, so a difference of two positions has w zero; the twist
// relies on that for its half turn.
template<typename F>
F Position(const SkeletonPose& pose, int32_t node)
{
    return F::Load(pose.m_X[node].t) * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
}

template<typename F>
F Rotation(const SkeletonPose& pose, int32_t node)
{
    return F::Load(pose.m_X[node].q);
}

// a, or -a when its four-component dot product with b is negative.
template<typename F>
F Aligned(F a, F b)
{
    return Dot4(a, b).X() < 0.0f ? -a : a;
}

// normalise(from + (to - from)·k)
template<typename F>
F Lerp(F from, F to, float k)
{
    return math::Normalize(from + (to - from) * F::Splat(k));
}

// Keeps zero lengths out of the divisions that follow. A length that is not a number counts as too
// short.
template<typename F>
bool SegmentsAreLong(const SkeletonPose& global, int32_t top, int32_t middle, int32_t end)
{
    const F m = Position<F>(global, middle);
    return math::Length3(m - Position<F>(global, top)) >= kLimbSegmentEpsilon && math::Length3(Position<F>(global, end) - m) >= kLimbSegmentEpsilon;
}
}

template<typename F>
void StretchSkeletonLimb(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float stretch, SkeletonPose& local,
                         SkeletonPose& global)
{
    if (!SegmentsAreLong<F>(global, top, middle, end))
        return;
    const F t = Position<F>(global, top), m = Position<F>(global, middle), e = Position<F>(global, end);
    const float u = math::Length3(F::Load(goal) * F::Set(1.0f, 1.0f, 1.0f, 0.0f) - t) / (math::Length3(m - t) + math::Length3(e - m));
    if (!(u > 1.0f - stretch))
        return;
    // The ramp runs from 0 at u = 1 - stretch to 1 at 1 + stretch. With stretch 0.1 and u 1.032 it
    // is 0.66, so k is 1.0436. With stretch 0 only u above 1 gets here: the quotient is infinite,
    // clamps to 1 and leaves k at 1.
    const float ramp = (u - (1.0f - stretch)) / (2.0f * stretch);
    const float clamped = ramp < 0.0f ? 0.0f : (ramp > 1.0f ? 1.0f : ramp);
    const float k = 1.0f + stretch * clamped * clamped;
    const F scale = F::Set(k, k, k, 1.0f);
    for (int32_t node : {middle, end})
        (F::Load(local.m_X[node].t) * scale).Store(local.m_X[node].t);
}

template<typename F>
void SolveSkeletonTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, SkeletonPose& local,
                            SkeletonPose& global, float weight)
{
    if (!SegmentsAreLong<F>(global, top, middle, end))
        return;
    const F topBefore = Rotation<F>(local, top);
    const F middleBefore = Rotation<F>(local, middle);

    // The middle joint's second value cleared and its third reduced by a tenth.
    const float4 dof = GetSkeletonNodeDoF<F>(skeleton, local, middle);
    const float4 reduced(dof.x, 0.0f, dof.z * 0.9f, 0.0f);
    SetSkeletonNodeDoF<F>(skeleton, local, &reduced, middle);
    ComputeSkeletonGlobalChain<F>(skeleton, local, global, end, middle);

    const F g = F::Load(goal) * F::Set(1.0f, 1.0f, 1.0f, 0.0f);
    F t = Position<F>(global, top), m = Position<F>(global, middle), e = Position<F>(global, end);
    const float ab = math::Length3(m - t), bc = math::Length3(e - m), ac = math::Length3(e - t), ag = math::Length3(g - t);
    const float twice = 2.0f * ab * bc;
    // Law of cosines for the angle at the middle: x for the present reach, y for the wanted one.
    // With both segments 1 and the goal 3 away, y is (1 + 1 - 9) / 2 = -3.5, clamped to -1, a
    // straight limb.
    const F cosines =
        Min(Max(F::Set((ab * ab + bc * bc - ac * ac) / twice, (ab * ab + bc * bc - ag * ag) / twice, 0.0f, 0.0f), F::Splat(-1.0f)), F::Splat(1.0f));
    const F angles = math::ArcCosine(cosines);
    const F bendAxis = math::Cross(m - t, e - m);
    // A straight limb has no bending plane: the middle joint keeps its rotation.
    if (math::Length3(bendAxis) > 0.0f)
    {
        F sine, cosine;
        // A positive turn about the bend axis folds the limb further: closing it from 120 to 60
        // degrees takes +60, halved for the quaternion.
        math::SinCos(F::Splat((angles.X() - angles.Y()) * 0.5f), sine, cosine);
        const F axis = bendAxis * ReciprocalSqrt(Dot3(bendAxis, bendAxis));
        const F r = axis * sine + F::Set(0.0f, 0.0f, 0.0f, cosine.X());
        math::Normalize(math::QuatMul(r, Rotation<F>(global, middle))).Store(global.m_X[middle].q);
        ComputeSkeletonLocalChain<F>(skeleton, global, local, middle, middle);
    }
    // Blending from the saved rotation also takes back the reduced third value as the weight falls
    // to 0. The chain is recomputed next so that the aim sees the blended end.
    Lerp(middleBefore, Aligned(Rotation<F>(local, middle), middleBefore), weight).Store(local.m_X[middle].q);
    ComputeSkeletonGlobalChain<F>(skeleton, local, global, end, middle);

    // Aim the limb: the top turns by the shortest rotation taking the end's direction onto the goal's.
    e = Position<F>(global, end);
    const F d = e - t, toGoal = g - t;
    if (math::Length3(d) >= kLimbSegmentEpsilon && math::Length3(toGoal) >= kLimbSegmentEpsilon)
    {
        math::QuatMul(math::ShortestRotation(d, toGoal), Rotation<F>(global, top)).Store(global.m_X[top].q);
        ComputeSkeletonLocalChain<F>(skeleton, global, local, top, top);
    }
    // (1 - w)⁴ as 2^(4·log2(1 - w)): the top follows the weight much faster than the middle.
    const float keep = math::FastExp2(4.0f * math::FastLog2(1.0f - weight));
    // keep is the share of the old rotation, so this blend runs from new to old. At weight 0.5 it
    // is 0.0625: the top is nearly done while the middle is halfway.
    const F topAfter = Rotation<F>(local, top);
    Lerp(topAfter, Aligned(topBefore, topAfter), keep).Store(local.m_X[top].q);
}

template<typename F>
void TwistSkeletonLimbToHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint, SkeletonPose& local,
                             SkeletonPose& global, float weight, float threshold)
{
    const F t = Position<F>(global, top), m = Position<F>(global, middle), e = Position<F>(global, end);
    const float d = math::Length3(e - t);
    if (!(d > 0.0f))
        return;
    const F n = (e - t) * F::Splat(1.0f / d);
    // Removes the part along the limb's line. The shortest rotation between two such directions
    // turns about that line, so the end stays in place.
    const auto offLine = [&](F v) { return v - n * Dot3(v, n); };
    const F toMiddle = offLine(m - t);
    const float offset = math::Length3(toMiddle);
    if (!(offset > 0.0f))
        return;
    const F toHint = offLine(F::Load(hint) * F::Set(1.0f, 1.0f, 1.0f, 0.0f) - t);
    if (!(math::Length3(toHint) > 0.0f))
        return;
    const float limit = threshold * (math::Length3(m - t) + math::Length3(e - m));
    if (!(offset > limit))
        return;
    // A hint opposite the middle turns the top half about the limb's line.
    const float lengths = offset * math::Length3(toHint);
    // Opposite directions leave the shortest rotation without a definite axis; n, with w zero, is
    // itself a half turn about the line.
    const F s = Dot3(toMiddle, toHint).X() + lengths > 1e-6f * lengths ? math::ShortestRotation(toMiddle, toHint) : n;
    // Faded in between limit and twice the limit.
    const float f = offset > 2.0f * limit ? weight : weight * (offset - limit) / limit;
    // Scaling only the vector part gives a turn of 2·atan(f·tan(angle / 2)): a quarter turn at f
    // 0.5 becomes about 53 degrees.
    const F partial = math::Normalize(s * F::Set(f, f, f, 1.0f));
    math::Normalize(math::QuatMul(partial, Rotation<F>(global, top))).Store(global.m_X[top].q);
    ComputeSkeletonLocalChain<F>(skeleton, global, local, top, top);
}

// The header only declares the templates, so an arithmetic type used by callers elsewhere needs
// its line below.
#define ZEZAZOR_LIMB_SOLVERS(F)                                                                                                                      \
    template void StretchSkeletonLimb<F>(const Skeleton&, int32_t, int32_t, int32_t, const float4&, float, SkeletonPose&, SkeletonPose&);            \
    template void SolveSkeletonTwoBoneIK<F>(const Skeleton&, int32_t, int32_t, int32_t, const float4&, SkeletonPose&, SkeletonPose&, float);         \
    template void TwistSkeletonLimbToHint<F>(const Skeleton&, int32_t, int32_t, int32_t, const float4&, SkeletonPose&, SkeletonPose&, float, float);
ZEZAZOR_LIMB_SOLVERS(math::Float4Simd)
ZEZAZOR_LIMB_SOLVERS(math::Float4Scalar)
#undef ZEZAZOR_LIMB_SOLVERS
}
}

#pragma once
// Joint frames and degrees of freedom: the set-up of a node's Axes from a description and a
// reference pose, the conversions between a node's local rotation and its three limit-normalised
// degree-of-freedom values, and the turn that aligns a rotation's bone direction with a
// reference's. Templates over the four-component arithmetic like the pose conversions.
#include <cstdint>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace skeleton
{
// One joint's description: pre-rotation (tangents of half angles with w 1, not normalised), the
// main axis from which the second axis derives, limits in degrees, axis signs, the decomposition
// type and the bone direction (0 from the child node; 1, 2, 3 +X, +Y, +Z; -1, -2 -X, -Y; any
// other -Z).
struct SkeletonAxesInfo
{
    float4 m_PreQ;
    float3 m_MainAxis;
    float3 m_Min;
    float3 m_Max;
    float3 m_Sgn;
    uint32_t m_Type = 3;
    int32_t m_Direction = 0;
};

// The quaternion of the rotation matrix with columns x, y, z, by the branch on the diagonal
// (the dominant component positive), normalised.
template<typename F>
F QuaternionFromBasis(F x, F y, F z)
{
    const float m00 = x.X(), m10 = x.Y(), m20 = x.Z();
    const float m01 = y.X(), m11 = y.Y(), m21 = y.Z();
    const float m02 = z.X(), m12 = z.Y(), m22 = z.Z();
    F q;
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? F::Set(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22)
                              : F::Set(1.0f + m00 - m11 - m22, m10 + m01, m02 + m20, m21 - m12);
    else
        q = m11 - m22 >= 0.0f ? F::Set(m10 + m01, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20)
                              : F::Set(m02 + m20, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01);
    return math::Normalize(q);
}

// Fills the node's Axes from the global reference pose; returns the new m_PreQ, or the length
// factor in every component when the node has no axes (nothing then changes).
template<typename F = math::Float4Simd>
float4 SetupSkeletonAxes(Skeleton& skeleton, const SkeletonPose& global, const SkeletonAxesInfo& info, int32_t node, int32_t child, int32_t side,
                         float lengthFactor);

// The node's degree-of-freedom values from its local rotation (x, y, z; w 0), each angle divided
// by the limit on its side; without axes (x/w, y/w, z/w, 1).
template<typename F = math::Float4Simd>
float4 GetSkeletonNodeDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// Writes the node's local rotation from the values (type 3: radians, without limits or signs).
template<typename F = math::Float4Simd>
void SetSkeletonNodeDoF(const Skeleton& skeleton, SkeletonPose& local, const float4* values, int32_t node);

// Turns *rotation by the shortest rotation that takes its bone direction (the x axis of
// rotation·m_PostQ) onto the reference's; opposite directions turn half about an axis
// perpendicular to the reference direction. Returns the new rotation; without axes nothing changes.
template<typename F = math::Float4Simd>
float4 AlignSkeletonNodeRotation(const Skeleton& skeleton, const float4* reference, float4* rotation, int32_t node);
}
}

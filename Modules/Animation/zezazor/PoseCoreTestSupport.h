#pragma once
// Test helpers of the pose operations: float comparison in units in the last place, small
// skeletons and pseudo-random poses (the counting allocator is in CountingBlobAllocatorTestSupport.h).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include "Modules/Animation/zezazor/CountingBlobAllocatorTestSupport.h"
#include "Modules/Animation/zezazor/Skeleton.h"

namespace posecore_test
{
using zezazor::math::float3;
using zezazor::math::float4;
using zezazor::math::xform;

// a and b differ by at most ulps units in the last place of the larger magnitude (at least 1),
// so that values near zero are measured on the scale of the unit values around them.
inline bool WithinUlps(float a, float b, float ulps)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    const float scale = std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= ulps * FLT_EPSILON * scale;
}

inline ::testing::AssertionResult Float4Within(const float* a, const float* b, float ulps, int lanes = 4)
{
    for (int i = 0; i < lanes; ++i)
        if (!WithinUlps(a[i], b[i], ulps))
            return ::testing::AssertionFailure() << "lane " << i << ": " << a[i] << " vs " << b[i] << " beyond " << ulps << " ulps";
    return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult Near(const float4& a, const float4& b, float ulps)
{
    return Float4Within(&a.x, &b.x, ulps);
}
inline ::testing::AssertionResult Near3(const float3& a, const float3& b, float ulps)
{
    return Float4Within(&a.x, &b.x, ulps, 3);
}
inline ::testing::AssertionResult NearXForm(const xform& a, const xform& b, float ulps)
{
    ::testing::AssertionResult r = Near3(a.t, b.t, ulps);
    if (r)
        r = Near(a.q, b.q, ulps);
    if (r)
        r = Near3(a.s, b.s, ulps);
    return r;
}

// A small deterministic generator (xorshift) for pose tables.
class Random
{
public:
    explicit Random(uint32_t seed)
        : m_State(seed ? seed : 1u)
    {
    }
    // In [lo, hi).
    float Range(float lo, float hi)
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return lo + (hi - lo) * static_cast<float>(m_State >> 8) / 16777216.0f;
    }
    float4 UnitQuaternion()
    {
        float4 q(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1));
        const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return float4(q.x * n, q.y * n, q.z * n, q.w * n);
    }
    float3 Vector(float lo, float hi) { return float3(Range(lo, hi), Range(lo, hi), Range(lo, hi)); }

private:
    uint32_t m_State;
};

// A skeleton whose node i has the given parent (parents[0] is -1), IDs 10 + i, and axes for every
// node (axes index = node index) when withAxes.
inline zezazor::skeleton::Skeleton* MakeSkeleton(std::initializer_list<int32_t> parents, bool withAxes, RuntimeBaseAllocator& allocator)
{
    const uint32_t count = static_cast<uint32_t>(parents.size());
    zezazor::skeleton::Skeleton* s = zezazor::skeleton::CreateSkeleton(count, withAxes ? count : 0, allocator);
    uint32_t i = 0;
    for (int32_t parent : parents)
    {
        s->m_Node[i].m_ParentId = parent;
        s->m_Node[i].m_AxesId = withAxes ? static_cast<int32_t>(i) : -1;
        s->m_ID[i] = 10 + i;
        ++i;
    }
    return s;
}

// Random local transforms: translations in [-1, 1), unit rotations, scales in [lo, hi).
inline void FillPose(zezazor::skeleton::SkeletonPose& pose, Random& random, float scaleLo = 0.5f, float scaleHi = 2.0f)
{
    for (uint32_t i = 0; i < pose.m_Count; ++i)
    {
        pose.m_X[i].t = random.Vector(-1.0f, 1.0f);
        pose.m_X[i].q = random.UnitQuaternion();
        pose.m_X[i].s = random.Vector(scaleLo, scaleHi);
        pose.m_X[i].s.unused = 1.0f;
    }
}
}

#pragma once
// The four-planes-at-a-time box test as inline pieces, for loops that fix the number of plane
// groups at compile time. The operands are combined in the order of the scalar test
// (d + a·cx + b·cy + c·cz + |a|·ex + |b|·ey + |c|·ez), so both agree bit for bit.
#include <emmintrin.h>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Simd/SimdMath.h"

// A box's centre and extent, each component in all four lanes.
struct AABBLanes
{
    __m128 cx, cy, cz, ex, ey, ez;

    explicit AABBLanes(const AABB& box)
        : cx(_mm_set1_ps(box.m_Center.x))
        , cy(_mm_set1_ps(box.m_Center.y))
        , cz(_mm_set1_ps(box.m_Center.z))
        , ex(_mm_set1_ps(box.m_Extent.x))
        , ey(_mm_set1_ps(box.m_Extent.y))
        , ez(_mm_set1_ps(box.m_Extent.z))
    {
    }
};

// All-ones in lane k when the box lies entirely on the negative side of plane k of the group.
inline __m128 AABBOutsidePlaneGroup(const AABBLanes& box, const OptimizedPlaneGroup& g)
{
    const __m128 a = _mm_load_ps(g.a), b = _mm_load_ps(g.b), c = _mm_load_ps(g.c);
    __m128 distance = _mm_add_ps(_mm_load_ps(g.d), _mm_mul_ps(a, box.cx));
    distance = _mm_add_ps(distance, _mm_mul_ps(b, box.cy));
    distance = _mm_add_ps(distance, _mm_mul_ps(c, box.cz));
    distance = _mm_add_ps(distance, _mm_mul_ps(simd::Abs(a), box.ex));
    distance = _mm_add_ps(distance, _mm_mul_ps(simd::Abs(b), box.ey));
    distance = _mm_add_ps(distance, _mm_mul_ps(simd::Abs(c), box.ez));
    return _mm_cmplt_ps(distance, _mm_setzero_ps());
}

// The box against Groups groups: false when it is outside any plane.
template<int Groups>
inline bool IntersectAABBPlaneGroups(const AABB& box, const OptimizedPlaneGroup* groups)
{
    const AABBLanes lanes(box);
    __m128 outside = _mm_setzero_ps();
    for (int i = 0; i < Groups; ++i)
        outside = _mm_or_ps(outside, AABBOutsidePlaneGroup(lanes, groups[i]));
    return _mm_movemask_ps(outside) == 0;
}

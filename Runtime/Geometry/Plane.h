#pragma once
// Planes with the positive side inside: the signed distance of p is dot(normal, p) + distance.
// For four-at-a-time tests a plane set is repacked into groups of four planes as four vectors
// (the a of the four planes, then b, c and d); the last group repeats the last plane.
#include "Runtime/Math/Vector3.h"

class Plane
{
public:
    Vector3f m_Normal; // a, b, c
    float m_Distance;  // d

    Plane() = default;
    constexpr Plane(float a, float b, float c, float d)
        : m_Normal(a, b, c)
        , m_Distance(d)
    {
    }
    constexpr Plane(const Vector3f& normal, float distance)
        : m_Normal(normal)
        , m_Distance(distance)
    {
    }

    const Vector3f& GetNormal() const { return m_Normal; }
    float GetDistance() const { return m_Distance; }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(m_Normal, p) + m_Distance; }
};

struct alignas(16) OptimizedPlaneGroup
{
    float a[4];
    float b[4];
    float c[4];
    float d[4];
};

static_assert(sizeof(Plane) == 16 && sizeof(OptimizedPlaneGroup) == 64, "plane layouts");

// Packs count planes into ceil(count / 4) groups; returns count rounded up to a multiple of 4.
int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* groups);

// The point where the segment a-b crosses the plane; false when parallel (within 1e-6) or the
// crossing lies outside the segment.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point);

// How far the point lies outside the nearest plane it is outside of, 0 when inside all of them.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

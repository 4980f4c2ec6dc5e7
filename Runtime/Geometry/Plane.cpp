#include "Runtime/Geometry/Plane.h"
#include <cmath>

int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneGroup* groups)
{
    const int paddedCount = (count + 3) & ~3;
    for (int i = 0; i < paddedCount; ++i)
    {
        const Plane& plane = planes[i < count ? i : count - 1];
        OptimizedPlaneGroup& group = groups[i / 4];
        group.a[i % 4] = plane.m_Normal.x;
        group.b[i % 4] = plane.m_Normal.y;
        group.c[i % 4] = plane.m_Normal.z;
        group.d[i % 4] = plane.m_Distance;
    }
    return paddedCount;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& point)
{
    const Vector3f v = b - a;
    const float h = Dot(plane.m_Normal, v);
    if (std::fabs(h) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.m_Normal, a) - plane.m_Distance) / h;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    point = a + v * t;
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    float nearestOutside = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float s = planes[i].GetDistanceToPoint(point);
        if (s < 0.0f && (!outside || s > nearestOutside))
        {
            nearestOutside = s;
            outside = true;
        }
    }
    return outside ? -nearestOutside : 0.0f;
}

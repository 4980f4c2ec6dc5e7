/*
 * Grows, measures and transforms axis-aligned boxes in both forms. TransformAABB works straight
 * from the matrix rows, while the corner variants expand the box to eight points, transform each
 * and fold them into an empty MinMaxAABB. That route ends in min/max form, so
 * TransformAABBByCorners converts back to centre and extent last.
 */
#include "Runtime/Geometry/AABB.h"
#include <algorithm>
#include <cmath>

const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

namespace
{
Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

MinMaxAABB BoundsOfTransformedCorners(const Vector3f corners[8], const Matrix4x4f& m)
{
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Encapsulate(m.MultiplyPoint3(corners[i]));
    return bounds;
}
}

// The box must hold at least one point: an empty one gives a NaN centre (infinity minus infinity)
// and an extent of -infinity.
AABB::AABB(const MinMaxAABB& box)
    : m_Center((box.m_Min + box.m_Max) * 0.5f)
    , m_Extent((box.m_Max - box.m_Min) * 0.5f)
{
}

void AABB::GetCorners(Vector3f corners[8]) const
{
    for (int i = 0; i < 8; ++i)
        corners[i] = m_Center + Vector3f((i & 1) ? m_Extent.x : -m_Extent.x, (i & 2) ? m_Extent.y : -m_Extent.y, (i & 4) ? m_Extent.z : -m_Extent.z);
}

float AABB::SqrDistance(const Vector3f& point) const
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Distance beyond the face on this axis, clamped to 0 between the faces. With extent 1
        // around the origin, (2, -2, 3) gives 1, 1 and 2, so the sum is 6.
        const float d = std::max(std::fabs(point[axis] - m_Center[axis]) - m_Extent[axis], 0.0f);
        sum += d * d;
    }
    return sum;
}

void MinMaxAABB::Encapsulate(const Vector3f& point)
{
    m_Min = Min(m_Min, point);
    m_Max = Max(m_Max, point);
}

void MinMaxAABB::GetCorners(Vector3f corners[8]) const
{
    corners[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    corners[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    corners[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    corners[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    corners[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    corners[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    corners[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    corners[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    const Vector3f extent = box.m_Extent;
    // Summed in a local so that the input extent is read in full before result is written, even if
    // both are the same box. Absolute terms give the farthest reach over all corner signs.
    Vector3f transformedExtent;
    for (int r = 0; r < 3; ++r)
        transformedExtent[r] = std::fabs(m.Get(r, 0) * extent.x) + std::fabs(m.Get(r, 1) * extent.y) + std::fabs(m.Get(r, 2) * extent.z);
    result.m_Center = m.MultiplyPoint3(box.m_Center);
    result.m_Extent = transformedExtent;
}

void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    result = AABB(BoundsOfTransformedCorners(corners, m));
}

void TransformAABBCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& result)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    result = BoundsOfTransformedCorners(corners, m);
}

/*
 * Answers overlap, containment and ray queries for boxes, spheres, planes, capsules and triangles.
 * Plane tests treat the positive side as inside and stop at the first plane that rejects the
 * shape, four planes at a time in the grouped versions. Whether touching counts differs between
 * functions, so swapping one for another changes results at the boundary. The ray functions give
 * distance in multiples of the direction's length. None of them keeps state.
 */
#include "Runtime/Geometry/Intersection.h"
#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include "Runtime/Geometry/PlaneGroupSimd.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
// Signed distance of the box's farthest corner on the plane's positive side.
float FarthestCornerDistance(const AABB& box, const Plane& plane)
{
    // Taking the normal's absolute values picks the corner farthest along it without a search. For
    // normal (1, 0, 0), distance 0, centre x = -3 and extent 2 the result is -3 + 2 = -1, so the
    // whole box is outside.
    const Vector3f& n = plane.m_Normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    return plane.m_Distance + n.x * c.x + n.y * c.y + n.z * c.z + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
}

bool RayPlaneHit(const Ray& ray, const Plane& plane, bool facingOnly, float& t)
{
    // k is the rate at which the ray moves along the normal. Near zero it runs parallel and the
    // divide would blow up; positive means it approaches from behind the plane.
    const float k = Dot(plane.m_Normal, ray.m_Direction);
    if (std::fabs(k) <= 1e-6f || (facingOnly && k > 0.0f))
        return false;
    // From y = 5 going down onto the plane y = 0, k = -1 and t = -5 / -1 = 5. t is written even
    // when the hit lies behind the origin and false is returned.
    t = (-Dot(plane.m_Normal, ray.m_Origin) - plane.m_Distance) / k;
    return t > 0.0f;
}
}

// False proves the box is outside, but true does not prove overlap: a box near a corner of the
// volume can miss it without being wholly behind one plane. No planes at all gives true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (FarthestCornerDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bit i selects planes[i], so mask 5 tests planes 0 and 2. The loop ends after the highest set
    // bit, and the array must reach that far.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) != 0 && FarthestCornerDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* groups, int paddedCount)
{
    const AABBLanes lanes(box);
    // One rejecting lane is enough, and padding lanes count too, so they must hold planes that
    // reject nothing. A remainder below four would be ignored.
    for (int i = 0; i < paddedCount / 4; ++i)
        if (_mm_movemask_ps(AABBOutsidePlaneGroup(lanes, groups[i])) != 0)
            return false;
    return true;
}

bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneGroup* groups, int paddedCount)
{
    const __m128 x = _mm_set1_ps(sphere.m_Center.x), y = _mm_set1_ps(sphere.m_Center.y), z = _mm_set1_ps(sphere.m_Center.z);
    const __m128 negativeRadius = _mm_set1_ps(-sphere.m_Radius);
    for (int i = 0; i < paddedCount / 4; ++i)
    {
        const OptimizedPlaneGroup& g = groups[i];
        // Aligned loads need each coefficient array on a 16-byte boundary.
        __m128 distance = _mm_mul_ps(_mm_load_ps(g.a), x);
        distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(g.b), y));
        distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(g.c), z));
        distance = _mm_add_ps(distance, _mm_load_ps(g.d));
        // A sphere exactly touching a plane from outside has distance equal to -radius and is
        // kept.
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, negativeRadius)) != 0)
            return false;
    }
    return true;
}

// Boxes that merely touch do not overlap: centres 3 apart with extents 1 and 2 give 3 < 3, which
// is false. The negated comparison also rejects NaN.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

// Here touching counts, so the same 3 against 1 + 2 gives true.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) <= a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(a.m_Min[axis] <= b.m_Max[axis] && b.m_Min[axis] <= a.m_Max[axis]))
            return false;
    return true;
}

bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& result)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // result is written only after the overlap is known, so a miss leaves it unchanged. The spans
    // 0 to 4 and 3 to 9 give 3 to 4.
    for (int axis = 0; axis < 3; ++axis)
    {
        result.m_Min[axis] = std::max(a.m_Min[axis], b.m_Min[axis]);
        result.m_Max[axis] = std::min(a.m_Max[axis], b.m_Max[axis]);
    }
    return true;
}

bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int axis = 0; axis < 3; ++axis)
        if (!(innerMin[axis] >= outerMin[axis] && innerMax[axis] <= outerMax[axis]))
            return false;
    return true;
}

bool IntersectAABBListWithFourBoxes(const Vector4f centers[3], const Vector4f extents[3], const AABB* list, int count)
{
    __m128 c[3], e[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each vector holds one axis for four boxes, so a single load fetches that coordinate of
        // all four.
        c[axis] = _mm_loadu_ps(&centers[axis].x);
        e[axis] = _mm_loadu_ps(&extents[axis].x);
    }
    for (int i = 0; i < count; ++i)
    {
        // Starts with all lanes true; each axis can only clear lanes, and one lane left set means
        // that box overlaps on all three axes.
        __m128 overlap = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int axis = 0; axis < 3; ++axis)
        {
            const __m128 distance = simd::Abs(_mm_sub_ps(c[axis], _mm_set1_ps(list[i].m_Center[axis])));
            const __m128 reach = _mm_add_ps(e[axis], _mm_set1_ps(list[i].m_Extent[axis]));
            overlap = _mm_and_ps(overlap, _mm_cmple_ps(distance, reach));
        }
        if (_mm_movemask_ps(overlap) != 0)
            return true;
    }
    return false;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // A sphere that just touches the box from outside does not intersect.
    return box.SqrDistance(sphere.m_Center) < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int transformType, const Sphere& sphere)
{
    const float r = sphere.m_Radius;
    const Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    if ((transformType & kNonUniformScaleTransform) == 0)
    {
        // Rotation with at most uniform scale: test in the box's space.
        const float s = transformType == 0 ? 1.0f : 1.0f / Magnitude(columns[0]);
        const Vector3f relative = sphere.m_Center - m.GetPosition();
        // The columns carry the scale, so the dot products are too large by its square. At scale
        // 2, a point 4 along x gives 8, and 8 * 0.25 = 2 is its local position. The radius shrinks
        // by s just once.
        const Vector3f local = Vector3f(Dot(columns[0], relative), Dot(columns[1], relative), Dot(columns[2], relative)) * (s * s);
        const float localRadius = s * r;
        return localBox.SqrDistance(local) < localRadius * localRadius;
    }

    // Uneven scale would turn the sphere into an ellipsoid in box space, so this branch stays in
    // world space. A sphere holding the box's centre is settled at once.
    const Vector3f d = sphere.m_Center - m.MultiplyPoint3(localBox.m_Center);
    if (SqrMagnitude(d) < r * r)
        return true;

    Vector3f axes[3];
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        lengths[j] = Magnitude(columns[j]);
        // A column of length zero is kept as it is to avoid dividing by zero.
        axes[j] = lengths[j] > 0.0f ? columns[j] / lengths[j] : columns[j];
    }
    const bool orthogonal =
        std::fabs(Dot(axes[0], axes[1])) <= 1e-4f && std::fabs(Dot(axes[0], axes[2])) <= 1e-4f && std::fabs(Dot(axes[1], axes[2])) <= 1e-4f;
    float halfSizes[3];
    if (orthogonal)
    {
        for (int j = 0; j < 3; ++j)
            halfSizes[j] = localBox.m_Extent[j] * lengths[j];
    }
    else
    {
        // Skewed axes: measure along the dual basis, the columns of the inverse transpose.
        Matrix4x4f basis;
        basis.SetBasisColumns(axes[0], axes[1], axes[2]);
        Matrix4x4f dual;
        Matrix4x4f::InvertAffine(basis, dual);
        dual.Transpose();
        const Vector3f dualColumns[3] = {dual.GetAxisX(), dual.GetAxisY(), dual.GetAxisZ()};
        for (int j = 0; j < 3; ++j)
        {
            const float length = Magnitude(dualColumns[j]);
            // Each dual axis is perpendicular to the other two box axes and so is a face normal.
            // For unit axes (1, 0, 0) and (0.6, 0.8, 0) with z perpendicular, the first normal is
            // (0.8, -0.6, 0), and an extent of 1 has half thickness 0.8.
            axes[j] = length > 1e-5f ? dualColumns[j] / length : kVector3Zero;
            halfSizes[j] = localBox.m_Extent[j] * Dot(columns[j], axes[j]);
        }
    }

    // Distance past each pair of faces, or 0 when the sphere's centre lies between them.
    float outside[3];
    for (int j = 0; j < 3; ++j)
        outside[j] = std::max(std::fabs(Dot(d, axes[j])) - std::fabs(halfSizes[j]), 0.0f);
    if (orthogonal)
        return outside[0] * outside[0] + outside[1] * outside[1] + outside[2] * outside[2] < r * r;
    // Skewed face distances cannot be added as squares. The largest is a lower bound on the true
    // distance, so false is certain while true may include a near miss.
    return std::max(std::max(outside[0], outside[1]), outside[2]) < r;
}

bool IsCapsuleInsideSphere(const Capsule& capsule, const Sphere& sphere)
{
    // Each end sphere lies strictly inside when its centre is closer than R - rho.
    const float room = sphere.m_Radius - capsule.m_Radius;
    // Squaring would hide a negative room, so a capsule as thick as the sphere or thicker has to
    // be turned away first. With radii 5 and 2, both ends must be closer than 3.
    if (!(room > 0.0f))
        return false;
    const float sqrRoom = room * room;
    return SqrMagnitude(sphere.m_Center - capsule.m_Start) < sqrRoom && SqrMagnitude(sphere.m_Center - capsule.m_End) < sqrRoom;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    return RayPlaneHit(ray, plane, false, t);
}

bool IntersectRayPlaneFacing(const Ray& ray, const Plane& plane, float& t)
{
    return RayPlaneHit(ray, plane, true, t);
}

float IntersectRayPlanesNearest(const Ray& ray, const Plane* planes, int count, int& index)
{
    float nearest = -1.0f;
    index = -1;
    for (int i = 0; i < count; ++i)
    {
        float t;
        // The index test lets the first hit replace the initial -1. On equal distances the earlier
        // plane stays.
        if (IntersectRayPlaneFacing(ray, planes[i], t) && (index < 0 || t < nearest))
        {
            nearest = t;
            index = i;
        }
    }
    return nearest;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, p);
    // Near zero the ray is parallel to the triangle or the triangle has almost no area. Taking the
    // absolute value accepts hits from both sides.
    if (std::fabs(det) < 1e-6f)
        return false;
    const Vector3f s = ray.m_Origin - a;
    // u and v are the weights of b and c at the hit. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and
    // a ray from (0.25, 0.25, 1) along -z, det = 1, u = v = 0.25 and the hit is at 1.
    const float u = Dot(s, p) / det;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.m_Direction, q) / det;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float hit = Dot(e2, q) / det;
    // A hit right at the origin counts, and t is changed only on success.
    if (hit < 0.0f)
        return false;
    t = hit;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // The cross product's length is the parallelogram's area. Legs of 3 and 4 at a right angle
    // give 12 and so an area of 6; points on one line give 0.
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

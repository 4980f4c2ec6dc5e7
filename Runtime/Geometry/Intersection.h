#pragma once
// Boolean and distance tests of boxes, spheres, planes, rays and triangles for culling, physics
// and picking. Planes keep their positive side inside. Pure functions: no allocation, no errors.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Capsule.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

// False at the first plane that has the box entirely on its negative side (touching passes).
// Conservative: a box outside a frustum corner can still pass.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Tests plane k only when bit k of the mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// The same over packed plane groups, four planes per step; paddedCount is a multiple of 4.
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneGroup* groups, int paddedCount);
bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneGroup* groups, int paddedCount);

// Strict on every axis: boxes whose faces touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// When the boxes overlap or touch, writes their common box and returns true; otherwise leaves it.
bool IntersectionOfMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& result);
// Every face of inner within outer, equality allowed.
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer);
// Four boxes as structure of arrays (centres: x, y, z of the four boxes; extents likewise)
// against a list: true once a list box overlaps or touches any of the four; false for none.
bool IntersectAABBListWithFourBoxes(const Vector4f centers[3], const Vector4f extents[3], const AABB* list, int count);

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// The box in local space with its local-to-world matrix and transform-type flags
// (kUniformScaleTransform, kNonUniformScaleTransform bits) against a world-space sphere.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int transformType, const Sphere& sphere);
// Both end spheres of the capsule strictly inside the sphere.
bool IsCapsuleInsideSphere(const Capsule& capsule, const Sphere& sphere);

// The ray meets the plane from either side at t > 0 (t is written whenever not parallel).
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// Only from the plane's positive side.
bool IntersectRayPlaneFacing(const Ray& ray, const Plane& plane, float& t);
// Smallest t of IntersectRayPlaneFacing over the planes and its index, or -1 and index -1.
float IntersectRayPlanesNearest(const Ray& ray, const Plane* planes, int count, int& index);

// Two-sided ray-triangle test; t >= 0 along the ray.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);

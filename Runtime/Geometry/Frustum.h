#pragma once
// Convex volumes for culling and shadows: frustum corners from a clip-to-world matrix, slices
// of a frustum and their bounding spheres, the square base of a pyramid, convex polygon
// clipping, the screen bounds of clipped polygons and a frustum clipped to a box and extruded.
// Frustum corners: the near plane's (-1,-1), (+1,-1), (+1,+1), (-1,+1) in normalised x and y,
// then the far plane's in the same order. Work space is fixed and on the stack; input that would
// overflow it is reported as an assertion and the points that do not fit are dropped.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

// A polygon of up to 255 points (the count is a byte), used for clipping and as a cap list.
struct ClipPolygon
{
    static constexpr int kMaxPoints = 255;
    uint8_t count = 0;
    Vector3f points[kMaxPoints];

    // False (and nothing stored) when the polygon is full.
    bool Append(const Vector3f& point);
};

// Corner (x, y, z) of clip space is m·(x, y, z, 1) divided by w, or (0, 0, 0) when |w| <= 1e-7.
void ExtractFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8]);

// The part of the frustum between the fractions nearFraction and farFraction of each near-to-far edge.
void GetFrustumSlice(const Vector3f corners[8], Vector3f slice[8], float nearFraction, float farFraction);

// A sphere around the slice: over corners 5 and 7 or 0 and 3 when that holds the other two of
// corners 0, 3, 5, 7, else through all four.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius);

// The sphere through four points; coplanar points give non-finite results.
void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& center, float& radius);

// Corners of the square of half-size z / divisor at depth z along m's z axis, counter-clockwise.
void GetSquareCornersAtDistance(const Matrix4x4f& m, Vector3f corners[4], float z, float divisor);

// One clipping pass keeping the plane's positive side; every crossing point also goes to caps.
// Fewer than 3 input points give an empty result. True when anything remains.
bool ClipPolygonToPlane(const Vector3f* points, int count, const Plane& plane, ClipPolygon& result, ClipPolygon& caps);

// Screen bounds in normalised device coordinates of polygons (counts[i] points each, stored one
// after the other) transformed by m and clipped to w >= 0 and the near plane. Off-screen volumes
// give the empty box; the rest is clamped to [-1, 1]. Each polygon may grow to 64 points.
void CalculateClipSpaceBounds(const Vector3f* points, const int* counts, int polygonCount, const Matrix4x4f& m, MinMaxAABB& bounds);

// Clips the frustum to the box and appends each remaining point and, where the ray from it
// against the direction leaves the box, that exit point.
void ExtrudeFrustumInsideBox(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, dynamic_array<Vector3f>& points);

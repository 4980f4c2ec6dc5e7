/*
 * Derives frustum corners and slices, fits spheres round them, clips convex polygons and turns
 * them into screen bounds or extruded point sets. The slice, sphere and extrusion code all index
 * corners in the order that ExtractFrustumCorners writes. Plane clipping works on plain points and
 * also collects the crossings that later close a cut volume, while clip-space clipping works on
 * four components before the divide by w. Both write into fixed buffers, and an overflow is
 * carried in a flag and logged once at the end of the call. No state is kept between calls.
 */
#include "Runtime/Geometry/Frustum.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"

namespace
{
// Points a polygon may have in each clip-space stage.
const int kMaxClipSpacePoints = 64;

// Four corner indices per face, walking round its outline so that neighbouring entries share an
// edge. Clipping depends on this, since a diagonal order would cut lines that are not edges.
const int kFrustumFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
// The frustum's six faces plus one cap polygon for each of the first five box planes.
const int kMaxExtrudePolygons = 11;

void CopyPolygon(const ClipPolygon& source, ClipPolygon& destination)
{
    // Copies just the points in use instead of the whole 255-point array.
    destination.count = source.count;
    std::copy(source.points, source.points + source.count, destination.points);
}

Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return Vector4f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

float ClipW(const Vector4f& p)
{
    return p.w;
}

// For positive w this is negative exactly when z / w < -1, so the near plane can be tested without
// dividing.
float ClipNear(const Vector4f& p)
{
    return p.z + p.w;
}

// One clipping pass in homogeneous space keeping distance >= 0: each kept point, then the
// crossing point of an edge whose ends lie on different sides. Returns the output count; points
// beyond the capacity are dropped and overflow is set.
int ClipHomogeneous(const Vector4f* in, int count, float (*distance)(const Vector4f&), Vector4f* out, bool& overflow)
{
    int outCount = 0;
    auto emit = [&](const Vector4f& p) {
        if (outCount < kMaxClipSpacePoints)
            out[outCount++] = p;
        else
            overflow = true;
    };
    for (int j = 0; j < count; ++j)
    {
        const Vector4f& a = in[j];
        // The last point pairs with the first, which closes the polygon.
        const Vector4f& b = in[j + 1 < count ? j + 1 : 0];
        const float da = distance(a);
        const float db = distance(b);
        if (da >= 0.0f)
            emit(a);
        // The signs differ here, so da - db cannot be zero and the weight stays between 0 and 1.
        // With da = 3 and db = -1 it is 3 / 4, three quarters of the way to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            emit(Lerp(a, b, da / (da - db)));
    }
    return outCount;
}

// Exit distance along v - t·d of the box, by slabs in the order z, y, x; false when the ray misses.
bool RayExitFromBox(const Vector3f& v, const Vector3f& d, const MinMaxAABB& box, float& exit)
{
    // Starting at 0 limits the search to the part of the ray ahead of v, so a box lying wholly
    // behind it is a miss.
    float tNear = 0.0f;
    float tFar = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        // Dividing by a near-zero component would blow up; such a ray keeps its coordinate on this
        // axis, so it either stays within the slab or misses the box.
        if (std::fabs(d[axis]) <= 1e-10f)
        {
            if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        // The ray runs against d, hence v minus the face. For v = 1, d = -1 and a slab from -5 to
        // 5, t1 = -6 and t2 = 4, so the exit is at 1 + 4 = 5.
        float t1 = (v[axis] - box.m_Min[axis]) / d[axis];
        float t2 = (v[axis] - box.m_Max[axis]) / d[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    exit = tFar;
    return true;
}
}

bool ClipPolygon::Append(const Vector3f& point)
{
    // Testing before the increment also keeps the byte count from wrapping from 255 to 0.
    if (count >= kMaxPoints)
        return false;
    points[count++] = point;
    return true;
}

void ExtractFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f corners[8])
{
    const float kCornerXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        const float x = kCornerXY[i % 4][0], y = kCornerXY[i % 4][1], z = i < 4 ? -1.0f : 1.0f;
        const Matrix4x4f& m = clipToWorld;
        const Vector3f p = m.MultiplyPoint3(Vector3f(x, y, z));
        // The matrix's fourth row gives the w that the xyz product leaves out; the divide below
        // needs it.
        const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 2) * z + m.Get(3, 3);
        corners[i] = std::fabs(w) > 1e-7f ? p * (1.0f / w) : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

void GetFrustumSlice(const Vector3f corners[8], Vector3f slice[8], float nearFraction, float farFraction)
{
    for (int i = 0; i < 4; ++i)
    {
        // Both ends are copied before anything is written, so slice may be the same array as
        // corners.
        const Vector3f nearCorner = corners[i];
        const Vector3f farCorner = corners[i + 4];
        slice[i] = farCorner * nearFraction + nearCorner * (1.0f - nearFraction);
        slice[i + 4] = farCorner * farFraction + nearCorner * (1.0f - farFraction);
    }
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& center, float& radius)
{
    // Two near corners on one side and two diagonal far corners. In a frustum symmetric about its
    // axis, a sphere centred on that axis that holds these four also holds their mirror images.
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};
    // A sphere over one pair as diameter, if it holds the other pair.
    const int kDiameters[2][4] = {{2, 3, 0, 1}, {0, 1, 2, 3}};
    for (const int* pair : kDiameters)
    {
        const Vector3f c = (p[pair[0]] + p[pair[1]]) * 0.5f;
        const float sqrRadius = SqrMagnitude(p[pair[0]] - c);
        if (SqrMagnitude(p[pair[2]] - c) <= sqrRadius && SqrMagnitude(p[pair[3]] - c) <= sqrRadius)
        {
            center = c;
            radius = std::sqrt(sqrRadius);
            return;
        }
    }
    CircumsphereOfFourPoints(p, center, radius);
}

void CircumsphereOfFourPoints(const Vector3f points[4], Vector3f& center, float& radius)
{
    // Rows are the points; column layout picks which terms each determinant takes.
    enum Column
    {
        kX,
        kY,
        kZ,
        kQ,
        kOne
    };
    auto determinant = [points](Column c0, Column c1, Column c2, Column c3) {
        Matrix4x4f m;
        const Column columns[4] = {c0, c1, c2, c3};
        for (int row = 0; row < 4; ++row)
        {
            const Vector3f& p = points[row];
            const float values[5] = {p.x, p.y, p.z, SqrMagnitude(p), 1.0f};
            for (int column = 0; column < 4; ++column)
                m.Get(row, column) = values[columns[column]];
        }
        return static_cast<double>(m.Determinant());
    };
    // Each d determinant is a with one coordinate column replaced by the squared lengths, which
    // puts the centre at (dx, dy, dz) / 2a. For (0,0,0), (4,0,0), (0,4,0) and (0,0,4), a = -64 and
    // dx = -256, so the centre's x is 2.
    const double a = determinant(kX, kY, kZ, kOne);
    const double dx = determinant(kQ, kY, kZ, kOne);
    const double dy = determinant(kX, kQ, kZ, kOne);
    const double dz = determinant(kX, kY, kQ, kOne);
    const double c = determinant(kQ, kX, kY, kZ);
    const double scale = 0.5 / a;
    center = Vector3f(static_cast<float>(dx * scale), static_cast<float>(dy * scale), static_cast<float>(dz * scale));
    // Squared radius is the centre's squared length less c / a. In the example above c = 0,
    // because the origin's row is all zero, which leaves the root of 12.
    radius = std::sqrt(SqrMagnitude(center) - static_cast<float>(c / a));
}

void GetSquareCornersAtDistance(const Matrix4x4f& m, Vector3f corners[4], float z, float divisor)
{
    const float s = z / divisor;
    corners[0] = m.MultiplyPoint3(Vector3f(-s, -s, z));
    corners[1] = m.MultiplyPoint3(Vector3f(s, -s, z));
    corners[2] = m.MultiplyPoint3(Vector3f(s, s, z));
    corners[3] = m.MultiplyPoint3(Vector3f(-s, s, z));
}

bool ClipPolygonToPlane(const Vector3f* points, int count, const Plane& plane, ClipPolygon& result, ClipPolygon& caps)
{
    // result is overwritten while points is still being read, so the two must not share storage.
    // caps is not reset, which lets a caller gather crossings over several polygons.
    result.count = 0;
    if (count < 3)
        return false;
    bool overflow = false;
    auto emit = [&overflow](ClipPolygon& polygon, const Vector3f& p) { overflow |= !polygon.Append(p); };
    for (int j = 0; j < count; ++j)
    {
        const Vector3f& a = points[j];
        const Vector3f& b = points[j + 1 < count ? j + 1 : 0];
        const bool aInside = plane.GetDistanceToPoint(a) >= 0.0f;
        const bool bInside = plane.GetDistanceToPoint(b) >= 0.0f;
        // The crossing goes out before b, so an edge entering the positive side yields both in
        // outline order and a leaving edge yields just the crossing.
        if (aInside != bInside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(a, b, plane, crossing))
            {
                emit(result, crossing);
                emit(caps, crossing);
            }
        }
        if (bInside)
            emit(result, b);
    }
    if (overflow)
        AssertString("Polygon clipping exceeded its point capacity; extra points were dropped");
    return result.count > 0;
}

void CalculateClipSpaceBounds(const Vector3f* points, const int* counts, int polygonCount, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    bounds = MinMaxAABB();
    bool overflow = false;
    Vector4f transformed[kMaxClipSpacePoints];
    Vector4f inFront[kMaxClipSpacePoints];
    Vector4f beyondNear[kMaxClipSpacePoints];
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const int count = std::max(counts[polygon], 0);
        const int used = std::min(count, kMaxClipSpacePoints);
        overflow |= used < count;
        for (int i = 0; i < used; ++i)
        {
            const Vector3f& p = points[i];
            const Vector3f xyz = m.MultiplyPoint3(p);
            transformed[i] = Vector4f(xyz.x, xyz.y, xyz.z, m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3));
        }
        // Steps over the full count even when fewer points were used, so the next polygon is read
        // from its own start.
        points += count;

        // The w pass has to come first: a point behind the eye with z = 3 and w = -2 would pass z
        // + w >= 0 by itself.
        const int frontCount = ClipHomogeneous(transformed, used, ClipW, inFront, overflow);
        const int nearCount = ClipHomogeneous(inFront, frontCount, ClipNear, beyondNear, overflow);
        for (int i = 0; i < nearCount; ++i)
        {
            const Vector4f& p = beyondNear[i];
            bounds.Encapsulate(Vector3f(p.x / p.w, p.y / p.w, p.z / p.w));
        }
    }
    if (overflow)
        AssertString("Clip-space bounds exceeded their point capacity; extra points were dropped");

    // A box that received no points also leaves here, as its minimum is still infinite.
    for (int axis = 0; axis < 3; ++axis)
        if (bounds.m_Min[axis] > 1.0f || bounds.m_Max[axis] < -1.0f)
        {
            bounds = MinMaxAABB();
            return;
        }
    for (int axis = 0; axis < 3; ++axis)
    {
        bounds.m_Min[axis] = std::max(bounds.m_Min[axis], -1.0f);
        bounds.m_Max[axis] = std::min(bounds.m_Max[axis], 1.0f);
    }
}

void ExtrudeFrustumInsideBox(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box, dynamic_array<Vector3f>& points)
{
    ClipPolygon polygons[kMaxExtrudePolygons];
    int polygonCount = 0;
    for (const int* face : kFrustumFaces)
    {
        ClipPolygon& polygon = polygons[polygonCount++];
        for (int i = 0; i < 4; ++i)
            polygon.Append(corners[face[i]]);
    }

    // Normals point into the box, so the kept positive side is the inside.
    const Plane boxPlanes[6] = {
        Plane(0, 1, 0, -box.m_Min.y),
        Plane(0, -1, 0, box.m_Max.y),
        Plane(1, 0, 0, -box.m_Min.x),
        Plane(-1, 0, 0, box.m_Max.x),
        Plane(0, 0, 1, -box.m_Min.z),
        Plane(0, 0, -1, box.m_Max.z),
    };
    ClipPolygon clipped;
    ClipPolygon caps;
    size_t emittedPoints = 0;
    for (int p = 0; p < 6; ++p)
    {
        // Caps are collected per plane, over all polygons cut by it.
        caps.count = 0;
        int kept = 0;
        for (int i = 0; i < polygonCount; ++i)
            if (ClipPolygonToPlane(polygons[i].points, polygons[i].count, boxPlanes[p], clipped, caps))
            {
                emittedPoints += clipped.count;
                // kept never passes i, so compacting in place cannot overwrite a polygon still
                // waiting to be clipped.
                CopyPolygon(clipped, polygons[kept++]);
            }
        polygonCount = kept;
        // The cross-section on this plane closes the volume for the planes that follow.
        if (p < 5 && caps.count > 0)
            CopyPolygon(caps, polygons[polygonCount++]);
    }
    if (polygonCount == 0)
        return;

    // emittedPoints sums every pass and so is at least the final count; doubling it leaves room
    // for the exit points.
    points.reserve(points.size() + 2 * emittedPoints);
    for (int i = 0; i < polygonCount; ++i)
        for (int j = 0; j < polygons[i].count; ++j)
        {
            const Vector3f v = polygons[i].points[j];
            points.push_back(v);
            float exit;
            if (RayExitFromBox(v, direction, box, exit))
                points.push_back(v - direction * exit);
        }
}

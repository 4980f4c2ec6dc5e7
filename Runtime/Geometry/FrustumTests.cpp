/*
 * Checks the frustum, sphere, clipping and extrusion functions against shapes whose results can be
 * worked out by hand. Axis-aligned boxes stand in for frusta and for closed polygon lists, and a
 * 90 degree projection keeps the screen coordinates simple. Capacity tests capture the console to
 * see that the assertion is logged and check that the remaining output is still right. Several
 * tests prefill an output to show whether it is reset or appended to.
 */
#include "Runtime/Geometry/Frustum.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Math/MathTestUtilities.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace MathTest;

namespace
{
const int kBoxFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

// The six faces of a box as quads, one after the other.
std::vector<Vector3f> BoxFaces(const MinMaxAABB& box, std::vector<int>& counts)
{
    // counts is appended to as well, so callers pass an empty vector to keep it in step with the
    // returned points.
    Vector3f corners[8];
    box.GetCorners(corners);
    std::vector<Vector3f> points;
    for (const int* face : kBoxFaces)
    {
        for (int i = 0; i < 4; ++i)
            points.push_back(corners[face[i]]);
        counts.push_back(4);
    }
    return points;
}

// A box's corners in min-max order are a frustum's corners with the near face at min z.
void BoxAsFrustum(const MinMaxAABB& box, Vector3f corners[8])
{
    box.GetCorners(corners);
}

// With 90 degrees and aspect 1, a point at depth w lands at x / w and y / w, so expected screen
// positions need no further scale. Near is 1 and far is 100.
Matrix4x4f Perspective()
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    return projection;
}

TEST(ExtractFrustumCorners, GivesNearAndFarCornersOfTheCamera)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(-1, -2, -3)); // camera at (1, 2, 3) looking down -z
    Matrix4x4f clipToWorld = Perspective();
    // Projection times view maps world to clip space; inverting the product in place gives the
    // matrix under test.
    clipToWorld.MultiplyInPlace(view);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(clipToWorld, clipToWorld));
    Vector3f corners[8];
    ExtractFrustumCorners(clipToWorld, corners);
    // A 90 degree square frustum: the half-size at a distance equals that distance.
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        const float distance = i < 4 ? 1.0f : 100.0f;
        const Vector3f expected(1 + signs[i % 4][0] * distance, 2 + signs[i % 4][1] * distance, 3 - distance);
        // The tolerance grows with distance because the far corners are about 100 times larger and
        // lose absolute precision accordingly.
        ExpectVectorNear(expected, corners[i], distance * 1e-4f);
    }
}

TEST(ExtractFrustumCorners, CornersAtZeroWBecomeTheOrigin)
{
    Matrix4x4f m = kMatrix4x4Identity;
    m.Get(3, 0) = 1.0f; // w = x + 1: zero on the left corners
    Vector3f corners[8];
    ExtractFrustumCorners(m, corners);
    for (int i = 0; i < 8; ++i)
    {
        const bool left = i % 4 == 0 || i % 4 == 3;
        const float z = i < 4 ? -1.0f : 1.0f;
        // On the right x = 1 makes w = 2, which halves every coordinate; the left corners have w =
        // 0 and take the origin instead.
        EXPECT_EQ(left ? Vector3f(0, 0, 0) : Vector3f(0.5f, i % 4 == 1 ? -0.5f : 0.5f, 0.5f * z), corners[i]) << i;
    }
}

TEST(GetFrustumSlice, InterpolatesAlongTheEdges)
{
    Vector3f corners[8];
    BoxAsFrustum(MinMaxAABB(Vector3f(-1, -1, 0), Vector3f(1, 1, 10)), corners);
    Vector3f slice[8];
    // Fractions 0 and 1 must reproduce the input exactly, hence the exact comparison.
    GetFrustumSlice(corners, slice, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], slice[i]) << i;
    // Depth runs from 0 to 10, so the fractions 0.25 and 0.5 put the slice at 2.5 and 5. The sides
    // are parallel, so x does not change.
    GetFrustumSlice(corners, slice, 0.25f, 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(2.5f, slice[i].z);
        EXPECT_EQ(5.0f, slice[i + 4].z);
        EXPECT_EQ(corners[i].x, slice[i].x);
    }
}

TEST(BoundingSphereOfFrustumSlice, PrefersTheFarDiagonal)
{
    Vector3f corners[8];
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        // Near half-size is 1 at z = 0, far half-size 10 at z = 1. The far diagonal's midpoint is
        // (0, 0, 1) with squared radius 200, while the near corners are at squared distance 3, so
        // the first candidate already holds them.
        corners[i] = Vector3f(signs[i][0], signs[i][1], 0);
        corners[i + 4] = Vector3f(10 * signs[i][0], 10 * signs[i][1], 1);
    }
    Vector3f center;
    float radius;
    BoundingSphereOfFrustumSlice(corners, center, radius);
    EXPECT_EQ(Vector3f(0, 0, 1), center);
    EXPECT_FLOAT_EQ(std::sqrt(200.0f), radius);
}

TEST(BoundingSphereOfFrustumSlice, FallsBackToTheNearEdgeThenToTheCircumsphere)
{
    Vector3f corners[8];
    // Corners 1, 2, 4 and 6 are not read by the function and stay at the origin.
    for (Vector3f& c : corners)
        c = Vector3f(0, 0, 0);
    corners[0] = Vector3f(-10, -10, 0);
    corners[3] = Vector3f(-10, 10, 0);
    // The far pair gives a squared radius of 2 about (-10, 0, 1), but corner 0 is at squared
    // distance 101. The near pair then gives radius 10 about (-10, 0, 0), where corners 5 and 7
    // are at squared distance 3.
    corners[5] = Vector3f(-9, -1, 1);
    corners[7] = Vector3f(-11, 1, 1);
    Vector3f center;
    float radius;
    BoundingSphereOfFrustumSlice(corners, center, radius);
    EXPECT_EQ(Vector3f(-10, 0, 0), center);
    EXPECT_EQ(10.0f, radius);

    // Now neither diameter works. The far pair has squared radius 8 with corner 3 at 24, and the
    // near pair has squared radius 4 with corner 5 at 20, so the sphere has to go through all four
    // points.
    corners[0] = Vector3f(0, 0, 0);
    corners[3] = Vector3f(4, 0, 0);
    corners[5] = Vector3f(0, 4, 0);
    corners[7] = Vector3f(0, 0, 4);
    BoundingSphereOfFrustumSlice(corners, center, radius);
    ExpectVectorNear(Vector3f(2, 2, 2), center, 1e-5f);
    EXPECT_NEAR(std::sqrt(12.0f), radius, 1e-5f);
}

TEST(CircumsphereOfFourPoints, PassesThroughThePoints)
{
    const Vector3f c(1, 2, 3);
    // Each offset from c has length 5, the last as a 3-4-5 triangle, so centre and radius are
    // known beforehand.
    const Vector3f points[4] = {c + Vector3f(5, 0, 0), c + Vector3f(0, 5, 0), c + Vector3f(0, 0, 5), c + Vector3f(-3, -4, 0)};
    Vector3f center;
    float radius;
    CircumsphereOfFourPoints(points, center, radius);
    ExpectVectorNear(c, center, 1e-4f);
    EXPECT_NEAR(5.0f, radius, 1e-4f);

    // A flat square has a zero leading determinant, and dividing by it must show up in the centre
    // or the radius.
    const Vector3f coplanar[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    CircumsphereOfFourPoints(coplanar, center, radius);
    EXPECT_FALSE(std::isfinite(center.x) && std::isfinite(radius));
}

TEST(GetSquareCornersAtDistance, SpansTheSquareAcrossTheZAxis)
{
    Matrix4x4f m;
    // The quaternion has unit length (0.36 + 0.64), so m is a plain rotation and translation.
    // Depth 2 over divisor 4 gives the half-size 0.5.
    m.SetTranslationRotationScale(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), kVector3One);
    Vector3f corners[4];
    GetSquareCornersAtDistance(m, corners, 2.0f, 4.0f);
    const Vector3f local[4] = {{-0.5f, -0.5f, 2}, {0.5f, -0.5f, 2}, {0.5f, 0.5f, 2}, {-0.5f, 0.5f, 2}};
    for (int i = 0; i < 4; ++i)
        ExpectVectorNear(m.MultiplyPoint3(local[i]), corners[i], 1e-6f);
}

TEST(ClipPolygonToPlane, KeepsThePositiveSideAndCollectsCaps)
{
    const Plane plane(1, 0, 0, 0); // x >= 0
    const Vector3f outside[3] = {{-1, 0, 0}, {-2, 1, 0}, {-1, 1, 0}};
    ClipPolygon result, caps;
    // This marker must survive the calls below, which is why the crossings are later looked up
    // from index 1.
    caps.Append(Vector3f(7, 7, 7));
    EXPECT_FALSE(ClipPolygonToPlane(outside, 3, plane, result, caps));
    EXPECT_EQ(0, result.count);
    EXPECT_EQ(1, caps.count);

    // Edge 0 to 1 enters the kept side at (0, 0, 0) and edge 2 to 0 leaves it at (0, 1, 0). The
    // result therefore starts with a crossing, not with an input point.
    const Vector3f cut[3] = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    EXPECT_TRUE(ClipPolygonToPlane(cut, 3, plane, result, caps));
    ASSERT_EQ(4, result.count);
    const Vector3f expected[4] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], result.points[i]) << i;
    ASSERT_EQ(3, caps.count);
    EXPECT_EQ(Vector3f(0, 0, 0), caps.points[1]);
    EXPECT_EQ(Vector3f(0, 1, 0), caps.points[2]);

    const Vector3f inside[3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}; // touching counts as inside
    EXPECT_TRUE(ClipPolygonToPlane(inside, 3, plane, result, caps));
    EXPECT_EQ(3, result.count);
    EXPECT_EQ(3, caps.count);

    // Two points are rejected, yet the result left by the previous call must still be emptied.
    EXPECT_FALSE(ClipPolygonToPlane(inside, 2, plane, result, caps));
    EXPECT_EQ(0, result.count);
}

TEST(ClipPolygonToPlane, StopsAtItsCapacity)
{
    // A convex 255-gon with one vertex cut off would grow to 256 points.
    std::vector<Vector3f> circle;
    // Point 0 sits at x = 1 and its neighbours at about 0.9997. The plane x <= 0.9999 thus removes
    // one point and adds two crossings: 254 + 2 = 256, one more than fits.
    for (int i = 0; i < ClipPolygon::kMaxPoints; ++i)
    {
        const float angle = 6.2831853f * i / ClipPolygon::kMaxPoints;
        circle.push_back(Vector3f(std::cos(angle), std::sin(angle), 0));
    }
    // The guard follows the result in memory, so a write past the last point would change it.
    struct Guarded
    {
        ClipPolygon result;
        Vector3f guard[4];
    } guarded;
    for (Vector3f& g : guarded.guard)
        g = Vector3f(42, 42, 42);
    ClipPolygon caps;
    TestConsoleCapture console;
    EXPECT_TRUE(ClipPolygonToPlane(circle.data(), ClipPolygon::kMaxPoints, Plane(-1, 0, 0, 0.9999f), guarded.result, caps));
    EXPECT_EQ(ClipPolygon::kMaxPoints, guarded.result.count);
    for (const Vector3f& g : guarded.guard)
        EXPECT_EQ(Vector3f(42, 42, 42), g);
    EXPECT_NE(std::string::npos, console.GetText().find("Polygon clipping exceeded its point capacity"));
}

TEST(CalculateClipSpaceBounds, VolumeBehindTheCameraIsEmpty)
{
    std::vector<int> counts;
    // The camera looks down -z, so a box at z from 1 to 3 is wholly behind it.
    const std::vector<Vector3f> points = BoxFaces(MinMaxAABB(Vector3f(-1, -1, 1), Vector3f(1, 1, 3)), counts);
    // Starts as a valid box at the origin to show that the function resets its output.
    MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    CalculateClipSpaceBounds(points.data(), counts.data(), 6, Perspective(), bounds);
    EXPECT_EQ(kVector3Infinity, bounds.m_Min);
    EXPECT_EQ(-kVector3Infinity, bounds.m_Max);
}

TEST(CalculateClipSpaceBounds, VolumeAroundTheCameraCoversTheScreen)
{
    std::vector<int> counts;
    // The camera is inside this box, so its side faces cross the near plane and have to be cut
    // before the divide by w.
    const std::vector<Vector3f> points = BoxFaces(MinMaxAABB(Vector3f(-50, -50, -50), Vector3f(50, 50, 50)), counts);
    MinMaxAABB bounds;
    CalculateClipSpaceBounds(points.data(), counts.data(), 6, Perspective(), bounds);
    EXPECT_EQ(Vector3f(-1, -1, -1), bounds.m_Min);
    EXPECT_EQ(1.0f, bounds.m_Max.x);
    EXPECT_EQ(1.0f, bounds.m_Max.y);
    EXPECT_LT(bounds.m_Max.z, 1.0f); // the far face at 50 lies before the far plane
}

TEST(CalculateClipSpaceBounds, VolumeInFrontProjectsItsCorners)
{
    const MinMaxAABB box(Vector3f(-1, 0, -6), Vector3f(2, 1, -4));
    std::vector<int> counts;
    const std::vector<Vector3f> points = BoxFaces(box, counts);
    MinMaxAABB bounds;
    const Matrix4x4f projection = Perspective();
    CalculateClipSpaceBounds(points.data(), counts.data(), 6, projection, bounds);
    Vector3f corners[8];
    box.GetCorners(corners);
    MinMaxAABB expected;
    for (const Vector3f& c : corners)
    {
        // Depths of 4 to 6 lie between the near and far planes, so nothing is clipped and dividing
        // by -z gives the expected bounds directly.
        const float w = -c.z;
        expected.Encapsulate(projection.MultiplyPoint3(c) * (1.0f / w));
    }
    ExpectVectorNear(expected.m_Min, bounds.m_Min, 1e-5f);
    ExpectVectorNear(expected.m_Max, bounds.m_Max, 1e-5f);
}

TEST(CalculateClipSpaceBounds, LongPolygonsStayWithinTheWorkSpace)
{
    // 80 points of a circle in front of the camera: the first 64 are used and an assertion is logged.
    std::vector<Vector3f> points;
    for (int i = 0; i < 80; ++i)
    {
        const float angle = 6.2831853f * i / 80;
        points.push_back(Vector3f(std::cos(angle), std::sin(angle), -5));
    }
    // The unit circle at depth 5 reaches -0.2 with point 40, which is among the first 64. The
    // square's edge at x = 4 gives 4 / 5 = 0.8, but only if reading resumes at index 80.
    const int counts[2] = {80, 4};
    points.push_back(Vector3f(3, 3, -5));
    points.push_back(Vector3f(4, 3, -5));
    points.push_back(Vector3f(4, 4, -5));
    points.push_back(Vector3f(3, 4, -5));
    TestConsoleCapture console;
    MinMaxAABB bounds;
    CalculateClipSpaceBounds(points.data(), counts, 2, Perspective(), bounds);
    EXPECT_NE(std::string::npos, console.GetText().find("Clip-space bounds exceeded their point capacity"));
    EXPECT_NEAR(0.8f, bounds.m_Max.x, 1e-5f); // the second polygon is still read at its own points
    EXPECT_NEAR(-0.2f, bounds.m_Min.x, 1e-5f);
}

TEST(ExtrudeFrustumInsideBox, FrustumInsideTheBoxIsExtrudedToTheBoxFace)
{
    Vector3f corners[8];
    BoxAsFrustum(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), corners);
    const MinMaxAABB box(Vector3f(-5, -5, -5), Vector3f(5, 5, 5));
    dynamic_array<Vector3f> points;
    points.push_back(Vector3f(9, 9, 9)); // existing content is kept
    ExtrudeFrustumInsideBox(corners, Vector3f(0, -1, 0), box, points);
    // The marker plus six uncut faces of four points, each point followed by its exit: 1 + 48.
    ASSERT_EQ(1u + 6 * 4 * 2, points.size());
    EXPECT_EQ(Vector3f(9, 9, 9), points[0]);
    for (size_t i = 1; i < points.size(); i += 2)
    {
        const Vector3f v = points[i];
        EXPECT_TRUE(std::fabs(v.x) == 1.0f && std::fabs(v.y) == 1.0f && std::fabs(v.z) == 1.0f) << i; // a corner
        // The ray runs against the direction, so a downward direction sends it up to the face at y
        // = 5.
        EXPECT_EQ(Vector3f(v.x, 5, v.z), points[i + 1]) << i;
    }
}

TEST(ExtrudeFrustumInsideBox, ClipsToTheBoxAndClosesTheCut)
{
    Vector3f corners[8];
    BoxAsFrustum(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), corners);
    const MinMaxAABB box(Vector3f(0, -5, -5), Vector3f(5, 5, 5));
    dynamic_array<Vector3f> points;
    ExtrudeFrustumInsideBox(corners, Vector3f(0, 0, 1), box, points);
    // Five clipped faces of four points and the cap of the cut, eight points; each with its exit.
    ASSERT_EQ(2u * (5 * 4 + 8), points.size());
    MinMaxAABB kept;
    for (size_t i = 0; i < points.size(); i += 2)
    {
        kept.Encapsulate(points[i]);
        EXPECT_EQ(Vector3f(points[i].x, points[i].y, -5), points[i + 1]) << i;
    }
    EXPECT_EQ(Vector3f(0, -1, -1), kept.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1), kept.m_Max);
}

TEST(ExtrudeFrustumInsideBox, FrustumOutsideTheBoxAddsNothing)
{
    Vector3f corners[8];
    BoxAsFrustum(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), corners);
    dynamic_array<Vector3f> points;
    ExtrudeFrustumInsideBox(corners, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(2, 2, 2), Vector3f(3, 3, 3)), points);
    // The corners all lie on the outer side of the first box plane, so no crossing or cap arises
    // and nothing is appended.
    EXPECT_EQ(0u, points.size());
}
}

#include "Runtime/Geometry/Intersection.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
// The planes of the box [-1, 1]^3, inward.
const Plane kUnitCube[6] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1), Plane(0, -1, 0, 1), Plane(0, 0, 1, 1), Plane(0, 0, -1, 1)};

TEST(IntersectAABBPlanes, TouchingPassesAndSeparatedFails)
{
    const struct
    {
        Vector3f center;
        bool passes;
    } cases[] = {
        {Vector3f(0, 0, 0), true},
        {Vector3f(-2, 0, 0), true}, // nearest face exactly on the plane x = -1
        {Vector3f(-2.01f, 0, 0), false},
        {Vector3f(0, 0, 2.5f), false},
        {Vector3f(1.9f, 1.9f, 1.9f), true}, // straddles a corner: conservative pass
    };
    OptimizedPlaneGroup groups[2];
    const int padded = PrepareOptimizedPlanes(kUnitCube, 6, groups);
    for (const auto& c : cases)
    {
        const AABB box(c.center, Vector3f(1, 1, 1));
        EXPECT_EQ(c.passes, IntersectAABBPlanes(box, kUnitCube, 6)) << c.center.x;
        EXPECT_EQ(c.passes, IntersectAABBFrustum(box, kUnitCube)) << c.center.x;
        EXPECT_EQ(c.passes, IntersectAABBOptimizedPlanes(box, groups, padded)) << c.center.x;
        EXPECT_EQ(c.passes, IntersectAABBPlaneMask(box, kUnitCube, 0x3F)) << c.center.x;
    }
}

TEST(IntersectAABBPlanes, PackedAndScalarFormsAgree)
{
    Lcg rng(11);
    for (int n = 1; n <= 9; ++n)
    {
        Plane planes[9];
        for (int i = 0; i < n; ++i)
        {
            Vector3f normal = rng.NextVector(-1, 1);
            planes[i] = Plane(normal * (1.0f / Magnitude(normal)), rng.Next(-2, 4));
        }
        OptimizedPlaneGroup groups[3];
        const int padded = PrepareOptimizedPlanes(planes, n, groups);
        for (int i = 0; i < 200; ++i)
        {
            const AABB box(rng.NextVector(-6, 6), rng.NextVector(0, 2));
            EXPECT_EQ(IntersectAABBPlanes(box, planes, n), IntersectAABBOptimizedPlanes(box, groups, padded));
            const Sphere sphere(box.m_Center, box.m_Extent.x);
            bool sphereInside = true;
            for (int k = 0; k < n; ++k)
                sphereInside &= !(planes[k].GetDistanceToPoint(sphere.m_Center) < -sphere.m_Radius);
            EXPECT_EQ(sphereInside, IntersectSphereOptimizedPlanes(sphere, groups, padded));
        }
    }
}

TEST(IntersectAABBPlaneMask, TestsOnlyTheMaskedPlanes)
{
    const AABB outsideOnlyPlane1(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBPlanes(outsideOnlyPlane1, kUnitCube, 6));
    EXPECT_TRUE(IntersectAABBPlaneMask(outsideOnlyPlane1, kUnitCube, 0));
    EXPECT_TRUE(IntersectAABBPlaneMask(outsideOnlyPlane1, kUnitCube, 5)); // planes 0 and 2
    EXPECT_FALSE(IntersectAABBPlaneMask(outsideOnlyPlane1, kUnitCube, 2));
    EXPECT_TRUE(IntersectAABBPlaneMask(outsideOnlyPlane1, nullptr, 0)); // reads no plane
}

TEST(IntersectSphereOptimizedPlanes, TouchingSpherePasses)
{
    OptimizedPlaneGroup groups[2];
    const int padded = PrepareOptimizedPlanes(kUnitCube, 6, groups);
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(0, 3, 0), 2.0f), groups, padded));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(0, 3, 0), 1.99f), groups, padded));
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(0, 3, 0), 1.99f), groups, 0));
}

TEST(IntersectAABBAABB, StrictAndInclusiveFormsDifferOnTouch)
{
    const struct
    {
        Vector3f offset;
        bool strict;
        bool inclusive;
    } cases[] = {
        {Vector3f(0.5f, 0.5f, 0), true, true},
        {Vector3f(2, 0, 0), false, true}, // faces touch
        {Vector3f(2, 2, 2), false, true}, // corners touch
        {Vector3f(0, -2.001f, 0), false, false},
    };
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (const auto& c : cases)
    {
        const AABB b(c.offset, Vector3f(1, 1, 1));
        EXPECT_EQ(c.strict, IntersectAABBAABB(a, b)) << c.offset.x;
        EXPECT_EQ(c.inclusive, IntersectAABBAABBInclusive(a, b)) << c.offset.x;
        EXPECT_EQ(c.inclusive, IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b))) << c.offset.x;
    }
}

TEST(IntersectionOfMinMaxAABB, WritesTheCommonBoxOnlyOnOverlap)
{
    const MinMaxAABB a(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    MinMaxAABB common(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_TRUE(IntersectionOfMinMaxAABB(a, MinMaxAABB(Vector3f(1, -1, 2), Vector3f(3, 1, 5)), common));
    EXPECT_EQ(Vector3f(1, 0, 2), common.m_Min);
    EXPECT_EQ(Vector3f(2, 1, 2), common.m_Max);
    common = MinMaxAABB(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
    EXPECT_FALSE(IntersectionOfMinMaxAABB(a, MinMaxAABB(Vector3f(3, 0, 0), Vector3f(4, 1, 1)), common));
    EXPECT_EQ(Vector3f(7, 7, 7), common.m_Min);
}

TEST(IsAABBInsideAABB, AllowsSharedFaces)
{
    const AABB outer(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(IsAABBInsideAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), outer));
    EXPECT_TRUE(IsAABBInsideAABB(outer, outer));
    EXPECT_FALSE(IsAABBInsideAABB(AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)), outer));
    EXPECT_FALSE(IsAABBInsideAABB(outer, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))));
}

TEST(IntersectAABBListWithFourBoxes, FindsTouchingBoxesOfTheList)
{
    // Four unit boxes at x = 0, 10, 20, 30.
    const Vector4f centers[3] = {Vector4f(0, 10, 20, 30), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
    const Vector4f extents[3] = {Vector4f(1, 1, 1, 1), Vector4f(1, 1, 1, 1), Vector4f(1, 1, 1, 1)};
    const AABB misses[2] = {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(30, 3, 0), Vector3f(1, 0.5f, 1))};
    EXPECT_FALSE(IntersectAABBListWithFourBoxes(centers, extents, misses, 2));
    const AABB touching[3] = {misses[0], misses[1], AABB(Vector3f(32, 0, 0), Vector3f(1, 1, 1))}; // face to face with box 3
    EXPECT_TRUE(IntersectAABBListWithFourBoxes(centers, extents, touching, 3));
    EXPECT_FALSE(IntersectAABBListWithFourBoxes(centers, extents, nullptr, 0));
}

TEST(IntersectAABBSphere, IsStrict)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.01f)));
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.0f)));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(0, 0, 0), 0.1f)));
}

TEST(IntersectTransformedAABBSphere, RotationOnlyEqualsTheLocalTest)
{
    Lcg rng(5);
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m;
        const Vector3f translation = rng.NextVector(-3, 3);
        m.SetTranslationRotation(translation, rng.NextRotation());
        const AABB box(rng.NextVector(-1, 1), rng.NextVector(0.1f, 2));
        const Sphere sphere(rng.NextVector(-6, 6), rng.Next(0.1f, 3));
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, inverse));
        const Sphere local(inverse.MultiplyPoint3(sphere.m_Center), sphere.m_Radius);
        const float sqrDistance = box.SqrDistance(local.m_Center);
        if (std::fabs(sqrDistance - local.m_Radius * local.m_Radius) < 1e-3f)
            continue; // too close to the boundary to compare across rounding
        EXPECT_EQ(IntersectAABBSphere(box, local), IntersectTransformedAABBSphere(box, m, 0, sphere)) << i;
    }
}

TEST(IntersectTransformedAABBSphere, UniformScaleTestsInScaledSpace)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(Vector3f(10, 0, 0), kQuaternionIdentity, Vector3f(2, 2, 2));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // world box [8, 12] on x
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(14.9f, 0, 0), 3.0f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(15.1f, 0, 0), 3.0f)));
}

TEST(IntersectTransformedAABBSphere, NonUniformScaleMeasuresAlongTheBoxAxes)
{
    const float c = std::sqrt(0.5f);
    Matrix4x4f m;
    m.SetTranslationRotationScale(Vector3f(0, 0, 0), Quaternionf(0, 0, std::sin(0.3927f), std::cos(0.3927f)), Vector3f(4, 1, 1));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // 8 x 2 x 2, rotated 45 degrees about z
    const int flags = kNonUniformScaleTransform;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(0, 0, 0), 0.5f))); // centre inside
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(4.5f * c, 4.5f * c, 0), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(4.5f * c, 4.5f * c, 0), 0.4f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(-1.5f * c, 1.5f * c, 0), 0.4f)));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(-1.5f * c, 1.5f * c, 0), 0.6f)));
}

TEST(IntersectTransformedAABBSphere, SkewedAxesUseTheDualBasis)
{
    // Columns (1, 0, 0) and (1, 1, 0): a parallelogram box sheared along x.
    Matrix4x4f m;
    m.SetBasisColumns(Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); // y within [-1, 1]; x within y ± 1
    const int flags = kNonUniformScaleTransform;
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(0, 1.4f, 0), 0.5f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(0, 1.6f, 0), 0.5f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(0, 0, 1.6f), 0.5f)));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, flags, Sphere(Vector3f(0, 0, 1.4f), 0.5f)));
}

TEST(IsCapsuleInsideSphere, NeedsBothEndSpheresStrictlyInside)
{
    const Sphere sphere(Vector3f(0, 0, 0), 10.0f);
    const struct
    {
        Capsule capsule;
        bool inside;
    } cases[] = {
        {Capsule(Vector3f(0, 0, 0), Vector3f(9.9f, 0, 0), 0.0f), true},
        {Capsule(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 0.0f), false}, // end point on the surface
        {Capsule(Vector3f(-4, 0, 0), Vector3f(4, 0, 0), 5.9f), true},
        {Capsule(Vector3f(-4, 0, 0), Vector3f(4, 0, 0), 6.0f), false},
        {Capsule(Vector3f(0, 7, 0), Vector3f(0, -7, 0), 5.0f), false}, // each end reaches 12 from the centre
        {Capsule(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 11.0f), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, IsCapsuleInsideSphere(c.capsule, sphere)) << c.capsule.m_Radius << " " << c.capsule.m_End.x;
}

TEST(IntersectRayPlane, FacingFormIgnoresTheNegativeSide)
{
    const Plane floor(0, 1, 0, 0); // positive side up
    float t = -7.0f;
    const Ray fromAbove(Vector3f(0, 2, 0), Vector3f(0, -0.5f, 0));
    EXPECT_TRUE(IntersectRayPlane(fromAbove, floor, t));
    EXPECT_EQ(4.0f, t);
    EXPECT_TRUE(IntersectRayPlaneFacing(fromAbove, floor, t));
    EXPECT_EQ(4.0f, t);

    const Ray fromBelow(Vector3f(0, -2, 0), Vector3f(0, 1, 0));
    EXPECT_TRUE(IntersectRayPlane(fromBelow, floor, t));
    EXPECT_EQ(2.0f, t);
    EXPECT_FALSE(IntersectRayPlaneFacing(fromBelow, floor, t));

    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), floor, t));     // behind the origin
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(1, 1e-7f, 0)), floor, t)); // parallel
}

TEST(IntersectRayPlanesNearest, PicksTheClosestFacingPlane)
{
    const Plane planes[3] = {Plane(0, 0, 1, 5), Plane(0, 0, 1, 2), Plane(0, 0, -1, 1)};
    int index = 7;
    const Ray down(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    EXPECT_EQ(2.0f, IntersectRayPlanesNearest(down, planes, 3, index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(-1.0f, IntersectRayPlanesNearest(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), planes, 3, index));
    EXPECT_EQ(-1, index);
}

TEST(IntersectRayTriangle, HitsInsideAndMissesBehindOrParallel)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const Ray ray(Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1));
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayTriangle(ray, a, b, c, t));
    EXPECT_EQ(1.0f, t);
    EXPECT_TRUE(IntersectRayTriangle(ray, a, c, b)); // either winding
    const Vector3f up(0, 0, 2);
    EXPECT_FALSE(IntersectRayTriangle(ray, a + up, b + up, c + up, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(1, 0, 0)), a, b, c, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.75f, 0.75f, 1), Vector3f(0, 0, -1)), a, b, c, t)); // u + v > 1
    EXPECT_FALSE(IntersectRayTriangle(ray, a, b, Vector3f(2, 0, 0), t));                                // flat triangle
    EXPECT_EQ(1.0f, t);
}

TEST(TriangleArea, IsHalfTheCrossProduct)
{
    EXPECT_EQ(0.5f, TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)));
    EXPECT_EQ(6.0f, TriangleArea(Vector3f(1, 1, 1), Vector3f(4, 1, 1), Vector3f(1, 5, 1)));
}
}

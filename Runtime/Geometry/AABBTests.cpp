/*
 * Checks the box code against hand-worked values and against itself. The transform tests run the
 * direct method beside the corner methods, first on listed rotations and then on generated
 * matrices, so a slip in one route shows up as a disagreement. The remaining tests pin down
 * distance, corner order and the conversions between the two box forms.
 */
#include "Runtime/Geometry/AABB.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathTestUtilities.h"
#include "Runtime/Math/Quaternion.h"

using namespace MathTest;

namespace
{
Matrix4x4f RotationZ(float degrees, const Vector3f& translation = kVector3Zero, const Vector3f& scale = kVector3One)
{
    // A quaternion holds the sine and cosine of half the angle, hence 360 rather than 180: 90
    // degrees gives about 0.785 radians here.
    const float half = degrees * 3.14159265f / 360.0f;
    Matrix4x4f m;
    m.SetTranslationRotationScale(translation, Quaternionf(0, 0, std::sin(half), std::cos(half)), scale);
    return m;
}

TEST(TransformAABB, RotationsGiveTheListedExtents)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    const struct
    {
        float degrees;
        Vector3f extent;
    } cases[] = {{0.0f, Vector3f(1, 2, 3)}, {90.0f, Vector3f(2, 1, 3)}, {45.0f, Vector3f(2.1213203f, 2.1213203f, 3)}};
    // A quarter turn swaps the x and y extents. At 45 degrees both become (1 + 2) * 0.7071068 =
    // 2.1213203, and z stays 3 because it is the rotation axis.
    for (const auto& c : cases)
    {
        AABB fast, byCorners;
        TransformAABB(box, RotationZ(c.degrees), fast);
        TransformAABBByCorners(box, RotationZ(c.degrees), byCorners);
        ExpectVectorNear(c.extent, fast.m_Extent, 1e-5f);
        ExpectVectorNear(c.extent, byCorners.m_Extent, 1e-5f);
        ExpectVectorNear(kVector3Zero, fast.m_Center, 1e-6f);
    }
}

TEST(TransformAABB, AllThreeVariantsAgreeOnAffineMatrices)
{
    Lcg rng(7);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m;
        // Scale components may be negative, so mirroring matrices are covered too; the absolute
        // values in TransformAABB must keep the extent non-negative there.
        m.SetTranslationRotationScale(rng.NextVector(-10, 10), rng.NextRotation(), rng.NextVector(-3, 3));
        // Extents start at 0 to keep every generated box valid, since a negative half-size would
        // put min above max.
        const AABB box(rng.NextVector(-5, 5), rng.NextVector(0, 4));
        AABB fast, byCorners;
        TransformAABB(box, m, fast);
        TransformAABBByCorners(box, m, byCorners);
        MinMaxAABB minMax;
        TransformAABBCorners(MinMaxAABB(box), m, minMax);
        ExpectVectorNear(byCorners.m_Center, fast.m_Center, 1e-4f);
        ExpectVectorNear(byCorners.m_Extent, fast.m_Extent, 1e-4f);
        ExpectVectorNear(byCorners.GetMin(), minMax.m_Min, 1e-4f);
        ExpectVectorNear(byCorners.GetMax(), minMax.m_Max, 1e-4f);
    }
}

TEST(TransformAABB, IgnoresTheProjectiveRow)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    const AABB box(Vector3f(1, 2, -10), Vector3f(1, 1, 1));
    AABB result;
    TransformAABB(box, projection, result);
    ExpectVectorNear(projection.MultiplyPoint3(box.m_Center), result.m_Center, 1e-5f);
    // With a half-size of 1 on each axis, the row sum comes down to the size of the diagonal
    // entry. The translation column moves only the centre and must not enter the extent.
    EXPECT_NEAR(std::fabs(projection.Get(0, 0)), result.m_Extent.x, 1e-6f);
    EXPECT_NEAR(std::fabs(projection.Get(2, 2)), result.m_Extent.z, 1e-6f);
}

TEST(AABB, SqrDistanceIsZeroInsideAndOnTheSurface)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const struct
    {
        Vector3f point;
        float sqrDistance;
    } cases[] = {
        {Vector3f(0, 0, 0), 0}, {Vector3f(1, 0.5f, -1), 0}, {Vector3f(3, 0, 0), 4}, {Vector3f(-3, 0, 0), 4}, {Vector3f(2, -2, 3), 1 + 1 + 4}};
    // Exact comparison works because these inputs and their squares are small values that floats
    // hold exactly. The points at x = 3 and x = -3 both lie 2 beyond a face, giving 4.
    for (const auto& c : cases)
        EXPECT_EQ(c.sqrDistance, box.SqrDistance(c.point));
}

TEST(AABB, CornerOrdersOfTheTwoFormsDifferAtTwoThreeSixSeven)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    Vector3f centred[8], minMax[8];
    box.GetCorners(centred);
    MinMaxAABB(box).GetCorners(minMax);
    // Index 2 is (-1, 2, -3) in the bit order but (1, 2, -3) in the order that walks round the
    // face, so corner indices can't be carried from one form to the other.
    const Vector3f expectedCentred[8] = {{-1, -2, -3}, {1, -2, -3}, {-1, 2, -3}, {1, 2, -3}, {-1, -2, 3}, {1, -2, 3}, {-1, 2, 3}, {1, 2, 3}};
    const Vector3f expectedMinMax[8] = {{-1, -2, -3}, {1, -2, -3}, {1, 2, -3}, {-1, 2, -3}, {-1, -2, 3}, {1, -2, 3}, {1, 2, 3}, {-1, 2, 3}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(expectedCentred[i], centred[i]) << i;
        EXPECT_EQ(expectedMinMax[i], minMax[i]) << i;
    }
}

TEST(MinMaxAABB, GrowsFromEmptyAndConvertsToCentreAndExtent)
{
    MinMaxAABB bounds;
    EXPECT_EQ(kVector3Infinity, bounds.m_Min);
    EXPECT_EQ(-kVector3Infinity, bounds.m_Max);
    bounds.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.m_Min);
    EXPECT_EQ(Vector3f(1, 2, 3), bounds.m_Max);
    // Lowers min x and z and raises max y only, leaving min (-1, 2, 0) and max (1, 4, 3), whose
    // half-sum and half-difference are the centre and extent expected below.
    bounds.Encapsulate(Vector3f(-1, 4, 0));
    const AABB box(bounds);
    EXPECT_EQ(Vector3f(0, 3, 1.5f), box.m_Center);
    EXPECT_EQ(Vector3f(1, 1, 1.5f), box.m_Extent);
    EXPECT_EQ(Vector3f(-1, 2, 0), MinMaxAABB(box).m_Min);
    EXPECT_EQ(Vector3f(1, 4, 3), MinMaxAABB(box).m_Max);
    EXPECT_EQ(AABB(kVector3Zero, kVector3Zero), AABB::zero);
}
}

#include "Runtime/Geometry/Plane.h"
#include <gtest/gtest.h>

namespace
{
TEST(PrepareOptimizedPlanes, PacksGroupsAndRepeatsTheLastPlane)
{
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(1.0f + i, 10.0f + i, 20.0f + i, 30.0f + i);
    OptimizedPlaneGroup groups[2];
    ASSERT_EQ(8, PrepareOptimizedPlanes(planes, 5, groups));
    for (int i = 0; i < 8; ++i)
    {
        const Plane& expected = planes[i < 5 ? i : 4];
        const OptimizedPlaneGroup& g = groups[i / 4];
        EXPECT_EQ(expected.m_Normal.x, g.a[i % 4]) << i;
        EXPECT_EQ(expected.m_Normal.y, g.b[i % 4]) << i;
        EXPECT_EQ(expected.m_Normal.z, g.c[i % 4]) << i;
        EXPECT_EQ(expected.m_Distance, g.d[i % 4]) << i;
    }
    EXPECT_EQ(4, PrepareOptimizedPlanes(planes, 4, groups));
    EXPECT_EQ(0, PrepareOptimizedPlanes(planes, 0, groups));
}

TEST(IntersectSegmentPlane, FindsCrossingsWithinTheSegmentOnly)
{
    const Plane plane(0, 1, 0, -1); // y = 1
    Vector3f point(9, 9, 9);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(2, 4, 0), plane, point));
    EXPECT_EQ(Vector3f(0.5f, 1, 0), point);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 3, 0), plane, point)); // at the end point
    EXPECT_EQ(Vector3f(0, 1, 0), point);

    point = Vector3f(9, 9, 9);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 2, 0), Vector3f(0, 3, 0), plane, point)); // beyond the segment
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(5, 0, 0), plane, point)); // parallel
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Plane(1e-7f, 1, 0, 0), point));
    EXPECT_EQ(Vector3f(9, 9, 9), point);
}

TEST(DistanceOutsidePlanes, GivesTheNearestOutsideDistance)
{
    const Plane planes[3] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0)};
    EXPECT_EQ(3.0f, DistanceOutsidePlanes(Vector3f(-3, -5, 1), planes, 3));
    EXPECT_EQ(5.0f, DistanceOutsidePlanes(Vector3f(1, -5, 1), planes, 3));
    EXPECT_EQ(0.0f, DistanceOutsidePlanes(Vector3f(1, 2, 0), planes, 3));
    EXPECT_EQ(0.0f, DistanceOutsidePlanes(Vector3f(-1, -1, -1), planes, 0));
}
}

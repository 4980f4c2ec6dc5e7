// Contact manifolds against hand geometry: circles, polygons, rounded polygons and capsules, and
// edges with and without ghost vertices.
#include <cmath>
#include <gtest/gtest.h>
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"

namespace
{
const b2Pose kIdentity = b2Pose::Identity();

b2Pose At(float x, float y, float angle = 0.0f)
{
    return b2Pose(b2Vector(x, y), b2Rotation::FromAngle(angle));
}

b2CircleShape Circle(float radius, b2Vector centre = b2Vector(0.0f, 0.0f))
{
    b2CircleShape circle;
    circle.m_Centre = centre;
    circle.m_Radius = radius;
    return circle;
}

b2PolygonShape Segment(b2Vector a, b2Vector b, float radius)
{
    b2PolygonShape segment;
    segment.SetAsSegment(a, b);
    segment.m_Radius = radius;
    return segment;
}

b2EdgeShape Edge(b2Vector v1, b2Vector v2)
{
    b2EdgeShape edge;
    edge.Set(v1, v2);
    edge.m_Radius = 0.01f;
    return edge;
}

// A chain child: the edge with both neighbours.
b2EdgeShape ChainedEdge(b2Vector v0, b2Vector v1, b2Vector v2, b2Vector v3)
{
    b2EdgeShape edge = Edge(v1, v2);
    edge.m_Vertex0 = v0;
    edge.m_Vertex3 = v3;
    edge.m_HasVertex0 = 1;
    edge.m_HasVertex3 = 1;
    return edge;
}

void ExpectVector(b2Vector expected, b2Vector actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}
}

TEST(b2Manifolds, CirclesTouchUpToTheSumOfTheirRadii)
{
    const b2CircleShape a = Circle(0.5f);
    const b2CircleShape b = Circle(0.25f, b2Vector(0.1f, 0.0f));
    b2ContactManifold manifold;
    b2ManifoldCircleCircle(manifold, a, At(0.0f, 0.0f), b, At(0.65f, 0.0f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kCircles, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.1f, 0.0f), manifold.m_Points[0].m_LocalPoint);
    EXPECT_EQ(0u, manifold.m_Points[0].m_Key.Key());
    b2ManifoldCircleCircle(manifold, a, At(0.0f, 0.0f), b, At(0.6501f, 0.0f));
    EXPECT_EQ(0, manifold.m_PointCount);
}

TEST(b2Manifolds, ACircleAgainstAPolygonTakesTheSideOrTheVertexNearest)
{
    const b2PolygonShape box = b2_test::MakeBox(1.0f, 1.0f, 0.01f);
    b2ContactManifold manifold;
    // Centre inside: the side of largest separation (the top, side 2) and its midpoint.
    b2ManifoldPolygonCircle(manifold, box, kIdentity, Circle(0.25f), At(0.2f, 0.7f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalNormal);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalPoint);
    // Beyond the corner (1, 1), 0.5 from it: the normal from the vertex to the centre.
    b2ManifoldPolygonCircle(manifold, box, kIdentity, Circle(0.6f), At(1.3f, 1.4f));
    ASSERT_EQ(1, manifold.m_PointCount);
    ExpectVector(b2Vector(0.6f, 0.8f), manifold.m_LocalNormal);
    EXPECT_EQ(b2Vector(1.0f, 1.0f), manifold.m_LocalPoint);
    b2ManifoldPolygonCircle(manifold, box, kIdentity, Circle(0.48f), At(1.3f, 1.4f));
    EXPECT_EQ(0, manifold.m_PointCount);
    // Over the side's face, outside the box.
    b2ManifoldPolygonCircle(manifold, box, At(0.0f, 0.0f, 0.5f * b2_pi), Circle(0.5f), At(-1.3f, 0.2f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalNormal);
}

TEST(b2Manifolds, EqualBoxesFaceToFaceGiveTwoPointsOnTheReferenceFaceOfA)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    b2ContactManifold manifold;
    b2ManifoldPolygonPolygon(manifold, box, kIdentity, box, At(0.0f, 0.99f));
    ASSERT_EQ(2, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalNormal);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(b2FeatureKey::kFace, manifold.m_Points[i].m_Key.m_KindA);
        EXPECT_EQ(2, manifold.m_Points[i].m_Key.m_IndexA);
    }
}

TEST(b2Manifolds, WithBAsReferenceTheKindIsFaceBAndKeysAreExchanged)
{
    // A diamond's top corner in a wide flat box: B's face separates far more than any of A's.
    const b2PolygonShape diamond = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2PolygonShape plank = b2_test::MakeBox(2.0f, 0.5f, 0.01f);
    const float top = 0.5f * std::sqrt(2.0f);
    b2ContactManifold manifold;
    const b2Pose poseA = At(0.0f, 0.0f, 0.25f * b2_pi);
    const b2Pose poseB = At(0.0f, top + 0.45f);
    b2ManifoldPolygonPolygon(manifold, diamond, poseA, plank, poseB);
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceB, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, -1.0f), manifold.m_LocalNormal);
    const b2FeatureKey key = manifold.m_Points[0].m_Key;
    EXPECT_EQ(2, key.m_IndexA);
    EXPECT_EQ(b2FeatureKey::kVertex, key.m_KindA);
    EXPECT_EQ(0, key.m_IndexB);
    EXPECT_EQ(b2FeatureKey::kFace, key.m_KindB);
    ExpectVector(b2Vector(0.5f, 0.5f), manifold.m_Points[0].m_LocalPoint);

    b2WorldContactPoints points;
    b2BuildWorldContactPoints(points, manifold, poseA, 0.01f, poseB, 0.01f);
    ExpectVector(b2Vector(0.0f, 1.0f), points.m_Normal);
    EXPECT_NEAR(-0.07f, points.m_Separations[0], 1e-5f);
    ExpectVector(b2Vector(0.0f, top - 0.025f), points.m_Points[0]);
}

// A face of B is the reference only when it separates the pair by more than the face tolerance
// beyond A's best face: a slightly tilted A under a level B leaves B's face ahead by less than
// the tolerance at 0.02 rad and by more at 0.05 rad.
TEST(b2Manifolds, BsFaceIsTheReferenceOnlyBeyondTheFaceTolerance)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    struct Case
    {
        float tilt;
        bool beyondTolerance;
        b2ContactManifold::Kind kind;
    };
    for (const Case& c : {Case{0.02f, false, b2ContactManifold::kFaceA}, Case{0.05f, true, b2ContactManifold::kFaceB}})
    {
        SCOPED_TRACE(c.tilt);
        const b2Pose poseA = At(0.0f, 0.0f, c.tilt);
        const b2Pose poseB = At(0.0f, 0.99f);
        int32_t face = 0;
        const float ahead = b2MaxSeparation(face, box, poseB, box, poseA) - b2MaxSeparation(face, box, poseA, box, poseB);
        ASSERT_GT(ahead, 0.0f);
        ASSERT_EQ(c.beyondTolerance, ahead > b2_faceChoiceTolerance) << ahead;
        b2ContactManifold manifold;
        b2ManifoldPolygonPolygon(manifold, box, poseA, box, poseB);
        ASSERT_GT(manifold.m_PointCount, 0);
        EXPECT_EQ(c.kind, manifold.m_Kind);
    }
}

TEST(b2Manifolds, WorldPointsLieHalfwayBetweenTheSurfaces)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2PolygonShape triangle = b2_test::MakePolygon({{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 1.0f}}, 0.01f);
    const b2PolygonShape capsule = Segment(b2Vector(-0.5f, 0.0f), b2Vector(0.5f, 0.0f), 0.25f);
    struct Case
    {
        const char* name;
        const b2PolygonShape& b;
        b2Pose poseB;
        bool rounded;
        int32_t points;
        // Of each point, by hand: the gap between the surfaces (skins and radii included) and the
        // height midway between them.
        float separation;
        float middle;
    };
    const Case cases[] = {
        {"boxes overlapping by 0.01", box, At(0.0f, 0.99f), false, 2, -0.03f, 0.495f},
        {"boxes 0.018 apart", box, At(0.1f, 1.018f), false, 2, -0.002f, 0.509f},
        {"boxes 0.025 apart", box, At(0.0f, 1.025f), false, 0, 0.0f, 0.0f},
        {"triangle sunk 0.004", triangle, At(0.0f, 0.496f), false, 2, -0.024f, 0.498f},
        {"rounded boxes overlapping", box, At(0.0f, 0.99f), true, 2, -0.03f, 0.495f},
        {"capsule sunk 0.01 into the skin", capsule, At(0.0f, 0.75f), true, 2, -0.01f, 0.505f},
        {"capsule 0.05 above", capsule, At(0.0f, 0.81f), true, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2ContactManifold manifold;
        if (c.rounded)
            b2ManifoldRoundedPolygons(manifold, box, kIdentity, c.b, c.poseB);
        else
            b2ManifoldPolygonPolygon(manifold, box, kIdentity, c.b, c.poseB);
        ASSERT_EQ(c.points, manifold.m_PointCount);
        if (c.points == 0)
            continue;
        b2WorldContactPoints points;
        b2BuildWorldContactPoints(points, manifold, kIdentity, box.m_Radius, c.poseB, c.b.m_Radius);
        ExpectVector(b2Vector(0.0f, 1.0f), points.m_Normal);
        for (int32_t i = 0; i < c.points; ++i)
        {
            EXPECT_NEAR(c.separation, points.m_Separations[i], 1e-5f) << i;
            EXPECT_NEAR(c.middle, points.m_Points[i].y, 1e-5f) << i;
            EXPECT_LT(points.m_Separations[i], 0.0f);
        }
    }
}

TEST(b2Manifolds, CapsulesEndToEndFallBackToTheNearestEnds)
{
    const b2PolygonShape left = Segment(b2Vector(-1.0f, 0.0f), b2Vector(0.0f, 0.0f), 0.5f);
    const b2PolygonShape right = Segment(b2Vector(0.0f, 0.0f), b2Vector(1.0f, 0.0f), 0.5f);
    b2ContactManifold manifold;
    b2ManifoldRoundedPolygons(manifold, left, kIdentity, right, At(0.8f, 0.0f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kCircles, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, 0.0f), manifold.m_LocalPoint);
    EXPECT_EQ(b2Vector(0.0f, 0.0f), manifold.m_Points[0].m_LocalPoint);
    b2WorldContactPoints points;
    b2BuildWorldContactPoints(points, manifold, kIdentity, 0.5f, At(0.8f, 0.0f), 0.5f);
    ExpectVector(b2Vector(1.0f, 0.0f), points.m_Normal);
    ExpectVector(b2Vector(0.4f, 0.0f), points.m_Points[0]);
    EXPECT_NEAR(-0.2f, points.m_Separations[0], 1e-6f);

    b2ManifoldRoundedPolygons(manifold, left, kIdentity, right, At(1.01f, 0.0f));
    EXPECT_EQ(0, manifold.m_PointCount);
}

TEST(b2Manifolds, AnEdgeLeavesACirclePastItsJointToTheNextEdge)
{
    const b2Vector v0(-4.0f, 0.0f), v1(-2.0f, 0.0f), v2(0.0f, 0.0f), v3(2.0f, 0.0f), v4(4.0f, 0.0f);
    const b2EdgeShape first = ChainedEdge(v0, v1, v2, v3);
    const b2EdgeShape second = ChainedEdge(v1, v2, v3, v4);
    const b2CircleShape circle = Circle(0.5f);
    b2ContactManifold manifold;
    b2ManifoldEdgeCircle(manifold, first, kIdentity, circle, At(0.1f, 0.3f));
    EXPECT_EQ(0, manifold.m_PointCount);
    b2ManifoldEdgeCircle(manifold, second, kIdentity, circle, At(0.1f, 0.3f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalNormal);

    // A lone edge: the ends by index, the face from either side towards the circle.
    const b2EdgeShape lone = Edge(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f));
    struct Case
    {
        b2Vector centre;
        int32_t kind;
        uint8_t indexA;
        b2Vector localPoint;
        b2Vector normal;
    };
    const Case cases[] = {
        {{-1.2f, 0.1f}, b2ContactManifold::kCircles, 0, {-1.0f, 0.0f}, {0.0f, 0.0f}},
        {{1.2f, -0.1f}, b2ContactManifold::kCircles, 1, {1.0f, 0.0f}, {0.0f, 0.0f}},
        {{0.3f, 0.3f}, b2ContactManifold::kFaceA, 0, {-1.0f, 0.0f}, {0.0f, 1.0f}},
        {{0.3f, -0.3f}, b2ContactManifold::kFaceA, 0, {-1.0f, 0.0f}, {0.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.centre.x << ", " << c.centre.y);
        b2ManifoldEdgeCircle(manifold, lone, kIdentity, circle, At(c.centre.x, c.centre.y));
        ASSERT_EQ(1, manifold.m_PointCount);
        EXPECT_EQ(c.kind, manifold.m_Kind);
        EXPECT_EQ(c.indexA, manifold.m_Points[0].m_Key.m_IndexA);
        EXPECT_EQ(c.localPoint, manifold.m_LocalPoint);
        EXPECT_EQ(c.normal, manifold.m_LocalNormal);
    }
    b2ManifoldEdgeCircle(manifold, lone, kIdentity, circle, At(0.0f, 0.52f));
    EXPECT_EQ(0, manifold.m_PointCount);
}

TEST(b2Manifolds, APolygonOnAnEdgeTakesTheNormalItsGhostsAllow)
{
    // Edges running right to left, so that normal1 is (0, 1).
    const b2Vector v0(4.0f, 0.0f), v1(2.0f, 0.0f), v2(0.0f, 0.0f), v3(-2.0f, 0.0f);
    const b2EdgeShape chained = ChainedEdge(v0, v1, v2, v3);
    const b2EdgeShape lone = Edge(v1, v2);
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    b2ContactManifold manifold;

    // Tilted by 20°, its lowest corner 0.005 into the edge: on a chain the normal is held to
    // normal1.
    const float tilt = 20.0f * 0.017453292f;
    const float low = 0.5f * (std::cos(tilt) + std::sin(tilt));
    b2ManifoldEdgePolygon(manifold, chained, kIdentity, box, At(1.0f, low - 0.005f, tilt));
    ASSERT_GE(manifold.m_PointCount, 1);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, 1.0f), manifold.m_LocalNormal);

    // Behind a lone edge: the back normal.
    b2ManifoldEdgePolygon(manifold, lone, kIdentity, box, At(1.0f, -0.49f));
    ASSERT_EQ(2, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, -1.0f), manifold.m_LocalNormal);

    // Flat on the edge the two separations are equal and the edge's axis wins; an edge poking
    // into the box's bottom from below separates far less than the box's own face, which wins.
    b2ManifoldEdgePolygon(manifold, lone, kIdentity, box, At(1.0f, 0.49f));
    ASSERT_EQ(2, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceA, manifold.m_Kind);
    const b2EdgeShape post = Edge(b2Vector(0.0f, -1.0f), b2Vector(0.0f, 0.0f));
    b2ManifoldEdgePolygon(manifold, post, kIdentity, box, At(0.0f, 0.49f));
    ASSERT_EQ(1, manifold.m_PointCount);
    EXPECT_EQ(b2ContactManifold::kFaceB, manifold.m_Kind);
    EXPECT_EQ(b2Vector(0.0f, -1.0f), manifold.m_LocalNormal);
    // The edge's end, keyed with the box's face and then exchanged.
    EXPECT_EQ(b2FeatureKey::kFace, manifold.m_Points[0].m_Key.m_KindA);
    EXPECT_EQ(b2FeatureKey::kVertex, manifold.m_Points[0].m_Key.m_KindB);
    EXPECT_EQ(b2Vector(0.0f, 0.0f), manifold.m_Points[0].m_LocalPoint);

    // The radius is the sum of both: a box of radius 0.05 touches from 0.06 away.
    const b2PolygonShape thick = b2_test::MakeBox(0.5f, 0.5f, 0.05f);
    b2ManifoldEdgePolygon(manifold, lone, kIdentity, thick, At(1.0f, 0.555f));
    EXPECT_EQ(2, manifold.m_PointCount);
    b2ManifoldEdgePolygon(manifold, lone, kIdentity, thick, At(1.0f, 0.565f));
    EXPECT_EQ(0, manifold.m_PointCount);
}

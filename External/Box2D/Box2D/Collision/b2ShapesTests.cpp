// The 2D shapes against hand geometry: mass, centroid and inertia, point tests, ray casts and
// bounds, thin and rounded.
#include <cmath>
#include <gtest/gtest.h>
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include "External/Box2D/Box2D/Common/b2Settings.h"

namespace
{
// Places shapes without shift or turn, so the world coordinates in these tests are also the
// shapes' local ones.
const b2Pose kIdentity = b2Pose::Identity();

b2CircleShape MakeCircle(b2Vector centre, float radius)
{
    b2CircleShape circle;
    circle.m_Centre = centre;
    circle.m_Radius = radius;
    return circle;
}

b2CapsuleShape MakeCapsule(b2Vector p1, b2Vector p2, float radius)
{
    b2CapsuleShape capsule;
    capsule.m_P1 = p1;
    capsule.m_P2 = p2;
    capsule.m_Radius = radius;
    return capsule;
}

b2EdgeShape MakeEdge(b2Vector a, b2Vector b, float radius)
{
    b2EdgeShape edge;
    edge.Set(a, b);
    edge.m_Radius = radius;
    return edge;
}

// The tolerance is relative above 1 and absolute below it: an expected 18 allows an error of
// 0.00018, an expected 0 still allows 0.00001. A purely relative tolerance would demand exact
// zeros.
void ExpectNear(float expected, float actual, const char* what)
{
    EXPECT_NEAR(expected, actual, 1e-5f * std::fmax(1.0f, std::fabs(expected))) << what;
}

// A ray cast that must hit, with its fraction and normal.
void ExpectHit(const b2Shape& shape, const b2Pose& pose, b2Vector start, b2Vector end, float fraction, b2Vector normal)
{
    // The assertion leaves only this helper when the ray misses, so the values of an unfilled hit
    // are not compared, while the calling test goes on with its next ray.
    b2RayHit hit{};
    ASSERT_TRUE(shape.CastRay(hit, b2RayQuery{start, end, 1.0f}, pose, 0));
    ExpectNear(fraction, hit.m_Fraction, "fraction");
    ExpectNear(normal.x, hit.m_Normal.x, "normal x");
    ExpectNear(normal.y, hit.m_Normal.y, "normal y");
}

// For rays where only hit or miss matters; the hit itself is dropped. The maximum fraction can be
// lowered to cut the ray short of its end.
bool Hits(const b2Shape& shape, const b2Pose& pose, b2Vector start, b2Vector end, float maxFraction = 1.0f)
{
    b2RayHit hit{};
    return shape.CastRay(hit, b2RayQuery{start, end, maxFraction}, pose, 0);
}
}

TEST(b2Shapes, MassCentroidAndInertiaMatchHandGeometry)
{
    const float pi = 3.1415927f;
    // The centre lies off the origin on purpose: |c|² = 1 + 4 = 5 enters the inertia, so an
    // inertia taken about the centre instead of the origin would fail.
    const b2CircleShape circle = MakeCircle(b2Vector(1.0f, 2.0f), 0.5f);
    const b2CapsuleShape capsule = MakeCapsule(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f), 0.5f);
    // Both ends coincide, so the expected row repeats the circle's numbers and the segment's
    // length of zero must not upset the result.
    const b2CapsuleShape pointCapsule = MakeCapsule(b2Vector(1.0f, 2.0f), b2Vector(1.0f, 2.0f), 0.5f);
    // The one shape tested at a density other than 1: area 1 at density 2 gives mass 2, which
    // tells a mass apart from an area.
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2PolygonShape shiftedBox = b2_test::MakeBox(1.0f, 0.5f, 0.01f, b2Vector(3.0f, 0.0f));
    const b2PolygonShape triangle = b2_test::MakePolygon({{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 3.0f}}, 0.01f);
    // An edge has no area and so no mass or inertia, yet its centre is still expected at the
    // midpoint (1, 2).
    const b2EdgeShape edge = MakeEdge(b2Vector(0.0f, 0.0f), b2Vector(2.0f, 4.0f), 0.01f);
    struct Case
    {
        const char* name;
        // A reference, because the base class is abstract and the rows mix shape classes. The
        // shapes are locals declared before the table and outlive it.
        const b2Shape& shape;
        float density;
        float mass;
        b2Vector centre;
        float inertia;
        float area;
    };
    const float circleMass = pi * 0.25f;
    const Case cases[] = {
        // m (r²/2 + |c|²)
        {"circle", circle, 1.0f, circleMass, {1.0f, 2.0f}, circleMass * (0.125f + 5.0f), circleMass},
        // rectangle 2rL with (L² + r²)/12, caps πr² with (L²/4 + r²/2)
        {"capsule", capsule, 1.0f, 2.0f + circleMass, {0.0f, 0.0f}, 2.0f * 4.25f / 12.0f + circleMass * 1.125f, 2.0f + circleMass},
        {"zero-length capsule", pointCapsule, 1.0f, circleMass, {1.0f, 2.0f}, circleMass * (0.125f + 5.0f), circleMass},
        // m (w² + h²)/12
        {"unit box", box, 2.0f, 2.0f, {0.0f, 0.0f}, 2.0f * 2.0f / 12.0f, 1.0f},
        // 2 x 1 box about (3, 0): m (4 + 1)/12 + m·9
        {"shifted box", shiftedBox, 1.0f, 2.0f, {3.0f, 0.0f}, 2.0f * 5.0f / 12.0f + 18.0f, 2.0f},
        // right triangle with legs 3: ∫(x² + y²) dA = 2 · 3·3³/12 about the right angle
        {"triangle", triangle, 1.0f, 4.5f, {1.0f, 1.0f}, 13.5f, 4.5f},
        {"edge", edge, 1.0f, 0.0f, {1.0f, 2.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Names the row in each failure message, since the expectations below are shared by all
        // shapes.
        SCOPED_TRACE(c.name);
        b2ShapeMassData mass{};
        c.shape.ComputeMassData(mass, c.density);
        ExpectNear(c.mass, mass.m_Mass, "mass");
        ExpectNear(c.area, mass.m_Area, "area");
        ExpectNear(c.centre.x, mass.m_Centre.x, "centre x");
        ExpectNear(c.centre.y, mass.m_Centre.y, "centre y");
        ExpectNear(c.inertia, mass.m_Inertia, "inertia");
        EXPECT_EQ(1, c.shape.ChildCount());
    }
}

TEST(b2Shapes, CirclesAndCapsulesHitFromOutsideOnly)
{
    const b2CircleShape circle = MakeCircle(b2Vector(0.0f, 0.0f), 1.0f);
    // The ray is 6 long and meets the circle at x = -1 after 2, hence 2/6.
    ExpectHit(circle, kIdentity, {-3.0f, 0.0f}, {3.0f, 0.0f}, 1.0f / 3.0f, {-1.0f, 0.0f});
    // Starts inside the circle; leaving it must not count as a hit.
    EXPECT_FALSE(Hits(circle, kIdentity, {0.5f, 0.0f}, {3.0f, 0.0f}));
    // The entry at 1/3 lies beyond the maximum fraction of 0.3.
    EXPECT_FALSE(Hits(circle, kIdentity, {-3.0f, 0.0f}, {3.0f, 0.0f}, 0.3f));
    // A ray of no length has no direction and must report a miss.
    EXPECT_FALSE(Hits(circle, kIdentity, {-3.0f, 0.0f}, {-3.0f, 0.0f}));

    const b2CapsuleShape capsule = MakeCapsule(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f), 0.5f);
    // A side from either side: that side's outward normal.
    ExpectHit(capsule, kIdentity, {0.0f, 2.0f}, {0.0f, -2.0f}, 0.375f, {0.0f, 1.0f});
    // From y = -2 the lower side at y = -0.5 is reached after 1.5 of 4, which is 0.375.
    ExpectHit(capsule, kIdentity, {0.3f, -2.0f}, {0.3f, 2.0f}, 0.375f, {0.0f, -1.0f});
    // Along the axis: the nearer cap, the normal from its centre to the hit point.
    ExpectHit(capsule, kIdentity, {4.0f, 0.0f}, {-4.0f, 0.0f}, 0.3125f, {1.0f, 0.0f});
    // The left cap ends at x = -1.5, so the ray from -4 covers 2.5 of its 8 units.
    ExpectHit(capsule, kIdentity, {-4.0f, 0.0f}, {4.0f, 0.0f}, 0.3125f, {-1.0f, 0.0f});
    // Inside: no hit, not even on the way out.
    EXPECT_FALSE(Hits(capsule, kIdentity, {0.9f, 0.2f}, {5.0f, 0.2f}));
    // Starts 0.2 from the left cap's centre, so inside the cap but off the segment itself.
    EXPECT_FALSE(Hits(capsule, kIdentity, {-1.2f, 0.0f}, {-5.0f, 0.0f}));

    // Turned a quarter and moved to (5, 5): the axis runs along y.
    const b2Pose turned(b2Vector(5.0f, 5.0f), b2Rotation(1.0f, 0.0f));
    // The side facing the ray is now at x = 5.5: 1.5 of 4 units. The normal must come back in
    // world space, not in the capsule's frame.
    ExpectHit(capsule, turned, {7.0f, 5.0f}, {3.0f, 5.0f}, 0.375f, {1.0f, 0.0f});
    // The upper cap ends at y = 5 + 1 + 0.5 = 6.5, so the ray from 9 travels 2.5 of 8.
    ExpectHit(capsule, turned, {5.0f, 9.0f}, {5.0f, 1.0f}, 0.3125f, {0.0f, 1.0f});
    // The cap's centre is at (5, 6): the first point is 0.4 from it and inside, the second 0.6 and
    // outside the radius of 0.5.
    EXPECT_TRUE(capsule.ContainsPoint(turned, {5.4f, 6.0f}));
    EXPECT_FALSE(capsule.ContainsPoint(turned, {5.0f, 6.6f}));
}

TEST(b2Shapes, APolygonWithTheContactOffsetAsRadiusIsThin)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    EXPECT_FALSE(box.IsRounded());
    // The ray stops at the bare side x = -0.5, 1.5 of 4 units along. Had the skin counted, it
    // would stop at -0.51 with a fraction of 0.3725.
    ExpectHit(box, kIdentity, {-2.0f, 0.0f}, {2.0f, 0.0f}, 0.375f, {-1.0f, 0.0f});
    ExpectHit(box, kIdentity, {0.2f, 3.0f}, {0.2f, -1.0f}, 0.625f, {0.0f, 1.0f});
    // From the inside there is no hit, as with circles and capsules.
    EXPECT_FALSE(Hits(box, kIdentity, {0.0f, 0.0f}, {2.0f, 0.0f}));
    EXPECT_FALSE(Hits(box, kIdentity, {-2.0f, 0.6f}, {2.0f, 0.6f}));
    // The corner itself belongs to the box: points on the boundary are inside.
    EXPECT_TRUE(box.ContainsPoint(kIdentity, {0.5f, 0.5f}));
    // This point lies within the skin, which ends at 0.51, but a thin polygon's point test ignores
    // the skin.
    EXPECT_FALSE(box.ContainsPoint(kIdentity, {0.505f, 0.0f}));
    b2Bounds bounds;
    // With grow set the bounds take in the skin, 0.5 + 0.01; without it they fit the vertices
    // exactly.
    box.ComputeBounds(bounds, kIdentity, 0, true);
    EXPECT_FLOAT_EQ(-0.51f, bounds.lower.x);
    EXPECT_FLOAT_EQ(0.51f, bounds.upper.y);
    box.ComputeBounds(bounds, kIdentity, 0, false);
    EXPECT_FLOAT_EQ(-0.5f, bounds.lower.x);

    // Turned by 90° about (10, 0): the normal turns with it.
    const b2Pose turned(b2Vector(10.0f, 0.0f), b2Rotation(1.0f, 0.0f));
    // The square covers the same area after the turn, so the ray meets y = -0.5 after 1.5 of 4
    // units; only the normal shows whether the pose's rotation was applied.
    ExpectHit(box, turned, {10.0f, -2.0f}, {10.0f, 2.0f}, 0.375f, {0.0f, -1.0f});
}

TEST(b2Shapes, APolygonWithALargerRadiusIsRoundedByTheExcess)
{
    // The contact offset takes 0.01 of the radius, which leaves 0.5 of rounding: the outline runs
    // from -1 to 1 on each axis.
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.51f);
    EXPECT_TRUE(box.IsRounded());
    EXPECT_FLOAT_EQ(0.5f, box.BoundsRadius());
    struct PointCase
    {
        b2Vector point;
        bool inside;
    };
    // Above the top side the limit is 0.5 + 0.5 = 1, between 0.99 and 1.01. On the diagonal,
    // (0.86, 0.86) is 0.36·√2 ≈ 0.509 from the corner and just outside. The centre is checked too,
    // as it must count as inside even though the rounding is built from capsules along the sides.
    const PointCase points[] = {
        {{0.0f, 0.99f}, true},
        {{0.0f, 1.01f}, false},
        {{-0.99f, 0.0f}, true},
        // 0.495 from the corner (0.5, 0.5), in front of the right side first.
        {{0.85f, 0.85f}, true},
        {{0.86f, 0.86f}, false},
        {{0.0f, 0.0f}, true},
    };
    for (const PointCase& c : points)
        EXPECT_EQ(c.inside, box.ContainsPoint(kIdentity, c.point)) << c.point.x << ", " << c.point.y;
    // The nearest of the side capsules of radius 0.5.
    ExpectHit(box, kIdentity, {-2.0f, 0.0f}, {2.0f, 0.0f}, 0.25f, {-1.0f, 0.0f});
    // The rounded top is at y = 1, so the ray from 3 travels 2 of its 6 units.
    ExpectHit(box, kIdentity, {0.1f, 3.0f}, {0.1f, -3.0f}, 2.0f / 6.0f, {0.0f, 1.0f});
    b2Bounds bounds;
    // Growth uses the rounding alone; with the whole radius the bounds would reach 1.01.
    box.ComputeBounds(bounds, kIdentity, 0, true);
    EXPECT_FLOAT_EQ(-1.0f, bounds.lower.x);
    EXPECT_FLOAT_EQ(1.0f, bounds.upper.y);
}

TEST(b2Shapes, AThinEdgeIsHitOnlyWhenCrossedStrictly)
{
    const b2EdgeShape edge = MakeEdge(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f), 0.01f);
    // The fraction and normal are read only in rows that expect a hit; the other rows fill them
    // with zeros.
    struct Case
    {
        b2Vector start, end;
        float maxFraction;
        bool hit;
        float fraction;
        b2Vector normal;
    };
    // The normal faces the side the ray comes from, so the first two rows expect opposite normals
    // from the same edge. The last two rows show the limit is inclusive: a crossing at 0.5 is
    // refused at 0.4 and accepted at 0.5.
    const Case cases[] = {
        {{0.0f, 1.0f}, {0.0f, -1.0f}, 1.0f, true, 0.5f, {0.0f, 1.0f}},
        {{0.5f, -1.0f}, {0.5f, 3.0f}, 1.0f, true, 0.25f, {0.0f, -1.0f}},
        // Ending on the edge, starting on it, or running beside it: no crossing.
        {{0.0f, 1.0f}, {0.0f, 0.0f}, 1.0f, false, 0.0f, {0.0f, 0.0f}},
        {{0.0f, 0.0f}, {0.0f, 1.0f}, 1.0f, false, 0.0f, {0.0f, 0.0f}},
        {{-2.0f, 0.0f}, {2.0f, 0.0f}, 1.0f, false, 0.0f, {0.0f, 0.0f}},
        {{2.0f, 1.0f}, {2.0f, -1.0f}, 1.0f, false, 0.0f, {0.0f, 0.0f}},
        // Beyond the maximum fraction.
        {{0.0f, 1.0f}, {0.0f, -1.0f}, 0.4f, false, 0.0f, {0.0f, 0.0f}},
        {{0.0f, 1.0f}, {0.0f, -1.0f}, 0.5f, true, 0.5f, {0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << ", " << c.start.y << " to " << c.end.x << ", " << c.end.y);
        b2RayHit hit{};
        // An assertion rather than an expectation, so a wrong row ends the test before its hit is
        // examined.
        ASSERT_EQ(c.hit, edge.CastRay(hit, b2RayQuery{c.start, c.end, c.maxFraction}, kIdentity, 0));
        if (c.hit)
        {
            ExpectNear(c.fraction, hit.m_Fraction, "fraction");
            ExpectNear(c.normal.x, hit.m_Normal.x, "normal x");
            ExpectNear(c.normal.y, hit.m_Normal.y, "normal y");
        }
    }
    // The skin counts as inside; bounds grow by it.
    EXPECT_TRUE(edge.ContainsPoint(kIdentity, {0.0f, 0.01f}));
    // The skin ends 0.01 from the segment. Unlike a thin polygon's, an edge's point test does
    // include it.
    EXPECT_FALSE(edge.ContainsPoint(kIdentity, {0.0f, 0.02f}));
    b2Bounds bounds;
    edge.ComputeBounds(bounds, kIdentity, 0, true);
    EXPECT_FLOAT_EQ(-0.01f, bounds.lower.y);

    // A rounded edge is a capsule of the excess.
    const b2EdgeShape rounded = MakeEdge(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f), 0.26f);
    // 0.26 less the offset of 0.01 gives a capsule of radius 0.25, met at y = 0.25 after 0.75 of 2
    // units.
    ExpectHit(rounded, kIdentity, {0.0f, 1.0f}, {0.0f, -1.0f}, 0.375f, {0.0f, 1.0f});
}

TEST(b2Shapes, DuplicatesArePoolCopiesOfTheirClassSize)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    // The radius differs from the contact offset a new shape starts with, so a copy that merely
    // kept its default would be noticed.
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 2.0f, 0.3f);
    b2Shape* copy = box.Duplicate(pool);
    ASSERT_EQ(b2Shape::kPolygon, copy->m_Kind);
    const b2PolygonShape& polygon = *static_cast<b2PolygonShape*>(copy);
    // Exact comparison is right here, because a copy carries the same values and computes nothing.
    EXPECT_EQ(0.3f, polygon.m_Radius);
    EXPECT_EQ(4, polygon.m_Count);
    EXPECT_EQ(box.m_Vertices[2], polygon.m_Vertices[2]);
    EXPECT_EQ(box.m_Normals[3], polygon.m_Normals[3]);
    // From here on the polygon reference must not be used and the old pointer serves only as an
    // address to compare.
    b2Shape::Destroy(copy, pool);
    // The block went back to its class: the next copy of that class takes it, one of another
    // class does not.
    b2Shape* circle = MakeCircle(b2Vector(0.0f, 0.0f), 1.0f).Duplicate(pool);
    // The circle has to be taken before the next polygon: were the freed block open to its class,
    // the circle would be the one to get it.
    EXPECT_NE(static_cast<void*>(copy), static_cast<void*>(circle));
    EXPECT_EQ(static_cast<void*>(copy), static_cast<void*>(box.Duplicate(pool)));
}

TEST(b2Shapes, AChainsChildrenAreEdgesWithTheirNeighboursAsGhosts)
{
    // The chain only borrows this array, so it has to stay alive for as long as the chain is used.
    const b2Vector vertices[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}};
    b2EdgeChainShape chain;
    chain.m_Vertices = vertices;
    chain.m_Count = 4;
    // Only the neighbour before the chain is set. The end after it stays without one, which the
    // last child must reflect.
    chain.m_PrevVertex = b2Vector(-1.0f, 0.0f);
    chain.m_HasPrevVertex = 1;
    EXPECT_EQ(3, chain.ChildCount());
    // One edge is filled twice, so a flag left over from the first child would show in the second.
    b2EdgeShape edge;
    // The first child's neighbour before comes from the chain's own ghost vertex, the one after
    // from the array.
    chain.GetChildSegment(edge, 0);
    EXPECT_EQ(b2Vector(-1.0f, 0.0f), edge.m_Vertex0);
    EXPECT_EQ(1, edge.m_HasVertex0);
    EXPECT_EQ(vertices[2], edge.m_Vertex3);
    EXPECT_EQ(1, edge.m_HasVertex3);
    // The last child runs from vertex 2 to vertex 3; its neighbour before is an ordinary chain
    // vertex.
    chain.GetChildSegment(edge, 2);
    EXPECT_EQ(vertices[1], edge.m_Vertex0);
    EXPECT_EQ(vertices[2], edge.m_Vertex1);
    EXPECT_EQ(vertices[3], edge.m_Vertex2);
    // This flag was 1 for the first child and must be cleared now, as nothing follows the chain.
    EXPECT_EQ(0, edge.m_HasVertex3);
    b2ShapeMassData mass{};
    // The density is not zero, so the zero mass comes from the chain and not from the factor.
    chain.ComputeMassData(mass, 5.0f);
    EXPECT_EQ(0.0f, mass.m_Mass);
}

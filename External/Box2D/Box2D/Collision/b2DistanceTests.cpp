// GJK distance and overlap, and the time of impact, against hand geometry; none of the narrow
// phase allocates.
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include "External/Box2D/Box2D/Collision/b2Distance.h"
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"
#include "External/Box2D/Box2D/Collision/b2ShapeTestSupport.h"
#include "External/Box2D/Box2D/Collision/b2TimeOfImpact.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"

namespace
{
b2Pose At(float x, float y, float angle = 0.0f)
{
    return b2Pose(b2Vector(x, y), b2Rotation::FromAngle(angle));
}

b2CircleShape Circle(float radius)
{
    b2CircleShape circle;
    circle.m_Centre = b2Vector(0.0f, 0.0f);
    circle.m_Radius = radius;
    return circle;
}

// Uses child 0 of both shapes, which must outlive the query because its proxies may point into
// them.
b2DistanceQuery Query(const b2Shape& a, const b2Pose& poseA, const b2Shape& b, const b2Pose& poseB, bool useRadii)
{
    b2DistanceQuery query;
    SetFromShape(query.m_ProxyA, a, 0);
    SetFromShape(query.m_ProxyB, b, 0);
    query.m_PoseA = poseA;
    query.m_PoseB = poseB;
    query.m_UseRadii = useRadii;
    return query;
}

// The cache is read and rewritten, so a second call with the same one starts warm.
b2DistanceResult Distance(const b2DistanceQuery& query, b2GjkCache& cache)
{
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    return result;
}

// A body's sweep without rotation from one centre to another.
b2MotionSweep Sweep(b2Vector from, b2Vector to, float startAngle = 0.0f, float angle = 0.0f)
{
    return b2MotionSweep{b2Vector(0.0f, 0.0f), from, to, startAngle, angle, 0.0f};
}

// Covers the whole step, fractions 0 to 1, for child 0 of both shapes.
b2ImpactResult Impact(const b2Shape& a, const b2MotionSweep& sweepA, const b2Shape& b, const b2MotionSweep& sweepB)
{
    b2ImpactQuery query;
    SetFromShape(query.m_ProxyA, a, 0);
    SetFromShape(query.m_ProxyB, b, 0);
    query.m_SweepA = sweepA;
    query.m_SweepB = sweepB;
    query.m_MaxFraction = 1.0f;
    b2ImpactResult result;
    b2SweepImpactTime(result, query);
    return result;
}
}

TEST(b2GjkDistance, TwoCirclesTakeOneIteration)
{
    const b2CircleShape a = Circle(0.5f);
    const b2CircleShape b = Circle(0.25f);
    b2GjkCache cache{};
    // The centres are 5 apart along (0.6, 0.8). Less both radii that is 4.25; A's point moves 0.5
    // along it to (0.3, 0.4) and B's moves 0.25 back to (2.85, 3.8).
    b2DistanceResult result = Distance(Query(a, At(0.0f, 0.0f), b, At(3.0f, 4.0f), true), cache);
    // Each circle has a single vertex, so the first support search finds the starting pair again
    // and ends the loop.
    EXPECT_EQ(1, result.m_Iterations);
    EXPECT_FLOAT_EQ(4.25f, result.m_Distance);
    EXPECT_FLOAT_EQ(0.3f, result.m_PointA.x);
    EXPECT_FLOAT_EQ(0.4f, result.m_PointA.y);
    EXPECT_FLOAT_EQ(2.85f, result.m_PointB.x);
    EXPECT_FLOAT_EQ(3.8f, result.m_PointB.y);
    cache = b2GjkCache{};
    result = Distance(Query(a, At(0.0f, 0.0f), b, At(3.0f, 4.0f), false), cache);
    EXPECT_FLOAT_EQ(5.0f, result.m_Distance);

    // Overlapping: distance 0, both points at the witness points' midpoint.
    cache = b2GjkCache{};
    // The centres are 0.6 apart, less than the radii's sum of 0.75, so both points meet at x =
    // 0.3.
    result = Distance(Query(a, At(0.0f, 0.0f), b, At(0.6f, 0.0f), true), cache);
    EXPECT_EQ(0.0f, result.m_Distance);
    EXPECT_FLOAT_EQ(0.3f, result.m_PointA.x);
    EXPECT_EQ(result.m_PointA, result.m_PointB);
}

TEST(b2GjkDistance, APointInsideABoxEnclosesTheOrigin)
{
    const b2PolygonShape box = b2_test::MakeBox(1.0f, 1.0f, 0.01f);
    b2CircleShape point = Circle(0.0f);
    b2GjkCache cache{};
    const b2DistanceResult result = Distance(Query(box, At(0.0f, 0.0f), point, At(0.1f, 0.2f), false), cache);
    // Three cached vertices show that the search ended on a triangle around the origin, the case
    // that gives exactly 0.
    EXPECT_EQ(3, cache.m_Count);
    EXPECT_EQ(0.0f, result.m_Distance);
    EXPECT_LE(result.m_Iterations, b2_maxGjkIterations);
}

TEST(b2GjkDistance, ACacheIsUsedUnlessItsMetricChangedMoreThanTwofold)
{
    const b2PolygonShape a = b2_test::MakeBox(1.0f, 0.5f, 0.01f);
    const b2PolygonShape b = b2_test::MakeBox(0.5f, 1.0f, 0.01f);
    // The angles differ, so no two sides of the boxes are parallel and the closest points are
    // unique.
    const b2DistanceQuery query = Query(a, At(0.0f, 0.0f, 0.1f), b, At(0.3f, 3.0f, 0.2f), false);
    b2GjkCache cold{};
    const b2DistanceResult first = Distance(query, cold);
    ASSERT_GT(first.m_Iterations, 1);
    ASSERT_EQ(2, cold.m_Count);

    b2GjkCache warm = cold;
    const b2DistanceResult again = Distance(query, warm);
    // The cached simplex is already the answer; the single iteration just confirms that no vertex
    // lies beyond it.
    EXPECT_EQ(1, again.m_Iterations);
    EXPECT_FLOAT_EQ(first.m_Distance, again.m_Distance);

    // One factor for each side of the test: at 2.5 the real metric is below half the cached one,
    // at 0.4 it is above twice the cached one.
    const float factors[] = {2.5f, 0.4f};
    for (float factor : factors)
    {
        b2GjkCache stale = cold;
        stale.m_Metric = cold.m_Metric * factor;
        const b2DistanceResult ignored = Distance(query, stale);
        // A refused cache has to repeat the cold run, down to the iteration count.
        EXPECT_EQ(first.m_Iterations, ignored.m_Iterations) << factor;
        EXPECT_FLOAT_EQ(first.m_Distance, ignored.m_Distance) << factor;
    }
    b2GjkCache close = cold;
    // Half of 1.9 is 0.95, so the real metric still lies within the limits and the cache is used.
    close.m_Metric = cold.m_Metric * 1.9f;
    EXPECT_EQ(1, Distance(query, close).m_Iterations);
}

TEST(b2GjkDistance, TouchingCirclesOverlapAndAGapOf1e5DoesNot)
{
    const b2CircleShape circle = Circle(0.5f);
    EXPECT_TRUE(b2ShapesOverlap(circle, 0, circle, 0, At(0.0f, 0.0f), At(1.0f, 0.0f)));
    // The gap is about 5e-7, below the overlap threshold; the 1e-5 in the next check is above it.
    EXPECT_TRUE(b2ShapesOverlap(circle, 0, circle, 0, At(0.0f, 0.0f), At(1.0000005f, 0.0f)));
    EXPECT_FALSE(b2ShapesOverlap(circle, 0, circle, 0, At(0.0f, 0.0f), At(1.00001f, 0.0f)));
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    // Half extent, box radius and circle radius reach 0.5 + 0.01 + 0.5 = 1.01, which lies between
    // the two tested heights.
    EXPECT_TRUE(b2ShapesOverlap(box, 0, circle, 0, At(0.0f, 0.0f), At(0.0f, 1.0f)));
    EXPECT_FALSE(b2ShapesOverlap(box, 0, circle, 0, At(0.0f, 0.0f), At(0.0f, 1.02f)));
}

TEST(b2SweepImpactTime, StatesAndFractionsByHand)
{
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2CircleShape half = Circle(0.5f);
    // Both targets equal the radii's sum less 0.015: 0.02 gives 0.005 and 1.0 gives 0.985.
    EXPECT_FLOAT_EQ(0.005f, b2ImpactTarget(0.01f, 0.01f));
    EXPECT_FLOAT_EQ(0.985f, b2ImpactTarget(0.5f, 0.5f));

    // The boxes already overlap at the start without their radii, so B's later motion does not
    // matter.
    b2ImpactResult result = Impact(box, Sweep({0.0f, 0.0f}, {0.0f, 0.0f}), box, Sweep({0.5f, 0.2f}, {3.0f, 0.2f}));
    EXPECT_EQ(b2ImpactResult::kOverlapped, result.m_State);
    EXPECT_EQ(0.0f, result.m_Fraction);

    // Without radii the circles are points 0.5 apart, so they do not overlap, yet they are already
    // closer than the target of 0.985: touching at fraction 0.
    result = Impact(half, Sweep({0.0f, 0.0f}, {0.0f, 0.0f}), half, Sweep({0.5f, 0.0f}, {0.5f, 0.0f}));
    EXPECT_EQ(b2ImpactResult::kTouching, result.m_State);
    EXPECT_EQ(0.0f, result.m_Fraction);

    // The circle moves parallel to the box's side, 3 from its centre, and never comes near, so the
    // whole step is free.
    result = Impact(box, Sweep({0.0f, 0.0f}, {0.0f, 0.0f}), half, Sweep({3.0f, 0.0f}, {3.0f, 5.0f}));
    EXPECT_EQ(b2ImpactResult::kSeparated, result.m_State);
    EXPECT_EQ(1.0f, result.m_Fraction);
}

TEST(b2SweepImpactTime, AFastCircleStopsAtTheTargetDistanceFromAThinWall)
{
    b2EdgeShape wall;
    wall.Set(b2Vector(0.0f, -2.0f), b2Vector(0.0f, 2.0f));
    const b2CircleShape bullet = Circle(0.1f);
    const b2MotionSweep still = Sweep({0.0f, 0.0f}, {0.0f, 0.0f});
    // The circle crosses the wall within one step and is clear of it at both ends, so a test of
    // the end poses alone would miss the hit.
    const b2MotionSweep flight = Sweep({-5.0f, 0.3f}, {5.0f, 0.3f});
    const b2ImpactResult result = Impact(wall, still, bullet, flight);
    ASSERT_EQ(b2ImpactResult::kTouching, result.m_State);
    const float target = b2ImpactTarget(wall.m_Radius, bullet.m_Radius);
    // The wall lies on x = 0 and the circle comes from the left, so a negative x means it stopped
    // in front, and −x is its distance.
    const float centreX = b2Mul(flight.PoseAtFraction(result.m_Fraction), b2Vector(0.0f, 0.0f)).x;
    EXPECT_LT(centreX, 0.0f);
    EXPECT_NEAR(target, -centreX, 0.00125f);
}

TEST(b2SweepImpactTime, AnglesWholeTurnsFromZeroActAsReducedOnes)
{
    const b2PolygonShape stick = b2_test::MakeBox(1.0f, 0.05f, 0.01f);
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2MotionSweep still = Sweep({0.0f, 0.0f}, {0.0f, 0.0f});
    // Six whole turns in radians: the poses stay the same but for rounding, so the state must
    // match and the fraction nearly so.
    const float turns = 6.0f * 6.2831855f;
    const b2ImpactResult reduced = Impact(box, still, stick, Sweep({-4.0f, 0.0f}, {2.0f, 0.0f}, 0.3f, 2.0f));
    const b2ImpactResult turned = Impact(box, still, stick, Sweep({-4.0f, 0.0f}, {2.0f, 0.0f}, 0.3f + turns, 2.0f + turns));
    ASSERT_EQ(b2ImpactResult::kTouching, reduced.m_State);
    EXPECT_EQ(reduced.m_State, turned.m_State);
    EXPECT_NEAR(reduced.m_Fraction, turned.m_Fraction, 1e-4f);

    b2MotionSweep sweep = Sweep({0.0f, 0.0f}, {0.0f, 0.0f}, -7.0f, -6.0f);
    sweep.NormaliseAngles();
    // Both angles gain the same two turns, to about 5.566 and 6.566. The start falls within one
    // turn, and the rotation of 1 radian between them is kept.
    EXPECT_NEAR(-7.0f + 6.2831855f * 2.0f, sweep.m_StartAngle, 1e-5f);
    EXPECT_NEAR(-6.0f + 6.2831855f * 2.0f, sweep.m_Angle, 1e-5f);
}

TEST(b2NarrowPhase, RandomPairsAllocateNothing)
{
    // The fixed seed gives the engine the same sequence in every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    const b2PolygonShape box = b2_test::MakeBox(0.5f, 0.5f, 0.01f);
    const b2PolygonShape hexagon =
        b2_test::MakePolygon({{1.0f, 0.0f}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1.0f, 0.0f}, {-0.5f, -0.87f}, {0.5f, -0.87f}}, 0.01f);
    const b2PolygonShape rounded = b2_test::MakeBox(0.4f, 0.3f, 0.2f);
    b2PolygonShape capsule;
    capsule.SetAsSegment(b2Vector(-0.5f, 0.0f), b2Vector(0.5f, 0.0f));
    capsule.m_Radius = 0.3f;
    const b2CircleShape circle = Circle(0.4f);
    b2EdgeShape edge;
    edge.Set(b2Vector(-1.0f, 0.0f), b2Vector(1.0f, 0.0f));
    // Only the first end gets a neighbour, so the edge functions run with a one-sided edge.
    edge.m_Vertex0 = b2Vector(-2.0f, 0.5f);
    edge.m_HasVertex0 = 1;

    // Counts hits and contact points, to show that the loop did real work; pairs that all missed
    // would say little about allocation.
    int32_t touching = 0;
    {
        // The shapes are built before the counter starts, and only the calling thread counts, so
        // the figure covers just the loop.
        allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
        for (int32_t i = 0; i < 10000; ++i)
        {
            const b2Pose poseA = At(coordinate(random), coordinate(random), angle(random));
            const b2Pose poseB = At(coordinate(random), coordinate(random), angle(random));
            b2ContactManifold manifold;
            b2WorldContactPoints points;
            // Takes the cases in turn, so each runs at least 1,428 times.
            switch (i % 7)
            {
                case 0: b2ManifoldPolygonPolygon(manifold, box, poseA, hexagon, poseB); break;
                case 1: b2ManifoldRoundedPolygons(manifold, rounded, poseA, capsule, poseB); break;
                case 2: b2ManifoldPolygonCircle(manifold, hexagon, poseA, circle, poseB); break;
                case 3: b2ManifoldEdgePolygon(manifold, edge, poseA, box, poseB); break;
                case 4: b2ManifoldEdgeCircle(manifold, edge, poseA, circle, poseB); break;
                case 5:
                    touching += b2ShapesOverlap(box, 0, capsule, 0, poseA, poseB) ? 1 : 0;
                    // No manifold function ran in this case, so the count is set here for the
                    // shared code after the switch.
                    manifold.m_PointCount = 0;
                    break;
                default:
                {
                    b2ImpactQuery query;
                    SetFromShape(query.m_ProxyA, hexagon, 0);
                    SetFromShape(query.m_ProxyB, capsule, 0);
                    query.m_SweepA = Sweep(poseA.p, poseA.p);
                    // B passes from 4 left to 4 right of its random position while turning, so
                    // that many sweeps meet A.
                    query.m_SweepB = Sweep(poseB.p + b2Vector(-4.0f, 0.0f), poseB.p + b2Vector(4.0f, 0.0f), 0.0f, angle(random));
                    query.m_MaxFraction = 1.0f;
                    b2ImpactResult result;
                    b2SweepImpactTime(result, query);
                    touching += result.m_State == b2ImpactResult::kTouching ? 1 : 0;
                    manifold.m_PointCount = 0;
                    break;
                }
            }
            b2BuildWorldContactPoints(points, manifold, poseA, 0.01f, poseB, 0.3f);
            touching += manifold.m_PointCount;
        }
        EXPECT_EQ(0, counter.Calls()) << counter.Describe();
    }
    EXPECT_GT(touching, 1000);
}

/*
 * Finds the fraction of a motion at which two moving convex proxies come within a small target
 * distance, by advancing step by step. Each step measures the distance at t1, derives a separating
 * axis from the closest features left in the cache, and pulls t2 back from the end of the motion
 * until the separation along that axis meets the target; t2 then becomes the next t1. The distance
 * call must come before the axis is set up, because it fills the cache the axis reads. The sweep
 * methods supply the poses in between, and the search works on copies of the query's sweeps.
 */
#include "External/Box2D/Box2D/Collision/b2TimeOfImpact.h"
#include <cmath>

namespace
{
// Half the width of the band accepted around the target. The target is at least one slop, so an
// accepted separation is still about 0.75 slop or more and stays clear of overlap.
constexpr float kTolerance = 0.25f * b2_linearSlop;
constexpr int32_t kMaxPushBackRounds = 8;
constexpr int32_t kMaxRootEvaluations = 50;

b2Vector Unit(b2Vector v)
{
    v.Normalize();
    return v;
}

// The separating function of one advancement step.
struct b2SeparationAxis
{
    // The kind decides which frame the axis lives in: world space for two points, the frame of the
    // body that owns the face otherwise, so that a face normal turns with its body.
    enum Kind : int32_t
    {
        kPoints = 0,
        kFaceA = 1,
        kFaceB = 2
    };

    // Borrowed pointers: the proxies must outlive the axis.
    const b2GjkProxy* m_ProxyA;
    const b2GjkProxy* m_ProxyB;
    b2MotionSweep m_SweepA;
    b2MotionSweep m_SweepB;
    int32_t m_Kind;
    // The midpoint of the face in its owner's frame; the point case does not use it.
    b2Vector m_LocalPoint;
    b2Vector m_Axis;

    // The axis at the sweeps' poses poseA and poseB of the fraction the cache was made at.
    void SetUp(const b2GjkCache& cache, const b2GjkProxy& proxyA, const b2MotionSweep& sweepA, const b2GjkProxy& proxyB, const b2MotionSweep& sweepB,
               const b2Pose& poseA, const b2Pose& poseB)
    {
        m_ProxyA = &proxyA;
        m_ProxyB = &proxyB;
        m_SweepA = sweepA;
        m_SweepB = sweepB;
        // One cached pair means vertex against vertex. The axis points from A to B in world space
        // and stays fixed; the caller has ruled out touching distances, so the two points do not
        // coincide.
        if (cache.m_Count == 1)
        {
            m_Kind = kPoints;
            m_LocalPoint = b2Vector(0.0f, 0.0f);
            const b2Vector a = proxyA.m_Vertices[cache.m_IndexA[0]];
            const b2Vector b = proxyB.m_Vertices[cache.m_IndexB[0]];
            m_Axis = Unit(b2Mul(poseB, b) - b2Mul(poseA, a));
        }
        else if (cache.m_IndexA[0] == cache.m_IndexA[1])
        {
            // The same vertex of A appears in both pairs, so the feature on B is a side and A
            // meets it with a vertex.
            m_Kind = kFaceB;
            const b2Vector b1 = proxyB.m_Vertices[cache.m_IndexB[0]];
            const b2Vector b2 = proxyB.m_Vertices[cache.m_IndexB[1]];
            // The side turned by a quarter: from (0, 0) to (0, 2) gives (2, 0), and (1, 0) once
            // normalised.
            m_Axis = Unit(b2Vector(b2.y - b1.y, -(b2.x - b1.x)));
            m_LocalPoint = 0.5f * (b1 + b2);
            const b2Vector a = proxyA.m_Vertices[cache.m_IndexA[0]];
            // The order of the cached vertices does not tell which way the normal faces. It is
            // flipped when A's vertex lies behind it, so that separation counts as positive.
            if (b2Dot(b2Mul(poseA, a) - b2Mul(poseB, m_LocalPoint), b2Mul(poseB.q, m_Axis)) < 0.0f)
                m_Axis = -m_Axis;
        }
        else
        {
            // Two different vertices of A: its side is the face, whether B brings a vertex or a
            // side as well.
            m_Kind = kFaceA;
            const b2Vector a1 = proxyA.m_Vertices[cache.m_IndexA[0]];
            const b2Vector a2 = proxyA.m_Vertices[cache.m_IndexA[1]];
            m_Axis = Unit(b2Vector(a2.y - a1.y, -(a2.x - a1.x)));
            m_LocalPoint = 0.5f * (a1 + a2);
            const b2Vector b = proxyB.m_Vertices[cache.m_IndexB[0]];
            if (b2Dot(b2Mul(poseB, b) - b2Mul(poseA, m_LocalPoint), b2Mul(poseA.q, m_Axis)) < 0.0f)
                m_Axis = -m_Axis;
        }
    }

    // Finds the vertices that are deepest along the axis at fraction t and returns their signed
    // separation, negative once they have passed each other. The indices let the caller follow the
    // same pair at other fractions.
    float FindMinSeparation(int32_t& indexA, int32_t& indexB, float t) const
    {
        const b2Pose poseA = m_SweepA.PoseAtFraction(t);
        const b2Pose poseB = m_SweepB.PoseAtFraction(t);
        switch (m_Kind)
        {
            case kPoints:
                // Support works on local vertices, so the world axis is first turned into each
                // proxy's frame.
                indexA = m_ProxyA->Support(b2MulT(poseA.q, m_Axis));
                indexB = m_ProxyB->Support(b2MulT(poseB.q, -m_Axis));
                return b2Dot(b2Mul(poseB, m_ProxyB->m_Vertices[indexB]) - b2Mul(poseA, m_ProxyA->m_Vertices[indexA]), m_Axis);
            case kFaceA:
            {
                const b2Vector normal = b2Mul(poseA.q, m_Axis);
                const b2Vector planePoint = b2Mul(poseA, m_LocalPoint);
                // The face side has no vertex to follow; the evaluation for this kind does not
                // read the index.
                indexA = -1;
                indexB = m_ProxyB->Support(b2MulT(poseB.q, -normal));
                return b2Dot(b2Mul(poseB, m_ProxyB->m_Vertices[indexB]) - planePoint, normal);
            }
            default:
            {
                const b2Vector normal = b2Mul(poseB.q, m_Axis);
                const b2Vector planePoint = b2Mul(poseB, m_LocalPoint);
                indexB = -1;
                indexA = m_ProxyA->Support(b2MulT(poseA.q, -normal));
                return b2Dot(b2Mul(poseA, m_ProxyA->m_Vertices[indexA]) - planePoint, normal);
            }
        }
    }

    // Keeps the given vertices instead of searching again, which makes the separation a function
    // of t alone for the root search.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const
    {
        return EvaluateAt(indexA, indexB, m_SweepA.PoseAtFraction(t), m_SweepB.PoseAtFraction(t));
    }

    // The separation at the sweeps' poses poseA and poseB of one fraction.
    float EvaluateAt(int32_t indexA, int32_t indexB, const b2Pose& poseA, const b2Pose& poseB) const
    {
        // The formulas must match those of FindMinSeparation, or the separations at t1 and t2
        // would not be comparable.
        switch (m_Kind)
        {
            case kPoints: return b2Dot(b2Mul(poseB, m_ProxyB->m_Vertices[indexB]) - b2Mul(poseA, m_ProxyA->m_Vertices[indexA]), m_Axis);
            case kFaceA:
            {
                const b2Vector normal = b2Mul(poseA.q, m_Axis);
                return b2Dot(b2Mul(poseB, m_ProxyB->m_Vertices[indexB]) - b2Mul(poseA, m_LocalPoint), normal);
            }
            default:
            {
                const b2Vector normal = b2Mul(poseB.q, m_Axis);
                return b2Dot(b2Mul(poseA, m_ProxyA->m_Vertices[indexA]) - b2Mul(poseB, m_LocalPoint), normal);
            }
        }
    }
};
}

b2Pose b2MotionSweep::PoseAtFraction(float beta) const
{
    // The centre of mass moves in a straight line while the angle changes evenly; beta runs from
    // the sweep's current start to its end.
    const b2Vector centre = (1.0f - beta) * m_StartCentre + beta * m_Centre;
    const float angle = (1.0f - beta) * m_StartAngle + beta * m_Angle;
    const b2Rotation q = b2Rotation::FromAngle(angle);
    // The pose describes the body's origin, so the rotated local centre is taken off: centre (5,
    // 0), local centre (1, 0) and angle 0 give the origin (4, 0).
    return b2Pose(centre - b2Mul(q, m_LocalCentre), q);
}

void b2MotionSweep::AdvanceTo(float alpha)
{
    // Converts a fraction of the whole step into one of the remaining motion: from a start at 0.5,
    // alpha 0.75 gives beta 0.5. The start fraction must be below 1, or this divides by zero.
    const float beta = (alpha - m_StartFraction) / (1.0f - m_StartFraction);
    m_StartCentre += beta * (m_Centre - m_StartCentre);
    m_StartAngle += beta * (m_Angle - m_StartAngle);
    m_StartFraction = alpha;
}

void b2MotionSweep::NormaliseAngles()
{
    // The same whole turns come off both angles, so the rotation between them is kept: 7 and 7.5
    // become about 0.717 and 1.217. Flooring also lifts a negative start, -1 becoming about 5.283.
    const float turn = 6.2831855f;
    const float d = turn * std::floor(m_StartAngle * 0.15915494f);
    m_StartAngle -= d;
    m_Angle -= d;
}

float b2ImpactTarget(float radiusA, float radiusB)
{
    // Radii adding up to 5 slops give a target of 2 slops; a sum below 4 slops falls back to one
    // slop, so the target stays positive.
    const float target = radiusA + radiusB - 3.0f * b2_linearSlop;
    return target > b2_linearSlop ? target : b2_linearSlop;
}

void b2SweepImpactTime(b2ImpactResult& result, const b2ImpactQuery& query)
{
    result.m_State = b2ImpactResult::kUnknown;
    result.m_Fraction = query.m_MaxFraction;

    const b2GjkProxy& proxyA = query.m_ProxyA;
    const b2GjkProxy& proxyB = query.m_ProxyB;
    b2MotionSweep sweepA = query.m_SweepA;
    b2MotionSweep sweepB = query.m_SweepB;
    sweepA.NormaliseAngles();
    sweepB.NormaliseAngles();
    const float tMax = query.m_MaxFraction;
    const float target = b2ImpactTarget(proxyA.m_Radius, proxyB.m_Radius);

    // The fraction reached so far; it moves on only when a push-back lands on the target.
    float t1 = 0.0f;
    b2GjkCache cache{};
    b2DistanceQuery distanceQuery;
    distanceQuery.m_ProxyA = proxyA;
    distanceQuery.m_ProxyB = proxyB;
    // The distance is taken between the bare cores, since the radii are already part of the
    // target.
    distanceQuery.m_UseRadii = false;

    for (int32_t step = 0; step < b2_maxImpactSteps; ++step)
    {
        distanceQuery.m_PoseA = sweepA.PoseAtFraction(t1);
        distanceQuery.m_PoseB = sweepB.PoseAtFraction(t1);
        b2DistanceResult distance;
        b2GjkDistance(distance, cache, distanceQuery);
        // Overlapping cores leave no axis to work with. The fraction is reported as 0 whatever t1
        // is.
        if (distance.m_Distance <= 0.0f)
        {
            result.m_State = b2ImpactResult::kOverlapped;
            result.m_Fraction = 0.0f;
            return;
        }
        if (distance.m_Distance < target + kTolerance)
        {
            result.m_State = b2ImpactResult::kTouching;
            result.m_Fraction = t1;
            return;
        }

        b2SeparationAxis axis;
        // The poses at t1 serve the axis and each round's separation at t1.
        axis.SetUp(cache, distanceQuery.m_ProxyA, sweepA, distanceQuery.m_ProxyB, sweepB, distanceQuery.m_PoseA, distanceQuery.m_PoseB);
        float t2 = tMax;
        for (int32_t round = 0; round < kMaxPushBackRounds; ++round)
        {
            int32_t indexA = 0;
            int32_t indexB = 0;
            float s2 = axis.FindMinSeparation(indexA, indexB, t2);
            // Even the deepest pair is clear of the target. This is met in the first round, where
            // t2 is still the maximum; later the previous pair already sits near the target at t2
            // and the minimum cannot exceed it.
            if (s2 > target + kTolerance)
            {
                result.m_State = b2ImpactResult::kSeparated;
                result.m_Fraction = tMax;
                return;
            }
            // On target along this axis only, so the next step measures the real distance at the
            // new t1.
            if (s2 > target - kTolerance)
            {
                t1 = t2;
                break;
            }
            float s1 = axis.EvaluateAt(indexA, indexB, distanceQuery.m_PoseA, distanceQuery.m_PoseB);
            // The pair is already too close at t1, so no crossing of the target is bracketed
            // between t1 and t2.
            if (s1 < target - kTolerance)
            {
                result.m_State = b2ImpactResult::kFailed;
                result.m_Fraction = t1;
                return;
            }
            if (s1 <= target + kTolerance)
            {
                result.m_State = b2ImpactResult::kTouching;
                result.m_Fraction = t1;
                return;
            }
            // Here s1 is above the band and s2 below it, so the target is crossed in between and
            // s2 - s1 is not zero.
            float a1 = t1;
            float a2 = t2;
            for (int32_t k = 0; k < kMaxRootEvaluations; ++k)
            {
                // Even turns halve the interval, odd ones interpolate. With target 1, s = 3 at 0
                // and 0 at 1, the first try is 0.5; if s is 2 there, the next is 0.5 + (1 -
                // 2)·0.5/(0 - 2) = 0.75.
                const float t = (k & 1) != 0 ? a1 + (target - s1) * (a2 - a1) / (s2 - s1) : 0.5f * (a1 + a2);
                const float s = axis.Evaluate(indexA, indexB, t);
                if (std::fabs(s - target) < kTolerance)
                {
                    // Another vertex may be deeper at the earlier time, so the next round searches
                    // for the pair again.
                    t2 = t;
                    break;
                }
                // Still too far apart, so the crossing comes later; replacing only this end keeps
                // the target bracketed.
                if (s > target)
                {
                    a1 = t;
                    s1 = s;
                }
                else
                {
                    a2 = t;
                    s2 = s;
                }
            }
        }
    }
    // The steps ran out; t1 is the last fraction the search reached.
    result.m_State = b2ImpactResult::kFailed;
    result.m_Fraction = t1;
}

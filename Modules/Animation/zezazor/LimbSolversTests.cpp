/*
 * Checks the three limb solvers on a four-node chain, both against worked-out results and SIMD
 * against scalar arithmetic. A typical test sets local transforms, refreshes the global pose,
 * places a goal relative to the limb, runs a solver and refreshes again before measuring where the
 * joints ended up. The twist test goes the other way, placing the joints globally and deriving the
 * local pose. Loops over several rows restore the transforms that the previous row changed.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/LimbSolvers.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

using namespace zezazor;
using namespace zezazor::skeleton;
using namespace posecore_test;
using math::Float4Scalar;

namespace
{
// Indices into the fixture's chain, where node 0 is the root and each later node's parent is the
// one before it.
enum
{
    kTop = 1,
    kMiddle = 2,
    kEnd = 3,
};

float Distance(const float3& a, const float3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A root, then the limb top, middle and end, each segment of length 1 along -y from its parent,
// the middle bent by 0.6 radians about z; the root turned and placed away from the origin.
class ZezazorLimb : public testing::Test
{
protected:
    ZezazorLimb()
    {
        m_Skeleton = MakeSkeleton({-1, 0, 1, 2}, false, m_Allocator);
        m_Local = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Global = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Local->m_X[0].t = float3(0.5f, 2.0f, -0.25f);
        m_Local->m_X[0].q = math::NormalizeQuaternion(float4(0.1f, 0.2f, 0.0f, 1.0f));
        m_Local->m_X[kMiddle].t = float3(0, -1, 0);
        m_Local->m_X[kMiddle].q = float4(0, 0, std::sin(0.3f), std::cos(0.3f));
        m_Local->m_X[kEnd].t = float3(0, -1, 0);
        Refresh();
    }
    ~ZezazorLimb() override
    {
        DestroySkeletonPose(m_Local, m_Allocator);
        DestroySkeletonPose(m_Global, m_Allocator);
        DestroySkeleton(m_Skeleton, m_Allocator);
    }
    // Needed after each change to the local pose before positions are read or a solver is called,
    // since the solvers measure the global pose.
    void Refresh() { ComputeSkeletonGlobalPose(*m_Skeleton, *m_Local, *m_Global); }
    float LimbLength() const
    {
        return Distance(m_Global->m_X[kTop].t, m_Global->m_X[kMiddle].t) + Distance(m_Global->m_X[kMiddle].t, m_Global->m_X[kEnd].t);
    }
    // The point at distance u limb lengths from the top, along (dx, dy, dz).
    float4 Goal(float u, float dx, float dy, float dz) const
    {
        // The direction need not have unit length: for u 0.5 along (1, 1, 0) and a limb of length
        // 2, n is 1/√2 and the goal lies 1 away. Both length and top come from the last refresh.
        const float n = u * LimbLength() / std::sqrt(dx * dx + dy * dy + dz * dz);
        const float3& t = m_Global->m_X[kTop].t;
        return float4(t.x + dx * n, t.y + dy * n, t.z + dz * n, 0);
    }

    CountingAllocator m_Allocator;
    Skeleton* m_Skeleton;
    SkeletonPose* m_Local;
    SkeletonPose* m_Global;
};
}

TEST_F(ZezazorLimb, StretchGrowsTheLimbOnlyTowardsGoalsBeyondItsReach)
{
    // The rows cover a goal well within reach, the start of the ramp, its inside, two goals past
    // its end, where the factor stays at 1 + stretch, and a stretch of zero, which must neither
    // grow the limb nor produce a NaN.
    const struct
    {
        float stretch, u;
        float factor;
    } rows[] = {
        {0.1f, 0.5f, 1.0f},
        {0.1f, 0.9f, 1.0f},
        {0.1f, 1.032f, 1.0f + 0.1f * (0.132f / 0.2f) * (0.132f / 0.2f)},
        {0.1f, 1.3f, 1.1f},
        {0.1f, 5.0f, 1.1f},
        {0.0f, 1.5f, 1.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "stretch " << row.stretch << " goal at " << row.u);
        // The solver scales these translations in place, so without the reset the factors of
        // successive rows would multiply.
        m_Local->m_X[kMiddle].t = float3(0, -1, 0);
        m_Local->m_X[kEnd].t = float3(0, -1, 0);
        Refresh();
        StretchSkeletonLimb(*m_Skeleton, kTop, kMiddle, kEnd, Goal(row.u, 0.3f, -1, 0.2f), row.stretch, *m_Local, *m_Global);
        // Each segment starts as (0, -1, 0), so the scale factor can be read straight from y.
        EXPECT_NEAR(-row.factor, m_Local->m_X[kMiddle].t.y, 2e-6f);
        EXPECT_NEAR(-row.factor, m_Local->m_X[kEnd].t.y, 2e-6f);
        EXPECT_EQ(0.0f, m_Local->m_X[kEnd].t.x);
    }
    // Pins the formula in the third row to a number worked out by hand: 0.66 squared is 0.4356.
    EXPECT_NEAR(1.0436f, 1.0f + 0.1f * (0.132f / 0.2f) * (0.132f / 0.2f), 1e-4f);
}

TEST_F(ZezazorLimb, TheTwoBoneSolveWithFullWeightPutsTheEndOnReachableGoals)
{
    // Two segments of equal length can reach any distance up to their sum, so each u below 1 is
    // reachable. The values run from a tight fold at 0.2 to an almost straight limb at 0.99.
    const struct
    {
        float u, dx, dy, dz;
    } goals[] = {{0.5f, 0, -1, 0}, {0.5f, 1, 0.2f, 0.5f}, {0.9f, 0.3f, -1, 0.4f}, {0.2f, -1, -1, 1}, {0.99f, 0, 1, 0}, {0.7f, 0, 0, -1}};
    for (const auto& g : goals)
    {
        SCOPED_TRACE(testing::Message() << "goal " << g.u << " along " << g.dx << " " << g.dy << " " << g.dz);
        m_Local->m_X[kTop].q = float4(0, 0, 0, 1);
        m_Local->m_X[kMiddle].q = float4(0, 0, std::sin(0.3f), std::cos(0.3f));
        Refresh();
        const float4 goal = Goal(g.u, g.dx, g.dy, g.dz);
        SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, goal, *m_Local, *m_Global, 1.0f);
        // The solve leaves its last turn of the top in the local pose only, so the end's final
        // position needs this refresh.
        Refresh();
        EXPECT_LT(Distance(m_Global->m_X[kEnd].t, float3(goal.x, goal.y, goal.z)), 2e-4f);
    }
}

// A goal straight behind the end as seen from the top: the aim is a half turn, not a NaN.
TEST_F(ZezazorLimb, AGoalOppositeTheEndIsReachedByAHalfTurn)
{
    for (float share : {0.4f, 0.8f})
    {
        m_Local->m_X[kTop].q = float4(0, 0, 0, 1);
        m_Local->m_X[kMiddle].q = float4(0, 0, std::sin(0.3f), std::cos(0.3f));
        Refresh();
        // These are references into the global pose, which the solve overwrites, so the goal is
        // computed from them beforehand.
        const float3& t = m_Global->m_X[kTop].t;
        const float3& e = m_Global->m_X[kEnd].t;
        const float4 goal(t.x - (e.x - t.x) * share, t.y - (e.y - t.y) * share, t.z - (e.z - t.z) * share, 0);
        SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, goal, *m_Local, *m_Global, 1.0f);
        Refresh();
        EXPECT_LT(Distance(m_Global->m_X[kEnd].t, float3(goal.x, goal.y, goal.z)), 2e-4f) << share;
    }
}

// A straight limb has no plane to bend in: the middle keeps its rotation and the top still aims
// the limb at the goal, with no NaN.
TEST_F(ZezazorLimb, AStraightLimbKeepsItsMiddleAndAimsAtTheGoal)
{
    m_Local->m_X[kMiddle].q = float4(0, 0, 0, 1);
    Refresh();
    const float4 goal = Goal(0.5f, 1, 1, 0);
    SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, goal, *m_Local, *m_Global, 1.0f);
    EXPECT_TRUE(m_Local->m_X[kMiddle].q == float4(0, 0, 0, 1));
    Refresh();
    const float3& t = m_Global->m_X[kTop].t;
    const float3& e = m_Global->m_X[kEnd].t;
    const float reach = Distance(t, e), toGoal = Distance(t, float3(goal.x, goal.y, goal.z));
    // The goal is only 1 away, but an unbent limb cannot shorten: its reach stays 2 and the end
    // passes the goal along the same line.
    EXPECT_NEAR(2.0f, reach, 1e-5f);
    const float3 onLine(t.x + (goal.x - t.x) * reach / toGoal, t.y + (goal.y - t.y) * reach / toGoal, t.z + (goal.z - t.z) * reach / toGoal);
    EXPECT_LT(Distance(e, onLine), 1e-4f);
}

TEST_F(ZezazorLimb, TheTwoBoneSolveWithZeroWeightLeavesThePose)
{
    const SkeletonPose* before = CreateSkeletonPose(*m_Skeleton, m_Allocator);
    CopySkeletonPose(*m_Local, const_cast<SkeletonPose&>(*before));
    SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, Goal(0.6f, 1, 0, 0), *m_Local, *m_Global, 0.0f);
    // At weight 0 both joints blend back to their saved rotations, which also undoes the solver's
    // change to the middle's values. The blend normalises again, hence a tolerance instead of
    // equality.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(NearXForm(m_Local->m_X[i], before->m_X[i], 8)) << i;
    DestroySkeletonPose(const_cast<SkeletonPose*>(before), m_Allocator);
}

TEST_F(ZezazorLimb, AnUnreachableGoalStraightensTheLimbAndAimsIt)
{
    // The goal is 6 away from a limb of length 2. The cosine for the middle, (1 + 1 - 36) / 2 =
    // -17, is clamped to -1, which opens the joint fully.
    const float4 goal = Goal(3.0f, 1, 0.5f, 0);
    SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, goal, *m_Local, *m_Global, 1.0f);
    Refresh();
    const float3& t = m_Global->m_X[kTop].t;
    const float3& e = m_Global->m_X[kEnd].t;
    EXPECT_NEAR(2.0f, Distance(t, e), 2e-3f) << "straight";
    // The end lies on the line from the top to the goal.
    const float reach = Distance(t, e), toGoal = Distance(t, float3(goal.x, goal.y, goal.z));
    const float3 onLine(t.x + (goal.x - t.x) * reach / toGoal, t.y + (goal.y - t.y) * reach / toGoal, t.z + (goal.z - t.z) * reach / toGoal);
    EXPECT_LT(Distance(e, onLine), 1e-4f);
}

TEST_F(ZezazorLimb, ABoneShorterThanTheEpsilonLeavesThePoseWithoutNaN)
{
    // A zero upper segment, a zero lower one, and a lower one that has a length but stays under
    // the epsilon of 1e-6.
    const struct
    {
        int node;
        float length;
    } rows[] = {{kMiddle, 0.0f}, {kEnd, 0.0f}, {kEnd, 1e-7f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "node " << row.node << " at " << row.length);
        m_Local->m_X[kMiddle].t = float3(0, -1, 0);
        m_Local->m_X[kEnd].t = float3(0, -1, 0);
        m_Local->m_X[row.node].t = float3(0, -row.length, 0);
        Refresh();
        SkeletonPose* before = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        CopySkeletonPose(*m_Local, *before);
        // On a limb of normal segments both goals would change the pose: 1.5 lies beyond reach and
        // 0.5 calls for a bend. Exact equality below therefore shows that both solvers returned
        // before writing.
        StretchSkeletonLimb(*m_Skeleton, kTop, kMiddle, kEnd, Goal(1.5f, 1, 0, 0), 0.1f, *m_Local, *m_Global);
        SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, Goal(0.5f, 1, 0, 0), *m_Local, *m_Global, 1.0f);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(m_Local->m_X[i] == before->m_X[i]) << i;
        DestroySkeletonPose(before, m_Allocator);
    }
}

// The limb's middle is placed off the top-to-end line by the given share of the line; the hint
// lies a quarter turn away about that line.
TEST_F(ZezazorLimb, TheTwistTurnsTheMiddleTowardsTheHintOnceItIsBentEnough)
{
    // The limit is the threshold times the limb's length. For offset 0.2 and threshold 0.2 it is
    // 0.2 · 2.04 = 0.41, so nothing turns; for offset 1 and threshold 0.1 it is 0.28, and the
    // offset exceeds twice that. In the third row it is 0.447, so f is 0.118 and the turn about
    // 0.235 radians. A negative expectation marks the row computed in the loop.
    const struct
    {
        float offset, threshold;
        float expectedRadians; // turn of the middle's off-line direction
    } rows[] = {
        {0.2f, 0.2f, 0.0f},       // less than the threshold off the line: nothing
        {1.0f, 0.1f, 1.5707964f}, // beyond twice the threshold: the whole turn
        {0.5f, 0.2f, -1.0f},      // in the ramp: computed below
        {1.0f, 0.1f, 3.1415927f}, // the hint opposite the middle: half a turn about the line
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "offset " << row.offset << " threshold " << row.threshold);
        m_Global->m_X[0] = IdentityXForm();
        m_Global->m_X[kTop] = IdentityXForm();
        m_Global->m_X[kMiddle] = IdentityXForm();
        m_Global->m_X[kEnd] = IdentityXForm();
        m_Global->m_X[kMiddle].t = float3(row.offset, -1, 0);
        m_Global->m_X[kEnd].t = float3(0, -2, 0);
        ComputeSkeletonLocalPose(*m_Skeleton, *m_Global, *m_Local);
        const bool opposite = row.expectedRadians > 3.0f;
        // The limb's line runs down the y axis and the middle sits towards +x, so a hint towards
        // +z is a quarter turn away and one towards -x is opposite.
        const float4 hint = opposite ? float4(-2, -1, 0, 0) : float4(0, -1, 3, 0);
        TwistSkeletonLimbToHint(*m_Skeleton, kTop, kMiddle, kEnd, hint, *m_Local, *m_Global, 1.0f, row.threshold);
        Refresh();
        const float3& m = m_Global->m_X[kMiddle].t;
        // The middle starts at angle 0 in the xz plane, so its angle now is the turn. The absolute
        // value accepts a half turn that comes out as either plus or minus pi.
        const float turned = std::fabs(std::atan2(m.z, m.x));
        float expected = row.expectedRadians;
        if (expected < 0.0f)
        {
            const float limit = row.threshold * 2.0f * std::sqrt(1.0f + row.offset * row.offset);
            const float f = (row.offset - limit) / limit;
            // Mirrors the solver, which scales the vector part of the quaternion: 0.7853982 is
            // half of the quarter turn.
            expected = 2.0f * std::atan(f * std::tan(0.7853982f));
        }
        EXPECT_NEAR(expected, turned, 2e-5f);
        EXPECT_NEAR(-2.0f, m_Global->m_X[kEnd].t.y, 1e-5f) << "the end stays on the line";
    }
}

// The SIMD build against the scalar reference: local poses after the three solvers, per goal.
// The arc cosine near a straight limb and the reciprocal estimates set the tolerances.
TEST_F(ZezazorLimb, SimdSolversAgreeWithTheScalarReference)
{
    // Only the third row stretches, as the others stay below 1 - 0.05. Its ramp is (1.03 - 0.95) /
    // 0.1 = 0.8, so the limb grows by 1 + 0.05 · 0.64 = 1.032, just enough to reach the goal.
    const struct
    {
        float u, dx, dy, dz, weight;
        float ulps;
    } rows[] = {
        {0.5f, 0, -1, 0, 1.0f, 8},
        {0.8f, 1, 0.2f, 0.5f, 0.7f, 8},
        {1.03f, 0.3f, -1, 0.4f, 1.0f, 8},
        {0.3f, -1, -1, 1, 0.25f, 8},
    };
    SkeletonPose* scalarLocal = CreateSkeletonPose(*m_Skeleton, m_Allocator);
    SkeletonPose* scalarGlobal = CreateSkeletonPose(*m_Skeleton, m_Allocator);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "goal " << row.u << " weight " << row.weight);
        m_Local->m_X[kMiddle].t = float3(0, -1, 0);
        m_Local->m_X[kEnd].t = float3(0, -1, 0);
        m_Local->m_X[kTop].q = float4(0, 0, 0, 1);
        m_Local->m_X[kMiddle].q = float4(0, 0, std::sin(0.3f), std::cos(0.3f));
        Refresh();
        // Both variants start from the same bits, so a difference at the end comes from the
        // solvers and the scalar or SIMD pose conversion between them.
        CopySkeletonPose(*m_Local, *scalarLocal);
        CopySkeletonPose(*m_Global, *scalarGlobal);
        const float4 goal = Goal(row.u, row.dx, row.dy, row.dz);
        const float4 hint(goal.z, goal.y, -goal.x, 0);
        StretchSkeletonLimb(*m_Skeleton, kTop, kMiddle, kEnd, goal, 0.05f, *m_Local, *m_Global);
        SolveSkeletonTwoBoneIK(*m_Skeleton, kTop, kMiddle, kEnd, goal, *m_Local, *m_Global, row.weight);
        // The twist reads all three joint positions, and the solve has left the middle and end as
        // they were before the top turned.
        ComputeSkeletonGlobalPose(*m_Skeleton, *m_Local, *m_Global);
        TwistSkeletonLimbToHint(*m_Skeleton, kTop, kMiddle, kEnd, hint, *m_Local, *m_Global, row.weight, 0.05f);
        StretchSkeletonLimb<Float4Scalar>(*m_Skeleton, kTop, kMiddle, kEnd, goal, 0.05f, *scalarLocal, *scalarGlobal);
        SolveSkeletonTwoBoneIK<Float4Scalar>(*m_Skeleton, kTop, kMiddle, kEnd, goal, *scalarLocal, *scalarGlobal, row.weight);
        ComputeSkeletonGlobalPose<Float4Scalar>(*m_Skeleton, *scalarLocal, *scalarGlobal);
        TwistSkeletonLimbToHint<Float4Scalar>(*m_Skeleton, kTop, kMiddle, kEnd, hint, *scalarLocal, *scalarGlobal, row.weight, 0.05f);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(NearXForm(m_Local->m_X[i], scalarLocal->m_X[i], row.ulps)) << i;
    }
    DestroySkeletonPose(scalarLocal, m_Allocator);
    DestroySkeletonPose(scalarGlobal, m_Allocator);
}

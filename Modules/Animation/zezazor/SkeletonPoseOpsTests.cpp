/*
 * Checks the pose operations against hand-worked values, against their own inverses and, for the
 * templates, the default SIMD arithmetic against the scalar one. The fixture makes skeletons and
 * poses from one allocator and frees them at the end, so a test body asks for as many as it needs;
 * affine poses and masks are not tracked and are destroyed by the test itself. Random poses come
 * from fixed seeds. Several checks rest on new records holding identity values, since a record
 * that still has them was not written.
 */
#include <gtest/gtest.h>
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

using namespace zezazor;
using namespace zezazor::skeleton;
using namespace posecore_test;
using math::Float4Scalar;

namespace
{
// Keeps each skeleton and pose it hands out until the test ends. The vectors hold pointers, so one
// that grows does not move the objects and earlier results stay valid.
class ZezazorSkeletonPose : public testing::Test
{
protected:
    ~ZezazorSkeletonPose() override
    {
        // This body runs before the members are destroyed, so m_Allocator is still alive for these
        // calls.
        for (SkeletonPose* pose : m_Poses)
            DestroySkeletonPose(pose, m_Allocator);
        for (Skeleton* skeleton : m_Skeletons)
            DestroySkeleton(skeleton, m_Allocator);
    }
    Skeleton* Make(std::initializer_list<int32_t> parents, bool withAxes = false)
    {
        m_Skeletons.push_back(MakeSkeleton(parents, withAxes, m_Allocator));
        return m_Skeletons.back();
    }
    SkeletonPose* Pose(const Skeleton& skeleton)
    {
        m_Poses.push_back(CreateSkeletonPose(skeleton, m_Allocator));
        return m_Poses.back();
    }
    SkeletonPose* Pose(uint32_t count)
    {
        m_Poses.push_back(CreateSkeletonPose(count, m_Allocator));
        return m_Poses.back();
    }

    CountingAllocator m_Allocator;
    std::vector<Skeleton*> m_Skeletons;
    std::vector<SkeletonPose*> m_Poses;
};

// The skeletons of the differential and round-trip tables: a chain, a branching tree, a wide
// fan and a single node.
const std::initializer_list<int32_t> kShapes[] = {
    {-1, 0, 1, 2, 3, 4},
    {-1, 0, 1, 1, 0, 4, 5, 2, 3},
    {-1, 0, 0, 0, 0, 0},
    {-1},
};
}

TEST_F(ZezazorSkeletonPose, CountZeroGivesNullArraysAndOneHeaderAllocation)
{
    // A separate allocator keeps the totals below to the calls of this test, whatever the
    // fixture's helpers do.
    CountingAllocator counting;
    Skeleton* skeleton = CreateSkeleton(0, 0, counting);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, counting);
    SkeletonAffinePose* affine = CreateSkeletonAffinePose(*skeleton, counting);
    SkeletonMask* mask = CreateSkeletonMask(0, nullptr, counting);
    EXPECT_EQ(4, counting.m_Allocations) << "headers only";
    EXPECT_TRUE(skeleton->m_Node.IsNull() && skeleton->m_ID.IsNull() && skeleton->m_AxesArray.IsNull());
    EXPECT_TRUE(pose->m_X.IsNull() && affine->m_X.IsNull() && mask->m_Data.IsNull());
    // The whole-pose conversions leave such poses untouched (they hold nothing to read).
    ComputeSkeletonGlobalPose(*skeleton, *pose, *pose);
    // Passing one pose as both arguments works here because the function returns on m_Count 0
    // before it reads node 0.
    ComputeSkeletonLocalPose(*skeleton, *pose, *pose);
    ComputeSkeletonGlobalAffinePose(*skeleton, *affine, *affine);
    DestroySkeletonMask(mask, counting);
    DestroySkeletonAffinePose(affine, counting);
    DestroySkeletonPose(pose, counting);
    DestroySkeleton(skeleton, counting);
    // Null is accepted by all four destroy functions and must not count as a deallocation, so the
    // total stays at 4.
    DestroySkeleton(nullptr, counting);
    DestroySkeletonPose(nullptr, counting);
    DestroySkeletonAffinePose(nullptr, counting);
    DestroySkeletonMask(nullptr, counting);
    EXPECT_EQ(4, counting.m_Deallocations);
}

TEST_F(ZezazorSkeletonPose, NewRecordsHoldTheirDefaults)
{
    Skeleton* skeleton = CreateSkeleton(2, 3, m_Allocator);
    m_Skeletons.push_back(skeleton);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Axes& axes = skeleton->m_AxesArray[i];
        // The default limit is empty, with its minimum above its maximum on each axis.
        EXPECT_TRUE(axes.m_Limit.m_Min.x > axes.m_Limit.m_Max.x && axes.m_Limit.m_Min.y > axes.m_Limit.m_Max.y &&
                    axes.m_Limit.m_Min.z > axes.m_Limit.m_Max.z);
        EXPECT_EQ(1.0f, axes.m_Length);
        EXPECT_EQ(3u, axes.m_Type);
    }
    EXPECT_EQ(-1, skeleton->m_Node[1].m_ParentId);
    EXPECT_EQ(0u, skeleton->m_ID[1]);
    SkeletonPose* pose = Pose(*skeleton);
    EXPECT_EQ(1.0f, pose->m_X[1].s.unused);
    EXPECT_TRUE(pose->m_X[1].q == math::kIdentityQuaternion);
    SkeletonAffinePose* affine = CreateSkeletonAffinePose(*skeleton, m_Allocator);
    EXPECT_TRUE(affine->m_X[1].m_Col1 == float4(0, 1, 0, 0) && affine->m_X[1].m_T == float4(0, 0, 0, 0));
    DestroySkeletonAffinePose(affine, m_Allocator);
    const SkeletonMaskElement elements[2] = {{7, 0.5f}, {9, 1.0f}};
    SkeletonMask* mask = CreateSkeletonMask(2, elements, m_Allocator);
    EXPECT_EQ(9u, mask->m_Data[1].m_PathHash);
    EXPECT_EQ(0.5f, mask->m_Data[0].m_Weight);
    DestroySkeletonMask(mask, m_Allocator);
}

TEST_F(ZezazorSkeletonPose, CopyingBetweenPosesOfFiveAndThreeCopiesThreeEitherWay)
{
    const struct
    {
        uint32_t from, to;
    } cases[] = {{5, 3}, {3, 5}};
    // In both directions the smaller count, 3, limits the copy. From 3 to 5, records 3 and 4 keep
    // the x of 0 they were created with; from 5 to 3, the two extra source records are ignored.
    for (const auto& c : cases)
    {
        SkeletonPose* source = Pose(c.from);
        SkeletonPose* destination = Pose(c.to);
        for (uint32_t i = 0; i < c.from; ++i)
            source->m_X[i].t = float3(1.0f + i, 0, 0);
        CopySkeletonPose(*source, *destination);
        for (uint32_t i = 0; i < c.to; ++i)
            EXPECT_EQ(i < 3 ? 1.0f + i : 0.0f, destination->m_X[i].t.x) << c.from << "->" << c.to << " record " << i;
    }
}

TEST_F(ZezazorSkeletonPose, MapsSkipMinusOneAndIdentifiersFindTheirFirstNode)
{
    Skeleton* a = Make({-1, 0, 1});
    Skeleton* b = Make({-1, 0, 1, 2});
    // The map below, 1, -1, 0, follows from IDs 10 and 12 on nodes 0 and 2 of a, and from an ID on
    // its node 1 that b lacks.
    b->m_ID[0] = 12;
    b->m_ID[1] = 10;
    b->m_ID[2] = 12; // duplicated: the lower index is found
    b->m_ID[3] = 77;
    EXPECT_EQ(0, FindSkeletonNodeIndex(*b, 12));
    EXPECT_EQ(-1, FindSkeletonNodeIndex(*b, 11));

    int32_t map[3];
    BuildSkeletonIndexMap(map, *a, *b);
    EXPECT_EQ(1, map[0]);
    EXPECT_EQ(-1, map[1]);
    EXPECT_EQ(0, map[2]);
    // Filled with 5 so that a -1 afterwards proves the function wrote the entry. Node 0 of a maps
    // to 1 and node 2 to 0, so the inverse is 2, 0, -1, -1; node 2 of b stays without a partner
    // although it shares the ID 12, because the search stops at node 0.
    int32_t inverse[4] = {5, 5, 5, 5};
    InvertSkeletonIndexMap(inverse, map, *a, *b);
    EXPECT_EQ(2, inverse[0]);
    EXPECT_EQ(0, inverse[1]);
    EXPECT_EQ(-1, inverse[2]) << "no node of A reaches it";
    EXPECT_EQ(-1, inverse[3]);

    SkeletonPose* poseA = Pose(*a);
    SkeletonPose* poseB = Pose(*b);
    for (uint32_t i = 0; i < 4; ++i)
        poseB->m_X[i].t = float3(-1.0f, 0, 0);
    for (uint32_t i = 0; i < 3; ++i)
        poseA->m_X[i].t = float3(1.0f + i, 0, 0);
    CopySkeletonPoseByIndex(*poseA, *poseB, 3, map);
    EXPECT_EQ(3.0f, poseB->m_X[0].t.x);
    EXPECT_EQ(1.0f, poseB->m_X[1].t.x);
    EXPECT_EQ(-1.0f, poseB->m_X[2].t.x) << "a map entry of -1 leaves the destination";
    EXPECT_EQ(-1.0f, poseB->m_X[3].t.x);

    // The markers are put back so that the check of the copy by ID cannot pass on what the copy by
    // index left.
    for (uint32_t i = 0; i < 4; ++i)
        poseB->m_X[i].t = float3(-1.0f, 0, 0);
    CopySkeletonPoseByID(*a, *poseA, *b, *poseB);
    EXPECT_EQ(3.0f, poseB->m_X[0].t.x);
    EXPECT_EQ(1.0f, poseB->m_X[1].t.x);
    EXPECT_EQ(-1.0f, poseB->m_X[2].t.x);
}

TEST_F(ZezazorSkeletonPose, AParentScaleWithZerosGivesTheChildZerosWhereItCannotBeDivided)
{
    Skeleton* skeleton = Make({-1, 0});
    SkeletonPose* global = Pose(*skeleton);
    SkeletonPose* local = Pose(*skeleton);
    // With identity rotation and zero translation in the parent, the child is simply divided per
    // axis: y gives 4 / 2 = 2 and 8 / 2 = 4. On x the divisor is 0 and on z it is 1e-10, small
    // enough to count as zero, so both give 0 and not infinity or 5e10.
    global->m_X[0].s = float3(0.0f, 2.0f, 1e-10f);
    global->m_X[1].t = float3(3.0f, 4.0f, 5.0f);
    global->m_X[1].s = float3(6.0f, 8.0f, 7.0f);
    ComputeSkeletonLocalPose(*skeleton, *global, *local);
    EXPECT_TRUE(Near3(local->m_X[1].t, float3(0.0f, 2.0f, 0.0f), 1));
    EXPECT_TRUE(Near3(local->m_X[1].s, float3(0.0f, 4.0f, 0.0f), 1));
    EXPECT_EQ(0.0f, local->m_X[1].t.x);
    EXPECT_EQ(0.0f, local->m_X[1].s.z);
    EXPECT_TRUE(local->m_X[0] == global->m_X[0]);
}

TEST_F(ZezazorSkeletonPose, AKnownChainComposesTranslationsRotationsAndScales)
{
    Skeleton* skeleton = Make({-1, 0, 1});
    SkeletonPose* local = Pose(*skeleton);
    SkeletonPose* global = Pose(*skeleton);
    const float h = std::sqrt(0.5f);
    local->m_X[0].t = float3(1, 0, 0);
    local->m_X[0].q = float4(0, 0, h, h); // 90° about z: x goes to y
    local->m_X[0].s = float3(2, 2, 2);
    local->m_X[1].t = float3(1, 0, 0);
    local->m_X[1].q = float4(0, 0, h, h);
    local->m_X[2].t = float3(0, 1, 0);
    ComputeSkeletonGlobalPose(*skeleton, *local, *global);
    // The parent's scale applies to the child's translation before its rotation: (1, 0, 0) doubles
    // to (2, 0, 0), turns to (0, 2, 0), and adding the parent's (1, 0, 0) gives (1, 2, 0).
    EXPECT_TRUE(Near3(global->m_X[1].t, float3(1, 2, 0), 4));
    // Node 2: rotated 180° about z and scaled by 2 from node 1: (0, 1) -> (0, -2).
    EXPECT_TRUE(Near3(global->m_X[2].t, float3(1, 0, 0), 4));
    // Two quarter turns make a half turn about z, so w = h·h - h·h = 0 and z = h·h + h·h = 1.
    EXPECT_TRUE(Near(global->m_X[2].q, float4(0, 0, 1, 0), 4));
    EXPECT_TRUE(Near3(global->m_X[2].s, float3(2, 2, 2), 0));
}

TEST_F(ZezazorSkeletonPose, LocalToGlobalToLocalGivesThePoseBack)
{
    Random random(7);
    for (const auto& shape : kShapes)
    {
        Skeleton* skeleton = Make(shape);
        SkeletonPose* local = Pose(*skeleton);
        SkeletonPose* global = Pose(*skeleton);
        // A third pose takes the result, so a node the conversion missed would show its defaults
        // and not the original values.
        SkeletonPose* back = Pose(*skeleton);
        FillPose(*local, random);
        ComputeSkeletonGlobalPose(*skeleton, *local, *global);
        ComputeSkeletonLocalPose(*skeleton, *global, *back);
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
            EXPECT_TRUE(NearXForm(local->m_X[i], back->m_X[i], 64)) << skeleton->m_Count << " nodes, node " << i;
    }
}

TEST_F(ZezazorSkeletonPose, ChainsRecomputeFromTheStopNodeDown)
{
    Random random(3);
    // Nodes 0, 1, 2 and 3 form a chain and node 4 hangs off node 1, so it is off every path walked
    // below.
    Skeleton* skeleton = Make({-1, 0, 1, 2, 1});
    SkeletonPose* local = Pose(*skeleton);
    SkeletonPose* global = Pose(*skeleton);
    SkeletonPose* expected = Pose(*skeleton);
    FillPose(*local, random);
    ComputeSkeletonGlobalPose(*skeleton, *local, *expected);
    CopySkeletonPose(*expected, *global);
    // Node = stop: only that node is recomputed, from its parent's current global transform.
    local->m_X[3].t = float3(9, 9, 9);
    local->m_X[2].t = float3(8, 8, 8);
    // Node 4 gets a marker, so the check for 5 below shows that the chain did not touch it.
    global->m_X[4].t = float3(5, 5, 5);
    ComputeSkeletonGlobalChain(*skeleton, *local, *global, 3, 3);
    // Node 2 keeps its old global transform although its local one has changed, because the walk
    // ended at node 3.
    EXPECT_TRUE(global->m_X[2] == expected->m_X[2]);
    EXPECT_FALSE(global->m_X[3] == expected->m_X[3]);
    EXPECT_EQ(5.0f, global->m_X[4].t.x);
    // Stop at 1: nodes 1, 2, 3 recomputed; the root is copied when it is the node.
    ComputeSkeletonGlobalChain(*skeleton, *local, *global, 3, 1);
    // The reference is rebuilt from the changed locals. Both ways multiply the same values in the
    // same order, so no difference is allowed; node 4 is left out since it still holds its marker.
    ComputeSkeletonGlobalPose(*skeleton, *local, *expected);
    for (int n : {1, 2, 3})
        EXPECT_TRUE(NearXForm(global->m_X[n], expected->m_X[n], 0)) << n;
    local->m_X[0].t = float3(4, 4, 4);
    ComputeSkeletonGlobalChain(*skeleton, *local, *global, 0, 0);
    EXPECT_TRUE(global->m_X[0] == local->m_X[0]);

    // The local chain from 3 up to 1 gives those locals back and leaves the root's.
    SkeletonPose* back = Pose(*skeleton);
    // Node 0 changed after the last full pass, so the global pose is renewed before it is taken
    // apart.
    ComputeSkeletonGlobalPose(*skeleton, *local, *global);
    ComputeSkeletonLocalChain(*skeleton, *global, *back, 3, 1);
    for (int n : {1, 2, 3})
        EXPECT_TRUE(NearXForm(back->m_X[n], local->m_X[n], 64)) << n;
    EXPECT_TRUE(back->m_X[0].t == float3(0, 0, 0));

    // Rotation chains touch q only and normalise.
    SkeletonPose* rotations = Pose(*skeleton);
    ComputeSkeletonGlobalRotationChain(*skeleton, *local, *rotations, 3, 0);
    for (int n : {0, 1, 2, 3})
    {
        // The full pass multiplies quaternions without normalising while the chain normalises at
        // each level below the root, so the two agree only closely.
        EXPECT_TRUE(Near(rotations->m_X[n].q, global->m_X[n].q, 16)) << n;
        EXPECT_TRUE(rotations->m_X[n].t == float3(0, 0, 0));
    }
    SkeletonPose* localRotations = Pose(*skeleton);
    ComputeSkeletonLocalRotationChain(*skeleton, *global, *localRotations, 3, 0);
    for (int n : {0, 1, 2, 3})
        EXPECT_TRUE(Near(localRotations->m_X[n].q, local->m_X[n].q, 32)) << n;
}

TEST_F(ZezazorSkeletonPose, NegativeParentScalesMirrorTheChildsRotation)
{
    // This is not a unit quaternion (its squares sum to 0.95), which is fine as the function
    // neither needs nor restores unit length.
    const float4 child(0.1f, 0.2f, 0.3f, 0.9f);
    // For scale (-1, -1, 1) the signs of y and z differ and so do those of x and z, so the
    // rotation's x and y flip; the scale's x and y have equal signs, so its z stays.
    const struct
    {
        float3 scale;
        float4 mirrored;
    } cases[] = {
        {float3(1, 1, 1), float4(0.1f, 0.2f, 0.3f, 0.9f)},
        {float3(-1, 1, 1), float4(0.1f, -0.2f, -0.3f, 0.9f)},
        {float3(-1, -1, 1), float4(-0.1f, -0.2f, 0.3f, 0.9f)},
        {float3(-0.0f, 1, 1), float4(0.1f, -0.2f, -0.3f, 0.9f)}, // a set sign bit counts as negative
    };
    Skeleton* skeleton = Make({-1, 0});
    SkeletonPose* local = Pose(*skeleton);
    local->m_X[0].q = float4(0, 0.6f, 0, 0.8f);
    local->m_X[1].q = child;
    for (const auto& c : cases)
    {
        local->m_X[0].s = c.scale;
        local->m_X[1].s = float3(-5, 1, 1); // the node's own scale does not enter
        const float4 expected = math::QuaternionMultiply(local->m_X[0].q, c.mirrored);
        EXPECT_TRUE(Near(GetSkeletonNodeGlobalRotation(*skeleton, *local, 1), expected, 2)) << c.scale.x << " " << c.scale.y;
        EXPECT_TRUE(Near(GetSkeletonNodeGlobalRotation<Float4Scalar>(*skeleton, *local, 1), expected, 2));
    }
}

TEST_F(ZezazorSkeletonPose, TheAffinePoseAgreesWithTheTransformPose)
{
    Random random(11);
    Skeleton* skeleton = Make({-1, 0, 1, 1, 3});
    SkeletonPose* local = Pose(*skeleton);
    SkeletonPose* global = Pose(*skeleton);
    FillPose(*local, random, 1.5f, 1.5f); // uniform scales: the two forms agree exactly in exact arithmetic
    ComputeSkeletonGlobalPose(*skeleton, *local, *global);
    SkeletonAffinePose* affineLocal = CreateSkeletonAffinePose(*skeleton, m_Allocator);
    SkeletonAffinePose* affineGlobal = CreateSkeletonAffinePose(*skeleton, m_Allocator);
    SkeletonAffinePose* converted = CreateSkeletonAffinePose(*skeleton, m_Allocator);
    ConvertSkeletonPoseToAffine(*local, *affineLocal);
    ComputeSkeletonGlobalAffinePose(*skeleton, *affineLocal, *affineGlobal);
    // One path converts first and composes the matrices, the other composes transforms first and
    // converts the result, so the two meet only if both products mean the same.
    ConvertSkeletonPoseToAffine(*global, *converted);
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        EXPECT_TRUE(Near(affineGlobal->m_X[i].m_Col0, converted->m_X[i].m_Col0, 256)) << i;
        EXPECT_TRUE(Near(affineGlobal->m_X[i].m_Col2, converted->m_X[i].m_Col2, 256)) << i;
        EXPECT_TRUE(Near3(float3(affineGlobal->m_X[i].m_T.x, affineGlobal->m_X[i].m_T.y, affineGlobal->m_X[i].m_T.z), global->m_X[i].t, 256)) << i;
    }
    DestroySkeletonAffinePose(affineLocal, m_Allocator);
    DestroySkeletonAffinePose(affineGlobal, m_Allocator);
    DestroySkeletonAffinePose(converted, m_Allocator);
}

// The SIMD build against the scalar reference, per skeleton shape and scale range; the
// tolerance of each row is its worst case over the nodes (rotations accumulate one rounding per
// level, divisions by small scales amplify the reciprocal's last bits).
TEST_F(ZezazorSkeletonPose, SimdConversionsAgreeWithTheScalarReference)
{
    const struct
    {
        int shape;
        float scaleLo, scaleHi;
        float ulps;
    } rows[] = {
        {0, 0.5f, 2.0f, 2},  // chain of 6
        {1, 0.5f, 2.0f, 2},  // branching tree
        {2, 1.0f, 1.0f, 2},  // fan under unit scales
        {3, 0.5f, 2.0f, 0},  // one node: a copy
        {0, -2.0f, 2.0f, 2}, // chain with mirrored and small scales
    };
    Random random(5);
    for (const auto& row : rows)
    {
        Skeleton* skeleton = Make(kShapes[row.shape]);
        SkeletonPose* local = Pose(*skeleton);
        FillPose(*local, random, row.scaleLo, row.scaleHi);
        SkeletonPose* simd = Pose(*skeleton);
        SkeletonPose* scalar = Pose(*skeleton);
        ComputeSkeletonGlobalPose(*skeleton, *local, *simd);
        ComputeSkeletonGlobalPose<Float4Scalar>(*skeleton, *local, *scalar);
        SkeletonPose* simdBack = Pose(*skeleton);
        SkeletonPose* scalarBack = Pose(*skeleton);
        // Both builds start from the scalar global pose, so differences from the step before do
        // not add to this one.
        ComputeSkeletonLocalPose(*skeleton, *scalar, *simdBack);
        ComputeSkeletonLocalPose<Float4Scalar>(*skeleton, *scalar, *scalarBack);
        // The last node is a leaf in each shape. In the branching tree it is node 8, whose path is
        // 8, 3, 1, 0; the nodes off that path keep their defaults in both poses and compare equal.
        const int32_t last = static_cast<int32_t>(skeleton->m_Count) - 1;
        SkeletonPose* simdChain = Pose(*skeleton);
        SkeletonPose* scalarChain = Pose(*skeleton);
        ComputeSkeletonGlobalRotationChain(*skeleton, *local, *simdChain, last, 0);
        ComputeSkeletonGlobalRotationChain<Float4Scalar>(*skeleton, *local, *scalarChain, last, 0);
        SkeletonPose* simdChainX = Pose(*skeleton);
        SkeletonPose* scalarChainX = Pose(*skeleton);
        ComputeSkeletonGlobalChain(*skeleton, *local, *simdChainX, last, 0);
        ComputeSkeletonGlobalChain<Float4Scalar>(*skeleton, *local, *scalarChainX, last, 0);
        SkeletonPose* simdLocalChain = Pose(*skeleton);
        SkeletonPose* scalarLocalChain = Pose(*skeleton);
        ComputeSkeletonLocalChain(*skeleton, *scalar, *simdLocalChain, last, 0);
        ComputeSkeletonLocalChain<Float4Scalar>(*skeleton, *scalar, *scalarLocalChain, last, 0);
        // This call and the next replace only the rotations on the path; the translations and
        // scales from the two calls above remain, and the comparison below covers both.
        ComputeSkeletonLocalRotationChain(*skeleton, *scalar, *simdLocalChain, last, 0);
        ComputeSkeletonLocalRotationChain<Float4Scalar>(*skeleton, *scalar, *scalarLocalChain, last, 0);
        SkeletonAffinePose* affine[4];
        for (SkeletonAffinePose*& a : affine)
            a = CreateSkeletonAffinePose(*skeleton, m_Allocator);
        ConvertSkeletonPoseToAffine(*local, *affine[0]);
        ConvertSkeletonPoseToAffine<Float4Scalar>(*local, *affine[1]);
        ComputeSkeletonGlobalAffinePose(*skeleton, *affine[1], *affine[2]);
        ComputeSkeletonGlobalAffinePose<Float4Scalar>(*skeleton, *affine[1], *affine[3]);
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        {
            // Adds the shape and node to the message of a failed check in this scope, as the
            // checks themselves name neither.
            SCOPED_TRACE(testing::Message() << "row shape " << row.shape << " node " << i);
            EXPECT_TRUE(NearXForm(simdChainX->m_X[i], scalarChainX->m_X[i], row.ulps));
            EXPECT_TRUE(NearXForm(simdLocalChain->m_X[i], scalarLocalChain->m_X[i], row.ulps));
            EXPECT_TRUE(Near(affine[0]->m_X[i].m_Col1, affine[1]->m_X[i].m_Col1, row.ulps));
            EXPECT_TRUE(Near(affine[2]->m_X[i].m_Col2, affine[3]->m_X[i].m_Col2, row.ulps));
            EXPECT_TRUE(Near(affine[2]->m_X[i].m_T, affine[3]->m_X[i].m_T, row.ulps));
            EXPECT_TRUE(NearXForm(simd->m_X[i], scalar->m_X[i], row.ulps));
            EXPECT_TRUE(NearXForm(simdBack->m_X[i], scalarBack->m_X[i], row.ulps));
            EXPECT_TRUE(Near(simdChain->m_X[i].q, scalarChain->m_X[i].q, row.ulps));
            EXPECT_TRUE(Near(
                GetSkeletonNodeGlobalRotation(*skeleton, *local, i), GetSkeletonNodeGlobalRotation<Float4Scalar>(*skeleton, *local, i), row.ulps));
        }
        for (SkeletonAffinePose* a : affine)
            DestroySkeletonAffinePose(a, m_Allocator);
    }
}

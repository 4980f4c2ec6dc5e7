// The humanoid runtime over a small T-pose avatar: set-up from the reference pose, retargeting a
// muscle pose onto the skeleton, limb twist, IK and look-at, and that none of them allocates.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <vector>
#include "Modules/Animation/zezazor/HumanoidTestSupport.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"

using namespace zezazor;
using namespace zezazor::human;
using humanoid_test::Bit;
using humanoid_test::Humanoid;
using humanoid_test::HumanoidOptions;
using posecore_test::CountingAllocator;

namespace
{
using F = math::Float4Scalar;

::testing::AssertionResult Close3(const float3& a, const float3& b, float tolerance)
{
    const float d = std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
    // The comparison includes equality, so a tolerance of 0.0f demands equal components. Several
    // tests use that to show that a step left the pose alone.
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// The same rotation (q or -q) within the tolerance per component.
::testing::AssertionResult SameRotation(const float4& a, const float4& b, float tolerance)
{
    // q and -q describe one rotation, so b is brought to a's side first. For a = (0, 0, 0, 1) and
    // b = (0, 0, 0, -1) the dot product is -1, b is negated and the difference is 0.
    const float sign = math::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float d = std::fmax(std::fmax(std::fabs(a.x - sign * b.x), std::fabs(a.y - sign * b.y)),
                              std::fmax(std::fabs(a.z - sign * b.z), std::fabs(a.w - sign * b.w)));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z
                                         << ", " << b.w << ")";
}

float3 Sub(const float3& a, const float3& b)
{
    return float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
float3 Scaled(const float3& a, float k)
{
    return float3(a.x * k, a.y * k, a.z * k);
}
float Length(const float3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
float3 Normalized(const float3& a)
{
    // Divides by the length without a guard, so the argument must not be the zero vector. The
    // callers pass the difference of two distinct points.
    return Scaled(a, 1.0f / Length(a));
}
float Dot3(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float3 RotateVector(const float4& q, const float3& v)
{
    // Computes q * v * conjugate(q) with v as a quaternion of w = 0. The conjugate is the inverse
    // for unit quaternions alone, so q must be normalised or the result is also scaled.
    const float4 p = math::QuaternionMultiply(math::QuaternionMultiply(q, float4(v.x, v.y, v.z, 0.0f)), math::Conjugate(q));
    return float3(p.x, p.y, p.z);
}
const xform& At(const SkeletonPose& pose, const Humanoid& h, int32_t bone)
{
    // A human bone number is not an index into the pose, so Node translates it to the skeleton
    // node first. The result refers into the pose and shows later writes, which is why tests copy
    // .t or .q before they evaluate again.
    return pose.m_X[h.Node(bone)];
}

std::vector<xform> Copy(const SkeletonPose& pose)
{
    // A deep copy, needed because retargeting, twist and IK rewrite the humanoid's poses in place.
    return std::vector<xform>(pose.m_X.Get(), pose.m_X.Get() + pose.m_Count);
}

void ExpectSamePose(const std::vector<xform>& expected, const SkeletonPose& pose, float tolerance)
{
    // A fatal assertion, so that a count mismatch leaves this helper before the loop indexes
    // expected out of range. It returns from the helper and not from the calling test.
    ASSERT_EQ(expected.size(), pose.m_Count);
    for (uint32_t i = 0; i < pose.m_Count; ++i)
    {
        // Translation and rotation are compared; the scale is not, so a test that depends on scale
        // has to check it separately.
        EXPECT_TRUE(Close3(expected[i].t, pose.m_X[i].t, tolerance)) << "node " << i;
        EXPECT_TRUE(SameRotation(expected[i].q, pose.m_X[i].q, tolerance)) << "node " << i;
    }
}

// Joint frames of their own on every node, as real rigs have.
HumanoidOptions Turned(uint32_t omittedBones = 0)
{
    HumanoidOptions options;
    options.omittedBones = omittedBones;
    options.turnedFrames = true;
    return options;
}

// The retargeted local and global poses of the humanoid's current pose, without IK or twist.
void Retarget(Humanoid& h, const xform& avatar = xform())
{
    // Reads h.m_Pose and writes the scaled, folded working pose to h.m_Working. The null argument
    // means that no second pose replaces the muscles and goals. The global pose is then recomputed
    // from the local one so that the two agree when a test reads either.
    HumanPoseToSkeleton<F>(*h.m_Human, h.m_Pose, nullptr, avatar, h.m_Working, *h.m_Local, *h.m_Global);
    skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
}

float3 JointAxis(const Humanoid& h, const SkeletonPose& global, int32_t bone, const float3& axis)
{
    // Turns the node's global rotation into that of its joint frame, then rotates the given unit
    // axis by it, which yields a world direction. The global pose has to be up to date with the
    // local one before this is called.
    return RotateVector(ToBoneAxesRotation<F>(*h.m_Human, h.Node(bone), At(global, h, bone).q), axis);
}
}

// ---- Set-up from the reference pose --------------------------------------------------------

TEST(ZezazorHumanSetup, TheCentreOfMassGivesTheRootAndTheScale)
{
    // Declared before the humanoids so that it outlives them, since locals are destroyed in
    // reverse order.
    CountingAllocator allocator;
    float height = 0.0f;
    {
        // A first avatar, built without an offset, serves to measure the height of the centre of
        // mass. The inner block destroys it before the avatar under test is built.
        Humanoid plain(allocator);
        height = HumanCentreOfMass<F>(*plain.m_Human, *plain.m_Reference).y;
    }
    HumanoidOptions options = Turned();
    // Moving the whole avatar by 0.9 - height puts its centre of mass at y = 0.9; a measured
    // height of 1.0 would give an offset of -0.1. The x and z offsets must show up in the root
    // position but not in the scale, which equals the centre's height.
    options.offset = float3(0.25f, 0.9f - height, -0.5f);
    Humanoid h(allocator, options);
    const float3 centre = HumanCentreOfMass<F>(*h.m_Human, *h.m_Reference);
    EXPECT_NEAR(0.9f, centre.y, 1e-5f);
    EXPECT_NEAR(0.9f, h.m_Human->m_Scale, 1e-5f);
    EXPECT_TRUE(Close3(centre, h.m_Human->m_RootX.t, 1e-6f));
    // A T-pose facing +z with right along +x has the identity body orientation, whatever the
    // joints' own frames.
    EXPECT_TRUE(SameRotation(math::kIdentityQuaternion, h.m_Human->m_RootX.q, 1e-6f));
    EXPECT_TRUE(h.m_Human->m_RootX.s == float3(1.0f, 1.0f, 1.0f));
    // float3 stores a fourth lane besides x, y and z. It is checked separately and exactly, so
    // set-up has to fill it with 1 as well.
    EXPECT_EQ(1.0f, h.m_Human->m_RootX.s.unused);
}

// The joints' positions are turned while their rotations stay those of the reference. The expected
// quarter turn can therefore come out only if the orientation is measured from positions.
TEST(ZezazorHumanSetup, TheBodyOrientationFollowsTheTurnedBody)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    // The reference turned a quarter about y.
    const float4 quarter = humanoid_test::AxisAngleRotation(float3(0, 1, 0), 1.5707964f);
    for (uint32_t i = 0; i < h.m_Global->m_Count; ++i)
    {
        // Copies the whole transform first, so rotation and scale come from the reference; the
        // next line then replaces the translation.
        h.m_Global->m_X[i] = h.m_Reference->m_X[i];
        h.m_Global->m_X[i].t = RotateVector(quarter, h.m_Reference->m_X[i].t);
    }
    EXPECT_TRUE(SameRotation(quarter, HumanBodyOrientation<F>(*h.m_Human, *h.m_Global), 1e-5f));
    EXPECT_TRUE(SameRotation(quarter, HumanBodyOrientation<math::Float4Simd>(*h.m_Human, *h.m_Global), 1e-5f));
}

TEST(ZezazorHumanSetup, BoneCentresFollowTheMappedNeighbours)
{
    // The trunk values are plain averages of a joint and its mapped neighbours. With joint heights
    // of 1.35 for the upper chest, 1.5 for the neck and 1.45 for both shoulders, the upper chest's
    // centre is (1.35 + 1.5 + 1.45 + 1.45) / 4 = 1.4375. Without the neck it is (1.35 + 1.45 +
    // 1.45) / 3 = 1.4166667, so a missing neighbour drops out of the divisor too.
    const struct
    {
        uint32_t omitted;
        int32_t bone;
        // The arms show the left-right difference in numbers. With the upper arm, lower arm and
        // hand at distances 0.18, 0.45 and 0.70 from the middle, the right lower arm's centre is
        // (0.45 + 0.70) / 2 = 0.575, while the left one's is (0.18 + 0.70) / 2 = 0.44 on the
        // negative side.
        float3 centre;
    } cases[] = {
        {0, kHips, {0.0f, 1.0f, 0.0f}},
        {0, kLeftUpperLeg, {-0.1f, 0.735f, 0.005f}},
        {0, kRightLowerLeg, {0.1f, 0.3f, 0.005f}},
        {0, kSpine, {0.0f, 1.175f, 0.0f}},
        {0, kChest, {0.0f, 1.3f, 0.0f}},
        {0, kUpperChest, {0.0f, 1.4375f, 0.0f}},
        {0, kNeck, {0.0f, 1.55f, 0.0f}},
        {0, kLeftShoulder, {-0.11f, 1.45f, 0.0f}},
        {0, kRightUpperArm, {0.315f, 1.45f, -0.005f}},
        // The left lower arm from the upper-arm joint, the right one from its own.
        {0, kLeftLowerArm, {-0.44f, 1.45f, 0.0f}},
        {0, kRightLowerArm, {0.575f, 1.45f, -0.005f}},
        {0, kHead, {0.0f, 1.6f, 0.0f}},
        {0, kLeftToes, {-0.1f, 0.02f, 0.12f}},
        {Bit(kChest) | Bit(kUpperChest) | Bit(kNeck), kSpine, {0.0f, 1.415f, 0.0f}},
        {Bit(kUpperChest), kChest, {0.0f, 1.4125f, 0.0f}},
        {Bit(kUpperChest) | Bit(kNeck), kChest, {0.0f, 1.3833333f, 0.0f}},
        {Bit(kNeck), kUpperChest, {0.0f, 1.4166667f, 0.0f}},
    };
    CountingAllocator allocator;
    for (const auto& c : cases)
    {
        // Which bones are mapped is settled when the humanoid is built, so each case needs an
        // avatar of its own.
        HumanoidOptions options;
        options.omittedBones = c.omitted;
        Humanoid h(allocator, options);
        EXPECT_TRUE(Close3(c.centre, HumanBoneCentre<F>(*h.m_Human, *h.m_Reference, c.bone), 1e-6f))
            << HumanBoneName(c.bone) << " omitted " << c.omitted;
        EXPECT_TRUE(Close3(c.centre, HumanBoneCentre<math::Float4Simd>(*h.m_Human, *h.m_Reference, c.bone), 1e-6f)) << HumanBoneName(c.bone);
    }
}

TEST(ZezazorHumanSetup, UnmappedBonesAddNeitherMassNorCentre)
{
    CountingAllocator allocator;
    HumanoidOptions options;
    options.omittedBones = Bit(kNeck) | Bit(kLeftEye);
    Humanoid h(allocator, options);
    const float3 before = HumanCentreOfMass<F>(*h.m_Human, *h.m_Reference);
    // These bones have no node, so their masses must stay out of both the weighted sum and the
    // total. Counting them in the total alone would already pull the centre towards the origin,
    // and the zero tolerance below would catch it.
    h.m_Human->m_HumanBoneMass[kNeck] = 0.3f;
    h.m_Human->m_HumanBoneMass[kLeftEye] = 0.5f;
    EXPECT_TRUE(Close3(before, HumanCentreOfMass<F>(*h.m_Human, *h.m_Reference), 0.0f));
    // The counterpart check: without it, an implementation that ignored later mass changes
    // altogether would pass the comparison above.
    h.m_Human->m_HumanBoneMass[kHead] += 0.3f;
    EXPECT_FALSE(Close3(before, HumanCentreOfMass<F>(*h.m_Human, *h.m_Reference), 1e-3f)) << "a mapped bone's mass does move it";

    // The sparsest avatar, with the required bones alone. The centre must stay finite and at a
    // plausible height, below the head joint at 1.6, and must still agree with the scale.
    options.omittedBones = humanoid_test::kAllOptionalBones;
    Humanoid required(allocator, options);
    const float3 centre = HumanCentreOfMass<F>(*required.m_Human, *required.m_Reference);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z));
    EXPECT_GT(centre.y, 0.5f);
    EXPECT_LT(centre.y, 1.6f);
    EXPECT_NEAR(centre.y, required.m_Human->m_Scale, 1e-6f);
}

TEST(ZezazorHumanSetup, JointFramesTakeTheirChildAndLengthFactor)
{
    // The expected lengths are the distance to the chosen child times the square of the length
    // factor, so a negative factor still gives a positive length. A head whose child is the spine
    // has factor -0.25 and distance 0.5, hence 0.0625 * 0.5 = 0.03125. With the chest as child it
    // is 0.25 * 0.35 = 0.0875.
    const struct
    {
        uint32_t omitted;
        int32_t bone;
        float length;
    } cases[] = {
        {0, kHips, 0.1f},
        {0, kLeftUpperLeg, 0.4301163f},
        {0, kLeftFoot, 0.08f}, // the ankle height
        {0, kSpine, 0.15f},
        {0, kHead, 0.1f}, // the neck, factor -1
        {0, kLeftHand, 0.25f * 0.2501999f},
        {0, kRightToes, 0.25f * 0.13416408f},
        {0, kJaw, 0.1f},
        {Bit(kChest) | Bit(kUpperChest) | Bit(kNeck), kSpine, 0.5f},
        {Bit(kChest) | Bit(kUpperChest) | Bit(kNeck), kHead, 0.0625f * 0.5f}, // the spine, factor -0.25
        {Bit(kNeck), kHead, 0.25f * 0.35f},                                   // the chest, factor -0.5
        {Bit(kUpperChest), kChest, 0.25f},                                    // the neck
    };
    CountingAllocator allocator;
    for (const auto& c : cases)
    {
        Humanoid h(allocator, Turned(c.omitted));
        const skeleton::Axes& axes = h.m_Skeleton->m_AxesArray[h.Node(c.bone)];
        EXPECT_NEAR(c.length, axes.m_Length, 1e-6f) << HumanBoneName(c.bone) << " omitted " << c.omitted;
    }
    // Limits in radians; the Head's frame points up and its minus y forward whatever its child.
    Humanoid h(allocator, Turned(Bit(kChest) | Bit(kUpperChest) | Bit(kNeck)));
    const skeleton::Axes& arm = h.m_Skeleton->m_AxesArray[h.Node(kLeftUpperArm)];
    // 100 degrees is 100 * pi / 180 = 1.7453293 radians, so a limit left in degrees would miss by
    // a wide margin.
    EXPECT_NEAR(-1.7453293f, arm.m_Limit.m_Min.y, 1e-6f);
    EXPECT_NEAR(1.7453293f, arm.m_Limit.m_Max.z, 1e-6f);
    EXPECT_TRUE(Close3(float3(0, 1, 0), JointAxis(h, *h.m_Reference, kHead, float3(1, 0, 0)), 1e-5f));
    EXPECT_TRUE(Close3(float3(0, 0, 1), JointAxis(h, *h.m_Reference, kHead, float3(0, -1, 0)), 1e-5f));
}

TEST(ZezazorHumanSetup, DefaultHintsAreTheElbowAndAPointBeforeTheKnee)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    // Goals 2 and 3 are the hands, and entry [2] of a goal's bones is the middle joint, here the
    // lower arm. The hint is that joint's own position, so it is compared exactly.
    for (int32_t goal : {2, 3})
    {
        const float3 hint = DefaultGoalHint<math::Float4Simd>(*h.m_Human, *h.m_Reference, goal);
        EXPECT_TRUE(hint == At(*h.m_Reference, h, kHumanGoalBones[goal][2]).t) << goal;
    }
    // For the feet the hint lies in front of the knee, along +z, by a quarter of the body scale. A
    // body scale of 0.9 would put it 0.225 ahead, so the distance follows the size of the avatar.
    for (int32_t goal : {0, 1})
    {
        const float3 knee = At(*h.m_Reference, h, kHumanGoalBones[goal][2]).t;
        const float3 expected(knee.x, knee.y, knee.z + 0.25f * h.m_Human->m_Scale);
        EXPECT_TRUE(Close3(expected, DefaultGoalHint<F>(*h.m_Human, *h.m_Reference, goal), 1e-5f)) << goal;
    }
}

TEST(ZezazorHumanSetup, GoalRotationOffsetsAndJointFrameConversions)
{
    // Both feet share one offset, while the two hands have different ones: their equal components
    // sit in x and z for the left hand and in y and w for the right.
    EXPECT_TRUE(HumanGoalRotationOffset(0) == HumanGoalRotationOffset(1));
    EXPECT_TRUE(HumanGoalRotationOffset(0) == float4(0.5f, -0.5f, 0.5f, 0.5f));
    // The bit pattern is that of 0.707107f, four float steps above the value nearest to the square
    // root of one half. Computing the constant with a square root would therefore fail here.
    EXPECT_EQ(0x3F3504F7u, std::bit_cast<uint32_t>(HumanGoalRotationOffset(2).x));
    EXPECT_TRUE(HumanGoalRotationOffset(2) == float4(HumanGoalRotationOffset(2).x, 0.0f, HumanGoalRotationOffset(2).x, 0.0f));
    EXPECT_TRUE(HumanGoalRotationOffset(3) == float4(0.0f, HumanGoalRotationOffset(2).x, 0.0f, HumanGoalRotationOffset(2).x));

    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    const float4 q = humanoid_test::AxisAngleRotation(float3(0.3f, -1.0f, 0.5f), 0.8f);
    for (int32_t bone : {kHips, kLeftHand, kHead, kRightToes})
    {
        const int32_t node = h.Node(bone);
        const float4 joint = ToBoneAxesRotation<F>(*h.m_Human, node, q);
        // Shows that the joint frame really differs from the node's frame. With identical frames
        // the round trip below would succeed without testing the conversion.
        EXPECT_FALSE(SameRotation(q, joint, 1e-3f)) << HumanBoneName(bone);
        EXPECT_TRUE(SameRotation(q, FromBoneAxesRotation<F>(*h.m_Human, node, joint), 1e-6f)) << HumanBoneName(bone);
    }
}

// ---- Retargeting ---------------------------------------------------------------------------

TEST(ZezazorHumanRetargeting, MusclesOfMissingBonesFoldIntoTheirNeighbours)
{
    // A neck nod folds in whole: muscle 12 gets 0.1 + 0.2 = 0.3. The upper chest's muscle 7 folds
    // at half weight: 0.1 + 0.5 * 0.4 = 0.3 in muscle 4. With the chest missing too, that 0.2
    // moves on in full to muscle 1, so the upper chest has to be folded before the chest. Shoulder
    // muscles pass on 0.15 and 0.28125 of their value: 0.5 + 0.15 = 0.65 in muscle 48. Emptied
    // source muscles read 0.
    const struct
    {
        uint32_t omitted;
        std::vector<std::pair<int, float>> set;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        {0, {{9, 0.2f}, {12, 0.1f}, {7, 0.4f}}, {{9, 0.2f}, {12, 0.1f}, {7, 0.4f}, {4, 0.0f}}},
        {Bit(kNeck), {{9, 0.2f}, {12, 0.1f}, {10, -0.5f}, {11, 0.25f}}, {{9, 0.0f}, {12, 0.3f}, {13, -0.5f}, {14, 0.25f}, {10, 0.0f}, {11, 0.0f}}},
        {Bit(kUpperChest), {{7, 0.4f}, {4, 0.1f}}, {{7, 0.0f}, {4, 0.3f}, {1, 0.0f}}},
        {Bit(kUpperChest) | Bit(kChest), {{7, 0.4f}}, {{7, 0.0f}, {4, 0.0f}, {1, 0.2f}}},
        {Bit(kChest), {{3, 0.2f}, {5, -0.1f}}, {{3, 0.0f}, {0, 0.2f}, {2, -0.1f}}},
        {Bit(kLeftShoulder), {{37, 1.0f}, {38, 1.0f}}, {{37, 0.0f}, {38, 0.0f}, {39, 0.15f}, {40, 0.28125f}, {48, 0.0f}}},
        {Bit(kRightShoulder), {{46, 1.0f}, {47, -1.0f}, {48, 0.5f}}, {{46, 0.0f}, {47, 0.0f}, {48, 0.65f}, {49, -0.28125f}}},
    };
    CountingAllocator allocator;
    for (const auto& c : cases)
    {
        HumanoidOptions options;
        options.omittedBones = c.omitted;
        Humanoid h(allocator, options);
        for (const auto& [muscle, value] : c.set)
            h.m_Pose.m_DoFArray[muscle] = value;
        Retarget(h);
        for (const auto& [muscle, value] : c.expected)
            EXPECT_NEAR(value, h.m_Working.m_DoFArray[muscle], 1e-6f) << MuscleName(muscle) << ", omitted " << c.omitted;
        // Folding takes place in the working copy. If it wrote back to the source pose, evaluating
        // the same pose twice would find different muscles the second time.
        EXPECT_EQ(c.set.front().second, h.m_Pose.m_DoFArray[c.set.front().first]) << "the source pose is not changed";
    }
}

TEST(ZezazorHumanRetargeting, AFoldedNeckNodTurnsTheHeadAsTheSummedNod)
{
    CountingAllocator allocator;
    HumanoidOptions options;
    options.omittedBones = Bit(kNeck);
    Humanoid h(allocator, options);
    h.m_Pose.m_DoFArray[9] = 0.2f;
    h.m_Pose.m_DoFArray[12] = 0.1f;
    Retarget(h);
    // Held by value, because the second Retarget overwrites the local pose.
    const float4 folded = At(*h.m_Local, h, kHead).q;
    // Clears the neck muscle 9 as well. If 0.2 were left in it, it would be folded again on top of
    // the 0.3 and the two heads would differ.
    InitHumanPose(h.m_Pose);
    h.m_Pose.m_DoFArray[12] = 0.3f;
    Retarget(h);
    EXPECT_TRUE(SameRotation(At(*h.m_Local, h, kHead).q, folded, 1e-6f));
    EXPECT_FALSE(SameRotation(At(*h.m_Reference, h, kHead).q, folded, 1e-2f)) << "the head does nod";
}

TEST(ZezazorHumanRetargeting, HipsTakeNoRotationFromMuscles)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    humanoid_test::FillMuscles(h.m_Pose, 7);
    // The muscle step is called directly here, so the local pose must first be given its starting
    // values. Nodes that the step does not write then keep the reference transform, which is what
    // the exact comparison of the hips relies on.
    skeleton::CopySkeletonPose(*h.m_Human->m_SkeletonPose, *h.m_Local);
    MusclesToSkeleton<F>(*h.m_Human, h.m_Pose, *h.m_Local);
    const SkeletonPose& reference = *h.m_Human->m_SkeletonPose;
    EXPECT_TRUE(At(*h.m_Local, h, kHips) == At(reference, h, kHips));
    // Confirms that the muscles were large enough to turn other joints, so the unchanged hips are
    // not the result of an empty pose.
    for (int32_t bone : {kSpine, kLeftUpperArm, kRightLowerLeg, kHead})
        EXPECT_FALSE(SameRotation(At(*h.m_Local, h, bone).q, At(reference, h, bone).q, 1e-3f)) << HumanBoneName(bone);
}

TEST(ZezazorHumanRetargeting, FingersTurnOnlyOnAnAvatarWithThatHand)
{
    CountingAllocator allocator;
    HumanoidOptions options = Turned();
    options.leftThumb = true;
    Humanoid h(allocator, options);
    h.m_Pose.m_LeftHandPose.m_DoFArray[0] = 0.4f;  // thumb first stretch
    h.m_Pose.m_LeftHandPose.m_DoFArray[1] = -0.2f; // thumb spread
    Retarget(h);
    const float4 reference = h.m_Human->m_SkeletonPose->m_X[h.m_Thumb].q;
    EXPECT_FALSE(SameRotation(reference, h.m_Local->m_X[h.m_Thumb].q, 1e-2f));
    // The finger muscles keep their values; just the flag changes. The thumb then equals the
    // reference exactly, which also shows that retargeting starts again from the reference pose
    // and does not keep the previous result.
    h.m_Human->m_HasLeftHand = false;
    Retarget(h);
    EXPECT_TRUE(h.m_Local->m_X[h.m_Thumb].q == reference);
}

TEST(ZezazorHumanRetargeting, TranslationOffsetsMoveBonesOnlyWithTranslationDoF)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    Retarget(h);
    const std::vector<xform> plain = Copy(*h.m_Local);
    h.m_Pose.m_TDoFArray[0] = float3(0.1f, 0.0f, 0.0f);   // Spine
    h.m_Pose.m_TDoFArray[16] = float3(0.0f, 0.05f, 0.0f); // LeftHand
    Retarget(h);
    // A zero tolerance: with the flag off the offsets are ignored completely, not merely reduced.
    ExpectSamePose(plain, *h.m_Local, 0.0f);

    h.m_Human->m_HasTDoF = true;
    Retarget(h);
    // The spine moves along the hips' joint x axis (up) by the offset in body-scale units.
    const float scale = h.m_Human->m_Scale;
    const float3 reference = Sub(At(*h.m_Reference, h, kSpine).t, At(*h.m_Reference, h, kHips).t);
    // Measured from the hips, because displacing a bone also shifts the centre of mass and the
    // whole body is then placed to bring that centre back to the root. World positions would mix
    // the two movements.
    const float3 moved = Sub(At(*h.m_Global, h, kSpine).t, At(*h.m_Global, h, kHips).t);
    EXPECT_TRUE(Close3(float3(reference.x, reference.y + 0.1f * scale, reference.z), moved, 1e-5f));
    // The hand along its lower arm's joint y axis, against the same pose without offsets.
    const float3 handMoved = Sub(At(*h.m_Global, h, kLeftHand).t, At(*h.m_Global, h, kLeftLowerArm).t);
    // Taken before the next Retarget overwrites the global pose. Only the hand's offset is cleared
    // after this, while the spine's stays, so the difference of the two hand vectors is due to the
    // hand's offset.
    const float3 axisY = JointAxis(h, *h.m_Global, kLeftLowerArm, float3(0, 1, 0));
    h.m_Pose.m_TDoFArray[16] = float3(0.0f, 0.0f, 0.0f);
    Retarget(h);
    const float3 handPlain = Sub(At(*h.m_Global, h, kLeftHand).t, At(*h.m_Global, h, kLeftLowerArm).t);
    EXPECT_TRUE(Close3(Sub(handMoved, handPlain), Scaled(axisY, 0.05f * scale), 1e-5f));
}

TEST(ZezazorHumanRetargeting, TheCentreOfMassAndBodyOrientationLandOnTheRoot)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    humanoid_test::FillMuscles(h.m_Pose, 11);
    // The root translation is given in body-scale units; retargeting multiplies it by the avatar's
    // scale. With a scale of 0.9 the centre of mass would land at a height of 0.9 * 0.9 = 0.81.
    h.m_Pose.m_RootX.t = float3(0.3f, 0.9f, 0.2f);
    Retarget(h);
    const float scale = h.m_Human->m_Scale;
    EXPECT_TRUE(Close3(float3(0.3f * scale, 0.9f * scale, 0.2f * scale), HumanCentreOfMass<F>(*h.m_Human, *h.m_Global), 1e-5f));
    // Node 0 takes the working root as its local transform, compared exactly. The placement of the
    // body thus lives in the root node and not in the joints.
    EXPECT_TRUE(h.m_Local->m_X[0] == h.m_Working.m_RootX);
    // The body orientation is measured on a frame whose columns are orthonormal only when the hip
    // and shoulder lines are square to the trunk; a left-right symmetric pose has them so.
    EXPECT_TRUE(SameRotation(math::kIdentityQuaternion, HumanBodyOrientation<F>(*h.m_Human, *h.m_Global), 1e-4f));
    // The random muscles are cleared and replaced by a symmetric bend, so that the hip and
    // shoulder lines are square to the trunk for the tighter tolerance used on the turned body.
    for (int32_t m = 0; m < kBodyDoFCount; ++m)
        h.m_Pose.m_DoFArray[m] = 0.0f;
    h.m_Pose.m_DoFArray[0] = 0.3f;                            // spine front-back
    h.m_Pose.m_DoFArray[21] = h.m_Pose.m_DoFArray[29] = 0.2f; // both upper legs front-back

    // A turned root turns the body; an avatar transform places and scales it.
    h.m_Pose.m_RootX.q = humanoid_test::AxisAngleRotation(float3(0.2f, 1.0f, -0.1f), 0.7f);
    xform avatar;
    avatar.t = float3(1.0f, 0.0f, -2.0f);
    avatar.q = humanoid_test::AxisAngleRotation(float3(0, 1, 0), -0.4f);
    Retarget(h, avatar);
    // The root's rotation applies first and the avatar's after it, so the avatar stands on the
    // left. Swapping the factors gives another rotation, since the two axes differ.
    const float4 expected = math::QuaternionMultiply(avatar.q, h.m_Pose.m_RootX.q);
    EXPECT_TRUE(SameRotation(expected, HumanBodyOrientation<F>(*h.m_Human, *h.m_Global), 1e-5f));
    // The avatar's rotation acts on the scaled root position, and its translation is added
    // afterwards in world units. The 1.0 and -2.0 below are therefore not multiplied by the body
    // scale.
    const float3 placed = RotateVector(avatar.q, float3(0.3f * scale, 0.9f * scale, 0.2f * scale));
    EXPECT_TRUE(Close3(float3(placed.x + 1.0f, placed.y, placed.z - 2.0f), HumanCentreOfMass<F>(*h.m_Human, *h.m_Global), 1e-5f));
}

TEST(ZezazorHumanRetargeting, AvatarScaleAndAnkleHeightPlaceRootAndGoals)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    const float scale = h.m_Human->m_Scale;
    h.m_Pose.m_RootX.t = float3(0.1f, 1.0f, 0.0f);
    // Traced for x: -0.1 * 2 * scale = -0.2 * scale, then the ankle height 0.08 * 2 = 0.16 is
    // subtracted. The ankle height is already in the avatar's own units, so it takes the avatar's
    // factor of 2 but not the body scale. Hand goal 2 has no such shift.
    h.m_Pose.m_GoalArray[0].m_X.t = float3(-0.1f, 0.5f, 0.2f);
    h.m_Pose.m_GoalArray[2].m_X.t = float3(-0.5f, 1.2f, 0.3f);
    xform avatar;
    avatar.s = float3(2.0f, 2.0f, 2.0f);
    Retarget(h, avatar);
    EXPECT_TRUE(Close3(float3(0.2f * scale, 2.0f * scale, 0.0f), h.m_Working.m_RootX.t, 1e-6f));
    EXPECT_TRUE(Close3(float3(-1.0f * scale, 2.4f * scale, 0.6f * scale), h.m_Working.m_GoalArray[2].m_X.t, 1e-6f));
    // A foot goal moves by the ankle height (0.08) along its own minus x, scaled with the goal.
    EXPECT_TRUE(Close3(float3(-0.2f * scale - 0.16f, 1.0f * scale, 0.4f * scale), h.m_Working.m_GoalArray[0].m_X.t, 1e-6f));
    EXPECT_TRUE(Close3(float3(2.0f, 2.0f, 2.0f), h.m_Working.m_GoalArray[0].m_X.s, 0.0f));
}

TEST(ZezazorHumanRetargeting, JointFramesOfTheRigDoNotChangeTheRetargetedBody)
{
    CountingAllocator allocator;
    Humanoid plain(allocator);
    Humanoid turned(allocator, Turned());
    // Both rigs get the same muscles and root. Just their joint positions are compared below,
    // because node rotations legitimately differ when the rigs' own frames do.
    for (Humanoid* h : {&plain, &turned})
    {
        humanoid_test::FillMuscles(h->m_Pose, 3);
        h->m_Pose.m_RootX.t = float3(0.0f, 1.0f, 0.5f);
        h->m_Pose.m_RootX.q = humanoid_test::AxisAngleRotation(float3(1, 2, 3), 0.3f);
        Retarget(*h);
    }
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        EXPECT_TRUE(Close3(At(*plain.m_Global, plain, bone).t, At(*turned.m_Global, turned, bone).t, 2e-5f)) << HumanBoneName(bone);
}

TEST(ZezazorHumanRetargeting, ASecondPoseGivesMusclesAndGoals)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    HumanPose second;
    InitHumanPose(second);
    humanoid_test::FillMuscles(second, 5);
    second.m_GoalArray[3].m_X.t = float3(0.4f, 1.1f, 0.2f);
    humanoid_test::FillMuscles(h.m_Pose, 9);
    h.m_Pose.m_RootX.t = float3(0.0f, 1.0f, 0.0f);
    HumanPoseToSkeleton<F>(*h.m_Human, h.m_Pose, &second, xform(), h.m_Working, *h.m_Local, *h.m_Global);
    // Saved now because the run with the second pose alone reuses the same local pose.
    const std::vector<xform> both = Copy(*h.m_Local);
    // Exact equality: the second pose's muscles replace the first pose's and are not blended with
    // them.
    for (int m = 0; m < kBodyDoFCount; ++m)
        EXPECT_EQ(second.m_DoFArray[m], h.m_Working.m_DoFArray[m]) << m;
    EXPECT_TRUE(Close3(Scaled(second.m_GoalArray[3].m_X.t, h.m_Human->m_Scale), h.m_Working.m_GoalArray[3].m_X.t, 1e-6f));
    EXPECT_TRUE(h.m_Working.m_RootX.t == Scaled(h.m_Pose.m_RootX.t, h.m_Human->m_Scale)) << "the root stays the first pose's";

    // Every joint below the hips turns as the second pose alone turns it.
    HumanPose alone = second;
    // Gives both runs the same root, so the muscles are what the joint comparison depends on.
    alone.m_RootX = h.m_Pose.m_RootX;
    HumanPoseToSkeleton<F>(*h.m_Human, alone, nullptr, xform(), h.m_Working, *h.m_Local, *h.m_Global);
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
        EXPECT_TRUE(SameRotation(At(*h.m_Local, h, bone).q, both[h.Node(bone)].q, 1e-6f)) << HumanBoneName(bone);
}

// ---- Limb twist ------------------------------------------------------------------------------

TEST(ZezazorLimbTwist, FullSharesChangeNothing)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    humanoid_test::FillMuscles(h.m_Pose, 21);
    Retarget(h);
    const std::vector<xform> before = Copy(*h.m_Local);
    Human& human = *h.m_Human;
    // A share is the part of the twist that a segment keeps. At 1 nothing moves to the child, and
    // the small tolerance leaves room for rounding when rotations are taken apart and put together
    // again.
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 1.0f;
    DistributeLimbTwist<F>(human, *h.m_Local, *h.m_Scratch);
    ExpectSamePose(before, *h.m_Local, 2e-5f);
}

TEST(ZezazorLimbTwist, ShareZeroMovesTheWholeTwistIntoTheChild)
{
    const struct
    {
        int32_t bone, child;
        // A pointer to member, so that the loop can set a different share of Human in each case
        // with the same code.
        float Human::*share;
    } cases[] = {
        {kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},
        {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},
        {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist},
    };
    CountingAllocator allocator;
    for (const auto& c : cases)
    {
        Humanoid h(allocator, Turned());
        humanoid_test::FillMuscles(h.m_Pose, 13);
        // Overrides the filled value with a known, large twist, so that there is something to
        // move.
        h.m_Pose.m_DoFArray[kHumanBoneMuscle[c.bone][2]] = 0.6f; // the twist
        Human& human = *h.m_Human;
        // The other shares stay at 1, which keeps the other segments from moving twist into or out
        // of the pair under test.
        human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 1.0f;
        human.*c.share = 0.0f;
        Retarget(h);
        const float4 dofBefore = skeleton::GetSkeletonNodeDoF<F>(*h.m_Skeleton, *h.m_Local, h.Node(c.bone));
        const std::vector<xform> globalBefore = Copy(*h.m_Global);
        const float3 directionBefore = JointAxis(h, *h.m_Global, c.bone, float3(1, 0, 0));
        // Stops the test if the segment has hardly any twist, since the checks below would then
        // hold without a transfer.
        ASSERT_GT(std::fabs(dofBefore.x), 0.1f);

        DistributeLimbTwist<F>(human, *h.m_Local, *h.m_Scratch);
        // The twist step changes the local pose, so the global pose has to be recomputed before
        // the world-space checks.
        skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
        const float4 dofAfter = skeleton::GetSkeletonNodeDoF<F>(*h.m_Skeleton, *h.m_Local, h.Node(c.bone));
        EXPECT_NEAR(0.0f, dofAfter.x, 1e-4f) << HumanBoneName(c.bone);
        // The y and z components are the swing and must survive; x alone is the twist. The bone
        // therefore still points the same way.
        EXPECT_NEAR(dofBefore.y, dofAfter.y, 1e-4f) << HumanBoneName(c.bone);
        EXPECT_NEAR(dofBefore.z, dofAfter.z, 1e-4f) << HumanBoneName(c.bone);
        EXPECT_TRUE(Close3(directionBefore, JointAxis(h, *h.m_Global, c.bone, float3(1, 0, 0)), 1e-4f)) << HumanBoneName(c.bone);
        // What the parent loses the child gains in its local rotation, so the child's global
        // rotation is unchanged while the parent's differs.
        EXPECT_TRUE(SameRotation(globalBefore[h.Node(c.child)].q, At(*h.m_Global, h, c.child).q, 1e-4f)) << HumanBoneName(c.child);
        EXPECT_FALSE(SameRotation(globalBefore[h.Node(c.bone)].q, At(*h.m_Global, h, c.bone).q, 1e-2f)) << HumanBoneName(c.bone);
    }
}

TEST(ZezazorLimbTwist, TheLowerSegmentIsTreatedBeforeTheUpperOne)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    h.m_Pose.m_DoFArray[kHumanBoneMuscle[kLeftUpperArm][2]] = 0.5f;
    Retarget(h);
    Human& human = *h.m_Human;
    human.m_ArmTwist = 0.0f;
    human.m_ForeArmTwist = 0.0f;
    const std::vector<xform> globalBefore = Copy(*h.m_Global);
    DistributeLimbTwist<F>(human, *h.m_Local, *h.m_Scratch);
    skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
    // The upper arm's twist went down into the lower arm after the lower arm's own step, so the
    // lower arm keeps it (its global rotation stays) instead of passing it on.
    EXPECT_NEAR(0.0f, skeleton::GetSkeletonNodeDoF<F>(*h.m_Skeleton, *h.m_Local, h.Node(kLeftUpperArm)).x, 1e-4f);
    EXPECT_TRUE(SameRotation(globalBefore[h.Node(kLeftLowerArm)].q, At(*h.m_Global, h, kLeftLowerArm).q, 1e-4f));
    EXPECT_GT(std::fabs(skeleton::GetSkeletonNodeDoF<F>(*h.m_Skeleton, *h.m_Local, h.Node(kLeftLowerArm)).x), 0.05f);
}

// ---- IK and look-at --------------------------------------------------------------------------

TEST(ZezazorHumanIK, ZeroWeightsChangeNothing)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    humanoid_test::FillMuscles(h.m_Pose, 17);
    // Targets far from the current pose, with no weights set. If a solver applied a goal in spite
    // of its zero weight, the exact comparison at the end would show it.
    h.m_Pose.m_LookAtPosition = float3(2.0f, 1.0f, 3.0f);
    for (HumanGoal& goal : h.m_Pose.m_GoalArray)
    {
        goal.m_X.t = float3(0.5f, 0.5f, 0.5f);
        goal.m_X.q = humanoid_test::AxisAngleRotation(float3(1, 0, 0), 1.0f);
        goal.m_HintT = float3(0.0f, 2.0f, 0.0f);
    }
    Retarget(h);
    const std::vector<xform> local = Copy(*h.m_Local);
    // The second solver runs on what the first left behind; as neither may change the pose, one
    // comparison covers both.
    SolveHumanIK<F>(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
    SolveHumanIK<math::Float4Simd>(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
    ExpectSamePose(local, *h.m_Local, 0.0f);
}

TEST(ZezazorHumanIK, TheClampLimitsTheTurnToItsHalfAngle)
{
    // A target 120 degrees from the look direction (C.w 0.5) against clamp weight 0.5 (45 degrees).
    const float3 look(0.0f, 0.0f, 2.0f);
    // The target lies in the yz plane, so the turn from the look direction is about the x axis.
    // The cross product of (0, 0, 1) with a vector of positive y has a negative x, which is the
    // sign checked below.
    const float3 target(0.0f, 2.0f * std::sin(2.0943952f), 2.0f * std::cos(2.0943952f));
    for (const float4& c : {ClampLookAtRotation<F>(look, target, 0.5f), ClampLookAtRotation<math::Float4Simd>(look, target, 0.5f)})
    {
        // Without a clamp w is cos 60 = 0.5 and the vector part has length sin 60 = 0.8660254. The
        // clamp raises w to 0.79289 and multiplies the vector part by 0.70711, giving about
        // 0.61237.
        EXPECT_NEAR(0.79289f, c.w, 2e-5f);
        EXPECT_NEAR(0.8660254f * 0.70711f, std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z), 2e-5f);
        EXPECT_LT(c.x, 0.0f) << "still about the axis from the look to the target";
    }
    // Within the limit nothing is clamped.
    const float4 free = ClampLookAtRotation<F>(look, target, 0.1f);
    EXPECT_NEAR(0.5f, free.w, 1e-5f);
}

TEST(ZezazorHumanIK, TheHeadAndEyesLookAtTheTarget)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    Retarget(h);
    const float3 head = At(*h.m_Global, h, kHead).t;
    // Set on the working pose after Retarget, since that is what the solver reads and the target
    // is derived from the head position just computed.
    h.m_Working.m_LookAtPosition = float3(head.x + 1.0f, head.y + 0.3f, head.z + 1.0f);
    h.m_Working.m_LookAtWeight = float4(0.0f, 0.0f, 1.0f, 1.0f);
    SolveHumanIK<F>(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
    skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
    const float3 target = h.m_Working.m_LookAtPosition;
    // The head looks along minus y of its joint frame, from the eyes' midpoint.
    const float3 eyes = Scaled(float3(At(*h.m_Global, h, kLeftEye).t.x + At(*h.m_Global, h, kRightEye).t.x,
                                      At(*h.m_Global, h, kLeftEye).t.y + At(*h.m_Global, h, kRightEye).t.y,
                                      At(*h.m_Global, h, kLeftEye).t.z + At(*h.m_Global, h, kRightEye).t.z),
                               0.5f);
    // A cosine above 0.9995 allows the head an error of about 1.8 degrees. The eyes are held to
    // 0.9999, about 0.8 degrees, and look along plus x of their joint frames instead of minus y.
    EXPECT_GT(Dot3(JointAxis(h, *h.m_Global, kHead, float3(0, -1, 0)), Normalized(Sub(target, eyes))), 0.9995f);
    for (int32_t eye : {kLeftEye, kRightEye})
        EXPECT_GT(Dot3(JointAxis(h, *h.m_Global, eye, float3(1, 0, 0)), Normalized(Sub(target, At(*h.m_Global, h, eye).t))), 0.9999f)
            << HumanBoneName(eye);
    EXPECT_FALSE(SameRotation(At(*h.m_Reference, h, kNeck).q, At(*h.m_Global, h, kNeck).q, 1e-2f)) << "the neck shares the turn";
}

TEST(ZezazorHumanIK, AGoalWeightAboveOneActsAsOne)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    std::vector<xform> results[2];
    for (int run = 0; run < 2; ++run)
    {
        h.m_Pose.m_RootX.t = float3(0.0f, 1.0f, 0.0f);
        // IK edits the local pose in place, so each run rebuilds it first. Otherwise the second
        // run would start with the hand already at the goal.
        Retarget(h);
        HumanGoal& goal = h.m_Working.m_GoalArray[2];
        const float3 hand = At(*h.m_Global, h, kLeftHand).t;
        // The goal is 0.15 away from the hand (the root of 0.05² + 0.1² + 0.1²), a distance the
        // arm can cover, as the reach check below needs.
        goal.m_X.t = float3(hand.x + 0.05f, hand.y + 0.1f, hand.z + 0.1f);
        goal.m_WeightT = run == 0 ? 1.0f : 2.0f;
        SolveHumanIK<F>(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
        skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
        EXPECT_TRUE(Close3(goal.m_X.t, At(*h.m_Global, h, kLeftHand).t, 1e-4f)) << "the hand reaches the goal";
        results[run] = Copy(*h.m_Local);
    }
    // The local pose now holds the run with weight 2. Equality with the first run at zero
    // tolerance means the weight is limited to 1 and the hand does not overshoot.
    ExpectSamePose(results[0], *h.m_Local, 0.0f);
}

TEST(ZezazorHumanIK, AHandGoalTurnedAboutTheForearmMovesTheTurnIntoTheLowerArm)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    const struct
    {
        int32_t goal;
        float degrees;
    } cases[] = {{2, 30.0f}, {3, 30.0f}, {2, 0.0f}};
    for (const auto& c : cases)
    {
        const int32_t goalIndex = c.goal;
        const int32_t hand = kHumanGoalBones[goalIndex][0], lowerArm = kHumanGoalBones[goalIndex][2];
        Retarget(h);
        const std::vector<xform> before = Copy(*h.m_Global);
        const std::vector<xform> localBefore = Copy(*h.m_Local);
        const float3 forearm = Normalized(Sub(At(*h.m_Global, h, hand).t, At(*h.m_Global, h, lowerArm).t));
        const float4 turn = humanoid_test::AxisAngleRotation(forearm, c.degrees * 0.017453292f);
        HumanGoal& goal = h.m_Working.m_GoalArray[goalIndex];
        // A goal rotation is expressed in the joint frame, so the hand's global rotation is
        // converted before use. The turn stands on the left because its axis, the forearm, is a
        // world direction.
        goal.m_X.q = math::QuaternionMultiply(turn, ToBoneAxesRotation<F>(*h.m_Human, h.Node(hand), At(*h.m_Global, h, hand).q));
        goal.m_WeightR = 1.0f;
        const float4 wanted = goal.m_X.q;
        const float4 handLocal = At(*h.m_Local, h, hand).q;
        SolveHumanIK<F>(*h.m_Human, h.m_Working, *h.m_Local, *h.m_Global, *h.m_Scratch);
        skeleton::ComputeSkeletonGlobalPose<F>(*h.m_Skeleton, *h.m_Local, *h.m_Global);
        EXPECT_TRUE(SameRotation(wanted, ToBoneAxesRotation<F>(*h.m_Human, h.Node(hand), At(*h.m_Global, h, hand).q), 1e-4f)) << goalIndex;
        // The lower arm must take the whole turn. With G = turn * lowerArm and an unchanged local
        // hand rotation L, the hand's global rotation G * L is the old one with the turn applied
        // in front, which is just what the goal asks.
        EXPECT_TRUE(SameRotation(math::QuaternionMultiply(turn, before[h.Node(lowerArm)].q), At(*h.m_Global, h, lowerArm).q, 1e-4f)) << goalIndex;
        EXPECT_TRUE(SameRotation(handLocal, At(*h.m_Local, h, hand).q, 1e-4f)) << "the hand keeps no twist of its own";
        // The turn is about the line through the lower arm and the hand, so the hand stays where
        // it was.
        EXPECT_TRUE(Close3(before[h.Node(hand)].t, At(*h.m_Global, h, hand).t, 1e-5f));
        if (c.degrees == 0.0f)
        {
            // Exact equality for the 0 degree case: rebuilding the rotation would be enough to
            // introduce rounding differences.
            EXPECT_TRUE(localBefore[h.Node(lowerArm)].q == At(*h.m_Local, h, lowerArm).q) << "without twist the lower arm stays";
        }
    }
}

TEST(ZezazorHumanIK, ATwistBelowTheThresholdIsNotTransferred)
{
    CountingAllocator allocator;
    Humanoid h(allocator);
    // One angle on either side of the 0.05 passed as the threshold below, which is in degrees.
    for (const float degrees : {0.04f, 1.0f})
    {
        Retarget(h);
        const float3 forearm = Normalized(Sub(At(*h.m_Global, h, kLeftHand).t, At(*h.m_Global, h, kLeftLowerArm).t));
        // The hand turned about the forearm in its parent's (the lower arm's) space.
        const float3 axis = RotateVector(math::Conjugate(At(*h.m_Global, h, kLeftLowerArm).q), forearm);
        xform& hand = h.m_Local->m_X[h.Node(kLeftHand)];
        // A local rotation maps into the parent's space, so a turn multiplied on the left needs
        // its axis in that space. This is why the forearm direction was first rotated by the
        // conjugate of the lower arm's rotation.
        hand.q = math::QuaternionMultiply(humanoid_test::AxisAngleRotation(axis, degrees * 0.017453292f), hand.q);
        const std::vector<xform> before = Copy(*h.m_Local);
        TransferEndTwist<F>(*h.m_Human, *h.m_Local, *h.m_Scratch, kLeftLowerArm, kLeftHand, 1, 0.05f);
        if (degrees < 0.05f)
            ExpectSamePose(before, *h.m_Local, 0.0f);
        else
            EXPECT_FALSE(SameRotation(before[h.Node(kLeftLowerArm)].q, At(*h.m_Local, h, kLeftLowerArm).q, 1e-4f));
        TransferEndTwist<F>(*h.m_Human, *h.m_Local, *h.m_Scratch, kLeftLowerArm, kLeftHand, 0, 0.05f);
    }
}

// ---- The evaluation as a whole -------------------------------------------------------------

TEST(ZezazorHumanoidEvaluation, RetargetingIKAndTwistAllocateNothing)
{
    CountingAllocator allocator;
    Humanoid h(allocator, Turned());
    humanoid_test::AskForEveryStep(h.m_Pose, 29);
    // Read after the humanoid is built, so the allocations of set-up do not count.
    const int blobCalls = allocator.Calls();
    allocator_test::ScopedTempAllocCounter temporary;
    for (int i = 0; i < 1000; ++i)
    {
        // Moves the root from 0 to 0.999 over the run, so successive evaluations do not work on an
        // identical pose.
        h.m_Pose.m_RootX.t.x = 0.001f * static_cast<float>(i);
        h.Evaluate();
    }
    EXPECT_EQ(blobCalls, allocator.Calls());
    EXPECT_EQ(0, temporary.Calls());
    // Checks that the thousand evaluations ended in finite transforms, so the absence of
    // allocations is not bought with a broken pose.
    for (uint32_t i = 0; i < h.m_Local->m_Count; ++i)
        EXPECT_TRUE(std::isfinite(h.m_Global->m_X[i].t.x) && std::isfinite(h.m_Global->m_X[i].q.w)) << i;
}

TEST(ZezazorHumanoidEvaluation, TheSimdBuildAgreesWithTheScalarReference)
{
    CountingAllocator allocator;
    // Two humanoids, so that neither build reads a pose written by the other. Both get the same
    // seeds in the same order.
    Humanoid simd(allocator, Turned());
    Humanoid scalar(allocator, Turned());
    for (uint32_t seed : {1u, 2u, 3u})
    {
        humanoid_test::AskForEveryStep(simd.m_Pose, seed);
        humanoid_test::AskForEveryStep(scalar.m_Pose, seed);
        simd.Evaluate<math::Float4Simd>();
        scalar.Evaluate<math::Float4Scalar>();
        // Global poses are compared, so differences that build up along the joint chains count
        // too; hence a tolerance looser than in most single-step checks.
        ExpectSamePose(Copy(*scalar.m_Global), *simd.m_Global, 2e-4f);
    }
}

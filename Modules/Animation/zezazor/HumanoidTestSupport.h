#pragma once
// A small humanoid avatar for the tests and benchmarks of the humanoid runtime: node 0 the
// skeleton root, then one node per mapped human bone in bone order, each hanging from the node of
// its nearest mapped human ancestor and carrying an Axes record; a T-pose reference (right along
// +x, up +y, forward +z) set up through SetupHuman; and the poses one evaluation works on.
#include <cmath>
#include <cstdint>
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/HumanIK.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/HumanRetargeting.h"
#include "Modules/Animation/zezazor/HumanSetup.h"
#include "Modules/Animation/zezazor/HumanTwist.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace humanoid_test
{
using zezazor::math::float3;
using zezazor::math::float4;
using zezazor::math::xform;
using namespace zezazor::human;

// Global joint positions of the reference T-pose, in bone order (knees slightly forward, elbows
// slightly back, so that the limbs bend one way).
inline const float3 kReferencePositions[kHumanBoneCount] = {
    {0.0f, 1.0f, 0.0f},    {-0.1f, 0.95f, 0.0f},    {0.1f, 0.95f, 0.0f},    {-0.1f, 0.52f, 0.01f}, {0.1f, 0.52f, 0.01f},
    {-0.1f, 0.08f, 0.0f},  {0.1f, 0.08f, 0.0f},     {0.0f, 1.1f, 0.0f},     {0.0f, 1.25f, 0.0f},   {0.0f, 1.35f, 0.0f},
    {0.0f, 1.5f, 0.0f},    {0.0f, 1.6f, 0.0f},      {-0.04f, 1.45f, 0.0f},  {0.04f, 1.45f, 0.0f},  {-0.18f, 1.45f, 0.0f},
    {0.18f, 1.45f, 0.0f},  {-0.45f, 1.45f, -0.01f}, {0.45f, 1.45f, -0.01f}, {-0.7f, 1.45f, 0.0f},  {0.7f, 1.45f, 0.0f},
    {-0.1f, 0.02f, 0.12f}, {0.1f, 0.02f, 0.12f},    {-0.03f, 1.67f, 0.08f}, {0.03f, 1.67f, 0.08f}, {0.0f, 1.58f, 0.05f},
};

inline constexpr uint32_t Bit(int32_t bone)
{
    return 1u << bone;
}
// Every optional bone, for an avatar of the 15 required bones only.
inline constexpr uint32_t kAllOptionalBones = ((1u << kHumanBoneCount) - 1) & ~kRequiredHumanBones;

struct HumanoidOptions
{
    uint32_t omittedBones = 0; // bit per human bone left unmapped (no node)
    float3 offset;             // added to every reference position
    bool turnedFrames = false; // reference node rotations other than the identity
    bool leftThumb = false;    // one more node, the left thumb's first phalanx, in the left Hand
};

class Humanoid
{
public:
    Humanoid(RuntimeBaseAllocator& allocator, const HumanoidOptions& options = {})
        : m_Allocator(allocator)
    {
        uint32_t count = 1;
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            if ((options.omittedBones & Bit(bone)) == 0)
                m_Nodes[bone] = static_cast<int32_t>(count++);
        if (options.leftThumb)
            m_Thumb = static_cast<int32_t>(count++);
        m_Skeleton = zezazor::skeleton::CreateSkeleton(count, count, allocator);
        m_Reference = zezazor::skeleton::CreateSkeletonPose(*m_Skeleton, allocator);
        for (uint32_t i = 0; i < count; ++i)
        {
            m_Skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(i);
            m_Skeleton->m_ID[i] = 100 + i;
        }
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        {
            const int32_t node = m_Nodes[bone];
            if (node < 0)
                continue;
            int32_t ancestor = ParentHumanBone(bone);
            while (ancestor >= 0 && m_Nodes[ancestor] < 0)
                ancestor = ParentHumanBone(ancestor);
            m_Skeleton->m_Node[node].m_ParentId = ancestor < 0 ? 0 : m_Nodes[ancestor];
            const float3& p = kReferencePositions[bone];
            m_Reference->m_X[node].t = float3(p.x + options.offset.x, p.y + options.offset.y, p.z + options.offset.z);
            if (options.turnedFrames)
                m_Reference->m_X[node].q = TurnedFrame(bone);
        }
        if (m_Thumb >= 0)
        {
            m_Skeleton->m_Node[m_Thumb].m_ParentId = m_Nodes[kLeftHand];
            const float3& hand = m_Reference->m_X[m_Nodes[kLeftHand]].t;
            m_Reference->m_X[m_Thumb].t = float3(hand.x - 0.02f, hand.y, hand.z + 0.03f);
        }
        m_Human = CreateHuman(m_Skeleton, zezazor::skeleton::CreateSkeletonPose(*m_Skeleton, allocator), allocator);
        if (m_Thumb >= 0)
        {
            Hand* hand = NewBlobRecord<Hand>(allocator);
            hand->m_HandBoneIndex[0] = m_Thumb;
            m_Human->m_LeftHand.Set(hand);
            m_Human->m_HasLeftHand = true;
        }
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            m_Human->m_HumanBoneIndex[bone] = m_Nodes[bone];
        MergeMissingBoneMasses(*m_Human);
        SetupHuman(*m_Human, *m_Reference);

        m_Local = zezazor::skeleton::CreateSkeletonPose(*m_Skeleton, allocator);
        m_Global = zezazor::skeleton::CreateSkeletonPose(*m_Skeleton, allocator);
        m_Scratch = zezazor::skeleton::CreateSkeletonPose(*m_Skeleton, allocator);
        InitHumanPose(m_Pose);
        InitHumanPose(m_Working);
    }
    ~Humanoid()
    {
        zezazor::skeleton::DestroySkeletonPose(m_Local, m_Allocator);
        zezazor::skeleton::DestroySkeletonPose(m_Global, m_Allocator);
        zezazor::skeleton::DestroySkeletonPose(m_Scratch, m_Allocator);
        zezazor::skeleton::DestroySkeletonPose(m_Reference, m_Allocator);
        DestroyHuman(m_Human, m_Allocator);
    }
    Humanoid(const Humanoid&) = delete;
    Humanoid& operator=(const Humanoid&) = delete;

    int32_t Node(int32_t bone) const { return m_Nodes[bone]; }

    // The avatar evaluation's humanoid steps: retargeting, the root into node 0, the global pose,
    // IK when a weight asks for it, then the limb twist.
    template<typename F = zezazor::math::Float4Simd>
    void Evaluate(const xform& avatar = xform())
    {
        HumanPoseToSkeleton<F>(*m_Human, m_Pose, nullptr, avatar, m_Working, *m_Local, *m_Global);
        if (HasIKWeight(m_Working))
        {
            zezazor::skeleton::ComputeSkeletonGlobalPose<F>(*m_Skeleton, *m_Local, *m_Global);
            SolveHumanIK<F>(*m_Human, m_Working, *m_Local, *m_Global, *m_Scratch);
        }
        DistributeLimbTwist<F>(*m_Human, *m_Local, *m_Scratch);
        zezazor::skeleton::ComputeSkeletonGlobalPose<F>(*m_Skeleton, *m_Local, *m_Global);
    }

    RuntimeBaseAllocator& m_Allocator;
    int32_t m_Nodes[kHumanBoneCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_Thumb = -1; // the left thumb's node when there is one
    zezazor::skeleton::Skeleton* m_Skeleton = nullptr;
    zezazor::skeleton::SkeletonPose* m_Reference = nullptr; // the reference pose in global space
    Human* m_Human = nullptr;
    zezazor::skeleton::SkeletonPose* m_Local = nullptr;
    zezazor::skeleton::SkeletonPose* m_Global = nullptr;
    zezazor::skeleton::SkeletonPose* m_Scratch = nullptr;
    HumanPose m_Pose;
    HumanPose m_Working;

private:
    // A unit rotation of its own for every bone, as rigs whose joints are not aligned with the
    // world have.
    static float4 TurnedFrame(int32_t bone)
    {
        const float a = 0.7f + 0.37f * static_cast<float>(bone);
        const float x = std::sin(a), y = std::cos(1.3f * a), z = std::sin(2.1f * a), w = 1.5f + std::cos(a);
        const float n = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
        return float4(x * n, y * n, z * n, w * n);
    }
};

// A muscle pose of moderate values (a third of the range at most), the same for a seed.
inline void FillMuscles(HumanPose& pose, uint32_t seed)
{
    uint32_t state = seed ? seed : 1u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.66f;
    };
    for (float& muscle : pose.m_DoFArray)
        muscle = next();
}

// The rotation of radians about the axis (not zero).
inline float4 AxisAngleRotation(const float3& axis, float radians)
{
    const float n = 1.0f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float s = std::sin(0.5f * radians) * n;
    return float4(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * radians));
}

// A pose that asks for every step: muscles, a root above the ground, look-at with all four
// weights, and four goals with position, hint and rotation weights.
inline void AskForEveryStep(HumanPose& pose, uint32_t seed)
{
    FillMuscles(pose, seed);
    pose.m_RootX.t = float3(0.0f, 1.0f, 0.1f);
    pose.m_LookAtPosition = float3(0.8f, 1.8f, 1.5f);
    pose.m_LookAtWeight = float4(0.5f, 0.6f, 0.9f, 1.0f);
    const float3 positions[kGoalCount] = {{-0.12f, 0.3f, 0.25f}, {0.15f, 0.2f, -0.1f}, {-0.5f, 1.1f, 0.3f}, {0.4f, 1.3f, 0.35f}};
    for (int g = 0; g < kGoalCount; ++g)
    {
        HumanGoal& goal = pose.m_GoalArray[g];
        goal.m_X.t = positions[g];
        goal.m_X.q = AxisAngleRotation(float3(0.3f * static_cast<float>(g), 1.0f, 0.5f), 0.4f + 0.1f * static_cast<float>(g));
        goal.m_WeightT = 0.8f;
        goal.m_WeightR = 0.7f;
        goal.m_HintT = float3(positions[g].x, positions[g].y + 0.3f, 1.0f);
        goal.m_HintWeightT = 0.5f;
    }
}
}

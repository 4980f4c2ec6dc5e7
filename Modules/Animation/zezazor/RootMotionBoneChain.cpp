/*
 * Copies node transforms between an avatar's value array and skeleton poses, and rewrites a
 * root-motion chain for a new root transform. The chain copies share one recursive parent walk and
 * translate chain nodes to avatar nodes through an index array, while the whole-pose copies loop
 * over avatar nodes directly. RebaseRootMotionBone reads the chain, computes globals, replaces the
 * ancestors, solves the last node's local transform and writes the chain back. Its caller must
 * have put the old root transform in node 0 of localPose.
 */
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

namespace zezazor
{
namespace animation
{
namespace
{
// Calls visit(k) for the nodes from stop (exclusive) down to node, the one nearest stop first;
// the walk also ends at a node without a parent.
template<typename Visit>
void VisitChainParentsFirst(const Skeleton& skeleton, int32_t node, int32_t stop, Visit&& visit)
{
    if (node == -1 || node == stop)
        return;
    // Recursing before the visit gives the parents-first order: on a chain 0 <- 1 <- 2, node 2
    // with stop 0 visits 1, then 2. The recursion is as deep as the walked part of the chain.
    VisitChainParentsFirst(skeleton, skeleton.m_Node[node].m_ParentId, stop, visit);
    visit(node);
}

void ReadTransform(const ValueArray& values, const TransformBindings& binding, const xform& fallback, xform& x)
{
    // Each component falls back separately, so a node can combine a bound rotation with a default
    // position.
    x.t = binding.m_PositionIndex != -1 ? values.m_PositionValues[binding.m_PositionIndex] : fallback.t;
    x.q = binding.m_RotationIndex != -1 ? values.m_QuaternionValues[binding.m_RotationIndex] : fallback.q;
    x.s = binding.m_ScaleIndex != -1 ? values.m_ScaleValues[binding.m_ScaleIndex] : fallback.s;
}

void WriteTransform(const xform& x, const TransformBindings& binding, ValueArray& values)
{
    if (binding.m_PositionIndex != -1)
        values.m_PositionValues[binding.m_PositionIndex] = x.t;
    if (binding.m_RotationIndex != -1)
        values.m_QuaternionValues[binding.m_RotationIndex] = x.q;
    if (binding.m_ScaleIndex != -1)
        values.m_ScaleValues[binding.m_ScaleIndex] = x.s;
}
}

void SkeletonPoseFromValueArrayChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                     const TransformBindings* bindings, const int32_t* indexArray, SkeletonPose& pose, int32_t node, int32_t stop)
{
    VisitChainParentsFirst(skeleton, node, stop, [&](int32_t k) {
        // pose is indexed by chain node, bindings and defaults by avatar node; mixing the two
        // would pick another bone's data.
        const int32_t avatarNode = indexArray[k];
        ReadTransform(values, bindings[avatarNode], defaultPose.m_X[avatarNode], pose.m_X[k]);
    });
}

void SkeletonPoseFromValueArray(uint32_t count, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindings* bindings,
                                SkeletonPose& pose, const int32_t* skipMap, uint32_t first)
{
    for (uint32_t i = first; i < count; ++i)
        if (skipMap == nullptr || skipMap[i] == -1)
            ReadTransform(values, bindings[i], defaultPose.m_X[i], pose.m_X[i]);
}

void ValueArrayFromSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBindings* bindings, const int32_t* indexArray,
                                     ValueArray& values, int32_t node, int32_t stop)
{
    VisitChainParentsFirst(skeleton, node, stop, [&](int32_t k) { WriteTransform(pose.m_X[k], bindings[indexArray[k]], values); });
}

void ValueArrayFromSkeletonPose(uint32_t count, const SkeletonPose& pose, const TransformBindings* bindings, ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        WriteTransform(pose.m_X[i], bindings[i], values);
}

void RebaseRootMotionBone(const human::AvatarConstant& avatar, const TransformBindings* bindings, const xform& rootX, ValueArray& values,
                          SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const Skeleton& chain = *avatar.m_RootMotionSkeleton;
    const int32_t count = static_cast<int32_t>(chain.m_Count);
    if (count < 2)
        return;
    const int32_t last = count - 1;
    const int32_t* map = avatar.m_RootMotionSkeletonIndexArray.m_Data.Get();

    // Node 0 is the stop and is not read, so the globals computed next rest on the root the caller
    // left in localPose.
    SkeletonPoseFromValueArrayChain(chain, *avatar.m_AvatarSkeletonPose, values, bindings, map, localPose, last, 0);
    skeleton::ComputeSkeletonGlobalPose(chain, localPose, globalPose);

    localPose.m_X[0] = rootX;
    for (int32_t k = 1; k < last; ++k)
        localPose.m_X[k] = avatar.m_DefaultPose->m_X[map[k]];
    // The bone's own global transform stays the one read from the values.
    if (!avatar.IsHuman() && avatar.m_RootMotionBoneIndex > 0)
        skeleton::ComputeSkeletonGlobalChain(chain, localPose, globalPose, last - 1, 0);

    using Simd = skeleton::XForm4<math::Float4Simd>;
    const int32_t parent = chain.m_Node[last].m_ParentId;
    // Parent inverse times the bone's old global: with the parent now at (4, 0, 0) and the bone at
    // (1, 2, 0), the local position becomes (-3, 2, 0).
    skeleton::XFormInvMul(Simd::Load(globalPose.m_X[parent]), Simd::Load(globalPose.m_X[last])).Store(localPose.m_X[last]);
    localPose.m_X[0] = skeleton::IdentityXForm();

    // Node 0 is excluded again, so the root's value entries stay as they were and the identity set
    // above is seen in localPose alone.
    ValueArrayFromSkeletonPoseChain(chain, localPose, bindings, map, values, last, 0);
}
}
}

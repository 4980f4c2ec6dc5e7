/*
 * Builds small straight-line skeletons and assembles two complete avatar constants from them,
 * taking the records from the caller's allocator. Both constants go through the same chain
 * builder, and the ID ranges are chosen to overlap, so that nodes of the smaller skeletons have
 * counterparts of equal ID in the avatar skeleton. Nothing is freed here, so the allocator has to
 * outlive the returned pointers.
 */
#pragma once
// The avatar constants the seed writers of the avatar fuzz targets store: a humanoid one over a
// five-node chain with a three-node human skeleton, and a generic one with a root-motion chain.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"

namespace avatar_seeds
{
using namespace zezazor;
using namespace zezazor::human;

inline skeleton::Skeleton* Chain(uint32_t count, uint32_t firstID, RuntimeBaseAllocator& allocator)
{
    skeleton::Skeleton* skeleton = skeleton::CreateSkeleton(count, 1, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Node 0 gets parent -1 and is the root; Chain(3, 11) yields parents -1, 0, 1 and IDs 11,
        // 12, 13.
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton->m_ID[i] = firstID + i;
    }
    // The root takes the single axes entry created above. This write is unconditional, so count
    // must be at least 1.
    skeleton->m_Node[0].m_AxesId = 0;
    return skeleton;
}

inline AvatarConstant* Humanoid(RuntimeBaseAllocator& allocator)
{
    Human* human = NewBlobRecord<Human>(allocator);
    // IDs 11 to 13 lie inside the avatar chain's 10 to 14.
    human->m_Skeleton.Set(Chain(3, 11, allocator));
    human->m_SkeletonPose.Set(skeleton::CreateSkeletonPose(3, allocator));
    human->m_HumanBoneIndex[0] = 1;
    human->m_LeftHand.Set(NewBlobRecord<Hand>(allocator));
    return CreateAvatarConstant(Chain(5, 10, allocator),
                                skeleton::CreateSkeletonPose(5, allocator),
                                skeleton::CreateSkeletonPose(5, allocator),
                                human,
                                nullptr,
                                -1,
                                math::xform(),
                                allocator);
}

inline AvatarConstant* Generic(RuntimeBaseAllocator& allocator)
{
    // The root-motion chain has IDs 1 and 2, both present in the avatar's 1 to 4; bone index 1 is
    // the avatar node with ID 2.
    AvatarConstant* generic = CreateAvatarConstant(Chain(4, 1, allocator),
                                                   skeleton::CreateSkeletonPose(4, allocator),
                                                   skeleton::CreateSkeletonPose(4, allocator),
                                                   nullptr,
                                                   Chain(2, 1, allocator),
                                                   1,
                                                   math::xform(),
                                                   allocator);
    // Set afterwards because the creation call is given no pose for the root-motion chain; its two
    // entries match that chain's two nodes.
    generic->m_RootMotionSkeletonPose.Set(skeleton::CreateSkeletonPose(2, allocator));
    return generic;
}
}

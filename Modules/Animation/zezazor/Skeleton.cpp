/*
 * Builds, copies, searches and frees skeletons and poses whose header record and arrays are
 * separate allocations from one allocator. Nodes refer to parents and axes by index, so a copy
 * made element by element needs no fixing up. Two skeletons are matched through their node IDs: a
 * forward map is built first and can then be inverted. The pose operations work index by index and
 * stop at the shortest pose involved.
 */
#include "Modules/Animation/zezazor/Skeleton.h"
#include <algorithm>
#include <cstring>

namespace zezazor
{
namespace skeleton
{
xform IdentityXForm()
{
    xform x;
    // The fourth scale lane is set by hand; the identity needs 1 in all four.
    x.s.unused = 1.0f;
    return x;
}

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    skeleton->m_Count = nodeCount;
    skeleton->m_Node.Set(NewBlobElements<Node>(nodeCount, 4, allocator));
    skeleton->m_ID.Set(NewBlobElements<uint32_t>(nodeCount, 4, allocator));
    skeleton->m_AxesCount = axesCount;
    skeleton->m_AxesArray.Set(NewBlobElements<Axes>(axesCount, 16, allocator));
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The arrays go before the header, because the header holds the pointers to them. The
    // allocator has to be the one that created the skeleton.
    DestroyBlob(skeleton->m_Node.Get(), allocator);
    DestroyBlob(skeleton->m_ID.Get(), allocator);
    DestroyBlob(skeleton->m_AxesArray.Get(), allocator);
    DestroyBlob(skeleton, allocator);
}

void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        // Elements are written into the arrays destination already owns; its pointers stay as they
        // are.
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

SkeletonPose* CreateSkeletonPose(uint32_t count, RuntimeBaseAllocator& allocator)
{
    SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = count;
    xform* transforms = NewBlobElements<xform>(count, 16, allocator);
    for (uint32_t i = 0; transforms != nullptr && i < count; ++i)
        transforms[i] = IdentityXForm();
    pose->m_X.Set(transforms);
    return pose;
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    return CreateSkeletonPose(skeleton.m_Count, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyBlobWithArray(pose, &SkeletonPose::m_X, allocator);
}

int32_t FindSkeletonNodeIndex(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void BuildSkeletonIndexMap(int32_t* indices, const Skeleton& source, const Skeleton& destination)
{
    // One linear search per source node, so the cost grows with the product of the two counts.
    // indices needs room for source.m_Count entries.
    for (uint32_t i = 0; i < source.m_Count; ++i)
        indices[i] = FindSkeletonNodeIndex(destination, source.m_ID[i]);
}

void InvertSkeletonIndexMap(int32_t* reverse, const int32_t* indices, const Skeleton& source, const Skeleton& destination)
{
    // Cleared first, so that destination nodes without a source keep -1. With indices {2, -1, 2}
    // and three destination nodes, reverse ends as {-1, -1, 2}.
    for (uint32_t i = 0; i < destination.m_Count; ++i)
        reverse[i] = -1;
    for (uint32_t i = 0; i < source.m_Count; ++i)
        if (indices[i] >= 0 && static_cast<uint32_t>(indices[i]) < destination.m_Count)
            reverse[indices[i]] = static_cast<int32_t>(i);
}

void SkeletonPoseSetIdentity(SkeletonPose& pose)
{
    for (uint32_t i = 0; i < pose.m_Count; ++i)
        pose.m_X[i] = IdentityXForm();
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    // Transforms of destination past the shorter count keep their values.
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

void SkeletonPoseBlend(const SkeletonPose& a, const SkeletonPose& b, float w, SkeletonPose& out)
{
    const uint32_t count = std::min({a.m_Count, b.m_Count, out.m_Count});
    for (uint32_t i = 0; i < count; ++i)
        out.m_X[i] = math::XFormBlend(a.m_X[i], b.m_X[i], w);
}
}
}

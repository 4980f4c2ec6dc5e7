/*
 * Converts poses between local and global form, copies them between skeletons and builds affine
 * poses and masks. The whole-pose functions run through the node array once and need each parent
 * stored before its children, while the chain functions follow m_ParentId from one node towards
 * the root and recompute just that path. Transforms are combined with XFormMul and taken apart
 * with XFormInvMul; the affine and rotation-only functions form their own products. Conversion
 * results go into poses the caller has already created with enough records.
 */
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include <algorithm>

namespace zezazor
{
namespace skeleton
{
SkeletonAffinePose* CreateSkeletonAffinePose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator)
{
    SkeletonAffinePose* pose = NewBlobRecord<SkeletonAffinePose>(allocator, 8);
    pose->m_Count = skeleton.m_Count;
    pose->m_X.Set(NewBlobElements<affine3x4>(skeleton.m_Count, 16, allocator));
    return pose;
}

void DestroySkeletonAffinePose(SkeletonAffinePose* pose, RuntimeBaseAllocator& allocator)
{
    DestroyBlobWithArray(pose, &SkeletonAffinePose::m_X, allocator);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& allocator)
{
    SkeletonMask* mask = NewBlobRecord<SkeletonMask>(allocator, 8);
    mask->m_Count = count;
    // Zeroed elements first, then the given ones copied in.
    SkeletonMaskElement* data = NewBlobElements<SkeletonMaskElement>(count, 4, allocator);
    // With count 0 the loop never reads elements, so a null pointer is accepted then.
    for (uint32_t i = 0; i < count; ++i)
        data[i] = elements[i];
    mask->m_Data.Set(data);
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& allocator)
{
    DestroyBlobWithArray(mask, &SkeletonMask::m_Data, allocator);
}

void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map)
{
    // When two entries of map name the same destination record, the higher i is written last and
    // wins. Neither pose's m_Count is looked at, so count and the map entries must fit both.
    for (uint32_t i = 0; i < count; ++i)
        if (map[i] != -1)
            destination.m_X[map[i]] = source.m_X[i];
}

void CopySkeletonPoseByID(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        const int32_t j = FindSkeletonNodeIndex(b, a.m_ID[i]);
        if (j != -1)
            poseB.m_X[j] = poseA.m_X[i];
    }
}

template<typename F>
void ConvertSkeletonPoseToAffine(const SkeletonPose& source, SkeletonAffinePose& destination)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = source.m_X[i];
        const F q = F::Load(x.q);
        const F s = F::Load(x.s);
        // Products 2·(q.a·q.b) arranged per column: the diagonal terms from the squares.
        const F q2 = q + q;
        // The formula holds for a unit quaternion. A quarter turn about z, q = (0, 0, h, h) with
        // h² = 0.5, gives zz = 1 and wz = 1, so with scale (2, 3, 4) column 0 becomes (0, 2, 0),
        // column 1 (-3, 0, 0) and column 2 (0, 0, 4).
        const float xx = q.X() * q2.X(), yy = q.Y() * q2.Y(), zz = q.Z() * q2.Z();
        const float xy = q.X() * q2.Y(), xz = q.X() * q2.Z(), yz = q.Y() * q2.Z();
        const float wx = q.W() * q2.X(), wy = q.W() * q2.Y(), wz = q.W() * q2.Z();
        affine3x4& a = destination.m_X[i];
        (F::Set(1.0f - (yy + zz), xy + wz, xz - wy, 0.0f) * s.template Swizzle<0, 0, 0, 0>()).Store(a.m_Col0);
        (F::Set(xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f) * s.template Swizzle<1, 1, 1, 1>()).Store(a.m_Col1);
        (F::Set(xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f) * s.template Swizzle<2, 2, 2, 2>()).Store(a.m_Col2);
        F::Load(x.t).Store(a.m_T);
    }
}

template<typename F>
void ComputeSkeletonGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        // The parent's global transform must already be final here, which holds while its index is
        // below i. There is no case for -1, so node 0 has to be the sole root.
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        XFormMul(XForm4<F>::Load(global.m_X[parent]), XForm4<F>::Load(local.m_X[i])).Store(global.m_X[i]);
    }
}

template<typename F>
void ComputeSkeletonLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    if (skeleton.m_Count == 0)
        return;
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        // If both poses were one, a parent other than node 0 would already be overwritten with its
        // local transform when its child reads it here.
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        XFormInvMul(XForm4<F>::Load(global.m_X[parent]), XForm4<F>::Load(global.m_X[i])).Store(local.m_X[i]);
    }
    local.m_X[0] = global.m_X[0];
}

template<typename F>
void ComputeSkeletonGlobalAffinePose(const Skeleton& skeleton, const SkeletonAffinePose& local, SkeletonAffinePose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const affine3x4& p = global.m_X[skeleton.m_Node[i].m_ParentId];
        const affine3x4& l = local.m_X[i];
        const F c0 = F::Load(p.m_Col0), c1 = F::Load(p.m_Col1), c2 = F::Load(p.m_Col2);
        // Multiplies the parent's 3x3 part by v and ignores v's fourth component, so the parent's
        // translation is added separately below. As full matrix products these keep the shear that
        // a rotated child under a non-uniform scale produces, which a transform of translation,
        // rotation and scale cannot hold.
        const auto apply = [&](const float4& v) {
            const F a = F::Load(v);
            return c0 * a.template Swizzle<0, 0, 0, 0>() + c1 * a.template Swizzle<1, 1, 1, 1>() + c2 * a.template Swizzle<2, 2, 2, 2>();
        };
        affine3x4& g = global.m_X[i];
        apply(l.m_Col0).Store(g.m_Col0);
        apply(l.m_Col1).Store(g.m_Col1);
        apply(l.m_Col2).Store(g.m_Col2);
        (F::Load(p.m_T) + apply(l.m_T)).Store(g.m_T);
    }
}

template<typename F>
void ComputeSkeletonGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node] = local.m_X[node];
        return;
    }
    // Climbs first and multiplies on the way back, so global.m_X[parent] is fresh when it is read.
    // In a chain 0, 1, 2, 3 with node 3 and stop 1, node 1 is built from the current global of 0,
    // then 2, then 3.
    if (node != stop)
        ComputeSkeletonGlobalChain<F>(skeleton, local, global, parent, stop);
    XFormMul(XForm4<F>::Load(global.m_X[parent]), XForm4<F>::Load(local.m_X[node])).Store(global.m_X[node]);
}

template<typename F>
void ComputeSkeletonLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node] = global.m_X[node];
            return;
        }
        // Both inputs are global transforms, so going upwards needs no earlier result and a plain
        // loop is enough.
        XFormInvMul(XForm4<F>::Load(global.m_X[parent]), XForm4<F>::Load(global.m_X[node])).Store(local.m_X[node]);
        if (node == stop)
            return;
        node = parent;
    }
}

template<typename F>
void ComputeSkeletonGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node].q = local.m_X[node].q;
        return;
    }
    if (node != stop)
        ComputeSkeletonGlobalRotationChain<F>(skeleton, local, global, parent, stop);
    math::Normalize(math::QuatMul(F::Load(global.m_X[parent].q), F::Load(local.m_X[node].q))).Store(global.m_X[node].q);
}

template<typename F>
void ComputeSkeletonLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node].q = global.m_X[node].q;
            return;
        }
        // The conjugate is the inverse only for a unit quaternion, so the parent's global rotation
        // is expected to be normalised.
        const F conjugate = math::Conjugate(F::Load(global.m_X[parent].q));
        math::Normalize(math::QuatMul(conjugate, F::Load(global.m_X[node].q))).Store(local.m_X[node].q);
        if (node == stop)
            return;
        node = parent;
    }
}

template<typename F>
float4 GetSkeletonNodeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    // Starts with the node's own rotation and multiplies each ancestor on from the left, going up;
    // the node's own scale is not read.
    F r = F::Load(local.m_X[node].q);
    for (int32_t a = skeleton.m_Node[node].m_ParentId; a != -1; a = skeleton.m_Node[a].m_ParentId)
    {
        // x flips when the signs of s.y and s.z differ, y for s.x and s.z, z for s.x and s.y.
        const F s = F::Load(local.m_X[a].s);
        // Scale (-1, 1, 1) pairs the signs as (+, +), (-, +), (-, +), so y and z flip: (0.1, 0.2,
        // 0.3, 0.9) becomes (0.1, -0.2, -0.3, 0.9). The fourth lane is paired with itself, so w
        // keeps its sign.
        const F flips = SignXor(s.template Swizzle<1, 0, 0, 3>(), s.template Swizzle<2, 2, 1, 3>());
        r = math::QuatMul(F::Load(local.m_X[a].q), SignXor(r, flips));
    }
    float4 out;
    r.Store(out);
    return out;
}

// The template bodies live in this source, so callers elsewhere link against these explicit
// instantiations. A new template function or arithmetic type needs its line here, or its users
// fail to link.
#define ZEZAZOR_SKELETON_POSE_OPS(F)                                                                                                                 \
    template void ConvertSkeletonPoseToAffine<F>(const SkeletonPose&, SkeletonAffinePose&);                                                          \
    template void ComputeSkeletonGlobalPose<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&);                                                 \
    template void ComputeSkeletonLocalPose<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&);                                                  \
    template void ComputeSkeletonGlobalAffinePose<F>(const Skeleton&, const SkeletonAffinePose&, SkeletonAffinePose&);                               \
    template void ComputeSkeletonGlobalChain<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&, int32_t, int32_t);                              \
    template void ComputeSkeletonLocalChain<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&, int32_t, int32_t);                               \
    template void ComputeSkeletonGlobalRotationChain<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&, int32_t, int32_t);                      \
    template void ComputeSkeletonLocalRotationChain<F>(const Skeleton&, const SkeletonPose&, SkeletonPose&, int32_t, int32_t);                       \
    template float4 GetSkeletonNodeGlobalRotation<F>(const Skeleton&, const SkeletonPose&, int32_t);
ZEZAZOR_SKELETON_POSE_OPS(math::Float4Simd)
ZEZAZOR_SKELETON_POSE_OPS(math::Float4Scalar)
#undef ZEZAZOR_SKELETON_POSE_OPS
}
}

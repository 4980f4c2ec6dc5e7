#pragma once
// Pose operations over a skeleton: copies by index map and by node ID, the affine form of a pose,
// skeleton masks, and the conversions between local and global poses for whole poses, for one
// chain of nodes and for rotations alone. The conversions are templates over the four-component
// arithmetic: the default is the SIMD build, math::Float4Scalar the scalar reference; both are
// built. None of them allocates; none checks ranges (skeletons are checked when they are read).
#include <cstdint>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace skeleton
{
// Three columns of the rotation-scale matrix (fourth components 0), then the translation.
struct alignas(16) affine3x4
{
    float4 m_Col0{1.0f, 0.0f, 0.0f, 0.0f};
    float4 m_Col1{0.0f, 1.0f, 0.0f, 0.0f};
    float4 m_Col2{0.0f, 0.0f, 1.0f, 0.0f};
    float4 m_T{0.0f, 0.0f, 0.0f, 0.0f};
};

struct SkeletonAffinePose
{
    uint32_t m_Count = 0;
    OffsetPtr<affine3x4> m_X;
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static constexpr const char* kSerializedTypeName = "SkeletonMaskElement";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static constexpr const char* kSerializedTypeName = "SkeletonMask";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_Data, "m_Data");
    }
};

SkeletonAffinePose* CreateSkeletonAffinePose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator);
void DestroySkeletonAffinePose(SkeletonAffinePose* pose, RuntimeBaseAllocator& allocator);
// A mask holding a copy of the count elements.
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, RuntimeBaseAllocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, RuntimeBaseAllocator& allocator);

// For i below count: destination[map[i]] = source[i] where map[i] is not -1.
void CopySkeletonPoseByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* map);
// Each node of a gives its transform to the first node of b with the same ID; others keep theirs.
void CopySkeletonPoseByID(const Skeleton& a, const SkeletonPose& poseA, const Skeleton& b, SkeletonPose& poseB);

// Records 0 .. min(counts) - 1: rotation columns scaled by the scale, translation copied.
template<typename F = math::Float4Simd>
void ConvertSkeletonPoseToAffine(const SkeletonPose& source, SkeletonAffinePose& destination);

// Whole poses in one forward pass over the parents-first nodes; the two poses are distinct.
template<typename F = math::Float4Simd>
void ComputeSkeletonGlobalPose(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
template<typename F = math::Float4Simd>
void ComputeSkeletonLocalPose(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local);
template<typename F = math::Float4Simd>
void ComputeSkeletonGlobalAffinePose(const Skeleton& skeleton, const SkeletonAffinePose& local, SkeletonAffinePose& global);

// The global transforms from the stop node down to the node (the stop node included, from its
// parent's current global transform); up to the root when the stop node is not an ancestor.
template<typename F = math::Float4Simd>
void ComputeSkeletonGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
// The local transforms from the node up to the stop node.
template<typename F = math::Float4Simd>
void ComputeSkeletonLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);
// The same walks on rotations only, each normalised.
template<typename F = math::Float4Simd>
void ComputeSkeletonGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stop);
template<typename F = math::Float4Simd>
void ComputeSkeletonLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stop);

// The node's global rotation from the local pose, each ancestor's rotation applied to the
// rotation mirrored by the signs of that ancestor's scale. Not normalised.
template<typename F = math::Float4Simd>
float4 GetSkeletonNodeGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t node);

// ---- Transform arithmetic shared by the pose operations -------------------------------------

template<typename F>
struct XForm4
{
    F t, q, s;

    static XForm4 Load(const xform& x) { return {F::Load(x.t), F::Load(x.q), F::Load(x.s)}; }
    void Store(xform& x) const
    {
        t.Store(x.t);
        q.Store(x.q);
        s.Store(x.s);
    }
};

// parent ∘ local: t = P.t + rotate(P.q, P.s·L.t), q = P.q·L.q (not normalised), s = P.s·L.s.
template<typename F>
XForm4<F> XFormMul(const XForm4<F>& p, const XForm4<F>& l)
{
    return {p.t + math::Rotate(p.q, p.s * l.t), math::QuatMul(p.q, l.q), p.s * l.s};
}

// parent⁻¹ ∘ global, dividing by the parent's scale with the safe reciprocal.
template<typename F>
XForm4<F> XFormInvMul(const XForm4<F>& p, const XForm4<F>& g)
{
    const F inverseScale = math::SafeReciprocal(p.s);
    const F conjugate = math::Conjugate(p.q);
    return {math::Rotate(conjugate, g.t - p.t) * inverseScale, math::QuatMul(conjugate, g.q), g.s * inverseScale};
}
}
}

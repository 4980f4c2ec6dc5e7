/*
 * Turns an Animator's skeleton pose into one output matrix per bone of a mesh. GetSkinningPose
 * supplies the node matrices, either the Animator's own or a temporary set built from the default
 * pose, together with the root's rotation. CalculateAnimatorSkinMatrices then takes the root's
 * placement off each bone and applies its bind pose, or passes the pose through when raw matrices
 * are asked for. It frees the temporary set and releases the request last, since the loop reads
 * from both.
 */
#include "Modules/Animation/CalculateAnimatorSkinMatrices.h"
#include <algorithm>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/zezazor/SkeletonMatrixPose.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/TransformPose.h"

namespace zs = zezazor::skeleton;

namespace
{
// The fallback pose is made for one job and freed at once.
zezazor::memory::HeapAllocator MakeTempJobAllocator()
{
    // The temporary matrices are allocated through one such allocator and freed through another,
    // so both have to use the same label.
    return zezazor::memory::HeapAllocator(kMemTempJobAlloc);
}

// The inverse of the rigid root transform: the conjugate rotation and the negated position
// rotated by it.
Matrix4x4f InverseRootMatrix(const Quaternionf& rotation, const Vector3f& position)
{
    Matrix4x4f inverse;
    // The conjugate is the inverse only for a rotation of unit length. The rotation has to be in
    // place before the loop, which reads its rows: for a root at (10, 0, 0) turned a quarter about
    // y, the translation becomes (0, 0, -10).
    QuaternionToMatrix(Quaternionf{-rotation.x, -rotation.y, -rotation.z, rotation.w}, inverse);
    for (int row = 0; row < 3; ++row)
        inverse.Get(row, 3) = -(inverse.Get(row, 0) * position.x + inverse.Get(row, 1) * position.y + inverse.Get(row, 2) * position.z);
    return inverse;
}
}

// A null result means there is no pose. When temporary comes back non-null, it is the result
// itself and the caller must destroy it; otherwise the matrices belong to the Animator's output.
const Matrix4x4f* Animator::GetSkinningPose(Matrix4x4f*& temporary, int32_t rootIndex, Quaternionf& rootRotation, const TransformAccess& root) const
{
    temporary = nullptr;
    const AvatarDataSet& set = m_AvatarDataSet;
    const zezazor::animation::AvatarOutput* output = set.m_Output;
    if (output == nullptr || output->m_NodeMatrices == nullptr || set.m_AvatarConstant == nullptr)
        return nullptr;
    const zs::Skeleton& skeleton = *set.m_AvatarConstant->m_AvatarSkeleton;
    const uint32_t count = output->m_NodeMatrixCount;
    // An index out of range falls back to node 0. The caller picks its root by the same rule, so
    // that rotation and position come from one node.
    const uint32_t node = rootIndex >= 0 && uint32_t(rootIndex) < count ? uint32_t(rootIndex) : 0;
    if (set.m_WrittenThisFrame)
    {
        const zezazor::math::float4& q = output->m_LocalPose->m_X[node].q;
        rootRotation = Quaternionf{q.x, q.y, q.z, q.w};
        return output->m_NodeMatrices;
    }
    // Not written this frame (culled, say): the default pose placed at the root transform.
    zezazor::memory::HeapAllocator allocator = MakeTempJobAllocator();
    zs::SkeletonPose* local = zs::CreateSkeletonPose(skeleton, allocator);
    temporary = zs::CreateSkeletonMatrixPose(count, allocator);
    if (local == nullptr || temporary == nullptr)
    {
        zs::DestroySkeletonPose(local, allocator);
        zs::DestroySkeletonMatrixPose(temporary, allocator);
        // Cleared so that the caller does not free it a second time.
        temporary = nullptr;
        return nullptr;
    }
    if (!set.m_AvatarConstant->m_DefaultPose.IsNull())
        zs::CopySkeletonPose(*set.m_AvatarConstant->m_DefaultPose, *local);
    if (root.hierarchy != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        CalculateGlobalPositionAndRotation(*root.hierarchy, int32_t(root.index), position, rotation);
        const Vector3f scale = CalculateLossyScale(*root.hierarchy, int32_t(root.index));
        // Replaces the default transform of node 0 instead of adding to it, so the global pass
        // below gives world matrices. Without a hierarchy the default root stays.
        local->m_X[0].t = zezazor::math::float3(position.x, position.y, position.z);
        local->m_X[0].q = zezazor::math::float4(rotation.x, rotation.y, rotation.z, rotation.w);
        local->m_X[0].s = zezazor::math::float3(scale.x, scale.y, scale.z);
    }
    zs::SkeletonPoseToMatrices(*local, temporary, count);
    // Works in place on the local matrices made just above, so the two calls cannot change places.
    zs::ComputeSkeletonGlobalMatrices(skeleton, temporary, temporary);
    // Taken from the pose and not from the matrices, whose axes also carry scale; it must
    // therefore come before local is destroyed.
    const zezazor::math::float4 q = zs::GetSkeletonNodeGlobalRotation(skeleton, *local, int32_t(node));
    rootRotation = NormalizeTransformRotation(Quaternionf{q.x, q.y, q.z, q.w});
    zs::DestroySkeletonPose(local, allocator);
    return temporary;
}

void CalculateAnimatorSkinMatrices(AnimatorSkinningRequest* request)
{
    if (request == nullptr)
        return;
    Matrix4x4f* out = request->outputMatrices;
    const int32_t count = std::max(request->matrixCount, 0);
    // Anything that is not an Animator ends up as null here and takes the path without a pose.
    const Animator* animator =
        request->animator != nullptr && request->animator->Is<Animator>() ? static_cast<const Animator*>(request->animator) : nullptr;
    Matrix4x4f* temporary = nullptr;
    Quaternionf rootRotation{0.0f, 0.0f, 0.0f, 1.0f};
    const Matrix4x4f* pose =
        animator != nullptr ? animator->GetSkinningPose(temporary, request->rootIndex, rootRotation, request->animatorTransform) : nullptr;
    if (pose == nullptr)
    {
        DebugStringToFile("no animated pose. thread failure.",
                          VZ_REPORT_UNIT,
                          77,
                          kModeError,
                          request->animator != nullptr ? request->animator->GetInstanceID() : kInstanceIDNone);
        for (int32_t i = 0; i < count; ++i)
            out[i].SetIdentity();
    }
    else
    {
        // A pose can come only from an Animator whose output was found non-null, so neither
        // pointer needs another test.
        const uint32_t nodes = animator->GetAvatarDataSet().m_Output->m_NodeMatrixCount;
        const uint32_t root = request->rootIndex >= 0 && uint32_t(request->rootIndex) < nodes ? uint32_t(request->rootIndex) : 0;
        const Matrix4x4f inverseRoot = InverseRootMatrix(rootRotation, pose[root].GetPosition());
        const dynamic_array<Matrix4x4f>* bindPoses = request->sharedMeshData != nullptr ? &request->sharedMeshData->m_BindPose : nullptr;
        for (int32_t i = 0; i < count; ++i)
        {
            // A matrix without a bone index gets nodes, one past the last valid node, and so
            // shares the identity case with indices out of range.
            const uint32_t bone = i < request->boneIndexCount ? request->boneIndices[i] : nodes;
            if (bone >= nodes)
            {
                out[i].SetIdentity();
                continue;
            }
            if (request->rawPose)
            {
                out[i] = pose[bone];
                continue;
            }
            Matrix4x4f placed;
            // The root's scale is not removed, only its rotation and position. A hand at (10, 2,
            // -1) under the root at (10, 0, 0) turned a quarter about y lands at (1, 2, 0).
            MultiplyMatrices3x4(inverseRoot, pose[bone], placed);
            // The bind pose stands on the right, so it acts on a vertex first. A mesh with fewer
            // bind poses than matrices leaves the rest merely relative to the root.
            if (bindPoses != nullptr && size_t(i) < bindPoses->size())
                MultiplyMatrices3x4(placed, (*bindPoses)[size_t(i)], out[i]);
            else
                out[i] = placed;
        }
    }
    if (temporary != nullptr)
    {
        zezazor::memory::HeapAllocator allocator = MakeTempJobAllocator();
        zs::DestroySkeletonMatrixPose(temporary, allocator);
    }
    // Reached with and without a pose, so the request is used up either way and must not be
    // touched by the caller afterwards.
    ReleaseAnimatorSkinningRequest(request);
}

/*
 * Turns a pose of transforms into 4x4 matrices and composes them through the skeleton's parents
 * into global ones. Data flows from SkeletonPoseToMatrices into ComputeSkeletonGlobalMatrices,
 * which needs a local matrix for every node and each parent stored before its children. The arrays
 * belong to the caller, who gives them back through the allocator that made them.
 */
#include "Modules/Animation/zezazor/SkeletonMatrixPose.h"
#include "Runtime/Math/Quaternion.h"

namespace zezazor
{
namespace skeleton
{
Matrix4x4f* CreateSkeletonMatrixPose(uint32_t count, RuntimeBaseAllocator& allocator)
{
    Matrix4x4f* pose = NewBlobElements<Matrix4x4f>(count, 16, allocator);
    for (uint32_t i = 0; pose != nullptr && i < count; ++i)
        pose[i].SetIdentity();
    return pose;
}

void DestroySkeletonMatrixPose(Matrix4x4f* pose, RuntimeBaseAllocator& allocator)
{
    DestroyBlob(pose, allocator);
}

Matrix4x4f XFormToMatrix(const xform& x)
{
    Matrix4x4f m;
    QuaternionToMatrix(Quaternionf{x.q.x, x.q.y, x.q.z, x.q.w}, m);
    const float scale[3] = {x.s.x, x.s.y, x.s.z};
    // Scaling whole columns gives rotation times scale, so a point is scaled first and then
    // rotated.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) *= scale[column];
    m.Get(0, 3) = x.t.x;
    m.Get(1, 3) = x.t.y;
    m.Get(2, 3) = x.t.z;
    return m;
}

void SkeletonPoseToMatrices(const SkeletonPose& pose, Matrix4x4f* out, uint32_t count)
{
    // Entries of out from pose.m_Count on stay as they were.
    for (uint32_t i = 0; i < count && i < pose.m_Count; ++i)
        out[i] = XFormToMatrix(pose.m_X[i]);
}

void ComputeSkeletonGlobalMatrices(const Skeleton& skeleton, const Matrix4x4f* local, Matrix4x4f* global)
{
    if (skeleton.m_Count == 0)
        return;
    global[0] = local[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const int32_t parent = skeleton.m_Node[i].m_ParentId;
        if (parent < 0)
            global[i] = local[i];
        else
        {
            // local and global may be one array.
            Matrix4x4f product;
            MultiplyMatrices3x4(global[parent], local[i], product);
            global[i] = product;
        }
    }
}
}
}

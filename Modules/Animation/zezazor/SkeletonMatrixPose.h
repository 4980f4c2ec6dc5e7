#pragma once
// Skeleton poses in matrix form, for skinning: one 4x4 matrix per node (rotation and scale in the
// first three columns, the translation in the fourth, the last row 0, 0, 0, 1), made from a pose of
// transforms and composed into a global pose through the skeleton's parents.
#include <cstdint>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Math/Matrix4x4.h"

namespace zezazor
{
namespace skeleton
{
// count identity matrices from allocator (16-byte aligned); null for 0.
Matrix4x4f* CreateSkeletonMatrixPose(uint32_t count, RuntimeBaseAllocator& allocator);
void DestroySkeletonMatrixPose(Matrix4x4f* pose, RuntimeBaseAllocator& allocator);

// The matrix of one transform: translation, then rotation, then scale applied to a point.
Matrix4x4f XFormToMatrix(const xform& x);
// The first count transforms of the pose as matrices.
void SkeletonPoseToMatrices(const SkeletonPose& pose, Matrix4x4f* out, uint32_t count);
// Node 0 copied, every other node its parent's global matrix times its local one, in one pass
// over the parents-first nodes; local and global may be the same array.
void ComputeSkeletonGlobalMatrices(const Skeleton& skeleton, const Matrix4x4f* local, Matrix4x4f* global);
}
}

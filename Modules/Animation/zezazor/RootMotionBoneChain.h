#pragma once
// The root-motion bone chain of a generic avatar: the copies between value arrays and skeleton
// poses over the transform bindings of an avatar's nodes, and the rebase that moves the motion of
// the root-motion bone onto the root while the bone keeps its place in the world.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/ValueArray.h"

namespace zezazor
{
namespace animation
{
using math::xform;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

// The value-array indices of one avatar node's position, rotation and scale; -1 when unbound.
struct TransformBindings
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// For the chain nodes from stop (exclusive) down to node, parents first: each component of
// pose[k] from the value array at the bindings of avatar node indexArray[k], or from the
// default pose of that avatar node when unbound. Nothing when node is -1 or equals stop.
void SkeletonPoseFromValueArrayChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                                     const TransformBindings* bindings, const int32_t* indexArray, SkeletonPose& pose, int32_t node, int32_t stop);
// The inverse copy over the same nodes; unbound components are left alone.
void ValueArrayFromSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& pose, const TransformBindings* bindings, const int32_t* indexArray,
                                     ValueArray& values, int32_t node, int32_t stop);
// Nodes first to count-1, except those the skip map (when given) marks with an entry other than
// -1: each component from the value array at the node's own bindings, or from the default pose
// when unbound.
void SkeletonPoseFromValueArray(uint32_t count, const SkeletonPose& defaultPose, const ValueArray& values, const TransformBindings* bindings,
                                SkeletonPose& pose, const int32_t* skipMap, uint32_t first);
// Every node below count written at its own bindings, unbound components skipped.
void ValueArrayFromSkeletonPose(uint32_t count, const SkeletonPose& pose, const TransformBindings* bindings, ValueArray& values);

// Reads the avatar's root-motion chain from values, gives the root the root transform and the
// middle nodes their default pose, and writes back the bone's local transform that keeps its old
// global one (the root itself is written as the identity). Both poses belong to the root-motion
// skeleton and are the caller's scratch. A chain of the root alone writes nothing.
void RebaseRootMotionBone(const human::AvatarConstant& avatar, const TransformBindings* bindings, const xform& rootX, ValueArray& values,
                          SkeletonPose& localPose, SkeletonPose& globalPose);
}
}

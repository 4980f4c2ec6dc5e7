#pragma once
// Retargeting a humanoid pose in muscle space onto one avatar's skeleton: muscles of bones the
// avatar lacks fold into their neighbours, the muscles become joint rotations through each
// bone's Axes, translation offsets move bones relative to their nearest mapped human parent,
// and the body is placed so that its centre of mass and body orientation coincide with the
// pose's root. Templates over the four-component arithmetic; none of them allocates.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

namespace zezazor
{
namespace human
{
// Fills the working pose O (the pose applied, root and goals in the avatar transform's space),
// the local pose L and the global pose G from the pose P; the muscles, fingers and translation
// offsets of the optional pose M (null for none) replace P's, as do its goal transforms. G is
// working state on return: the global pose of the result is computed from L.
template<typename F = math::Float4Simd>
void HumanPoseToSkeleton(const Human& human, const HumanPose& P, const HumanPose* M, const xform& X, HumanPose& O, SkeletonPose& L, SkeletonPose& G);

// Folds the muscles of the unmapped neck, upper chest, chest and shoulders into their
// neighbours, in that order, in place.
void MergeMissingBoneMuscles(const Human& human, HumanPose& pose);
// The local rotations of the mapped bones 1-24 and of the fingers of the hands the avatar has.
template<typename F = math::Float4Simd>
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& L);
// One bone of MusclesToSkeleton; an unmapped bone is left alone.
template<typename F = math::Float4Simd>
void SetBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& L, int32_t bone);
// Moves each mapped translation-DoF bone by its offset, in the joint frame of its nearest mapped
// human ancestor and in units of the body scale; G is working storage.
template<typename F = math::Float4Simd>
void ApplyTranslationDoF(const Human& human, const HumanPose& pose, const SkeletonPose& reference, SkeletonPose& L, SkeletonPose& G);
}
}

#pragma once
// How an animated hierarchy is bound: which Transform each avatar skeleton node drives, which
// transform, float, integer and object-reference target each binding of an animation set drives,
// where the root's position, rotation and scale values live, the value layout with the scene's
// current values as defaults, and the write-back of evaluated values into those targets. Every
// bound target carries a destroy callback, so a destroyed target empties its records and later
// writes skip it. Main thread.
#include <cstdint>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"
#include "Modules/Animation/zezazor/ValueArray.h"

class Transform;
class Object;
namespace zezazor
{
namespace human
{
struct AvatarConstant;
}
namespace skeleton
{
struct Skeleton;
struct SkeletonPose;
}
}

// One exposed transform of an optimised hierarchy: the transform, its skeleton node, and the node
// of the skin root its skinned mesh names (the node itself without one).
struct ExposedTransform
{
    Transform* transform;
    int32_t nodeIndex;
    int32_t skinRootNodeIndex;
};

struct SkeletonTransformBindings
{
    uint64_t m_NodeCount = 0;
    Transform** m_NodeTransforms = nullptr;
    int32_t m_OwnerInstanceID = 0;
    uint64_t m_ExposedCount = 0;
    ExposedTransform* m_ExposedTransforms = nullptr;
    zezazor::skeleton::SkeletonPose* m_SkeletonPose = nullptr;
};

// A transform binding's record: the channel (TransformBindingChannel) and its target, null when
// the path names no transform (its values are computed but never written).
struct BoundTransform
{
    int32_t bindType = 0;
    Transform* target = nullptr;
};

// The value layout of one animated hierarchy: the bound values, an array of them holding the
// defaults, and per skeleton node the indices of its position, rotation and scale values.
struct AnimatorValueSet
{
    zezazor::animation::ValueArrayConstant* m_Constant = nullptr;
    zezazor::animation::ValueArray* m_Values = nullptr;
    uint64_t m_NodeCount = 0;
    zezazor::animation::TransformBindings* m_NodeIndices = nullptr;
    const zezazor::animation::AnimationSet* m_ClipSet = nullptr;
};

struct AnimatorBindingConstant
{
    uint64_t m_TransformBindingCount = 0;
    BoundTransform* m_TransformBindings = nullptr;
    uint64_t m_FloatBindingCount = 0;
    BoundCurve* m_FloatBindings = nullptr;
    uint64_t m_IntegerBindingCount = 0;
    BoundCurve* m_IntegerBindings = nullptr;
    uint64_t m_ObjectBindingCount = 0;
    BoundCurve* m_ObjectBindings = nullptr;
    // Optimised form: per exposed transform, whether its node or an ancestor has a scale binding.
    uint8_t* m_ScaleAnimatedFlags = nullptr;
    AnimatorValueSet* m_ValueSet = nullptr;
    // Every constant transform binding was dropped (constant clip sampling).
    bool m_ConstantClipsTrimmed = false;
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
};

// Object events of bound targets: the callback is added to an object at most once, and removed
// only when it is there (null objects are skipped).
void AddDestroyCallback(Object* object, void (*callback)(void* userData, Object* sender, int32_t eventKind), void* userData);
void RemoveDestroyCallback(Object* object, void (*callback)(void* userData, Object* sender, int32_t eventKind), void* userData);

// With a transform hierarchy: the avatar's human nodes (and the ancestors of the hips) take the
// first transform of the hierarchy walk whose path hash is their node ID.
SkeletonTransformBindings* BuildSkeletonTransformBindings(Transform& root, const zezazor::human::AvatarConstant& avatar,
                                                          RuntimeBaseAllocator& allocator);
// Optimised hierarchy: only the root's direct children that stand for a skeleton node remain.
SkeletonTransformBindings* BuildExposedTransformBindings(Transform& root, const zezazor::human::AvatarConstant& avatar,
                                                         RuntimeBaseAllocator& allocator);
void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, RuntimeBaseAllocator& allocator);

// Binds the set's bindings to the hierarchy under root; owner is the animated object the
// generic bindings are made for (may be null).
AnimatorBindingConstant* BuildAnimatorBindingConstant(const AnimationSetBindings& set, Transform& root, const zezazor::human::AvatarConstant& avatar,
                                                      bool constantClipOptimization, RuntimeBaseAllocator& allocator, Object* owner);
AnimatorBindingConstant* BuildOptimizedAnimatorBindingConstant(const AnimationSetBindings& set, Transform& root,
                                                               const zezazor::human::AvatarConstant& avatar, bool constantClipOptimization,
                                                               RuntimeBaseAllocator& allocator, Object* owner,
                                                               const SkeletonTransformBindings& exposed);
void DestroyAnimatorBindingConstant(AnimatorBindingConstant* constant, RuntimeBaseAllocator& allocator);

// Write-back. The change bits are added to the transform systems each change marks.
void WriteSkeletonPose(const SkeletonTransformBindings& bindings, const zezazor::skeleton::SkeletonPose& pose, uint32_t first, uint64_t changeBits);
Transform* WriteSkeletonPoseValues(const SkeletonTransformBindings& bindings, const zezazor::skeleton::SkeletonPose& pose, uint32_t first,
                                   uint64_t changeBits);
// Optimised hierarchy: every exposed transform takes the position, normalised rotation and scale
// of its skeleton node's global transform (from the local pose) relative to the root pose rootX.
// Only real changes are marked, a position change and a rotation or scale change each as its own
// kind on the transform and its descendants. Does not queue: returns the first transform that
// changed, else null.
Transform* WriteExposedTransformValues(const SkeletonTransformBindings& bindings, const zezazor::skeleton::Skeleton& skeleton,
                                       const zezazor::skeleton::SkeletonPose& local, const zezazor::math::xform& rootX, uint64_t changeBits);
void WriteTransformBindings(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values, Transform* root,
                            uint64_t changeBits);
// The same without queueing the changes (for jobs writing one hierarchy each): the first
// transform that changed, else null.
Transform* WriteTransformBindingValues(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values, Transform* root,
                                       uint64_t changeBits);
// True when the root changed; position and rotation are left alone when skipped.
bool WriteRootTransform(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values, Transform& root,
                        bool skipPositionAndRotation, uint64_t changeBits);
void WriteFloatBindings(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values);
void WriteIntegerBindings(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values);
void WriteObjectBindings(const AnimatorBindingConstant& constant, const zezazor::animation::ValueArray& values);

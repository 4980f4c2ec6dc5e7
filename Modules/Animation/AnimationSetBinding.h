#pragma once
// The shared value layout of a set of clips: the union of the clips' bindings turned into one
// value array constant (floats, discrete integers, object references, then positions, rotations
// and scales), and per clip the maps from those values to the clip's own curve indices, so that
// clips played together blend into one value array.
#include <cstdint>
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;

namespace zezazor
{
namespace animation
{
// One clip of a set: the clip (null for a missing one), how many of its curves need evaluating,
// and the maps from the set's values to its curves (the object table is the clip's object
// references).
struct AnimationSetClip
{
    const AnimationClip* m_Clip = nullptr;
    int32_t m_TotalUsedOptimizedCurveCount = 0;
    ClipBindings m_Bindings;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipConstant = nullptr;
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    int32_t m_GravityWeightIndex = -1;
    // The byte stride of the object tables an object-reference value indexes.
    int32_t m_ObjectTableStride = -1;
    bool m_HasRootMotion = false;
};

// clipCount zeroed clip records, gravity index and object-table stride -1.
AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator);
// Frees the per-clip maps, the clip records, the value array constant and the set.
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator);
}
}

// A transform binding of the set: its path and channel.
struct TransformBindingKey
{
    uint32_t path;
    uint32_t attribute;
};

struct AnimationSetBindings
{
    uint64_t genericBindingsCount = 0;
    GenericBinding* genericBindings = nullptr;
    uint64_t genericIntBindingsCount = 0;
    GenericBinding* genericIntBindings = nullptr;
    uint64_t genericPPtrBindingsCount = 0;
    GenericBinding* genericPPtrBindings = nullptr;
    // The leading transform bindings that cover every transform some clip animates.
    uint64_t animatedTransformCount = 0;
    uint64_t transformBindingsCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    // The values of the transform bindings constant in every clip, in transform order.
    uint64_t constantCurveValueCount = 0;
    float* constantCurveValues = nullptr;
    zezazor::animation::AnimationSet* animationSet = nullptr;
};

// Transform channels of a transform binding's attribute.
enum TransformBindingChannel : uint32_t
{
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
};

// The identity of a binding within a set: same path, same channel (quaternion and Euler rotation
// count as one), class, custom type (not compared between rotations), object-reference flag,
// and script (equal, or two scripts of the same class).
struct GenericBindingHash
{
    uint32_t operator()(const GenericBinding& binding) const;
};
struct GenericBindingEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const;
};

// 3 curves for a position, Euler or scale binding of a transform, 4 for a quaternion, else 1.
int32_t GetTransformCurveCount(const GenericBinding& binding);

// Why a clip's bindings do not fit its curveCount curves, as a phrase; empty when they do. In
// order they feed every curve once (the curves of a binding follow those of the one before),
// and a transform binding animates a position, rotation, scale or Euler rotation.
core::string FindClipBindingFault(const dynamic_array<GenericBinding>& bindings, uint32_t curveCount);

// Null clips are allowed. The caller owns the result.
AnimationSetBindings* CreateAnimationSetBindings(const AnimationClip* const* clips, size_t clipCount, RuntimeBaseAllocator& allocator);
AnimationSetBindings* CreateAnimationSetBindingsFromReferences(const PPtr<AnimationClip>* clips, size_t clipCount, RuntimeBaseAllocator& allocator);
// Null does nothing.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator);

/*
 * Merges the curve bindings of several clips into one sorted set of values and gives each clip
 * maps from those values back to its own curve numbers. CreateAnimationSetBindings first collects
 * the distinct bindings through a hash lookup, noting which transform values stay constant, then
 * sorts them and numbers each kind separately. A second walk over the clips fills the maps, and
 * the results are copied from temporary arrays into blocks of the caller's allocator. The hash,
 * the equality and the sort order all treat Euler and quaternion rotation as one channel, and they
 * have to agree on that. The matching destroy functions need the same allocator.
 */
#include "Modules/Animation/AnimationSetBinding.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/Word.h"

using zezazor::animation::AnimationSet;
using zezazor::animation::AnimationSetClip;
using zezazor::animation::ClipBindings;
using zezazor::animation::ClipMuscleConstant;
using zezazor::animation::ValueArrayConstant;
using zezazor::animation::ValueConstant;

namespace zezazor
{
namespace animation
{
AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    // The set and its clip records are built by placement new in raw allocator memory, so they are
    // released through DestroyAnimationSet and not with delete.
    AnimationSet* set = new (allocator.Allocate(sizeof(AnimationSet), alignof(AnimationSet))) AnimationSet();
    set->m_ClipCount = clipCount;
    // With no clips the record array is not allocated, and DestroyAnimationSet tests the pointer
    // for that case.
    if (clipCount != 0)
    {
        set->m_ClipConstant = static_cast<AnimationSetClip*>(allocator.Allocate(sizeof(AnimationSetClip) * clipCount, alignof(AnimationSetClip)));
        for (uint32_t i = 0; i < clipCount; ++i)
            new (&set->m_ClipConstant[i]) AnimationSetClip();
    }
    return set;
}

// Accepts null. The allocator must be the one the set was created with, as each block goes back to
// it. The object tables are not released here because they point into the clips' own data.
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
    {
        // A map can be null, either because the set has no value of that kind or because the clip
        // had no muscle clip and received no maps, so each pointer is tested.
        ClipBindings& maps = set->m_ClipConstant[i].m_Bindings;
        for (int16_t* map : {maps.m_PositionIndex,
                             maps.m_QuaternionIndex,
                             maps.m_EulerIndex,
                             maps.m_RotationOrder,
                             maps.m_ScaleIndex,
                             maps.m_FloatIndex,
                             maps.m_IntIndex,
                             maps.m_IntIsObjectTable})
            if (map != nullptr)
                allocator.Deallocate(map);
    }
    if (set->m_ClipConstant != nullptr)
        allocator.Deallocate(set->m_ClipConstant);
    if (set->m_DynamicFullValuesConstant != nullptr)
        DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    allocator.Deallocate(set);
}
}
}

namespace
{
// The kinds of the set's entries.
enum SetEntryKind : int32_t
{
    // The position, rotation and scale numbers are written into the value array as value types, so
    // changing them changes the data that is produced.
    kSetFloat = 1,
    kSetInteger = 3,
    kSetPosition = 6,
    kSetRotation = 7,
    kSetScale = 8,
    kSetUnbound = 10,
};

// An entry moves only forwards through these states. Once one clip makes it animated, no later
// clip can turn it back to constant.
enum ConstantState : int32_t
{
    kUnseen,
    kConstant,
    kAnimated,
};

// Two clips' constants count as the same when each component differs by no more than this.
constexpr float kConstantTolerance = 1e-6f;
constexpr int32_t kMaxTransformCurves = 4;

// One distinct binding of the whole set. The index counts within the entry's kind, not over all
// entries, and stays -1 for an unbound entry. The values hold the constants of the first clip that
// supplied them; four floats are enough for a quaternion, the widest transform channel.
struct SetEntry
{
    GenericBinding binding;
    int32_t kind = kSetUnbound;
    int32_t index = -1;
    ConstantState state = kUnseen;
    float values[kMaxTransformCurves] = {};
};

bool IsRotationAttribute(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}

// Folds Euler angles into the rotation channel, so a transform that one clip turns by quaternion
// and another by Euler angles gets a single rotation value.
uint32_t ChannelOf(uint32_t attribute)
{
    return attribute == kBindTransformEuler ? uint32_t(kBindTransformRotation) : attribute;
}

// Position, rotation, scale, then anything else.
int32_t ChannelGroup(uint32_t attribute)
{
    switch (ChannelOf(attribute))
    {
        case kBindTransformPosition: return 0;
        case kBindTransformRotation: return 1;
        case kBindTransformScale: return 2;
        default: return 3;
    }
}

// Two script references match when their IDs are equal, which includes both being none. Different
// IDs still match if both scripts load and agree on assembly, namespace and class name. If just
// one is none, or either does not load, they differ.
bool SameScriptClass(const GenericBinding& a, const GenericBinding& b)
{
    const InstanceID sa = a.script.GetInstanceID(), sb = b.script.GetInstanceID();
    if (sa == sb)
        return true;
    if (sa == kInstanceIDNone || sb == kInstanceIDNone)
        return false;
    const MonoScript* ma = PPtr<MonoScript>(sa).Get();
    const MonoScript* mb = PPtr<MonoScript>(sb).Get();
    return ma != nullptr && mb != nullptr && ma->GetAssemblyName() == mb->GetAssemblyName() && ma->GetNamespace() == mb->GetNamespace() &&
           ma->GetScriptClassName() == mb->GetScriptClassName();
}

// Transform bindings sort before all others, by channel group and then by path, so positions,
// rotations and scales form runs. Within one type, float and discrete curves come ahead of object
// references. The type test has to come first, because the two halves compare different fields and
// mixing them would break the strict ordering the sort relies on.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    const bool ta = IsTransformBinding(a), tb = IsTransformBinding(b);
    if (ta != tb)
        return ta;
    if (ta)
    {
        if (ChannelGroup(a.attribute) != ChannelGroup(b.attribute))
            return ChannelGroup(a.attribute) < ChannelGroup(b.attribute);
        return a.path < b.path;
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return ChannelOf(a.attribute) < ChannelOf(b.attribute);
}

// A null clip and a clip without muscle data give the same null answer, so callers need one test
// to leave either out.
const ClipMuscleConstant* MuscleClipOf(const AnimationClip* clip)
{
    return clip != nullptr ? clip->GetMuscleClip() : nullptr;
}

bool HasMotionOrRootCurves(const ClipMuscleConstant& muscle)
{
    return zezazor::animation::HasMotionCurves(muscle) || zezazor::animation::HasRootCurves(muscle);
}

// Copies a temporary array into a block that outlives the function. An empty source gives null
// with no allocation, which the destroy function allows for. The bytes are copied as they are, so
// T must be a type that can be duplicated by memcpy.
template<typename T>
T* CopyToAllocator(const dynamic_array<T>& source, size_t alignment, RuntimeBaseAllocator& allocator)
{
    if (source.empty())
        return nullptr;
    T* copy = static_cast<T*>(allocator.Allocate(sizeof(T) * source.size(), alignment));
    std::memcpy(static_cast<void*>(copy), source.data(), sizeof(T) * source.size());
    return copy;
}

// Index maps are filled with -1, meaning the clip has no curve for that value; flag and rotation
// order maps are filled with 0. A count of zero gives null.
int16_t* NewMap(size_t count, int16_t fill, RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return nullptr;
    int16_t* map = static_cast<int16_t*>(allocator.Allocate(sizeof(int16_t) * count, 2));
    std::fill(map, map + count, fill);
    return map;
}
}

// Equal bindings must hash alike. The equality below ignores customType between rotations and can
// match scripts with different IDs, so both fields are left out here. Adding either would make the
// lookup miss bindings that should merge.
uint32_t GenericBindingHash::operator()(const GenericBinding& b) const
{
    uint32_t h = b.path * 0x9E3779B1u;
    h ^= ChannelOf(b.attribute) + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h ^= uint32_t(b.typeID) + 0x165667B1u + (h << 6) + (h >> 2);
    h ^= uint32_t(b.isPPtrCurve) + (h << 6) + (h >> 2);
    return h;
}

bool GenericBindingEqual::operator()(const GenericBinding& a, const GenericBinding& b) const
{
    if (a.path != b.path || ChannelOf(a.attribute) != ChannelOf(b.attribute) || a.typeID != b.typeID || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    // For Euler and quaternion rotations customType is not compared, since for Euler curves it
    // carries the rotation order, which is kept per clip. Two clips with different orders
    // therefore still share one value.
    if (a.customType != b.customType && !(IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute)))
        return false;
    return SameScriptClass(a, b);
}

// Gives how many consecutive curves a binding takes up. Position, scale and Euler angles take 3, a
// quaternion takes 4, and anything else takes 1. The walks over a clip's bindings add these counts
// to find where each binding's curves begin.
int32_t GetTransformCurveCount(const GenericBinding& binding)
{
    if (!IsTransformBinding(binding))
        return 1;
    switch (binding.attribute)
    {
        case kBindTransformPosition:
        case kBindTransformScale:
        case kBindTransformEuler: return 3;
        case kBindTransformRotation: return 4;
        default: return 1;
    }
}

// Returns an empty string when the bindings fit the clip. For example, a position, a quaternion
// and one float feed 3 + 4 + 1 = 8 curves, so any curveCount but 8 is reported. The sum is kept in
// 64 bits so that it cannot wrap round to a matching 32-bit count.
core::string FindClipBindingFault(const dynamic_array<GenericBinding>& bindings, uint32_t curveCount)
{
    uint64_t fed = 0;
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        const GenericBinding& binding = bindings[i];
        if (IsTransformBinding(binding) && (binding.attribute < kBindTransformPosition || binding.attribute > kBindTransformEuler))
            return FormatToString("binding %zu animates the transform channel %u", i, binding.attribute);
        fed += uint64_t(GetTransformCurveCount(binding));
    }
    if (fed != curveCount)
        return FormatToString("its %zu bindings feed %llu curves of %u", bindings.size(), (unsigned long long)fed, curveCount);
    return core::string();
}

// The caller owns the result and returns it through DestroyAnimationSetBindings with the same
// allocator. A null clip, or one without muscle data, adds no bindings and gets no maps, but keeps
// its record, so record i still belongs to clips[i].
AnimationSetBindings* CreateAnimationSetBindings(const AnimationClip* const* clips, size_t clipCount, RuntimeBaseAllocator& allocator)
{
    AnimationSet* set = zezazor::animation::CreateAnimationSet(uint32_t(clipCount), allocator);
    set->m_ObjectTableStride = 4;

    // The union of the taking-part clips' bindings.
    dynamic_array<SetEntry> entries(kMemTempAlloc);
    hash_map<GenericBinding, uint32_t, GenericBindingHash, GenericBindingEqual> lookup(kMemTempAlloc);
    for (size_t i = 0; i < clipCount; ++i)
    {
        const AnimationClip* clip = clips[i];
        AnimationSetClip& record = set->m_ClipConstant[i];
        record.m_Clip = clip;
        const ClipMuscleConstant* muscle = MuscleClipOf(clip);
        if (muscle == nullptr)
            continue;
        const AnimationClipBindingConstant& constant = clip->m_ClipBindingConstant;
        // The table is borrowed from the clip, not copied, so the clip and its mapping have to
        // stay in place while the set is in use.
        record.m_Bindings.m_ObjectTable =
            constant.pptrCurveMapping.empty() ? nullptr : reinterpret_cast<const uint8_t*>(constant.pptrCurveMapping.data());
        record.m_Bindings.m_ObjectTableCount = uint32_t(constant.pptrCurveMapping.size());
        set->m_HasRootMotion = set->m_HasRootMotion || HasMotionOrRootCurves(*muscle);

        const zezazor::animation::Clip* curves = muscle->m_Clip.Get();
        // Curves are numbered streamed first, then dense, then constant. With 4 streamed and 3
        // dense curves, firstConstant is 7, and a position starting at curve 7 reads constants 0
        // to 2.
        const uint32_t firstConstant = curves != nullptr ? curves->m_StreamedClip.curveCount + curves->m_DenseClip.m_CurveCount : 0;
        const float* constantValues = curves != nullptr ? curves->m_ConstantClip.data.data() : nullptr;
        const uint32_t constantCount = curves != nullptr ? curves->m_ConstantClip.data.size() : 0;
        uint32_t c = 0;
        for (const GenericBinding& binding : constant.genericBindings)
        {
            const int32_t n = GetTransformCurveCount(binding);
            // The lookup stores the position the new entry will have, taken before the entry is
            // added. Positions stay valid when the array grows, where pointers to entries might
            // not.
            auto inserted = lookup.insert(std::make_pair(binding, uint32_t(entries.size())));
            if (inserted.second)
            {
                SetEntry& fresh = entries.emplace_back();
                fresh.binding = binding;
            }
            SetEntry& entry = entries[inserted.first->second];
            // Only transforms can be constant. A binding whose curves would run past the constant
            // data is also marked animated, which keeps the copy and the comparison below inside
            // the array.
            if (c < firstConstant || !IsTransformBinding(binding) || c + uint32_t(n) - firstConstant > constantCount)
                entry.state = kAnimated;
            else if (entry.state == kUnseen)
            {
                entry.state = kConstant;
                std::copy(constantValues + (c - firstConstant), constantValues + (c - firstConstant) + n, entry.values);
            }
            else if (entry.state == kConstant)
            {
                // A later clip holding the same constant changes nothing, while one differing
                // component makes the entry animated. With 1.0 stored, a clip holding 1.5 turns
                // it.
                for (int32_t k = 0; k < n; ++k)
                    if (std::fabs(constantValues[c - firstConstant + k] - entry.values[k]) > kConstantTolerance)
                        entry.state = kAnimated;
            }
            c += uint32_t(n);
        }
    }

    // Sorted order, then the kinds with their running indices.
    dynamic_array<uint32_t> order(kMemTempAlloc);
    for (uint32_t e = 0; e < entries.size(); ++e)
        order.push_back(e);
    // Positions are sorted and not the entries themselves, because the lookup still refers to
    // entries by their original place and is used again for the maps.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return GenericBindingLess(entries[a].binding, entries[b].binding); });

    dynamic_array<GenericBinding> floats(kMemTempAlloc), discretes(kMemTempAlloc), references(kMemTempAlloc);
    dynamic_array<TransformBindingKey> transforms(kMemTempAlloc);
    dynamic_array<float> defaults(kMemTempAlloc);
    int32_t positions = 0, rotations = 0, scales = 0;
    uint64_t animatedTransforms = 0;
    for (uint32_t e : order)
    {
        SetEntry& entry = entries[e];
        const GenericBinding& binding = entry.binding;
        if (IsTransformBinding(binding))
        {
            // Each channel has its own counter, so positions, rotations and scales are each
            // numbered from 0 in sorted order.
            switch (ChannelOf(binding.attribute))
            {
                case kBindTransformPosition:
                    entry.kind = kSetPosition;
                    entry.index = positions++;
                    break;
                case kBindTransformRotation:
                    entry.kind = kSetRotation;
                    entry.index = rotations++;
                    break;
                case kBindTransformScale:
                    entry.kind = kSetScale;
                    entry.index = scales++;
                    break;
                default: entry.kind = kSetUnbound; break;
            }
            transforms.push_back(TransformBindingKey{binding.path, binding.attribute});
            // Only constant transforms add default values, packed in sorted order; a rotation adds
            // 4 floats and the others 3. For a constant position, an animated rotation and a
            // constant scale that makes 6 floats. animatedTransforms ends as 2 there, because it
            // marks the place just after the last animated transform and is not a tally.
            if (entry.state == kAnimated)
                animatedTransforms = transforms.size();
            else
                defaults.insert(defaults.end(), entry.values, entry.values + (entry.kind == kSetRotation ? 4 : 3));
        }
        else if (binding.isIntCurve != 0 && binding.isPPtrCurve == 0)
        {
            entry.kind = kSetInteger;
            entry.index = int32_t(discretes.size());
            discretes.push_back(binding);
        }
        else if (binding.isPPtrCurve != 0)
        {
            // The index is left open here, as the number of discrete values is not known until the
            // loop ends.
            entry.kind = kSetInteger;
            references.push_back(binding);
        }
        else if (IsMuscleBinding(binding))
            entry.kind = kSetUnbound;
        else
        {
            entry.kind = kSetFloat;
            entry.index = int32_t(floats.size());
            floats.push_back(binding);
        }
    }
    // Object references are numbered after every discrete value.
    int32_t nextReference = int32_t(discretes.size());
    // With 2 discrete values and 3 references, the references get 2, 3 and 4. Walking the same
    // order as before keeps this numbering in step with the references array, which the value
    // array below relies on.
    for (uint32_t e : order)
        if (entries[e].kind == kSetInteger && entries[e].binding.isPPtrCurve != 0)
            entries[e].index = nextReference++;

    // The per-clip maps.
    const size_t integerCount = discretes.size() + references.size();
    // This walk must skip the same clips as the first one. Every binding it meets was then
    // inserted before, so the lookup result can be used without a test.
    for (size_t i = 0; i < clipCount; ++i)
    {
        const ClipMuscleConstant* muscle = MuscleClipOf(clips[i]);
        if (muscle == nullptr)
            continue;
        // Each map has one slot per value of its kind. Suppose clip A moves a transform from curve
        // 0, and clip B turns it by quaternion from curve 0 and moves it from curve 4. Then A's
        // position slot is 0 and its quaternion slot -1, while B has 4 and 0.
        ClipBindings& maps = set->m_ClipConstant[i].m_Bindings;
        maps.m_PositionIndex = NewMap(size_t(positions), -1, allocator);
        maps.m_QuaternionIndex = NewMap(size_t(rotations), -1, allocator);
        maps.m_EulerIndex = NewMap(size_t(rotations), -1, allocator);
        maps.m_RotationOrder = NewMap(size_t(rotations), 0, allocator);
        maps.m_ScaleIndex = NewMap(size_t(scales), -1, allocator);
        maps.m_FloatIndex = NewMap(floats.size(), -1, allocator);
        maps.m_IntIndex = NewMap(integerCount, -1, allocator);
        maps.m_IntIsObjectTable = NewMap(integerCount, 0, allocator);

        int32_t needed = 0;
        int32_t c = 0;
        for (const GenericBinding& binding : clips[i]->m_ClipBindingConstant.genericBindings)
        {
            const int32_t n = GetTransformCurveCount(binding);
            const SetEntry& entry = entries[lookup.find(binding)->second];
            switch (entry.kind)
            {
                case kSetPosition: maps.m_PositionIndex[entry.index] = int16_t(c); break;
                case kSetRotation:
                    // The two rotation forms go to different maps at the same slot, so a slot that
                    // is not -1 shows which form the clip uses. The rotation order is stored only
                    // for Euler curves.
                    if (binding.attribute == kBindTransformEuler)
                    {
                        maps.m_EulerIndex[entry.index] = int16_t(c);
                        maps.m_RotationOrder[entry.index] = int16_t(binding.customType);
                    }
                    else
                        maps.m_QuaternionIndex[entry.index] = int16_t(c);
                    break;
                case kSetScale: maps.m_ScaleIndex[entry.index] = int16_t(c); break;
                case kSetFloat: maps.m_FloatIndex[entry.index] = int16_t(c); break;
                case kSetInteger:
                    maps.m_IntIndex[entry.index] = int16_t(c);
                    if (binding.isPPtrCurve != 0)
                        maps.m_IntIsObjectTable[entry.index] = 1;
                    break;
                default: break;
            }
            // The count reaches the end of the last curve whose entry is animated in the set, even
            // if this clip alone holds it constant. With an animated position at curve 0 followed
            // by a constant scale at curve 3, it is 3; a muscle slot naming curve 9 would raise it
            // to 10.
            if (entry.state == kAnimated)
                needed = c + n;
            c += n;
        }
        // Muscle curves have no value slot but are evaluated: the largest curve index a slot
        // names raises the count (unused slots add nothing).
        for (int32_t slot : muscle->m_IndexArray)
            if (slot >= 0)
                needed = std::max(needed, slot + 1);
        set->m_ClipConstant[i].m_TotalUsedOptimizedCurveCount = needed;
    }

    // The value array constant: floats, discretes, object references, transforms.
    const uint32_t valueCount = uint32_t(floats.size() + integerCount + transforms.size());
    // The initial type is a placeholder for each slot: the four loops below write floats +
    // discretes + references + transforms values, which is exactly valueCount.
    ValueArrayConstant* values = zezazor::animation::CreateValueArrayConstant(zezazor::animation::kFloatType, valueCount, allocator);
    ValueConstant* out = values->m_ValueArray.data();
    uint32_t v = 0;
    for (size_t i = 0; i < floats.size(); ++i)
        out[v++] = ValueConstant{floats[i].attribute, zezazor::animation::kFloatType, uint32_t(i)};
    for (size_t i = 0; i < discretes.size(); ++i)
        out[v++] = ValueConstant{discretes[i].attribute, zezazor::animation::kIntType, uint32_t(i)};
    for (size_t i = 0; i < references.size(); ++i)
        out[v++] = ValueConstant{references[i].attribute, zezazor::animation::kIntType, uint32_t(discretes.size() + i)};
    for (uint32_t e : order)
    {
        const SetEntry& entry = entries[e];
        if (!IsTransformBinding(entry.binding))
            continue;
        // A transform is identified by its path, where the other values use their attribute. An
        // unbound entry has index -1, which is written as 0 together with the type for no value.
        out[v++] = ValueConstant{entry.binding.path,
                                 entry.kind == kSetUnbound ? uint32_t(zezazor::animation::kNoValueType) : uint32_t(entry.kind),
                                 uint32_t(entry.index < 0 ? 0 : entry.index)};
    }
    set->m_DynamicFullValuesConstant = values;
    set->m_GravityWeightIndex = -1;
    const uint32_t gravity = AnimationNameHash("GravityWeight");
    for (uint32_t i = 0; i < valueCount; ++i)
        if (out[i].m_ID == gravity)
        {
            // What is stored is the value's index within its kind, not its place in the array. For
            // floats the two are equal because floats come first. With no match the index stays
            // -1.
            set->m_GravityWeightIndex = int32_t(out[i].m_Index);
            break;
        }

    // The temporary arrays end with this function, so the result receives its own copies. The set
    // itself is handed over, and destroying the result destroys it too.
    AnimationSetBindings* result = new (allocator.Allocate(sizeof(AnimationSetBindings), 8)) AnimationSetBindings();
    result->genericBindingsCount = floats.size();
    result->genericBindings = CopyToAllocator(floats, 4, allocator);
    result->genericIntBindingsCount = discretes.size();
    result->genericIntBindings = CopyToAllocator(discretes, 4, allocator);
    result->genericPPtrBindingsCount = references.size();
    result->genericPPtrBindings = CopyToAllocator(references, 4, allocator);
    result->animatedTransformCount = animatedTransforms;
    result->transformBindingsCount = transforms.size();
    result->transformBindings = CopyToAllocator(transforms, 4, allocator);
    result->constantCurveValueCount = defaults.size();
    result->constantCurveValues = CopyToAllocator(defaults, 4, allocator);
    result->animationSet = set;
    return result;
}

// A reference that resolves to null is still passed on, so the clip records line up with the
// caller's list. The pointer array is needed only during the call, but the clips themselves stay
// referenced by the set.
AnimationSetBindings* CreateAnimationSetBindingsFromReferences(const PPtr<AnimationClip>* clips, size_t clipCount, RuntimeBaseAllocator& allocator)
{
    dynamic_array<const AnimationClip*> resolved(kMemDynamicArray);
    resolved.reserve(clipCount);
    for (size_t i = 0; i < clipCount; ++i)
        resolved.push_back(clips[i].Get());
    return CreateAnimationSetBindings(resolved.data(), resolved.size(), allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    // A block is null when its array was empty, so each is tested first. The set goes next and the
    // structure holding the pointers last, because they are read from it until then.
    for (void* block : {static_cast<void*>(bindings->genericBindings),
                        static_cast<void*>(bindings->genericIntBindings),
                        static_cast<void*>(bindings->genericPPtrBindings),
                        static_cast<void*>(bindings->transformBindings),
                        static_cast<void*>(bindings->constantCurveValues)})
        if (block != nullptr)
            allocator.Deallocate(block);
    zezazor::animation::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}

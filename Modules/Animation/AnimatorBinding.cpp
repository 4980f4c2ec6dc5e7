/*
 * Connects animation curves to the scene: it resolves the hashed paths of a binding set against
 * the transforms below a root, records the targets in one binding constant with a value array of
 * their current values, and later writes evaluated values back. Both builders walk the hierarchy,
 * decide how many transform bindings to keep, bind the generic curves, create the value set and
 * then register destroy callbacks. The plain form stores transforms per binding, while the
 * optimised form works on skeleton nodes and a short list of exposed transforms. Values are found
 * by position, the n-th binding of a kind using the n-th value of that kind, so builders and
 * writers must count alike. The callbacks clear targets that die, so records must be released
 * through the matching destroy functions.
 */
#include "Modules/Animation/AnimatorBinding.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;
namespace zm = zezazor::math;
namespace zs = zezazor::skeleton;

// The HasEvent test keeps a single registration per object, callback and user data. Several
// bindings often share one target, for example position and rotation curves on the same transform,
// and the callbacks here clear every record of the sender in one call.
void AddDestroyCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object != nullptr && !object->HasEvent(callback, userData))
        object->AddEvent(callback, userData);
}

// Tolerates null and an object already unregistered, so the destroy functions can call it once per
// binding even when several bindings name the same target.
void RemoveDestroyCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object != nullptr && object->HasEvent(callback, userData))
        object->RemoveEvent(callback, userData);
}

namespace
{
// Differences up to this are taken as equal when constant bindings are compared with the scene.
constexpr float kConstantTolerance = 1e-5f;
// 180 divided by pi, so a quarter turn of about 1.5708 radians becomes about 90 degrees.
constexpr float kRadiansToDegrees = 57.295776f;

struct WalkEntry
{
    // Hash of the path relative to the walked root. Curve bindings carry the same kind of hash,
    // which makes this the lookup key.
    uint32_t pathHash;
    Transform* transform;
    // Stays -1 when the path matches no skeleton node, so it must be tested before it is used as
    // an index.
    int32_t nodeIndex;
};

// The root first (path hash 0), then every child depth first with the names from the root's child
// down joined by "/".
void WalkHierarchy(Transform& transform, const core::string& path, std::vector<WalkEntry>& entries)
{
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (child == nullptr)
            continue;
        const char* name = child->GetGameObject() != nullptr ? child->GetGameObject()->GetName() : "";
        // The root's own name is left out of the path. A child "Hips" with a child "Spine" gives
        // "Hips" and then "Hips/Spine".
        const core::string childPath = path.empty() ? core::string(name) : path + "/" + name;
        entries.push_back(WalkEntry{AnimationNameHash(childPath.c_str()), child, -1});
        // Recursing right after the push gives depth-first order. Lookups take the first match, so
        // among siblings with the same name the earlier one wins, together with its subtree.
        WalkHierarchy(*child, childPath, entries);
    }
}

// Node indices by the skeleton's node IDs, or (optimised form) by the avatar's name IDs.
std::vector<WalkEntry> Walk(Transform& root, const zh::AvatarConstant& avatar, bool byNameIDs)
{
    std::vector<WalkEntry> entries;
    entries.push_back(WalkEntry{0, &root, -1});
    WalkHierarchy(root, core::string(), entries);
    const zs::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    for (WalkEntry& entry : entries)
    {
        if (byNameIDs)
        {
            // The position in the name array serves as the node index: the exposed-transform
            // writer later uses it directly to index the skeleton and its pose.
            for (uint32_t i = 0; i < avatar.m_SkeletonNameIDArray.size(); ++i)
                if (avatar.m_SkeletonNameIDArray[i] == entry.pathHash)
                {
                    entry.nodeIndex = int32_t(i);
                    break;
                }
        }
        else if (skeleton != nullptr)
            entry.nodeIndex = zs::FindSkeletonNodeIndex(*skeleton, entry.pathHash);
    }
    return entries;
}

// Linear search returning the first match. The pointer refers into the vector, so the vector must
// outlive it and must not grow while it is held.
const WalkEntry* FindEntry(const std::vector<WalkEntry>& entries, uint32_t pathHash)
{
    for (const WalkEntry& entry : entries)
        if (entry.pathHash == pathHash)
            return &entry;
    return nullptr;
}

// Value-initialises each element, so members without an initialiser of their own start at zero or
// null. A count of zero returns null without allocating, which is why the destroy functions test
// array pointers before freeing them. No element destructors are run for this memory later, so it
// suits plain records.
template<typename T>
T* AllocateZeroed(RuntimeBaseAllocator& allocator, size_t count, size_t alignment = alignof(T))
{
    if (count == 0)
        return nullptr;
    T* memory = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    for (size_t i = 0; i < count; ++i)
        new (memory + i) T();
    return memory;
}

// An avatar without a skeleton counts as having no nodes. Code that loops up to this count can
// therefore dereference the skeleton inside the loop without a null test.
uint32_t SkeletonNodeCount(const zh::AvatarConstant& avatar)
{
    return avatar.m_AvatarSkeleton.IsNull() ? 0u : avatar.m_AvatarSkeleton->m_Count;
}

// A node is a human bone when its entry in the reverse index array is not -1. Negative and
// out-of-range nodes give false, so an unmatched walk entry can be passed in directly.
bool IsHumanBone(const zh::AvatarConstant& avatar, int32_t node)
{
    return avatar.IsHuman() && node >= 0 && uint32_t(node) < avatar.m_HumanSkeletonReverseIndexArray.size() &&
           avatar.m_HumanSkeletonReverseIndexArray[uint32_t(node)] != -1;
}

// Clears each pointer to the dying transform, so that later pose writes skip it and the destroy
// function doesn't touch a dead object. The user data is the bindings record itself, which must
// stay at its address while callbacks are registered.
void OnSkeletonTargetDestroyed(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    SkeletonTransformBindings& bindings = *static_cast<SkeletonTransformBindings*>(userData);
    for (uint64_t i = 0; i < bindings.m_NodeCount; ++i)
        if (bindings.m_NodeTransforms[i] == sender)
            bindings.m_NodeTransforms[i] = nullptr;
    for (uint64_t i = 0; i < bindings.m_ExposedCount; ++i)
        if (bindings.m_ExposedTransforms[i].transform == sender)
            bindings.m_ExposedTransforms[i].transform = nullptr;
}

void OnBindingTargetDestroyed(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    AnimatorBindingConstant& constant = *static_cast<AnimatorBindingConstant*>(userData);
    // The bind type is kept and just the target is cleared. The writer counts bindings by kind to
    // find their values, so losing the type of a dead rotation binding would shift the value index
    // of the bindings after it.
    for (uint64_t i = 0; i < constant.m_TransformBindingCount; ++i)
        if (constant.m_TransformBindings[i].target == sender)
            constant.m_TransformBindings[i] = BoundTransform{constant.m_TransformBindings[i].bindType, nullptr};
    BoundCurve* arrays[] = {constant.m_FloatBindings, constant.m_IntegerBindings, constant.m_ObjectBindings};
    const uint64_t counts[] = {constant.m_FloatBindingCount, constant.m_IntegerBindingCount, constant.m_ObjectBindingCount};
    // Curve records can be reset whole, because their value index is simply their position in the
    // array.
    for (int a = 0; a < 3; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
            if (arrays[a][i].targetObject == sender)
                arrays[a][i] = BoundCurve();
}

zm::float3 ToFloat3(const Vector3f& v)
{
    return zm::float3(v.x, v.y, v.z);
}
zm::float4 ToFloat4(const Quaternionf& q)
{
    return zm::float4(q.x, q.y, q.z, q.w);
}
Vector3f ToVector3(const zm::float3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
// Normalised; the identity when its squared length is not above 1e-30.
Quaternionf ToRotation(const zm::float4& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also ends in the identity, since any
    // comparison with NaN is false.
    if (!(lengthSquared > 1e-30f))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// A difference of exactly the tolerance still counts as equal, and so does a NaN difference.
bool Differs(const float* constant, const float* current, int count)
{
    for (int c = 0; c < count; ++c)
        if (std::fabs(constant[c] - current[c]) > kConstantTolerance)
            return true;
    return false;
}

// The local value a constant binding is compared with: from the transform, or from the avatar's
// skeleton pose in the optimised form.
struct LocalValues
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// Compares one constant curve value with the local value of its target, in the units of the curve:
// Euler constants are in degrees, so the rotation is converted first. An unknown bind type counts
// as equal and so never forces a binding to be kept.
bool ConstantDiffers(uint32_t bindType, const float* constant, const LocalValues& local)
{
    switch (bindType)
    {
        case kBindTransformPosition: return Differs(constant, &local.position.x, 3);
        case kBindTransformRotation:
        {
            const float current[4] = {local.rotation.x, local.rotation.y, local.rotation.z, local.rotation.w};
            return Differs(constant, current, 4);
        }
        case kBindTransformScale: return Differs(constant, &local.scale.x, 3);
        case kBindTransformEuler:
        {
            const Vector3f euler = QuaternionToEuler(local.rotation, kOrderZXY) * kRadiansToDegrees;
            return Differs(constant, &euler.x, 3);
        }
        default: return false;
    }
}

// Number of floats a constant binding takes in the packed constant values. Position, rotation and
// scale in a row start at offsets 0, 3 and 7, and the next binding at 10.
int ConstantWidth(uint32_t bindType)
{
    return bindType == kBindTransformRotation ? 4 : 3;
}

// The count of transform bindings to keep: without the optimisation all of them; with it, at
// least the animated ones, and up to the last constant binding that differs from the scene.
// localOf answers false when the binding has nothing to compare with (it then counts as equal).
template<typename LocalOf>
uint64_t KeptTransformCount(const AnimationSetBindings& set, bool optimize, LocalOf localOf)
{
    if (!optimize)
        return set.transformBindingsCount;
    // Animated bindings come first in the set and constant ones follow. The result is a prefix
    // length, so equal constants in front of a differing one are kept too. With 2 animated
    // bindings out of 5 and a difference only at index 3, the result is 4: index 2 stays although
    // it is equal, and index 4 goes.
    uint64_t kept = set.animatedTransformCount;
    size_t offset = 0;
    for (uint64_t i = set.animatedTransformCount; i < set.transformBindingsCount; ++i)
    {
        const uint32_t bindType = set.transformBindings[i].attribute;
        LocalValues local;
        // The range test comes first so that a set with too few constant values is never read past
        // its end; such a binding counts as equal.
        if (offset + ConstantWidth(bindType) <= set.constantCurveValueCount && localOf(i, local) &&
            ConstantDiffers(bindType, set.constantCurveValues + offset, local))
            kept = i + 1;
        // The offset moves on for skipped and equal bindings as well, otherwise later bindings
        // would be compared with the wrong floats.
        offset += size_t(ConstantWidth(bindType));
    }
    return kept;
}

enum TransformKind
{
    kKindPosition = 0,
    kKindRotation = 1,
    kKindScale = 2,
};

// Whatever is neither position nor scale counts as rotation. Euler bindings thus share the
// quaternion values and their numbering with quaternion bindings.
TransformKind KindOf(uint32_t bindType)
{
    return bindType == kBindTransformPosition ? kKindPosition : bindType == kBindTransformScale ? kKindScale : kKindRotation;
}

// Creates the layout first, because the value array is sized from it. A missing clip set gives an
// empty layout instead of null, so callers can use the layout and the values without testing them.
// The clip set is borrowed, while the layout, the values and the node indices belong to the value
// set.
AnimatorValueSet* CreateValueSet(const AnimationSetBindings& set, uint32_t valueCount, uint64_t nodeCount, RuntimeBaseAllocator& allocator)
{
    AnimatorValueSet* valueSet = AllocateZeroed<AnimatorValueSet>(allocator, 1);
    const za::AnimationSet* clipSet = set.animationSet;
    valueSet->m_ClipSet = clipSet;
    if (clipSet != nullptr && clipSet->m_DynamicFullValuesConstant != nullptr)
        valueSet->m_Constant = za::CopyValueArrayConstant(*clipSet->m_DynamicFullValuesConstant, valueCount, allocator);
    else
        valueSet->m_Constant = za::CreateValueArrayConstant(za::kNoValueType, 0, allocator);
    valueSet->m_Values = za::CreateValueArray(*valueSet->m_Constant, allocator);
    valueSet->m_NodeCount = nodeCount;
    valueSet->m_NodeIndices = AllocateZeroed<za::TransformBindings>(allocator, size_t(nodeCount));
    return valueSet;
}

// Must get the allocator that created the value set. The clip set is left alone because it isn't
// owned here, and the node index array is null when the avatar has no nodes.
void DestroyValueSet(AnimatorValueSet* valueSet, RuntimeBaseAllocator& allocator)
{
    if (valueSet == nullptr)
        return;
    DestroyBlob(valueSet->m_Values, allocator);
    za::DestroyValueArrayConstant(valueSet->m_Constant, allocator);
    if (valueSet->m_NodeIndices != nullptr)
        allocator.Deallocate(valueSet->m_NodeIndices);
    allocator.Deallocate(valueSet);
}

// The header and its four arrays in one block.
AnimatorBindingConstant* AllocateBindingConstant(uint64_t transforms, const AnimationSetBindings& set, RuntimeBaseAllocator& allocator)
{
    // Rounds the header up to a multiple of 64 so that the first array starts on a 64-byte
    // boundary of the block: a header of 100 bytes takes 128, and one of 64 stays 64.
    const size_t header = (sizeof(AnimatorBindingConstant) + 63) & ~size_t(63);
    const size_t curves = size_t(set.genericBindingsCount + set.genericIntBindingsCount + set.genericPPtrBindingsCount);
    const size_t size = header + sizeof(BoundTransform) * size_t(transforms) + sizeof(BoundCurve) * curves;
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    AnimatorBindingConstant* constant = new (block) AnimatorBindingConstant();
    uint8_t* at = block + header;
    constant->m_TransformBindingCount = transforms;
    constant->m_TransformBindings = reinterpret_cast<BoundTransform*>(at);
    for (uint64_t i = 0; i < transforms; ++i)
        new (constant->m_TransformBindings + i) BoundTransform();
    at += sizeof(BoundTransform) * size_t(transforms);
    // Hands out the next stretch of the block and advances the cursor. The arrays are parts of the
    // block and must not be freed by themselves; their total size has to match the curve count
    // used for the allocation above.
    const auto carve = [&](uint64_t count, BoundCurve*& records, uint64_t& recordCount) {
        recordCount = count;
        records = reinterpret_cast<BoundCurve*>(at);
        for (uint64_t i = 0; i < count; ++i)
            new (records + i) BoundCurve();
        at += sizeof(BoundCurve) * size_t(count);
    };
    carve(set.genericBindingsCount, constant->m_FloatBindings, constant->m_FloatBindingCount);
    carve(set.genericPPtrBindingsCount, constant->m_ObjectBindings, constant->m_ObjectBindingCount);
    carve(set.genericIntBindingsCount, constant->m_IntegerBindings, constant->m_IntegerBindingCount);
    return constant;
}

// Root indices: the position of the root's binding among the bindings of its kind.
void CountRootIndices(const AnimationSetBindings& set, uint64_t kept, AnimatorBindingConstant& constant, const std::vector<WalkEntry>& walk,
                      Transform& root, const zh::AvatarConstant& avatar, bool checkHumanBones)
{
    int32_t counts[3] = {0, 0, 0};
    for (uint64_t i = 0; i < kept; ++i)
    {
        const TransformKind kind = KindOf(set.transformBindings[i].attribute);
        const WalkEntry* entry = FindEntry(walk, set.transformBindings[i].path);
        // With checkHumanBones set, a binding to a human bone counts as unbound, as in the plain
        // builder. The root is exempt, so it gets its index even when it maps to a human bone.
        const bool bound = entry != nullptr && !(checkHumanBones && entry->transform != &root && IsHumanBone(avatar, entry->nodeIndex));
        if (bound && entry->transform == &root)
        {
            int32_t& index = kind == kKindPosition ? constant.m_RootPositionIndex
                             : kind == kKindScale  ? constant.m_RootScaleIndex
                                                   : constant.m_RootRotationIndex;
            index = counts[kind];
        }
        // Counted for unbound entries too, since the index addresses the value array, which has a
        // value for those as well. For position, rotation, position with the root in the last one,
        // the root position index is 1.
        ++counts[kind];
    }
}

// Float, integer and object-reference bindings to the game objects their paths name; unmatched
// ones stay empty.
template<typename TargetOf>
void BindGenericCurves(const AnimationSetBindings& set, AnimatorBindingConstant& constant, TargetOf targetOf)
{
    // Without the cache the records keep their empty state, and the code that reads or writes them
    // skips records without a target object.
    if (!IsGenericAnimationBindingCacheCreated())
        return;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (uint64_t i = 0; i < set.genericBindingsCount; ++i)
        if (Transform* target = targetOf(set.genericBindings[i].path))
            cache.BindGeneric(set.genericBindings[i], *target, constant.m_FloatBindings[i]);
    for (uint64_t i = 0; i < set.genericIntBindingsCount; ++i)
        if (Transform* target = targetOf(set.genericIntBindings[i].path))
            cache.BindGeneric(set.genericIntBindings[i], *target, constant.m_IntegerBindings[i]);
    for (uint64_t i = 0; i < set.genericPPtrBindingsCount; ++i)
        if (Transform* target = targetOf(set.genericPPtrBindings[i].path))
            cache.BindPPtrGeneric(set.genericPPtrBindings[i], *target, constant.m_ObjectBindings[i]);
}

// Has to run after the targets are filled in, because it registers on what the records hold at
// that moment. The address of the constant is the user data, so the constant can't be moved or
// copied to another place afterwards.
void RegisterBindingCallbacks(AnimatorBindingConstant& constant)
{
    for (uint64_t i = 0; i < constant.m_TransformBindingCount; ++i)
        AddDestroyCallback(constant.m_TransformBindings[i].target, &OnBindingTargetDestroyed, &constant);
    const BoundCurve* arrays[] = {constant.m_FloatBindings, constant.m_IntegerBindings, constant.m_ObjectBindings};
    const uint64_t counts[] = {constant.m_FloatBindingCount, constant.m_IntegerBindingCount, constant.m_ObjectBindingCount};
    for (int a = 0; a < 3; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
            AddDestroyCallback(arrays[a][i].targetObject, &OnBindingTargetDestroyed, &constant);
}

// The current values of the generic targets: floats as read, integers truncated, object
// references as instance IDs after the integers.
void ReadGenericDefaults(const AnimatorBindingConstant& constant, za::ValueArray& values)
{
    for (uint64_t i = 0; i < constant.m_FloatBindingCount && i < values.m_FloatValues.size(); ++i)
        if (constant.m_FloatBindings[i].targetObject != nullptr)
            values.m_FloatValues[uint32_t(i)] = GetBoundCurveFloatValue(constant.m_FloatBindings[i]);
    for (uint64_t i = 0; i < constant.m_IntegerBindingCount && i < values.m_IntValues.size(); ++i)
        if (constant.m_IntegerBindings[i].targetObject != nullptr)
            values.m_IntValues[uint32_t(i)] = int32_t(GetBoundCurveFloatValue(constant.m_IntegerBindings[i]));
    for (uint64_t i = 0; i < constant.m_ObjectBindingCount; ++i)
    {
        // Integers and object references share the integer array, with the references behind the
        // integers. With 3 integer bindings, the object binding at index 1 uses slot 4. The write
        // side uses the same rule.
        const uint64_t at = constant.m_IntegerBindingCount + i;
        if (constant.m_ObjectBindings[i].targetObject != nullptr && at < values.m_IntValues.size())
            values.m_IntValues[uint32_t(at)] = int32_t(GetBoundCurveInstanceID(constant.m_ObjectBindings[i]));
    }
}

// Number of values the value set needs. The transform bindings are dropped from the count only
// when no constant binding had to be kept: with 10 values and 2 of 5 transform bindings kept, 10 -
// 3 = 7 remain. When some constants were kept, the full count is used although fewer bindings are
// written. A layout smaller than the dropped count gives 0 instead of wrapping around.
uint32_t TrimmedValueCount(const AnimationSetBindings& set, uint64_t kept, bool trimmed)
{
    const za::AnimationSet* clipSet = set.animationSet;
    const uint32_t full =
        clipSet != nullptr && clipSet->m_DynamicFullValuesConstant != nullptr ? clipSet->m_DynamicFullValuesConstant->m_ValueArray.size() : 0u;
    const uint32_t dropped = trimmed ? uint32_t(set.transformBindingsCount - kept) : 0u;
    return full >= dropped ? full - dropped : 0u;
}

// Records on a skeleton node which value of the given kind drives it. When several kept bindings
// of a kind name the same node, the last one wins.
void SetNodeIndex(za::TransformBindings& indices, TransformKind kind, int32_t index)
{
    (kind == kKindPosition ? indices.m_PositionIndex : kind == kKindScale ? indices.m_ScaleIndex : indices.m_RotationIndex) = index;
}

// Marks the change of one value write; true when it changed.
bool WritePosition(Transform& transform, const zm::float3& value, uint64_t changeBits)
{
    const Vector3f position = ToVector3(value);
    if (transform.GetLocalPosition() == position)
        return false;
    transform.SetLocalPositionWithKinds(position, changeBits);
    return true;
}

// Normalises before comparing, so a value that differs from the stored rotation just in length
// isn't written again. The comparison is per component and has no tolerance.
bool WriteRotation(Transform& transform, const zm::float4& value, uint64_t changeBits)
{
    const Quaternionf rotation = ToRotation(value);
    const Quaternionf current = transform.GetLocalRotation();
    if (current.x == rotation.x && current.y == rotation.y && current.z == rotation.z && current.w == rotation.w)
        return false;
    transform.SetLocalRotationWithKinds(rotation, changeBits);
    return true;
}

bool WriteScale(Transform& transform, const zm::float3& value, uint64_t changeBits)
{
    const Vector3f scale = ToVector3(value);
    if (transform.GetLocalScale() == scale)
        return false;
    transform.SetLocalScaleWithKinds(scale, changeBits);
    return true;
}
}

// Maps the nodes the human skeleton needs to scene transforms and captures their current local
// position and rotation in a pose. Nodes outside that group keep a null transform and are skipped
// by the pose writer. The result is owned by the caller and released with
// DestroySkeletonTransformBindings and the same allocator.
SkeletonTransformBindings* BuildSkeletonTransformBindings(Transform& root, const zh::AvatarConstant& avatar, RuntimeBaseAllocator& allocator)
{
    const std::vector<WalkEntry> walk = Walk(root, avatar, false);
    SkeletonTransformBindings* bindings = AllocateZeroed<SkeletonTransformBindings>(allocator, 1);
    const uint32_t nodeCount = SkeletonNodeCount(avatar);
    bindings->m_NodeCount = nodeCount;
    bindings->m_NodeTransforms = AllocateZeroed<Transform*>(allocator, nodeCount);
    bindings->m_OwnerInstanceID = root.GetGameObject() != nullptr ? root.GetGameObject()->GetInstanceID() : 0;
    // With no nodes there is no pose either, so the pose pointer of the result can be null.
    if (nodeCount == 0)
        return bindings;
    const zs::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    bindings->m_SkeletonPose = zs::CreateSkeletonPose(skeleton, allocator);

    // First marks the first human node and its chain of parents up to the skeleton root, then the
    // human nodes themselves. If the first human node is 2 with parents 1 and 0, nodes 2, 1 and 0
    // are marked, even when 1 and 0 aren't human bones.
    std::vector<bool> wanted(nodeCount, false);
    if (avatar.m_HumanSkeletonIndexArray.size() > 0)
        for (int32_t node = avatar.m_HumanSkeletonIndexArray[0]; node >= 0 && uint32_t(node) < nodeCount;
             node = skeleton.m_Node[uint32_t(node)].m_ParentId)
            wanted[uint32_t(node)] = true;
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexArray.size(); ++i)
    {
        const int32_t node = avatar.m_HumanSkeletonIndexArray[i];
        if (node >= 0 && uint32_t(node) < nodeCount)
            wanted[uint32_t(node)] = true;
    }
    // The null test lets the first transform in walk order keep a node when several paths resolve
    // to it.
    for (const WalkEntry& entry : walk)
        if (entry.nodeIndex >= 0 && wanted[uint32_t(entry.nodeIndex)] && bindings->m_NodeTransforms[entry.nodeIndex] == nullptr)
            bindings->m_NodeTransforms[entry.nodeIndex] = entry.transform;
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (Transform* transform = bindings->m_NodeTransforms[i])
        {
            // Scale isn't captured, which matches the pose writer: it writes position and rotation
            // alone.
            bindings->m_SkeletonPose->m_X[i].t = ToFloat3(transform->GetLocalPosition());
            bindings->m_SkeletonPose->m_X[i].q = ToFloat4(transform->GetLocalRotation());
            AddDestroyCallback(transform, &OnSkeletonTargetDestroyed, bindings);
        }
    return bindings;
}

// Lists the transforms the optimised form still writes. Only direct children of the root qualify,
// because the writer computes poses relative to the root and stores them as local values. There is
// no per-node array or pose here, so the node count stays 0.
SkeletonTransformBindings* BuildExposedTransformBindings(Transform& root, const zh::AvatarConstant& avatar, RuntimeBaseAllocator& allocator)
{
    const std::vector<WalkEntry> walk = Walk(root, avatar, true);
    SkeletonTransformBindings* bindings = AllocateZeroed<SkeletonTransformBindings>(allocator, 1);
    bindings->m_OwnerInstanceID = root.GetGameObject() != nullptr ? root.GetGameObject()->GetInstanceID() : 0;
    // No skinned mesh renderer exists, so no exposed transform names a skin root of its own: the
    // skin root is the transform's own node.
    std::vector<ExposedTransform> kept;
    for (const WalkEntry& entry : walk)
        if (entry.transform->GetParent() == &root && entry.nodeIndex >= 0)
            kept.push_back(ExposedTransform{entry.transform, entry.nodeIndex, entry.nodeIndex});
    bindings->m_ExposedCount = kept.size();
    bindings->m_ExposedTransforms = AllocateZeroed<ExposedTransform>(allocator, kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        bindings->m_ExposedTransforms[i] = kept[i];
        // Registered after the record is stored, and with the final bindings address, so that the
        // callback can find the entry to clear.
        AddDestroyCallback(kept[i].transform, &OnSkeletonTargetDestroyed, bindings);
    }
    return bindings;
}

// Callbacks come off before anything is freed, since a transform destroyed later would otherwise
// call back into released memory. Entries of transforms that have already died are null and are
// skipped.
void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (uint64_t i = 0; i < bindings->m_NodeCount; ++i)
        RemoveDestroyCallback(bindings->m_NodeTransforms[i], &OnSkeletonTargetDestroyed, bindings);
    for (uint64_t i = 0; i < bindings->m_ExposedCount; ++i)
        RemoveDestroyCallback(bindings->m_ExposedTransforms[i].transform, &OnSkeletonTargetDestroyed, bindings);
    if (bindings->m_NodeTransforms != nullptr)
        allocator.Deallocate(bindings->m_NodeTransforms);
    if (bindings->m_ExposedTransforms != nullptr)
        allocator.Deallocate(bindings->m_ExposedTransforms);
    if (bindings->m_SkeletonPose != nullptr)
        zs::DestroySkeletonPose(bindings->m_SkeletonPose, allocator);
    allocator.Deallocate(bindings);
}

// Plain form: binds curves directly to transforms and seeds the values with what the scene holds
// now. The constant must be released with DestroyAnimatorBindingConstant and the same allocator.
AnimatorBindingConstant* BuildAnimatorBindingConstant(const AnimationSetBindings& set, Transform& root, const zh::AvatarConstant& avatar,
                                                      bool constantClipOptimization, RuntimeBaseAllocator& allocator, Object*)
{
    const std::vector<WalkEntry> walk = Walk(root, avatar, false);
    // The walk entry of each transform binding; null for no match and for human bones of a
    // humanoid avatar (the human pose drives those).
    std::vector<const WalkEntry*> targets(size_t(set.transformBindingsCount), nullptr);
    for (uint64_t i = 0; i < set.transformBindingsCount; ++i)
    {
        const WalkEntry* entry = FindEntry(walk, set.transformBindings[i].path);
        if (entry != nullptr && entry->transform != &root && IsHumanBone(avatar, entry->nodeIndex))
            entry = nullptr;
        targets[size_t(i)] = entry;
    }
    const uint64_t kept = KeptTransformCount(set, constantClipOptimization, [&](uint64_t i, LocalValues& local) {
        const WalkEntry* entry = targets[size_t(i)];
        if (entry == nullptr)
            return false;
        local = LocalValues{entry->transform->GetLocalPosition(), entry->transform->GetLocalRotation(), entry->transform->GetLocalScale()};
        return true;
    });
    // True only if no constant binding differs from the scene. Then the constant values drop out
    // of the value layout as well; a single differing constant keeps the layout whole. The later
    // value count depends on this flag and on the kept count together.
    const bool trimmed = constantClipOptimization && kept == set.animatedTransformCount;

    AnimatorBindingConstant* constant = AllocateBindingConstant(kept, set, allocator);
    constant->m_ConstantClipsTrimmed = trimmed;
    for (uint64_t i = 0; i < kept; ++i)
        constant->m_TransformBindings[i] =
            BoundTransform{int32_t(set.transformBindings[i].attribute), targets[size_t(i)] != nullptr ? targets[size_t(i)]->transform : nullptr};
    CountRootIndices(set, kept, *constant, walk, root, avatar, true);
    // Generic curves are looked up without the human bone filter, so a float curve on a human
    // bone's object still binds.
    BindGenericCurves(set, *constant, [&](uint32_t path) -> Transform* {
        const WalkEntry* entry = FindEntry(walk, path);
        return entry != nullptr ? entry->transform : nullptr;
    });

    const uint32_t nodeCount = SkeletonNodeCount(avatar);
    constant->m_ValueSet = CreateValueSet(set, TrimmedValueCount(set, kept, trimmed), nodeCount, allocator);
    za::ValueArray& values = *constant->m_ValueSet->m_Values;
    int32_t counts[3] = {0, 0, 0};
    for (uint64_t i = 0; i < kept; ++i)
    {
        const TransformKind kind = KindOf(set.transformBindings[i].attribute);
        // The index advances before any target test, which keeps it in step with the value array
        // when a binding has no target.
        const int32_t index = counts[kind]++;
        // Looks the path up again instead of using the filtered target, so the node of a human
        // bone still learns its value index although no transform is bound for it.
        const WalkEntry* entry = FindEntry(walk, set.transformBindings[i].path);
        if (entry != nullptr && entry->nodeIndex >= 0 && uint32_t(entry->nodeIndex) < nodeCount)
            SetNodeIndex(constant->m_ValueSet->m_NodeIndices[entry->nodeIndex], kind, index);
        Transform* target = constant->m_TransformBindings[i].target;
        // Values of unbound transforms keep what the value array was created with, as there is no
        // scene value to read.
        if (target == nullptr)
            continue;
        if (kind == kKindPosition && uint32_t(index) < values.m_PositionValues.size())
            values.m_PositionValues[uint32_t(index)] = ToFloat3(target->GetLocalPosition());
        else if (kind == kKindRotation && uint32_t(index) < values.m_QuaternionValues.size())
            values.m_QuaternionValues[uint32_t(index)] = ToFloat4(target->GetLocalRotation());
        else if (kind == kKindScale && uint32_t(index) < values.m_ScaleValues.size())
            values.m_ScaleValues[uint32_t(index)] = ToFloat3(target->GetLocalScale());
    }
    RegisterBindingCallbacks(*constant);
    ReadGenericDefaults(*constant, values);
    return constant;
}

// Optimised form: the bones need not exist as transforms, so constants are compared with the
// avatar's stored pose, and the default transform values come from it too. Generic curves still
// bind to the scene objects found by the walk. The exposed bindings must be built first, because
// the scale flags are laid out in their order.
AnimatorBindingConstant* BuildOptimizedAnimatorBindingConstant(const AnimationSetBindings& set, Transform& root, const zh::AvatarConstant& avatar,
                                                               bool constantClipOptimization, RuntimeBaseAllocator& allocator, Object*,
                                                               const SkeletonTransformBindings& exposed)
{
    const std::vector<WalkEntry> walk = Walk(root, avatar, true);
    const uint32_t nodeCount = SkeletonNodeCount(avatar);
    const zs::SkeletonPose* pose = avatar.m_AvatarSkeletonPose.Get();
    // Goes to the skeleton by path hash directly, since a bone without a transform has no walk
    // entry.
    const auto nodeOf = [&](uint32_t path) {
        const zs::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
        return skeleton != nullptr ? zs::FindSkeletonNodeIndex(*skeleton, path) : -1;
    };
    const uint64_t kept = KeptTransformCount(set, constantClipOptimization, [&](uint64_t i, LocalValues& local) {
        const int32_t node = nodeOf(set.transformBindings[i].path);
        if (node < 0 || pose == nullptr || uint32_t(node) >= pose->m_Count)
            return false;
        const zm::xform& x = pose->m_X[uint32_t(node)];
        local = LocalValues{ToVector3(x.t), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), ToVector3(x.s)};
        return true;
    });
    const bool trimmed = constantClipOptimization && kept == set.animatedTransformCount;

    // Zero transform bindings: WriteTransformBindings has nothing to write for this constant, and
    // the transforms are written through the exposed list instead.
    AnimatorBindingConstant* constant = AllocateBindingConstant(0, set, allocator);
    constant->m_ConstantClipsTrimmed = trimmed;
    CountRootIndices(set, kept, *constant, walk, root, avatar, false);
    BindGenericCurves(set, *constant, [&](uint32_t path) -> Transform* {
        const WalkEntry* entry = FindEntry(walk, path);
        return entry != nullptr ? entry->transform : nullptr;
    });

    // A node is scale-animated when a scale binding targets it or its parent is (parents precede
    // children); human bones of a humanoid avatar never are.
    std::vector<uint8_t> marks(nodeCount, 0);
    for (uint64_t i = 0; i < kept; ++i)
        if (set.transformBindings[i].attribute == kBindTransformScale)
        {
            const int32_t node = nodeOf(set.transformBindings[i].path);
            if (node >= 0 && uint32_t(node) < nodeCount)
                marks[uint32_t(node)] = 1;
        }
    // One forward pass is enough because a parent's mark is final before its children are reached.
    // The order inside the loop matters: a human bone is cleared after it inherits, so its
    // children see 0. With scale on node 3 and node 5 below it, both are marked, but if node 3 is
    // a human bone, node 5 stays unmarked unless it has a scale binding of its own.
    for (uint32_t node = 0; node < nodeCount; ++node)
    {
        const int32_t parent = avatar.m_AvatarSkeleton->m_Node[node].m_ParentId;
        if (parent >= 0 && marks[uint32_t(parent)] != 0)
            marks[node] = 1;
        if (IsHumanBone(avatar, int32_t(node)))
            marks[node] = 0;
    }
    // One flag per exposed transform, in the same order. Null when nothing is exposed.
    constant->m_ScaleAnimatedFlags = AllocateZeroed<uint8_t>(allocator, size_t(exposed.m_ExposedCount));
    for (uint64_t i = 0; i < exposed.m_ExposedCount; ++i)
    {
        const int32_t node = exposed.m_ExposedTransforms[i].nodeIndex;
        constant->m_ScaleAnimatedFlags[i] = node >= 0 && uint32_t(node) < nodeCount ? marks[uint32_t(node)] : 0;
    }

    constant->m_ValueSet = CreateValueSet(set, TrimmedValueCount(set, kept, trimmed), nodeCount, allocator);
    // Must run before the pose is copied in, because the copy uses these node indices to find the
    // value slot of each node.
    int32_t counts[3] = {0, 0, 0};
    for (uint64_t i = 0; i < kept; ++i)
    {
        const TransformKind kind = KindOf(set.transformBindings[i].attribute);
        const int32_t index = counts[kind]++;
        const int32_t node = nodeOf(set.transformBindings[i].path);
        if (node >= 0 && uint32_t(node) < nodeCount)
            SetNodeIndex(constant->m_ValueSet->m_NodeIndices[node], kind, index);
    }
    // The smaller of the two counts bounds the copy, as the node index array has nodeCount entries
    // and the pose may have a different number.
    if (pose != nullptr)
        za::ValueArrayFromSkeletonPose(
            std::min(nodeCount, pose->m_Count), *pose, constant->m_ValueSet->m_NodeIndices, *constant->m_ValueSet->m_Values);
    // After this point the targets are watched, and the generic defaults are read from the same
    // records.
    RegisterBindingCallbacks(*constant);
    ReadGenericDefaults(*constant, *constant->m_ValueSet->m_Values);
    return constant;
}

// Unregisters from the targets while the records can still be read, then frees the value set and
// the flags, and the block last. Null is accepted.
void DestroyAnimatorBindingConstant(AnimatorBindingConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    for (uint64_t i = 0; i < constant->m_TransformBindingCount; ++i)
        RemoveDestroyCallback(constant->m_TransformBindings[i].target, &OnBindingTargetDestroyed, constant);
    const BoundCurve* arrays[] = {constant->m_FloatBindings, constant->m_IntegerBindings, constant->m_ObjectBindings};
    const uint64_t counts[] = {constant->m_FloatBindingCount, constant->m_IntegerBindingCount, constant->m_ObjectBindingCount};
    for (int a = 0; a < 3; ++a)
        for (uint64_t i = 0; i < counts[a]; ++i)
            RemoveDestroyCallback(arrays[a][i].targetObject, &OnBindingTargetDestroyed, constant);
    DestroyValueSet(constant->m_ValueSet, allocator);
    if (constant->m_ScaleAnimatedFlags != nullptr)
        allocator.Deallocate(constant->m_ScaleAnimatedFlags);
    // The header was made with placement new, so its destructor is called by hand. The single
    // deallocation after it also returns the transform and curve arrays, which lie in the same
    // block.
    constant->~AnimatorBindingConstant();
    allocator.Deallocate(constant);
}

// Writes the pose and queues the change in one step. Callers that want to queue by themselves use
// WriteSkeletonPoseValues and take over the returned transform.
void WriteSkeletonPose(const SkeletonTransformBindings& bindings, const zs::SkeletonPose& pose, uint32_t first, uint64_t changeBits)
{
    if (Transform* changed = WriteSkeletonPoseValues(bindings, pose, first, changeBits))
        changed->QueueTransformChanges();
}

// Writes position and rotation of the bound nodes from the given first node on, leaving scale
// alone. Returns the first transform that changed, or null when the pose was already in place; the
// caller has to queue that one.
Transform* WriteSkeletonPoseValues(const SkeletonTransformBindings& bindings, const zs::SkeletonPose& pose, uint32_t first, uint64_t changeBits)
{
    Transform* queued = nullptr;
    const uint64_t count = std::min<uint64_t>(bindings.m_NodeCount, pose.m_Count);
    for (uint64_t i = first; i < count; ++i)
    {
        Transform* transform = bindings.m_NodeTransforms[i];
        if (transform == nullptr)
            continue;
        // Both writes run before the test, so a changed position can't cause the rotation to be
        // skipped.
        const bool moved = WritePosition(*transform, pose.m_X[uint32_t(i)].t, changeBits);
        const bool turned = WriteRotation(*transform, pose.m_X[uint32_t(i)].q, changeBits);
        if ((moved || turned) && queued == nullptr)
            queued = transform;
    }
    return queued;
}

namespace
{
using SimdXForm = zs::XForm4<zm::Float4Simd>;

// The node's global transform: its ancestors' local transforms from the skeleton's root down,
// composed with its own.
SimdXForm GlobalTransformOf(const zs::Skeleton& skeleton, const zs::SkeletonPose& local, int32_t node)
{
    // Recurses up to the node without a parent. For a chain 0, 2, 5 the result is local 0 times
    // local 2 times local 5; parents stand on the left, and swapping the operands would give a
    // different pose. The caller checks the range of the node itself, and its ancestors have lower
    // indices.
    const SimdXForm own = SimdXForm::Load(local.m_X[uint32_t(node)]);
    const int32_t parent = skeleton.m_Node[uint32_t(node)].m_ParentId;
    return parent < 0 ? own : zs::XFormMul(GlobalTransformOf(skeleton, local, parent), own);
}
}

// Poses the exposed transforms from the evaluated skeleton. Unlike the skeleton pose writer it
// also writes scale, and it likewise returns the first changed transform for the caller to queue.
Transform* WriteExposedTransformValues(const SkeletonTransformBindings& bindings, const zs::Skeleton& skeleton, const zs::SkeletonPose& local,
                                       const zm::xform& rootX, uint64_t changeBits)
{
    Transform* queued = nullptr;
    const SimdXForm root = SimdXForm::Load(rootX);
    for (uint64_t i = 0; i < bindings.m_ExposedCount; ++i)
    {
        // The record may have lost its transform since binding, and the skeleton and the pose come
        // from the caller, so the index is checked against both.
        const ExposedTransform& exposed = bindings.m_ExposedTransforms[i];
        if (exposed.transform == nullptr || exposed.nodeIndex < 0 || uint32_t(exposed.nodeIndex) >= skeleton.m_Count ||
            uint32_t(exposed.nodeIndex) >= local.m_Count)
            continue;
        zm::xform relative;
        // Takes the root's transform out of the node's global one. The exposed transforms were
        // direct children of the root when bound, so the result can be stored as their local
        // values.
        zs::XFormInvMul(root, GlobalTransformOf(skeleton, local, exposed.nodeIndex)).Store(relative);
        // Each write compares with the stored value and marks only a change, with its kind.
        const bool moved = WritePosition(*exposed.transform, relative.t, changeBits);
        const bool turned = WriteRotation(*exposed.transform, relative.q, changeBits);
        const bool scaled = WriteScale(*exposed.transform, relative.s, changeBits);
        if ((moved || turned || scaled) && queued == nullptr)
            queued = exposed.transform;
    }
    return queued;
}

void WriteTransformBindings(const AnimatorBindingConstant& constant, const za::ValueArray& values, Transform* root, uint64_t changeBits)
{
    if (Transform* changed = WriteTransformBindingValues(constant, values, root, changeBits))
        changed->QueueTransformChanges();
}

// Writes the bound transforms except the root, which WriteRootTransform handles separately.
// Returns the first changed transform, to be queued by the caller, or null.
Transform* WriteTransformBindingValues(const AnimatorBindingConstant& constant, const za::ValueArray& values, Transform* root, uint64_t changeBits)
{
    Transform* queued = nullptr;
    int32_t counts[3] = {0, 0, 0};
    for (uint64_t i = 0; i < constant.m_TransformBindingCount; ++i)
    {
        const BoundTransform& binding = constant.m_TransformBindings[i];
        const TransformKind kind = KindOf(uint32_t(binding.bindType));
        // Counted before the skip below, so unbound bindings and the root use up their value. For
        // position, rotation, position the indices are 0, 0 and 1.
        const uint32_t index = uint32_t(counts[kind]++);
        Transform* target = binding.target;
        if (target == nullptr || target == root)
            continue;
        bool changed = false;
        if (kind == kKindPosition && index < values.m_PositionValues.size())
            changed = WritePosition(*target, values.m_PositionValues[index], changeBits);
        else if (kind == kKindRotation && index < values.m_QuaternionValues.size())
            changed = WriteRotation(*target, values.m_QuaternionValues[index], changeBits);
        else if (kind == kKindScale && index < values.m_ScaleValues.size())
            changed = WriteScale(*target, values.m_ScaleValues[index], changeBits);
        if (changed && queued == nullptr)
            queued = target;
    }
    return queued;
}

// Writes the root through the indices found at binding time, where -1 means that no curve of that
// kind targets it. Skipping position and rotation still leaves scale to be written. The change is
// queued here, so the caller doesn't need to, and the result tells whether anything changed.
bool WriteRootTransform(const AnimatorBindingConstant& constant, const za::ValueArray& values, Transform& root, bool skipPositionAndRotation,
                        uint64_t changeBits)
{
    bool changed = false;
    if (!skipPositionAndRotation)
    {
        if (constant.m_RootPositionIndex != -1 && uint32_t(constant.m_RootPositionIndex) < values.m_PositionValues.size())
            changed |= WritePosition(root, values.m_PositionValues[uint32_t(constant.m_RootPositionIndex)], changeBits);
        if (constant.m_RootRotationIndex != -1 && uint32_t(constant.m_RootRotationIndex) < values.m_QuaternionValues.size())
            changed |= WriteRotation(root, values.m_QuaternionValues[uint32_t(constant.m_RootRotationIndex)], changeBits);
    }
    if (constant.m_RootScaleIndex != -1 && uint32_t(constant.m_RootScaleIndex) < values.m_ScaleValues.size())
        changed |= WriteScale(root, values.m_ScaleValues[uint32_t(constant.m_RootScaleIndex)], changeBits);
    if (changed)
        root.QueueTransformChanges();
    return changed;
}

namespace
{
// Writes each bound record's value; a target that asks for a refresh is refreshed once after the
// last consecutive record on it.
template<typename WriteOne>
void WriteCurves(const BoundCurve* records, uint64_t count, WriteOne writeOne)
{
    const BoundCurve* refresh = nullptr;
    for (uint64_t i = 0; i < count; ++i)
    {
        const BoundCurve& record = records[i];
        // Refreshes the previous target before the next one is written. Records on A, A, B refresh
        // A once and B once, while A, B, A refreshes A twice. A record without a target also ends
        // the run.
        if (refresh != nullptr && refresh->targetObject != record.targetObject)
        {
            BoundCurveValueAwake(*refresh);
            refresh = nullptr;
        }
        if (record.targetObject == nullptr)
            continue;
        // The callback's result says whether the target needs a refresh. The last such record is
        // remembered, and that is the one passed on for the refresh.
        if (writeOne(record, i))
            refresh = &record;
    }
    // The loop refreshes just when the target changes, so the last run has to be closed here.
    if (refresh != nullptr)
        BoundCurveValueAwake(*refresh);
}
}

void WriteFloatBindings(const AnimatorBindingConstant& constant, const za::ValueArray& values)
{
    WriteCurves(constant.m_FloatBindings, constant.m_FloatBindingCount, [&](const BoundCurve& record, uint64_t i) {
        // The range test stands in front of the setter, so a curve beyond the value array is
        // neither written nor refreshed.
        return i < values.m_FloatValues.size() && SetBoundCurveFloatValue(record, values.m_FloatValues[uint32_t(i)]);
    });
}

void WriteIntegerBindings(const AnimatorBindingConstant& constant, const za::ValueArray& values)
{
    WriteCurves(constant.m_IntegerBindings, constant.m_IntegerBindingCount, [&](const BoundCurve& record, uint64_t i) {
        // Integer curves go through the float setter, mirroring how their defaults are read.
        return i < values.m_IntValues.size() && SetBoundCurveFloatValue(record, float(values.m_IntValues[uint32_t(i)]));
    });
}

void WriteObjectBindings(const AnimatorBindingConstant& constant, const za::ValueArray& values)
{
    WriteCurves(constant.m_ObjectBindings, constant.m_ObjectBindingCount, [&](const BoundCurve& record, uint64_t i) {
        // Same layout as in ReadGenericDefaults: the references follow the integer values. The
        // offset is the number of integer bindings, including those without a target.
        const uint64_t at = constant.m_IntegerBindingCount + i;
        return at < values.m_IntValues.size() && SetBoundCurveInstanceID(record, InstanceID(values.m_IntValues[uint32_t(at)]));
    });
}

#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include <cmath>
#include <cstddef>
#include <new>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
constexpr float kTransformTypeEpsilon = 0.0001f;

// Copies one slot's values and masks; the caller links the slot.
void CopySlot(const TransformHierarchy& source, int32_t s, TransformHierarchy& destination, int32_t d, const TransformCopyFilter& filter)
{
    destination.localTRS[d] = source.localTRS[s];
    destination.transformType[d] = source.transformType[s];
    destination.deepChildCount[d] = source.deepChildCount[s];
    destination.transformPointers[d] = source.transformPointers[s];

    uint64_t interest = source.systemInterested[s];
    uint32_t hierarchyInterest = source.hierarchySystemInterested[s];
    if (filter.enabled)
    {
        interest &= filter.typeInterest;
        hierarchyInterest &= filter.hierarchyTypeInterest;
    }
    const uint64_t changed = interest & (filter.extraChanged | source.systemChanged[s]);
    destination.systemInterested[d] = interest;
    destination.systemChanged[d] = changed;
    destination.hierarchySystemInterested[d] = hierarchyInterest;
    destination.combinedSystemInterest |= interest;
    destination.changedSystems |= changed;
}
}

uint8_t CalculateTransformType(const Vector3f& s)
{
    const bool negative = (std::signbit(s.x) ^ std::signbit(s.y) ^ std::signbit(s.z)) != 0;
    if (negative)
        return kNonUniformScaleTransformType | kOddNegativeScaleTransformType;
    const bool nonUniform =
        std::fabs(s.x - s.y) > kTransformTypeEpsilon || std::fabs(s.y - s.z) > kTransformTypeEpsilon || std::fabs(s.z - s.x) > kTransformTypeEpsilon;
    if (nonUniform)
        return kNonUniformScaleTransformType;
    const bool notOne = std::fabs(s.x - 1.0f) > kTransformTypeEpsilon && std::fabs(s.y - 1.0f) > kTransformTypeEpsilon &&
                        std::fabs(s.z - 1.0f) > kTransformTypeEpsilon;
    return notOne ? kUniformScaleTransformType : kNoScaleTransformType;
}

TransformHierarchy* TransformHierarchy::Create(uint32_t slotCount, MemLabelId label)
{
    TransformHierarchy* hierarchy = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(hierarchy, 1, 8);
    batch.AllocateField<TransformTRS>(root, offsetof(TransformHierarchy, localTRS), slotCount, 16);
    batch.AllocateField<int32_t>(root, offsetof(TransformHierarchy, parentIndices), slotCount, 4);
    batch.AllocateField<uint32_t>(root, offsetof(TransformHierarchy, deepChildCount), slotCount, 4);
    batch.AllocateField<Transform*>(root, offsetof(TransformHierarchy, transformPointers), slotCount, 8);
    batch.AllocateField<uint8_t>(root, offsetof(TransformHierarchy, transformType), slotCount, 1);
    batch.AllocateField<uint64_t>(root, offsetof(TransformHierarchy, systemChanged), slotCount, 8);
    batch.AllocateField<uint64_t>(root, offsetof(TransformHierarchy, systemInterested), slotCount, 8);
    batch.AllocateField<uint32_t>(root, offsetof(TransformHierarchy, hierarchySystemInterested), slotCount, 4);
    batch.AllocateField<int32_t>(root, offsetof(TransformHierarchy, nextIndices), slotCount, 4);
    batch.AllocateField<int32_t>(root, offsetof(TransformHierarchy, prevIndices), slotCount, 4);
    batch.Commit(label);

    new (&hierarchy->fence) JobFence();
    hierarchy->capacity = slotCount;
    for (uint32_t i = 0; i < slotCount; ++i)
    {
        hierarchy->prevIndices[i] = static_cast<int32_t>(i) - 1;
        hierarchy->nextIndices[i] = static_cast<int32_t>(i) + 1;
    }
    if (slotCount != 0)
    {
        hierarchy->prevIndices[0] = -1;
        hierarchy->nextIndices[slotCount - 1] = -1;
    }
    hierarchy->firstFree = slotCount != 0 ? 0 : -1;
    hierarchy->dispatchQueueIndex = -1;
    hierarchy->changedSystems = 0;
    hierarchy->combinedSystemInterest = 0;
    hierarchy->memLabel = label;
    GetTransformChangeDispatch().CacheKindMasks(*hierarchy);
    return hierarchy;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    CompleteJobFence(hierarchy->fence);
    GetTransformChangeDispatch().DequeueHierarchy(*hierarchy);
    FreeWithLabel(hierarchy, hierarchy->memLabel);
}

void TransformHierarchy::AllocateFirstSlots(int32_t last)
{
    firstFree = nextIndices[last];
    if (firstFree != -1)
        prevIndices[firstFree] = -1;
    nextIndices[last] = -1;
}

void TransformHierarchy::InsertRangeAfter(int32_t after, int32_t first, int32_t last)
{
    const int32_t old = nextIndices[after];
    nextIndices[after] = first;
    prevIndices[first] = after;
    nextIndices[last] = old;
    if (old != -1)
        prevIndices[old] = last;
}

void TransformHierarchy::UnlinkRange(int32_t first, int32_t last)
{
    const int32_t before = prevIndices[first];
    const int32_t after = nextIndices[last];
    prevIndices[first] = -1;
    nextIndices[before] = after;
    nextIndices[last] = -1;
    if (after != -1)
        prevIndices[after] = before;
}

void TransformHierarchy::ReleaseRange(int32_t first, int32_t last)
{
    const int32_t old = firstFree;
    firstFree = first;
    nextIndices[last] = old;
    if (old != -1)
        prevIndices[old] = last;
}

void TransformHierarchy::AdjustDeepChildCount(int32_t slot, int32_t delta)
{
    for (int32_t i = slot; i != -1; i = parentIndices[i])
        deepChildCount[i] = static_cast<uint32_t>(static_cast<int32_t>(deepChildCount[i]) + delta);
}

void TransformHierarchy::RebindSubtree(int32_t first)
{
    const uint32_t count = deepChildCount[first];
    int32_t slot = first;
    for (uint32_t k = 0; k < count; ++k, slot = nextIndices[slot])
    {
        Transform* transform = transformPointers[slot];
        transform->SetTransformAccessInternal(TransformAccess{this, static_cast<uint32_t>(slot)});
        if (slot == 0)
            parentIndices[slot] = -1;
        else
            parentIndices[slot] = static_cast<int32_t>(transform->GetParent()->GetTransformAccessNoSync().index);
    }
}

void TransformHierarchy::SetLocalTRS(int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    localTRS[slot].SetPosition(position);
    localTRS[slot].rotation = rotation;
    localTRS[slot].SetScale(scale);
    UpdateTransformType(slot);
}

uint8_t TransformHierarchy::CalculateTransformType(int32_t slot) const
{
    return ::CalculateTransformType(localTRS[slot].GetScale());
}

uint8_t TransformHierarchy::CombinedTransformType(int32_t slot) const
{
    uint32_t type = transformType[slot];
    for (int32_t ancestor = parentIndices[slot]; ancestor != -1; ancestor = parentIndices[ancestor])
    {
        const uint32_t other = transformType[ancestor];
        type = ((type ^ other) & kOddNegativeScaleTransformType) | ((type | other) & 3u);
    }
    if ((type & kNonUniformScaleTransformType) != 0)
        type &= ~uint32_t(kUniformScaleTransformType);
    return static_cast<uint8_t>(type);
}

uint64_t TransformHierarchy::GetCachedSystems(uint32_t kinds) const
{
    uint64_t systems = 0;
    if ((kinds & TransformChangeDispatch::kDirectChange) != 0)
        systems |= directChangeSystems;
    if ((kinds & TransformChangeDispatch::kTranslation) != 0)
        systems |= translationSystems;
    if ((kinds & TransformChangeDispatch::kRotation) != 0)
        systems |= rotationSystems;
    if ((kinds & TransformChangeDispatch::kScale) != 0)
        systems |= scaleSystems;
    return systems;
}

void TransformHierarchy::MarkSubtreeChanged(int32_t slot, uint64_t selfSystems, uint64_t descendantSystems)
{
    MarkChanged(slot, selfSystems);
    const uint32_t count = deepChildCount[slot];
    int32_t i = nextIndices[slot];
    for (uint32_t k = 1; k < count; ++k, i = nextIndices[i])
        MarkChanged(i, descendantSystems);
}

void CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination, int32_t& outFirst,
                            int32_t& outLast, const TransformCopyFilter& filter)
{
    const uint32_t count = source.deepChildCount[sourceSlot];
    int32_t s = sourceSlot;
    int32_t d = destination.firstFree;
    outFirst = d;
    outLast = d;
    for (uint32_t k = 0; k < count; ++k)
    {
        CopySlot(source, s, destination, d, filter);
        outLast = d;
        s = source.nextIndices[s];
        d = destination.nextIndices[d];
    }
    destination.firstFree = destination.nextIndices[outLast];
    if (destination.firstFree != -1)
        destination.prevIndices[destination.firstFree] = -1;
    destination.nextIndices[outLast] = -1;
}

void CopySubtreeToNewBlock(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination, const TransformCopyFilter& filter)
{
    const uint32_t count = source.deepChildCount[sourceSlot];
    destination.AllocateFirstSlots(static_cast<int32_t>(count) - 1);
    int32_t s = sourceSlot;
    for (uint32_t d = 0; d < count; ++d, s = source.nextIndices[s])
        CopySlot(source, s, destination, static_cast<int32_t>(d), filter);
}

void RebuildTransformLinks(TransformHierarchy& hierarchy, Transform* const* sourcesBySlot, const int32_t* slotRemap, int32_t first)
{
    for (int32_t slot = first; slot != -1; slot = hierarchy.nextIndices[slot])
    {
        Transform* transform = hierarchy.transformPointers[slot];
        transform->SetTransformAccessInternal(TransformAccess{&hierarchy, static_cast<uint32_t>(slot)});
        const int32_t parent = hierarchy.parentIndices[slot];
        transform->SetParentInternal(parent == -1 ? nullptr : hierarchy.transformPointers[parent]);

        const dynamic_array<Transform*>& sourceChildren = sourcesBySlot[slot]->GetChildrenInternal();
        dynamic_array<Transform*>& children = transform->GetChildrenInternal();
        children.resize_uninitialized(sourceChildren.size());
        for (size_t k = 0; k < sourceChildren.size(); ++k)
            children[k] = hierarchy.transformPointers[slotRemap[sourceChildren[k]->GetTransformAccessNoSync().index]];
    }
}

Transform* GetTransformFromAccess(const TransformAccess& access)
{
    return access.hierarchy->transformPointers[access.index];
}

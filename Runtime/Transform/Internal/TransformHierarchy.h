#pragma once
// The storage of one tree of transforms: a structure-of-arrays block holding every transform's
// local position, rotation and scale, parent slot, subtree size, scale classification and
// change-tracking bits. Slot 0 is the root; the used slots form one doubly linked list in
// depth-first pre-order, the free slots a second one. A block is one allocation and the unit of
// parallel work: jobs over it store their fence in the block, and every main-thread accessor
// completes that fence first. Written on the main thread only.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Transform;

// One slot's local values as three 16-byte vectors: position (fourth component 0), rotation
// quaternion, scale (fourth component 0).
struct alignas(16) TransformTRS
{
    float position[4];
    Quaternionf rotation;
    float scale[4];

    Vector3f GetPosition() const { return Vector3f(position[0], position[1], position[2]); }
    Vector3f GetScale() const { return Vector3f(scale[0], scale[1], scale[2]); }
    void SetPosition(const Vector3f& p)
    {
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        position[3] = 0.0f;
    }
    void SetScale(const Vector3f& s)
    {
        scale[0] = s.x;
        scale[1] = s.y;
        scale[2] = s.z;
        scale[3] = 0.0f;
    }
};
static_assert(sizeof(TransformTRS) == 48, "a TRS record is three 16-byte vectors");

// Scale classification of a slot (transformType).
enum TransformType : uint8_t
{
    kNoScaleTransformType = 0,
    kUniformScaleTransformType = 1,
    kNonUniformScaleTransformType = 2,
    // Always reported together with the non-uniform bit.
    kOddNegativeScaleTransformType = 4,
};

struct TransformHierarchy
{
    JobFence fence;
    uint32_t capacity;
    int32_t firstFree;
    TransformTRS* localTRS;
    int32_t* parentIndices;
    uint32_t* deepChildCount;
    Transform** transformPointers;
    int32_t dispatchQueueIndex;
    uint64_t changedSystems;
    // The change dispatch's systems of the direct-change, translation, rotation and scale kinds.
    uint64_t directChangeSystems;
    uint64_t translationSystems;
    uint64_t rotationSystems;
    uint64_t scaleSystems;
    uint64_t* systemChanged;
    uint64_t* systemInterested;
    uint64_t combinedSystemInterest;
    uint32_t* hierarchySystemInterested;
    uint8_t* transformType;
    int32_t* nextIndices;
    int32_t* prevIndices;
    MemLabelId memLabel;

    // A block of slotCount free slots (free list 0, 1, ..., n-1) in one allocation under label.
    static TransformHierarchy* Create(uint32_t slotCount, MemLabelId label);
    // Completes the fence, leaves the change-dispatch queue and frees the block; null is ignored.
    static void Destroy(TransformHierarchy* hierarchy);

    // Takes the free list's head through slot last (slots 0..last of a fresh block).
    void AllocateFirstSlots(int32_t last);
    void InsertRangeAfter(int32_t after, int32_t first, int32_t last);
    // first is never slot 0.
    void UnlinkRange(int32_t first, int32_t last);
    // Pushes the unlinked chain first..last onto the front of the free list.
    void ReleaseRange(int32_t first, int32_t last);
    void AdjustDeepChildCount(int32_t slot, int32_t delta);
    // Points every transform of the subtree at this block and its slot and rebuilds the parent
    // slots from the transforms' parents.
    void RebindSubtree(int32_t first);

    void SetLocalTRS(int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    uint8_t CalculateTransformType(int32_t slot) const;
    void UpdateTransformType(int32_t slot) { transformType[slot] = CalculateTransformType(slot); }
    // The slot's type combined with all its ancestors'.
    uint8_t CombinedTransformType(int32_t slot) const;

    // The systems of the cached kinds among kinds (direct change, translation, rotation, scale).
    uint64_t GetCachedSystems(uint32_t kinds) const;
    // Marks the systems as changed on the slot where it is interested in them.
    void MarkChanged(int32_t slot, uint64_t systems)
    {
        const uint64_t bits = systemInterested[slot] & systems;
        systemChanged[slot] |= bits;
        changedSystems |= bits;
    }
    // Marks selfSystems on the slot and descendantSystems on every slot of its subtree below it.
    void MarkSubtreeChanged(int32_t slot, uint64_t selfSystems, uint64_t descendantSystems);
};

// Scale classification of a scale vector.
uint8_t CalculateTransformType(const Vector3f& scale);

// Masks and filter of a subtree copy: cloning keeps only the type-driven interests and starts
// the copies as changed for extraChanged.
struct TransformCopyFilter
{
    bool enabled = false;
    uint64_t typeInterest = 0;
    uint64_t extraChanged = 0;
    uint32_t hierarchyTypeInterest = 0;
};

// Copies the subtree at sourceSlot into free slots of destination; the parent slots are left
// for RebindSubtree. Returns the first and last destination slots.
void CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination, int32_t& outFirst,
                            int32_t& outLast, const TransformCopyFilter& filter = TransformCopyFilter());
// The same into slots 0..n-1 of a fresh block.
void CopySubtreeToNewBlock(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination,
                           const TransformCopyFilter& filter = TransformCopyFilter());
// For cloning: sets every transform's access, parent and children from the block, walking from
// first; children follow the source transforms (by slot) through the slot remap table.
void RebuildTransformLinks(TransformHierarchy& hierarchy, Transform* const* sourcesBySlot, const int32_t* slotRemap, int32_t first);

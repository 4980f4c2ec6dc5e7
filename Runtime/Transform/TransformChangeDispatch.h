#pragma once
// Tells up to 64 engine systems which transforms changed since they last looked. Every slot of
// a transform block carries one interest bit and one changed bit per system; setters mark the
// changed bits where a system is interested and queue the block; a system collects its changed
// transforms in parallel jobs over the queued blocks, which clears its bits and hands the
// transforms to a callback in batches of up to 32. Registration, marking, queueing and the start
// of a collection run on the main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;

class TransformChangeDispatch
{
public:
    // Change kinds as mask values (bit i is kind i).
    enum ChangeKind : uint32_t
    {
        kTranslation = 1,
        kRotation = 2,
        kScale = 4,
        kRendererData = 8,
        kParent = 16,
        kSiblingOrder = 32,
        kAnimatePhysics = 64,
        kDirectChange = 128,
        kLightData = 256,
    };
    static constexpr int32_t kKindCount = 9;
    static constexpr int32_t kMaxSystems = 64;
    static constexpr int32_t kBatchSize = 32;
    static constexpr int32_t kMaxJobs = 16;
    // Temporary arrays up to this many bytes live on the stack.
    static constexpr size_t kMaxStackBytes = 1999;

    // Called from worker threads, several at a time.
    typedef void (*ChangedTransformsCallback)(void* userData, int32_t jobIndex, const TransformAccess* accesses, const uint64_t* changedBits,
                                              int32_t count);

    explicit TransformChangeDispatch(MemLabelId label);
    TransformChangeDispatch(const TransformChangeDispatch&) = delete;
    TransformChangeDispatch& operator=(const TransformChangeDispatch&) = delete;

    // The lowest free handle, or -1 with an error when all 64 are in use.
    int32_t RegisterSystem(const char* name, uint32_t kindMask);
    // Also interested in every transform whose game object carries a component of base or of a
    // non-abstract class derived from it.
    int32_t RegisterSystemForTypes(const char* name, const ClassType& base, uint32_t kindMask);
    // The handle becomes -1; -1 is ignored. Bits already stored in blocks stay.
    void UnregisterSystem(int32_t& handle);

    uint64_t GetSystemsInterestedIn(uint32_t kindMask) const;
    uint64_t GetTypeInterestSystems() const { return m_TypeInterestSystems; }
    uint64_t GetHasChangedSystem() const { return m_HasChangedSystem; }
    void SetHasChangedSystem(int32_t handle) { m_HasChangedSystem = handle < 0 ? 0 : uint64_t(1) << handle; }
    const core::string& GetSystemName(int32_t handle) const { return m_SystemNames[handle]; }
    uint64_t GetRegisteredSystems() const { return m_RegisteredSystems; }

    void SetSystemInterested(TransformHierarchy& hierarchy, int32_t slot, int32_t handle, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, int32_t slot, int32_t handle) const;
    // Whether the slot has a change for the system, clearing it (the block keeps its summary bits).
    bool GetAndClearChanged(TransformHierarchy& hierarchy, int32_t slot, int32_t handle);

    // Queues the block when some system other than the has-changed one has changes in it.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    void QueueTransformAccess(const TransformAccess& access) { QueueHierarchy(*access.hierarchy); }
    void DequeueHierarchy(TransformHierarchy& hierarchy);
    void CacheKindMasks(TransformHierarchy& hierarchy) const;

    // Collects and clears the changed bits of the systems in parallel jobs (inline when there is
    // no job system) and waits for them.
    void ForEachChangedTransform(uint64_t systems, ChangedTransformsCallback callback, void* userData);
    size_t GetAndClearChangedTransforms(int32_t handle, dynamic_array<TransformAccess>& out);
    size_t GetAndClearChangedTransformsAndMasks(uint64_t systems, dynamic_array<TransformAccess>& out, dynamic_array<uint64_t>& outBits);
    bool GetAndClearAnyChanged(uint64_t systems);
    // Completes the fences of the queued blocks interested in the systems and sums the transform
    // counts of those with changes for them.
    size_t CountChangedTransformsUpperBound(uint64_t systems);

    void AddInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type);
    void RemoveInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type);
    // Rebuilds the slot's type-driven interest from its transform and game object.
    void RecalculateInterest(TransformHierarchy& hierarchy, int32_t slot);

    uint64_t GetPendingSystems() const { return m_PendingSystems; }
    const dynamic_array<TransformHierarchy*>& GetQueue() const { return m_Queue; }

private:
    uint64_t TypeInterestOf(uint32_t runtimeTypeIndex) const;

    uint64_t m_PendingSystems = 0;
    dynamic_array<TransformHierarchy*> m_Queue{kMemDynamicArray};
    uint64_t m_KindSystems[kKindCount] = {};
    uint64_t m_RegisteredSystems = 0;
    core::string m_SystemNames[kMaxSystems];
    uint64_t m_TypeInterestSystems = 0;
    hash_map<int32_t, uint64_t> m_TypeInterest{kMemHashMap};
    uint64_t m_HasChangedSystem = 0;
};

// The process's dispatch (created by the initialisation list, order -2).
TransformChangeDispatch& GetTransformChangeDispatch();

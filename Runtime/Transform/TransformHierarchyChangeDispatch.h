#pragma once
// Tells up to 31 engine systems, synchronously on the main thread, about structural events of
// the transform hierarchy: new transform handles, changed children or parents, destruction,
// replacement of a game object's transform and release of a block. Each slot carries one bit
// per system that is interested in it; an event calls every system registered for its kind once
// with the interested transforms among those affected, in handle order.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Transform/TransformHierarchy.h"

struct ClassType;

class TransformHierarchyChangeDispatch
{
public:
    enum InterestKind : uint32_t
    {
        kAccessChanged = 1,
        kChildrenChanged = 2,
        kParentChanged = 4,
        kDestroyed = 8,
        kTransformReplaced = 16,
        kStorageReleased = 32,
    };
    static constexpr int32_t kMaxSystems = 31;
    // Subtree buffers of up to this many handles live on the stack.
    static constexpr size_t kMaxStackTransforms = 124;

    typedef void (*Callback)(const TransformAccess* transforms, size_t count);

    explicit TransformHierarchyChangeDispatch(MemLabelId label);
    TransformHierarchyChangeDispatch(const TransformHierarchyChangeDispatch&) = delete;
    TransformHierarchyChangeDispatch& operator=(const TransformHierarchyChangeDispatch&) = delete;

    // The first free record (flags 0), or -1 with an error when all 31 are in use.
    int32_t RegisterSystem(const char* name, uint32_t flags, Callback callback);
    int32_t RegisterSystemForTypes(const char* name, const ClassType& base, uint32_t flags, Callback callback);
    void UnregisterSystem(int32_t& handle);

    void SetSystemInterested(TransformHierarchy& hierarchy, int32_t slot, int32_t handle, bool interested);
    bool IsSystemInterested(const TransformHierarchy& hierarchy, int32_t slot, int32_t handle) const;
    uint32_t GetTypeInterestSystems() const { return m_TypeInterestSystems; }
    const core::string& GetSystemName(int32_t handle) const { return m_Systems[handle].name; }

    void AddInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type);
    void RemoveInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type);
    void RecalculateInterest(TransformHierarchy& hierarchy, int32_t slot);

    void DispatchSelfAndAllChildren(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds);
    void DispatchSelfAndParents(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds);
    void DispatchSelf(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds);

private:
    struct System
    {
        uint32_t flags = 0;
        Callback callback = nullptr;
        core::string name{kMemString};
    };

    uint32_t TypeInterestOf(uint32_t runtimeTypeIndex) const;

    uint32_t m_UsedSystems = 0;
    System m_Systems[kMaxSystems];
    uint32_t m_TypeInterestSystems = 0;
    hash_map<int32_t, uint32_t> m_TypeInterest{kMemHashMap};
};

// The process's dispatch (created by the initialisation list, order -2).
TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();

// Arrays of transform handles for jobs. Their entries, keyed by the transform's instance ID, are
// kept valid by three hierarchy systems: a new handle is stored in every entry of the transform,
// a destroyed transform's entries are cleared and erased, and released storage clears them.
// The owning array is flagged as changed each time.
struct TransformAccessArrayOwner
{
    bool changed = false;
};

// Adds an entry for the transform (which has a block) and makes the three systems interested in it.
void AddTransformAccessEntry(const TransformAccess& access, InstanceID transformID, TransformAccessArrayOwner& owner);
// Erases every entry of the owner.
void RemoveTransformAccessEntries(TransformAccessArrayOwner& owner);
// The access recorded in the owner's entry for the transform; false when there is none.
bool FindTransformAccessEntry(InstanceID transformID, const TransformAccessArrayOwner& owner, TransformAccess& out);
// Whether the transform's storage was released while it had entries.
bool WasTransformStorageReleased(InstanceID transformID);

#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include <map>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/ComponentTypeInterest.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/ScratchArray.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<TransformHierarchyChangeDispatch> s_TransformHierarchyChangeDispatch(kMemDefault, 16, "Transform", "TransformHierarchyChangeDispatch",
                                                                                   true, -2);

const char* const kUnit = "Runtime/Transform/TransformHierarchyChangeDispatch";

// ------------------------------------------------------------------------------------------
// The transform-access registry and its three systems.

struct AccessEntry
{
    TransformAccess access;
    TransformAccessArrayOwner* owner;
};

template<typename T>
using TransformAllocator = MemLabelAllocator<T, kMemTransformId>;
typedef std::multimap<InstanceID, AccessEntry, std::less<InstanceID>, TransformAllocator<std::pair<const InstanceID, AccessEntry>>> AccessRegistry;
typedef std::set<InstanceID, std::less<InstanceID>, TransformAllocator<InstanceID>> ReleasedSet;

struct AccessRegistryState
{
    explicit AccessRegistryState(MemLabelId) {}
    AccessRegistry entries;
    ReleasedSet released;
};
RuntimeStatic<AccessRegistryState> s_AccessRegistry(kMemTransform, 16, "Transform", "TransformAccessRegistry");

int32_t s_AccessChangedSystem = -1;
int32_t s_AccessDestroyedSystem = -1;
int32_t s_AccessReleasedSystem = -1;

InstanceID TransformIDOf(const TransformAccess& access)
{
    return access.hierarchy->transformPointers[access.index]->GetInstanceID();
}

void OnAccessChanged(const TransformAccess* transforms, size_t count)
{
    AccessRegistry& entries = s_AccessRegistry->entries;
    for (size_t i = 0; i < count; ++i)
    {
        auto range = entries.equal_range(TransformIDOf(transforms[i]));
        for (auto it = range.first; it != range.second; ++it)
        {
            it->second.access = transforms[i];
            it->second.owner->changed = true;
        }
    }
}

// Clears the three systems' interest in the slot of the first entry, and every entry's access.
void ClearEntries(AccessRegistry::iterator first, AccessRegistry::iterator last)
{
    if (first == last)
        return;
    const TransformAccess recorded = first->second.access;
    if (recorded.hierarchy != nullptr)
    {
        TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
        dispatch.SetSystemInterested(*recorded.hierarchy, int32_t(recorded.index), s_AccessChangedSystem, false);
        dispatch.SetSystemInterested(*recorded.hierarchy, int32_t(recorded.index), s_AccessDestroyedSystem, false);
        dispatch.SetSystemInterested(*recorded.hierarchy, int32_t(recorded.index), s_AccessReleasedSystem, false);
    }
    for (auto it = first; it != last; ++it)
    {
        it->second.access = TransformAccess();
        it->second.owner->changed = true;
    }
}

void OnAccessDestroyed(const TransformAccess* transforms, size_t count)
{
    AccessRegistry& entries = s_AccessRegistry->entries;
    for (size_t i = 0; i < count; ++i)
    {
        auto range = entries.equal_range(TransformIDOf(transforms[i]));
        ClearEntries(range.first, range.second);
        entries.erase(range.first, range.second);
    }
}

void OnStorageReleased(const TransformAccess* transforms, size_t count)
{
    AccessRegistryState& registry = *s_AccessRegistry;
    for (size_t i = 0; i < count; ++i)
    {
        const InstanceID id = TransformIDOf(transforms[i]);
        auto range = registry.entries.equal_range(id);
        if (range.first == range.second)
            continue;
        ClearEntries(range.first, range.second);
        registry.released.insert(id);
    }
}

void RegisterAccessSystems(void*)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    s_AccessChangedSystem =
        dispatch.RegisterSystem("kTransformAccessArrayChangeHandle", TransformHierarchyChangeDispatch::kAccessChanged, &OnAccessChanged);
    s_AccessDestroyedSystem =
        dispatch.RegisterSystem("kTransformAccessArrayDestroyHandle", TransformHierarchyChangeDispatch::kDestroyed, &OnAccessDestroyed);
    s_AccessReleasedSystem =
        dispatch.RegisterSystem("kTransformAccessArrayClearHandle", TransformHierarchyChangeDispatch::kStorageReleased, &OnStorageReleased);
}

void UnregisterAccessSystems(void*)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.UnregisterSystem(s_AccessChangedSystem);
    dispatch.UnregisterSystem(s_AccessDestroyedSystem);
    dispatch.UnregisterSystem(s_AccessReleasedSystem);
}

StaticInitCleanupRegistration s_AccessSystemsRegistration(&RegisterAccessSystems, &UnregisterAccessSystems, 0);
}

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    return *s_TransformHierarchyChangeDispatch;
}

TransformHierarchyChangeDispatch::TransformHierarchyChangeDispatch(MemLabelId) {}

int32_t TransformHierarchyChangeDispatch::RegisterSystem(const char* name, uint32_t flags, Callback callback)
{
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        if (m_Systems[i].flags != 0)
            continue;
        m_Systems[i].flags = flags;
        m_Systems[i].callback = callback;
        m_Systems[i].name = name;
        m_UsedSystems |= 1u << i;
        return i;
    }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

int32_t TransformHierarchyChangeDispatch::RegisterSystemForTypes(const char* name, const ClassType& base, uint32_t flags, Callback callback)
{
    const int32_t handle = RegisterSystem(name, flags, callback);
    if (handle == -1)
        return -1;
    const uint32_t bit = 1u << handle;
    m_TypeInterestSystems |= bit;
    AddClassAndDerivedInterest(m_TypeInterest, base, bit);
    return handle;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t& handle)
{
    if (handle == -1)
        return;
    const uint32_t bit = 1u << handle;
    m_UsedSystems &= ~bit;
    m_Systems[handle].flags = 0;
    m_Systems[handle].callback = nullptr;
    m_Systems[handle].name.clear();
    if ((m_TypeInterestSystems & bit) != 0)
    {
        m_TypeInterestSystems &= ~bit;
        for (auto& entry : m_TypeInterest)
            entry.second &= ~bit;
    }
    handle = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, int32_t slot, int32_t handle, bool interested)
{
    const uint32_t bit = 1u << handle;
    if (interested)
        hierarchy.hierarchySystemInterested[slot] |= bit;
    else
        hierarchy.hierarchySystemInterested[slot] &= ~bit;
}

bool TransformHierarchyChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, int32_t slot, int32_t handle) const
{
    return (hierarchy.hierarchySystemInterested[slot] & (1u << handle)) != 0;
}

uint32_t TransformHierarchyChangeDispatch::TypeInterestOf(uint32_t runtimeTypeIndex) const
{
    auto found = m_TypeInterest.find(static_cast<int32_t>(runtimeTypeIndex));
    return found == m_TypeInterest.end() ? 0 : found->second;
}

void TransformHierarchyChangeDispatch::AddInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type)
{
    hierarchy.hierarchySystemInterested[slot] |= TypeInterestOf(type.runtimeTypeIndex);
}

void TransformHierarchyChangeDispatch::RemoveInterestForComponentType(TransformHierarchy& hierarchy, int32_t slot, const ClassType& type)
{
    if (m_TypeInterest.find(static_cast<int32_t>(type.runtimeTypeIndex)) != m_TypeInterest.end())
        RecalculateInterest(hierarchy, slot);
}

void TransformHierarchyChangeDispatch::RecalculateInterest(TransformHierarchy& hierarchy, int32_t slot)
{
    const Transform& transform = *hierarchy.transformPointers[slot];
    uint32_t interest = hierarchy.hierarchySystemInterested[slot] & ~m_TypeInterestSystems;
    interest |= ComponentTypeInterest<uint32_t>(transform, [this](uint32_t index) { return TypeInterestOf(index); });
    hierarchy.hierarchySystemInterested[slot] = interest;
}

void TransformHierarchyChangeDispatch::DispatchSelfAndAllChildren(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds)
{
    const uint32_t count = hierarchy.deepChildCount[slot];
    ScratchArray<TransformAccess, kMaxStackTransforms * sizeof(TransformAccess)> buffer(count, kUnit, 335);
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if (count == 0 || (system.flags & kinds) == 0)
            continue;
        const uint32_t bit = 1u << i;
        size_t found = 0;
        int32_t s = slot;
        for (uint32_t k = 0; k < count; ++k, s = hierarchy.nextIndices[s])
            if ((hierarchy.hierarchySystemInterested[s] & bit) != 0)
                buffer[found++] = TransformAccess{&hierarchy, uint32_t(s)};
        if (found != 0)
            system.callback(buffer.data(), found);
    }
}

void TransformHierarchyChangeDispatch::DispatchSelfAndParents(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds)
{
    size_t depth = 0;
    for (int32_t s = slot; s != -1; s = hierarchy.parentIndices[s])
        ++depth;
    ScratchArray<TransformAccess> buffer(depth, kUnit, 297);
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if ((system.flags & kinds) == 0)
            continue;
        const uint32_t bit = 1u << i;
        size_t found = 0;
        for (int32_t s = slot; s != -1; s = hierarchy.parentIndices[s])
            if ((hierarchy.hierarchySystemInterested[s] & bit) != 0)
                buffer[found++] = TransformAccess{&hierarchy, uint32_t(s)};
        if (found != 0)
            system.callback(buffer.data(), found);
    }
}

void TransformHierarchyChangeDispatch::DispatchSelf(TransformHierarchy& hierarchy, int32_t slot, uint32_t kinds)
{
    const TransformAccess access{&hierarchy, uint32_t(slot)};
    for (int32_t i = 0; i < kMaxSystems; ++i)
    {
        const System& system = m_Systems[i];
        if ((system.flags & kinds) != 0 && (hierarchy.hierarchySystemInterested[slot] & (1u << i)) != 0)
            system.callback(&access, 1);
    }
}

void AddTransformAccessEntry(const TransformAccess& access, InstanceID transformID, TransformAccessArrayOwner& owner)
{
    s_AccessRegistry->entries.insert(std::make_pair(transformID, AccessEntry{access, &owner}));
    s_AccessRegistry->released.erase(transformID);
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_AccessChangedSystem, true);
    dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_AccessDestroyedSystem, true);
    dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), s_AccessReleasedSystem, true);
}

void RemoveTransformAccessEntries(TransformAccessArrayOwner& owner)
{
    AccessRegistry& entries = s_AccessRegistry->entries;
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.owner == &owner ? entries.erase(it) : std::next(it);
}

bool FindTransformAccessEntry(InstanceID transformID, const TransformAccessArrayOwner& owner, TransformAccess& out)
{
    auto range = s_AccessRegistry->entries.equal_range(transformID);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second.owner == &owner)
        {
            out = it->second.access;
            return true;
        }
    }
    return false;
}

bool WasTransformStorageReleased(InstanceID transformID)
{
    return s_AccessRegistry->released.count(transformID) != 0;
}

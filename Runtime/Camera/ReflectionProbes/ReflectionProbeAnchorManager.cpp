/*
 * Keeps a reference-counted table of anchor transforms with their last known world positions, and
 * tells a render node which box and probe its anchor gives. An entry is either resolved, with
 * interest set in the two transform dispatches, or pending, listed in m_Pending without it.
 * UpdateAnchors resolves pending entries and takes the positions of moved transforms; a hierarchy
 * change sends entries back to pending through OnHierarchyChanged.
 * CreateReflectionProbeAnchorManager has to run first, because the query and the callback reach
 * the manager through s_AnchorManager.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
ReflectionProbeAnchorManager* s_AnchorManager = nullptr;
// Negative until the systems are registered; SetInterest, UpdateAnchors and
// OnAnchorHierarchyChanged test for that before they use a handle.
int32_t s_ChangeSystem = -1;
int32_t s_HierarchySystem = -1;

constexpr uint32_t kHierarchyFlags = TransformHierarchyChangeDispatch::kDestroyed | TransformHierarchyChangeDispatch::kStorageReleased;

Transform* ResolveTransform(InstanceID transformID)
{
    return PPtr<Transform>(transformID).Get();
}

void OnHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    if (s_AnchorManager != nullptr)
        s_AnchorManager->OnAnchorHierarchyChanged(transforms, count);
}

// What a render node asks for its anchor.
bool QueryAnchor(InstanceID anchor, const AABB& worldAABB, AABB& bounds, int16_t& probeIndex, int16_t& importance)
{
    // On false the three outputs are left unwritten.
    if (s_AnchorManager == nullptr)
        return false;
    s_AnchorManager->GetAnchorProbeData(ResolveTransform(anchor), worldAABB, bounds, probeIndex, importance);
    return true;
}
}

ReflectionProbeAnchorManager::ReflectionProbeAnchorManager()
    : m_Pending(kMemHashMap)
    , m_Anchors(kMemHashMap)
{
}

ReflectionProbeAnchorManager::~ReflectionProbeAnchorManager() = default;

// Resolve sets interest and RemoveAnchorReference clears it, at the transform's present slot in
// its hierarchy; without a hierarchy there is no slot to mark.
void ReflectionProbeAnchorManager::SetInterest(Transform& transform, bool interested)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (s_ChangeSystem >= 0)
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_ChangeSystem, interested);
    if (s_HierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_HierarchySystem, interested);
}

// Leaves m_Pending alone: UpdateAnchors erases the ID itself, after its loop over that set.
void ReflectionProbeAnchorManager::Resolve(Transform& transform, AnchorEntry& entry)
{
    SetInterest(transform, true);
    entry.position = transform.GetPosition();
    entry.pending = 0;
}

void ReflectionProbeAnchorManager::AddAnchorReference(InstanceID transformID)
{
    if (transformID == kInstanceIDNone)
        return;
    AnchorEntry& entry = m_Anchors[transformID];
    // A new entry starts with refCount 0, so only the first reference resolves the transform;
    // later ones just count.
    if (entry.refCount == 0)
    {
        if (Transform* transform = ResolveTransform(transformID))
            Resolve(*transform, entry);
        else
        {
            entry.pending = 1;
            m_Pending.insert(transformID);
        }
    }
    ++entry.refCount;
}

void ReflectionProbeAnchorManager::RemoveAnchorReference(InstanceID transformID)
{
    if (transformID == kInstanceIDNone)
        return;
    auto found = m_Anchors.find(transformID);
    if (found == m_Anchors.end())
        return;
    AnchorEntry& entry = found->second;
    if (--entry.refCount > 0)
        return;
    // A pending entry has no interest to clear, only its place in the set; for a resolved one it
    // is the reverse.
    if (entry.pending != 0)
        m_Pending.erase(transformID);
    else if (Transform* transform = ResolveTransform(transformID))
        SetInterest(*transform, false);
    m_Anchors.erase(found);
}

void ReflectionProbeAnchorManager::UpdateAnchors()
{
    // Erasing from m_Pending inside the loop over it would disturb the iteration, so resolved IDs
    // are collected first. IDs that still have no transform stay for the next call.
    dynamic_array<InstanceID> resolved(kMemTempAlloc);
    for (InstanceID transformID : m_Pending)
    {
        Transform* transform = ResolveTransform(transformID);
        if (transform == nullptr)
            continue;
        Resolve(*transform, m_Anchors[transformID]);
        resolved.push_back(transformID);
    }
    for (InstanceID transformID : resolved)
        m_Pending.erase(transformID);

    if (s_ChangeSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // This also empties the dispatch's list, so a move not taken here would go unseen until the
    // transform moves again.
    GetTransformChangeDispatch().GetAndClearChangedTransforms(s_ChangeSystem, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* transform = GetTransformFromAccess(access);
        if (transform == nullptr)
            continue;
        auto found = m_Anchors.find(transform->GetInstanceID());
        if (found != m_Anchors.end())
            found->second.position = transform->GetPosition();
    }
}

void ReflectionProbeAnchorManager::OnAnchorHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        // Interest is cleared at the reported slot before the null test, so a slot whose transform
        // is gone is cleared too. Resolve sets it again once UpdateAnchors finds the transform.
        if (s_ChangeSystem >= 0)
            GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_ChangeSystem, false);
        if (s_HierarchySystem >= 0)
            GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, int32_t(access.index), s_HierarchySystem, false);
        Transform* transform = GetTransformFromAccess(access);
        if (transform == nullptr)
            continue;
        const InstanceID transformID = transform->GetInstanceID();
        // refCount and position are kept, so GetAnchorPosition gives the last known position while
        // the entry waits.
        m_Anchors[transformID].pending = 1;
        m_Pending.insert(transformID);
    }
}

// The pointer leads into m_Anchors, so it must not be kept past the entry's removal.
const AnchorEntry* ReflectionProbeAnchorManager::FindEntry(InstanceID transformID) const
{
    auto found = m_Anchors.find(transformID);
    return found != m_Anchors.end() ? &found->second : nullptr;
}

Vector3f ReflectionProbeAnchorManager::GetAnchorPosition(InstanceID transformID) const
{
    const AnchorEntry* entry = FindEntry(transformID);
    return entry != nullptr ? entry->position : Vector3f(0.0f, 0.0f, 0.0f);
}

bool ReflectionProbeAnchorManager::IsAnchorRegistered(InstanceID transformID) const
{
    return FindEntry(transformID) != nullptr;
}

ReflectionProbe* ReflectionProbeAnchorManager::GetAnchorProbeData(Transform* anchor, const AABB& rendererBounds, AABB& box, int16_t& probeIndex,
                                                                  int16_t& importance) const
{
    box = rendererBounds;
    probeIndex = -1;
    importance = -1;
    if (anchor == nullptr)
        return nullptr;
    GameObject* gameObject = anchor->GetGameObject();
    ReflectionProbe* probe = gameObject != nullptr ? gameObject->QueryComponent<ReflectionProbe>() : nullptr;
    if (probe != nullptr && probe->m_Type == kReflectionProbeTypeCube && probe->m_CullingIndex != -1)
    {
        probeIndex = int16_t(probe->m_CullingIndex);
        importance = probe->m_Importance;
        return probe;
    }
    // The box keeps the renderer's size but moves to the anchor: bounds at (9, 9, 9) with extents
    // (1, 2, 3) and an anchor at (4, 0, 0) give a box at (4, 0, 0) with the same extents. An
    // anchor that was never added gives a box at the world origin.
    box = AABB(GetAnchorPosition(anchor->GetInstanceID()), rendererBounds.GetExtent());
    return nullptr;
}

void CreateReflectionProbeAnchorManager()
{
    s_AnchorManager = new ReflectionProbeAnchorManager();
    s_ChangeSystem =
        GetTransformChangeDispatch().RegisterSystem("ReflectionProbeAnchorManager::kChangeSystem", TransformChangeDispatch::kTranslation);
    s_HierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
        "ReflectionProbeAnchorManager::kHierarchyChangeSystem", kHierarchyFlags, &OnHierarchyChanged);
    SetReflectionProbeAnchorQuery(&QueryAnchor);
}

void DestroyReflectionProbeAnchorManager()
{
    // The query is taken away before the manager it uses is deleted, and the pointer is null
    // before the systems go, so OnHierarchyChanged would find no manager.
    SetReflectionProbeAnchorQuery(nullptr);
    delete s_AnchorManager;
    s_AnchorManager = nullptr;
    GetTransformChangeDispatch().UnregisterSystem(s_ChangeSystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(s_HierarchySystem);
}

ReflectionProbeAnchorManager* GetReflectionProbeAnchorManager()
{
    return s_AnchorManager;
}

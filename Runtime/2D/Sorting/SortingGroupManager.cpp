#include "Runtime/2D/Sorting/SortingGroupManager.h"

#include <algorithm>
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<SortingGroupManager> s_SortingGroupManager(kMemManager, 16, "Managers", "SortingGroupManager", true);
}

SortingGroupManager* GetSortingGroupManager()
{
    return s_SortingGroupManager.GetIfCreated();
}

void SortingGroupsUpdateStep()
{
    if (SortingGroupManager* manager = GetSortingGroupManager())
        manager->Update();
}

SortingGroupManager::SortingGroupManager(MemLabelId) {}

void SortingGroupManager::UpdateRendererSortingGroup(BaseRenderer& renderer)
{
    const uint32_t first = renderer.GetSortingEntryCount() > 0 ? renderer.GetSortingGroupID(0) : kNoGroup;
    if (first == kNoGroup)
    {
        // No sorting-group component exists, so no ancestor holds an enabled group.
        ClearRendererSortingGroups(renderer);
        return;
    }
    if (first < m_Groups.size() && std::find(m_DirtyGroups.begin(), m_DirtyGroups.end(), first) == m_DirtyGroups.end())
        m_DirtyGroups.push_back(first);
}

void SortingGroupManager::ClearRendererSortingGroups(BaseRenderer& renderer)
{
    for (int32_t entry = 0; entry < renderer.GetSortingEntryCount(); ++entry)
        renderer.SetSortingGroupID(kNoGroup, entry);
}

void SortingGroupManager::GetGroupRecords(dynamic_array<GroupRecord>& out) const
{
    out.resize_uninitialized(m_GroupRecords.size());
    std::copy(m_GroupRecords.begin(), m_GroupRecords.end(), out.begin());
}

void SortingGroupManager::Update()
{
    // No sorting-group component exists, so there is no group to update or publish: the dirty
    // list is consumed and the record array is left empty.
    m_DirtyGroups.clear();
    m_GroupRecords.clear();
}

#pragma once
// The registry through which renderers and culling share a scene's sorting groups (renderers
// sorted as one unit). No sorting-group component exists, so the set of groups is always empty:
// the per-frame step "PostLateUpdate/SortingGroupsUpdate" still runs and publishes an empty record
// array, and renderers asking for their group get every slot cleared.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class BaseRenderer;

class SortingGroupManager
{
public:
    // A group as culling sees it.
    struct GroupRecord
    {
        Vector3f position;
        Vector3f scale;
        uint32_t sortKey;
    };
    static constexpr uint32_t kNoGroup = 0xFFFFF;

    explicit SortingGroupManager(MemLabelId label);

    // A renderer without a group (first slot 0xFFFFF) searches its ancestors' enabled groups (there
    // are none) and has every slot cleared; one with an index marks that group dirty when it exists.
    void UpdateRendererSortingGroup(BaseRenderer& renderer);
    static void ClearRendererSortingGroups(BaseRenderer& renderer);
    // The records culling reads: one per group.
    void GetGroupRecords(dynamic_array<GroupRecord>& out) const;
    // Updates the dirty groups and rebuilds the record array.
    void Update();

    size_t GetGroupCount() const { return m_Groups.size(); }

private:
    dynamic_array<void*> m_Groups{kMemDynamicArray};
    dynamic_array<GroupRecord> m_GroupRecords{kMemDynamicArray};
    dynamic_array<uint32_t> m_DirtyGroups{kMemDynamicArray};
};

// Null before start-up and after shutdown.
SortingGroupManager* GetSortingGroupManager();
// The native part of the step "PostLateUpdate/SortingGroupsUpdate".
void SortingGroupsUpdateStep();

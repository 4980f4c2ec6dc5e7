#include <gtest/gtest.h>
#include "Runtime/2D/Sorting/SortingGroupManager.h"
#include "Runtime/Camera/CullingTestSupport.h"

namespace
{
// A renderer with two sortable entries, each with its own group slot.
class TwoSlotRenderer : public culling_test::TestRenderer
{
public:
    int32_t GetSortingEntryCount() const override { return 2; }
    uint32_t GetSortingGroupID(int32_t entry) const override { return m_Slots[entry]; }
    void SetSortingGroupID(uint32_t id, int32_t entry) override { m_Slots[entry] = id; }

    uint32_t m_Slots[2] = {SortingGroupManager::kNoGroup, SortingGroupManager::kNoGroup};
};
}

// No group exists: whatever the frames, the records handed to culling stay empty, also after a
// renderer named a group index that no group has.
TEST(SortingGroupManager, WithoutGroupsTheRecordsStayEmptyAfterEveryFrame)
{
    SortingGroupManager manager(kMemManager);
    TwoSlotRenderer renderer;
    renderer.m_Slots[0] = 3;
    dynamic_array<SortingGroupManager::GroupRecord> records(kMemTempAlloc);
    records.resize_uninitialized(5);
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        manager.UpdateRendererSortingGroup(renderer);
        manager.Update();
        manager.GetGroupRecords(records);
        EXPECT_TRUE(records.empty()) << frame;
    }
    EXPECT_EQ(0u, manager.GetGroupCount());
    // The step itself runs over the process's manager when start-up created it.
    SortingGroupsUpdateStep();
    if (SortingGroupManager* global = GetSortingGroupManager())
    {
        global->GetGroupRecords(records);
        EXPECT_TRUE(records.empty());
    }
}

// Slots (no group, 7) end as (no group, no group); a first slot of 7 names a group that does not
// exist and leaves both slots alone; clearing sets every slot.
TEST(SortingGroupManager, ARendererWithoutAGroupHasEverySlotCleared)
{
    SortingGroupManager manager(kMemManager);
    const struct
    {
        uint32_t before[2], after[2];
    } cases[] = {
        {{0xFFFFF, 7}, {0xFFFFF, 0xFFFFF}},
        {{7, 9}, {7, 9}},
        {{0xFFFFF, 0xFFFFF}, {0xFFFFF, 0xFFFFF}},
    };
    for (const auto& c : cases)
    {
        TwoSlotRenderer renderer;
        renderer.m_Slots[0] = c.before[0];
        renderer.m_Slots[1] = c.before[1];
        manager.UpdateRendererSortingGroup(renderer);
        EXPECT_EQ(c.after[0], renderer.m_Slots[0]);
        EXPECT_EQ(c.after[1], renderer.m_Slots[1]);
    }
    TwoSlotRenderer grouped;
    grouped.m_Slots[0] = 7;
    grouped.m_Slots[1] = 2;
    SortingGroupManager::ClearRendererSortingGroups(grouped);
    EXPECT_EQ(0xFFFFFu, grouped.m_Slots[0]);
    EXPECT_EQ(0xFFFFFu, grouped.m_Slots[1]);
}

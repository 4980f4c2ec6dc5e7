/*
 * Drives the display table through its public functions, with addresses of a local array standing
 * for display handles. Each test starts from an empty table and event queue and a query that
 * derives a size from the handle's index, so expected slots and sizes can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <vector>
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"

namespace
{
// Only the addresses matter; the values are not read.
int s_Displays[10];
const void* Display(int i)
{
    return &s_Displays[i];
}

void SizeOf(const void* handle, int32_t* width, int32_t* height)
{
    // The distance from the array's start gives the index back, so display 4 measures 104 by 204.
    const int index = int(static_cast<const int*>(handle) - s_Displays);
    *width = 100 + index;
    *height = 200 + index;
}

struct EngineDisplayListTest : testing::Test
{
    void SetUp() override
    {
        ResetEngineDisplayList();
        ClearShellPlatformEvents();
        SetEngineDisplaySizeQuery(&SizeOf);
    }
    void TearDown() override
    {
        ResetEngineDisplayList();
        ClearShellPlatformEvents();
        SetEngineDisplaySizeQuery(nullptr);
    }
    void Update(const std::vector<int>& displays)
    {
        std::vector<const void*> handles;
        for (int i : displays)
            handles.push_back(Display(i));
        EngineUpdateDisplayList(handles.data(), int(handles.size()));
    }
    std::vector<int> Table()
    {
        std::vector<int> table;
        for (int i = 0; i < GetEngineDisplayCount(); ++i)
        {
            const EngineDisplayInfo* info = GetDisplayInfo(i);
            // A freed slot shows as -1.
            table.push_back(info != nullptr ? int(static_cast<const int*>(info->handle) - s_Displays) : -1);
        }
        return table;
    }
};
}

TEST_F(EngineDisplayListTest, ANinthDisplayIsIgnoredAndAFreedSlotIsReusedWithoutShifting)
{
    Update({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Table(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(TakeShellPlatformEvent(ShellPlatformEvent::kDisplaysUpdated));

    // Display 2 leaves and its slot stays empty in place.
    Update({0, 1, 3, 4, 5, 6, 7});
    EXPECT_EQ(Table(), (std::vector<int>{0, 1, -1, 3, 4, 5, 6, 7}));
    // Display 9 comes before 8 in the list, so it gets the freed slot and 8 finds no room.
    Update({0, 1, 3, 4, 5, 6, 7, 9, 8});
    EXPECT_EQ(Table(), (std::vector<int>{0, 1, 9, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(IsMainDisplay(0));
    EXPECT_FALSE(IsMainDisplay(1));
}

TEST_F(EngineDisplayListTest, SizesAreAskedOnTheFirstQueryAfterAChange)
{
    Update({3, 4});
    EXPECT_EQ(GetDisplayInfo(-1), nullptr);
    EXPECT_EQ(GetDisplayInfo(2), nullptr);
    const EngineDisplayInfo* info = GetDisplayInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->renderingWidth, 104);
    EXPECT_EQ(info->renderingHeight, 204);
    EXPECT_TRUE(info->sizeKnown);

    // A forgotten size is asked again; the others keep theirs.
    SetEngineDisplaySizeQuery(nullptr);
    // With the query gone, a size asked again reads 0, while a kept one still reads 104.
    EngineInvalidateDisplaySize(Display(3));
    EXPECT_EQ(GetDisplayInfo(0)->renderingWidth, 0);
    EXPECT_EQ(GetDisplayInfo(1)->renderingWidth, 104);
    // Even an unchanged list makes the table forget its sizes.
    Update({3, 4});
    EXPECT_EQ(GetDisplayInfo(1)->renderingWidth, 0);
}

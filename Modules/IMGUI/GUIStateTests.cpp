#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Misc/InputEvent.h"

namespace
{
// One OnGUI call of the list on an event of the type: the control IDs of the hints, each asked
// for with the focus type (and the rectangle, when one is given).
std::vector<int32_t> Pass(GUIState& state, ObjectGUIState& list, int32_t type, const std::vector<int32_t>& hints, int32_t focusType,
                          const Rectf* rect = nullptr)
{
    state.GetEvent().type = type;
    state.BeginOnGUI(list);
    std::vector<int32_t> ids;
    for (int32_t hint : hints)
        ids.push_back(state.GetControlID(hint, focusType, rect));
    state.EndOnGUI();
    return ids;
}
}

// The same hints in the same order get the same IDs in every pass; a used event answers -1 and
// allocates nothing; outside OnGUI each call takes the next shared ID; a rectangle is kept with
// its control except on Layout and for passive controls.
TEST(GUIState, ControlIDsFollowTheHintsOfEachPass)
{
    GUIGlobalState global;
    GUIState state(0, global);
    ObjectGUIState list;
    const std::vector<int32_t> hints = {1, 2, 1};
    const std::vector<int32_t> first = Pass(state, list, InputEvent::kRepaint, hints, 1);
    EXPECT_NE(first[0], first[2]);
    EXPECT_EQ(first, Pass(state, list, InputEvent::kMouseDown, hints, 1));
    EXPECT_EQ(first, Pass(state, list, InputEvent::kLayout, hints, 1));
    ASSERT_EQ(3u, list.entries.size());
    EXPECT_EQ(first[0], list.firstAllocatedKeyboardID);
    EXPECT_EQ(first[2], list.lastAllocatedKeyboardID);
    EXPECT_EQ(0, state.m_OnGUIDepth);

    EXPECT_EQ((std::vector<int32_t>{-1, -1}), Pass(state, list, InputEvent::kUsed, {7, 8}, 1));
    EXPECT_EQ(3u, list.entries.size());

    const uint32_t next = global.nextControlID;
    EXPECT_EQ(int32_t(next), state.GetControlID(9, 1, nullptr));
    EXPECT_EQ(next + 1, global.nextControlID);

    const Rectf rect(1.0f, 2.0f, 3.0f, 4.0f);
    const struct
    {
        const char* rule;
        int32_t type;
        int32_t focusType;
        bool kept;
    } rows[] = {
        {"a keyboard control on Repaint", InputEvent::kRepaint, 1, true},
        {"a keyboard control on Layout", InputEvent::kLayout, 1, false},
        {"a passive control", InputEvent::kRepaint, 2, false},
        {"a native control", InputEvent::kRepaint, 0, false},
    };
    for (const auto& row : rows)
    {
        ObjectGUIState fresh;
        Pass(state, fresh, row.type, {5}, row.focusType, &rect);
        ASSERT_EQ(1u, fresh.entries.size()) << row.rule;
        EXPECT_EQ(row.kept ? rect.x : -1.0f, fresh.entries[0].rect.x) << row.rule;
    }
}

// Tab over the lists of a pass (two focusable controls in each): forward to the control after the
// focused one, else the first of the next list with one, wrapping; backward likewise to the one
// before, else the last of the previous list; without focus from the first or the last list;
// without any focusable control 0.
TEST(GUIState, TabMovesTheKeyboardControlAcrossTheLists)
{
    const struct
    {
        const char* rule;
        size_t lists;
        int32_t focusedList; // -1: no control has the focus
        int32_t focusedIndex;
        int32_t focusType;
        int32_t direction;
        int32_t expectedList; // -1: 0 is expected
        int32_t expectedIndex;
    } rows[] = {
        {"forward within the focused list", 2, 0, 0, 1, 1, 0, 1},
        {"forward from a list's last to the next list's first", 2, 0, 1, 1, 1, 1, 0},
        {"forward from the last list's last wraps to the first list", 2, 1, 1, 1, 1, 0, 0},
        {"backward within the focused list", 2, 1, 1, 1, -1, 1, 0},
        {"backward from a list's first to the previous list's last", 2, 1, 0, 1, -1, 0, 1},
        {"backward from the first list's first wraps to the last list", 2, 0, 0, 1, -1, 1, 1},
        {"backward from the first of the only list to its last", 1, 0, 0, 1, -1, 0, 1},
        {"forward without focus to the first list's first", 2, -1, 0, 1, 1, 0, 0},
        {"backward without focus to the last list's last", 2, -1, 0, 1, -1, 1, 1},
        {"no keyboard-focusable control anywhere", 2, -1, 0, 2, 1, -1, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.rule);
        GUIGlobalState global;
        GUIState state(0, global);
        ObjectGUIState lists[2];
        std::vector<int32_t> ids[2];
        for (size_t i = 0; i < row.lists; ++i)
            ids[i] = Pass(state, lists[i], InputEvent::kRepaint, {1, 2}, row.focusType);
        state.m_KeyboardControl = row.focusedList >= 0 ? ids[row.focusedList][size_t(row.focusedIndex)] : 0;
        for (size_t i = 0; i < row.lists; ++i)
            Pass(state, lists[i], InputEvent::kKeyDown, {1, 2}, row.focusType);
        ObjectGUIState* const pointers[2] = {&lists[0], &lists[1]};
        const int32_t expected = row.expectedList >= 0 ? ids[row.expectedList][size_t(row.expectedIndex)] : 0;
        EXPECT_EQ(expected, FindNextKeyboardControl(pointers, row.lists, row.direction));
    }
}

// Outside any pass the state read is display 0's; a pass's display is read until it is popped.
TEST(GUIState, TheStateReadIsThatOfTheDisplayOnTop)
{
    EXPECT_EQ(0, GetGUIState().GetDisplayIndex());
    PushGUIDisplay(3);
    EXPECT_EQ(3, GetGUIState().GetDisplayIndex());
    PopGUIDisplay();
    EXPECT_EQ(0, GetGUIState().GetDisplayIndex());
}

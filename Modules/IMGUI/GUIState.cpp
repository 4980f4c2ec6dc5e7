/*
 * Keeps one GUI state per display and one record shared by them, made at the latest on first use,
 * and tracks the current display on a small stack. Between BeginOnGUI and EndOnGUI, control IDs
 * come from the behaviour's own entry list, matched by hint from a cursor that restarts at the
 * front, which keeps them the same from pass to pass. Key-down passes also note the focused
 * control's neighbours in that list, and FindNextKeyboardControl reads those notes to move the
 * focus over several lists.
 */
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"

namespace
{
constexpr int32_t kDisplayStackSize = 128;

GUIGlobalState* s_Global = nullptr;
GUIState* s_States[GUIState::kDisplayCount] = {};
int32_t s_DisplayStack[kDisplayStackSize];
int32_t s_DisplayTop = -1;
// Pushes past the stack's size, whose pops are ignored.
int32_t s_DisplayOverflow = 0;

// Focus types 1 and odd ones above 2, and every one above 2, take keyboard focus.
bool IsKeyboardFocusable(int32_t focusType)
{
    return (focusType & 1) != 0 || focusType > 2;
}
}

GUIState::GUIState(int32_t displayIndex, GUIGlobalState& global)
    : m_Global(&global)
    , m_CurrentEvent(VZ_NEW(InputEvent, kMemDefault)(displayIndex))
    , m_DisplayIndex(displayIndex)
{
}

GUIState::~GUIState()
{
    // The event made in the constructor belongs to the state until SetEvent replaces it; one
    // passed to SetEvent stays the caller's.
    if (m_OwnsEvent)
        VZ_DELETE(m_CurrentEvent, kMemDefault);
}

void GUIState::BeginOnGUI(ObjectGUIState& objectState)
{
    m_ObjectGUIState = &objectState;
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
    // Focus search: 1 while the focused control has not been met, 2 once it has, 3 when the one
    // after it is known; -1 in the ID fields means none.
    objectState.focusPassState = 1;
    objectState.firstKeyboardControl = objectState.lastKeyboardControl = -1;
    objectState.previousKeyboardControl = objectState.nextKeyboardControl = -1;
    objectState.hasFocusedControl = false;
    objectState.cursor = 0;
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_MouseTooltip.clear();
    m_MouseTooltip.shrink_to_fit();
    m_KeyboardTooltip.clear();
    m_KeyboardTooltip.shrink_to_fit();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect)
{
    if (m_ObjectGUIState == nullptr)
        return int32_t(m_Global->nextControlID++);
    if (m_CurrentEvent->type == InputEvent::kUsed)
        return -1;
    ObjectGUIState& list = *m_ObjectGUIState;
    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t id = 0;
    size_t index = size_t(list.cursor);
    // The search never goes back before the cursor. With hints 1, 2, 1 stored, the requests 1, 2,
    // 1 take entries 0, 1 and 2, so the two equal hints get different IDs.
    for (; index < list.entries.size(); ++index)
        if (list.entries[index].hint == hint)
            break;
    if (index < list.entries.size() && list.entries[index].id != 0)
    {
        id = list.entries[index].id;
        list.cursor = int32_t(index + 1);
    }
    else
    {
        // An unknown hint goes to the end and so does the cursor, so later requests of this pass
        // are appended too.
        id = int32_t(m_Global->nextControlID++);
        list.entries.push_back(ObjectGUIState::Entry{hint, id, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
        index = list.entries.size() - 1;
        list.cursor = int32_t(list.entries.size());
        if (focusable)
        {
            if (list.firstAllocatedKeyboardID == -1)
                list.firstAllocatedKeyboardID = id;
            list.lastAllocatedKeyboardID = id;
        }
    }
    // Only enabled controls take part in Tab order. With focusable IDs 5, 6, 7 and 6 focused, 5
    // becomes first and previous, 6 moves the search to state 2, and 7 becomes next and last.
    if (m_CurrentEvent->type == InputEvent::kKeyDown && m_Enabled == 1)
    {
        if (focusable)
        {
            if (list.focusPassState == 2)
            {
                list.nextKeyboardControl = id;
                list.focusPassState = 3;
            }
            else if (list.focusPassState == 1)
            {
                if (list.firstKeyboardControl == -1)
                    list.firstKeyboardControl = id;
                if (id == m_KeyboardControl)
                {
                    list.focusPassState = 2;
                    list.hasFocusedControl = true;
                }
                else
                    list.previousKeyboardControl = id;
            }
            list.lastKeyboardControl = id;
        }
        else if (id == m_KeyboardControl)
        {
            // A focused control whose type is not focusable still marks the place, so the next
            // focusable one becomes Tab's target.
            list.focusPassState = 2;
            list.hasFocusedControl = true;
        }
    }
    // An entry skipped here keeps its earlier rectangle, or -1 throughout when new.
    if (rect != nullptr && m_CurrentEvent->type != InputEvent::kLayout && m_CurrentEvent->type != InputEvent::kUsed && focusType != 0 &&
        focusType != 2)
        list.entries[index].rect = *rect;
    return id;
}

void GUIState::SetChanged(int32_t changed)
{
    const int32_t previous = m_Changed;
    m_Changed = changed;
    if (changed != previous)
        InvokeScriptingMarkGUIChanged();
}

void GUIState::SetEvent(InputEvent* event)
{
    if (m_OwnsEvent && m_CurrentEvent != event)
        VZ_DELETE(m_CurrentEvent, kMemDefault);
    m_CurrentEvent = event;
    m_OwnsEvent = false;
}

void CreateGUIStates()
{
    if (s_Global != nullptr)
        return;
    s_Global = VZ_NEW(GUIGlobalState, kMemDefault)();
    for (int32_t i = 0; i < GUIState::kDisplayCount; ++i)
        s_States[i] = VZ_NEW(GUIState, kMemDefault)(i, *s_Global);
}

void DestroyGUIStates()
{
    for (GUIState*& state : s_States)
    {
        VZ_DELETE(state, kMemDefault);
        state = nullptr;
    }
    VZ_DELETE(s_Global, kMemDefault);
    s_Global = nullptr;
    s_DisplayTop = -1;
    s_DisplayOverflow = 0;
}

bool HaveGUIStates()
{
    return s_Global != nullptr;
}

GUIGlobalState& GetGUIGlobalState()
{
    CreateGUIStates();
    return *s_Global;
}

GUIState& GetGUIStateForDisplay(int32_t display)
{
    CreateGUIStates();
    return *s_States[display >= 0 && display < GUIState::kDisplayCount ? display : 0];
}

GUIState& GetGUIState()
{
    return GetGUIStateForDisplay(s_DisplayTop >= 0 ? s_DisplayStack[s_DisplayTop] : 0);
}

void PushGUIDisplay(int32_t display)
{
    if (s_DisplayTop + 1 >= kDisplayStackSize)
    {
        ++s_DisplayOverflow;
        return;
    }
    s_DisplayStack[++s_DisplayTop] = display;
}

void PopGUIDisplay()
{
    // Overflowed pushes came last, so their pops come first: after 129 pushes the first pop only
    // lowers the counter and the 128th entry stays on top.
    if (s_DisplayOverflow > 0)
        --s_DisplayOverflow;
    else if (s_DisplayTop >= 0)
        --s_DisplayTop;
}

int32_t FindNextKeyboardControl(ObjectGUIState* const* lists, size_t count, int32_t direction)
{
    if (count == 0)
        return 0;
    size_t focused = count;
    for (size_t i = 0; i < count; ++i)
        if (lists[i]->hasFocusedControl)
        {
            focused = i;
            break;
        }
    if (direction > 0)
    {
        if (focused < count && lists[focused]->nextKeyboardControl != -1)
            return lists[focused]->nextKeyboardControl;
        // The focused list itself is tried last, so a single list wraps onto its own first
        // control. With 3 lists and list 2 focused, the order is 0, 1, 2.
        const size_t start = focused < count ? focused + 1 : 0;
        for (size_t step = 0; step < count; ++step)
        {
            const ObjectGUIState& list = *lists[(start + step) % count];
            if (list.firstKeyboardControl != -1)
                return list.firstKeyboardControl;
        }
        return 0;
    }
    if (focused < count && lists[focused]->previousKeyboardControl != -1)
        return lists[focused]->previousKeyboardControl;
    // Adding count keeps the unsigned index from going below zero: with 3 lists and list 0
    // focused, start is 2 and the order is 2, 1, 0.
    const size_t start = focused < count ? focused + count - 1 : count - 1;
    for (size_t step = 0; step < count; ++step)
    {
        const ObjectGUIState& list = *lists[(start + count - step) % count];
        if (list.lastKeyboardControl != -1)
            return list.lastKeyboardControl;
    }
    return 0;
}

void GrabMouseControl(int32_t id)
{
    // The hook runs while hotControl still holds the previous ID.
    if (id != 0)
        InvokeScriptingTakeCapture();
    else
        InvokeScriptingRemoveCapture();
    GetGUIGlobalState().hotControl = id;
}

bool HasMouseControl(int32_t id)
{
    return GetGUIGlobalState().hotControl == id;
}

void ReleaseMouseControl()
{
    InvokeScriptingRemoveCapture();
    GetGUIGlobalState().hotControl = 0;
}

#pragma once
// The GUI state of each display (8 displays): the event being processed, control IDs, hot and
// keyboard control, colours, the enabled and changed flags, the clip stack and the depth of nested
// OnGUI calls; the state shared by all displays; the stack of displays being processed; keyboard
// focus and Tab navigation over the behaviours' control-ID lists. Main thread, no locks.
#include <cstddef>
#include <cstdint>
#include <string>
#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/Color.h"

struct InputEvent;

// One behaviour GUI call's arguments as the module hands them through the behaviour.
struct GUIBehaviourCallArguments
{
    int32_t layout = 0;
    int32_t skinMode = 0;
    int32_t display = 0;
};

// Shared by every display.
struct GUIGlobalState
{
    uint32_t nextControlID = 1;
    // The control that has captured the mouse; 0 none.
    int32_t hotControl = 0;
    // While set no OnGUI runs (the scripting domain is being unloaded).
    bool suspended = false;
};

class GUIState
{
public:
    static constexpr int32_t kDisplayCount = 8;

    GUIState(int32_t displayIndex, GUIGlobalState& global);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Colours white, enabled, unchanged, depth 1, the list's pass state reset; one more OnGUI deep.
    void BeginOnGUI(ObjectGUIState& objectState);
    // The tooltips freed; one OnGUI less deep.
    void EndOnGUI();
    // The control ID of the next control of this hint: the same hint sequence gives the same IDs
    // in every pass; -1 on a used event; a fresh one outside OnGUI. A rectangle is stored with it.
    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect);
    // Calls the managed change hook when the value changes.
    void SetChanged(int32_t changed);
    // The event Event.current reads; an event the state owned is deleted.
    void SetEvent(InputEvent* event);
    InputEvent& GetEvent() const { return *m_CurrentEvent; }
    GUIClipState& GetClipState() { return m_ClipState; }
    GUIGlobalState& GetGlobal() const { return *m_Global; }
    int32_t GetDisplayIndex() const { return m_DisplayIndex; }

    int32_t m_KeyboardControl = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_ContentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    int32_t m_Depth = 1;
    std::u16string m_MouseTooltip;
    std::u16string m_KeyboardTooltip;
    ObjectGUIState* m_ObjectGUIState = nullptr;
    int32_t m_MouseOverGUI = 0;
    int32_t m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;

private:
    GUIClipState m_ClipState;
    GUIGlobalState* m_Global;
    InputEvent* m_CurrentEvent;
    bool m_OwnsEvent = true;
    int32_t m_DisplayIndex;
};

// The 8 states and the shared record, made once; destroyed at the module's clean-up.
void CreateGUIStates();
void DestroyGUIStates();
bool HaveGUIStates();
GUIGlobalState& GetGUIGlobalState();
// The state of the display on top of the display stack; display 0 when the stack is empty.
GUIState& GetGUIState();
GUIState& GetGUIStateForDisplay(int32_t display);
// The displays being processed (128 deep; pushes past that are not kept, their pops ignored).
void PushGUIDisplay(int32_t display);
void PopGUIDisplay();

// The control after (direction 1) or before (-1) the focused one over the lists of a pass, in list
// order and wrapping; 0 when no list has a keyboard-focusable control.
int32_t FindNextKeyboardControl(ObjectGUIState* const* lists, size_t count, int32_t direction);

// Mouse capture: a non-zero ID takes it (the managed capture hook is told), 0 releases it.
void GrabMouseControl(int32_t id);
bool HasMouseControl(int32_t id);
void ReleaseMouseControl();

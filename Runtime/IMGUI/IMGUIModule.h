#pragma once
// The interface the immediate-mode GUI module installs (SetIIMGUI) for the code below it.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ManagerListNode;
// The module's arguments of one GUI call of a behaviour, opaque to the behaviour.
struct GUIBehaviourCallArguments;

// A behaviour's control-ID list between its GUI calls: created by the behaviour on its first call,
// freed with it, and read and written by the module only.
struct ObjectGUIState
{
    // One control ID a GUI call asked for, with its hint and its rectangle (-1 until set).
    struct Entry
    {
        int32_t hint;
        int32_t id;
        bool focusable;
        Rectf rect;
    };

    // Tab navigation within one pass: 1 the focused control not yet met, 2 just met, 3 the one
    // after it found.
    int32_t focusPassState = 0;
    int32_t firstKeyboardControl = 0;
    int32_t lastKeyboardControl = 0;
    int32_t previousKeyboardControl = 0;
    int32_t nextKeyboardControl = 0;
    int32_t firstAllocatedKeyboardID = -1;
    int32_t lastAllocatedKeyboardID = -1;
    bool hasFocusedControl = false;
    dynamic_array<Entry> entries{kMemDefault};
    // Where the next lookup of a hint starts.
    int32_t cursor = 0;
};

class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // The behaviour operations. A module that only provides styles keeps no GUI behaviours:
    // nothing joins its list and no call runs.
    // Runs a GUI call of a behaviour: its "OnGUI" method on the behaviour of the instance ID.
    // True when the call used the current event.
    virtual bool CallBehaviourGUI(const GUIBehaviourCallArguments& arguments, ObjectGUIState& state, ScriptingMethodPtr onGUI, InstanceID behaviour)
    {
        return false;
    }
    // Appends the GUI node of a behaviour with "OnGUI" to the module's list.
    virtual void AddGUIBehaviour(ManagerListNode& node) {}
    // The managed style class whose objects wrap a native GUIStyle.
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
    // The GUI identifier of the behaviours of a script class.
    virtual int32_t GetGUIIdentifier(ScriptingClassPtr scriptClass) { return 1; }
};

// The managed style class of the installed module; null without one.
ScriptingClassPtr GetIMGUIStyleClass();

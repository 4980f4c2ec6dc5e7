#pragma once
// The interface the immediate-mode GUI module installs (SetIIMGUI) for the code below it.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

struct ManagerListNode;
// The module's arguments of one GUI call of a behaviour, opaque to the behaviour.
struct GUIBehaviourCallArguments;

// A behaviour's GUI state between its GUI calls: created zero-filled by the behaviour on its first
// call, freed with it, and read and written by the module only.
struct ObjectGUIState
{
    uint64_t words[8];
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

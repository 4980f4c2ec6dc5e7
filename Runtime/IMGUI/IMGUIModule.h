#pragma once
// The interface the immediate-mode GUI module installs (SetIIMGUI) for the code below it.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // The managed style class whose objects wrap a native GUIStyle.
    virtual ScriptingClassPtr GetGUIStyleClass() = 0;
};

// The managed style class of the installed module; null without one.
ScriptingClassPtr GetIMGUIStyleClass();

/*
 * Asks the installed GUI module for its style class, accepting that none is installed.
 */
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

ScriptingClassPtr GetIMGUIStyleClass()
{
    IIMGUI* module = GetIIMGUI();
    return module != nullptr ? module->GetGUIStyleClass() : nullptr;
}

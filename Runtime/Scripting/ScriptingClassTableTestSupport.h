#pragma once
// What the class-table tests compare builds with: the core table's rows and the log entries a
// build makes for the rows it left empty; and the forgetting of module tables built on first use.
#include <string>
#include <vector>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

inline std::vector<ScriptingClassRow> CoreScriptingClassRows()
{
    std::vector<ScriptingClassRow> rows;
    for (int32_t slot = 0; slot < kCoreScriptingClassesSlotCount; ++slot)
        rows.push_back(GetCoreScriptingClassRow(static_cast<CoreScriptingSlot>(slot)));
    return rows;
}

// One entry per error row whose slot is null, in slot order; silent rows and rows provided later
// none.
inline std::vector<std::string> ExpectedLookupMisses(void* const* slots, const std::vector<ScriptingClassRow>& rows, const char* assembly)
{
    std::vector<std::string> expected;
    for (const ScriptingClassRow& row : rows)
    {
        if (slots[row.slot] != nullptr || row.provision == kRowProvidedLater)
            continue;
        if (row.kind == kLookupClassOrError)
            expected.push_back(std::string("Unable to find type [") + assembly + "]" + row.nameSpace + "." + row.className);
        else if (row.kind == kLookupMethodOrError)
            expected.push_back(std::string("Unable to find method ") + row.methodName + " in [" + assembly + "]" + row.nameSpace + "." +
                               row.className);
    }
    return expected;
}

// Releases the module tables that are built on first use (immediate-mode GUI, XR, legacy input,
// animation) and takes their builders and clean-ups off the scripting start: the next starts of
// the process run without them, whichever earlier test built them.
inline void ForgetFirstUseModuleTables()
{
    for (auto [build, release] : {std::pair{&BuildIMGUIScriptingClasses, &ReleaseIMGUIScriptingClasses},
                                  std::pair{&BuildXRScriptingClasses, &ReleaseXRScriptingClasses},
                                  std::pair{&BuildInputLegacyScriptingClasses, &ReleaseInputLegacyScriptingClasses},
                                  std::pair{&BuildAnimationScriptingClasses, &ReleaseAnimationScriptingClasses}})
    {
        release();
        GetScriptingClassesBuilders().Unregister(build);
        GetScriptingClassesCleanups().Unregister(release);
    }
}

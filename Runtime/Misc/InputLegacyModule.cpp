#include "Runtime/Misc/InputLegacyModule.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"

namespace
{
bool s_InputLegacyModuleInitialized = false;

void InitializeInputLegacyModule(void* flag)
{
    bool& initialized = *static_cast<bool*>(flag);
    if (initialized)
        return;
    initialized = true;
    const int32_t step = FindPlayerLoopStep("PreUpdate/SendMouseEvents");
    if (step >= 0)
        GetPlayerLoopCallbacks().stepFunctions[step] = &InputLegacyMouseEventStep;
}
}

void RegisterModule_InputLegacy()
{
    GetModuleRegistry().RegisterModule(GetInputLegacyComponentRequirements(),
                                       &ModuleEarlyNothing,
                                       &InitializeInputLegacyModule,
                                       &ModuleClearInitializedFlag,
                                       &s_InputLegacyModuleInitialized);
}

bool IsInputLegacyModuleInitialized()
{
    return s_InputLegacyModuleInitialized;
}

void InputLegacyMouseEventStep()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (!IsWorldPlaying() || settings == nullptr || !settings->usesOnMouseEvents)
        return;
    InvokeScriptingDoSendMouseEvents(1);
}

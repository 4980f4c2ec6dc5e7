/*
 * Registers the Game Center module and hooks the callback queue's pump into the player loop.
 * RegisterGameCenterLibrary binds the registration by name; once that runs, the registry holds the
 * module's callbacks and the address of one file-level flag. Initialisation sets the flag and
 * fills the step's slot, while clean-up only clears the flag.
 */
#include "Modules/GameCenter/GameCenterModule.h"
#include <iterator>
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

namespace
{
const ModuleBinding kGameCenterModules[] = {
    {"GameCenter", &RegisterModule_GameCenter},
};

constexpr const char* kPumpStep = "PostLateUpdate/ExecuteGameCenterCallbacks";

bool s_GameCenterModuleInitialized = false;

// Once: the step slot gets the pump, so every frame delivers the oldest queued result.
void InitializeGameCenterModule(void* flag)
{
    // A repeated call stops here and leaves the slot untouched until clean-up has cleared the
    // flag.
    if (*static_cast<bool*>(flag))
        return;
    ModuleSetInitializedFlag(flag);
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kPumpStep)] = &ExecuteGameCenterCallbacks;
}

// The slot keeps the pump.
void CleanupGameCenterModule(void* flag)
{
    if (*static_cast<bool*>(flag))
        ModuleClearInitializedFlag(flag);
}
}

void RegisterGameCenterLibrary()
{
    AddGameCenterBindings();
    AddModuleBindings(kGameCenterModules, std::size(kGameCenterModules));
}

void RegisterModule_GameCenter()
{
    RegisterGameCenterModule(GetModuleRegistry());
}

void RegisterGameCenterModule(ModuleRegistry& registry)
{
    // The flag's address is kept for later callbacks, so it must point to static storage.
    registry.RegisterModule(GetGameCenterComponentRequirements(),
                            &ModuleEarlyNothing,
                            &InitializeGameCenterModule,
                            &CleanupGameCenterModule,
                            &s_GameCenterModuleInitialized);
}

bool IsGameCenterModuleInitialized()
{
    return s_GameCenterModuleInitialized;
}

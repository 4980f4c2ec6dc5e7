/*
 * Registers 2D physics with the module registry through start and end callbacks guarded by one
 * shared flag, so that a repeated start, or an end without a start, does nothing.
 */
#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
bool s_Physics2DModuleInitialized = false;

// Once per start; the end runs only after a start.
void InitializeModule(void* flag)
{
    if (*static_cast<bool*>(flag))
        return;
    InitializePhysics2DModule();
    ModuleSetInitializedFlag(flag);
}

void CleanupModule(void* flag)
{
    if (!*static_cast<bool*>(flag))
        return;
    CleanupPhysics2DModule();
    ModuleClearInitializedFlag(flag);
}
}

void RegisterModule_Physics2D()
{
    GetModuleRegistry().RegisterModule(
        GetPhysics2DComponentRequirements(), &ModuleEarlyNothing, &InitializeModule, &CleanupModule, &s_Physics2DModuleInitialized);
}

/*
 * Connects the particle system to the engine's start and stop. RegisterParticleSystemLibrary adds
 * the class and module tables, and the module table leads to RegisterModule_ParticleSystem, which
 * gives the module registry an initialize and a cleanup function that share one flag. Initializing
 * creates the object behind IParticleSystem and ties the geometry pool's release to device
 * cleanup; cleaning up undoes both. The flag lets each function act only when the state really
 * changes.
 */
#include <iterator>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemLibrary.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryPool.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/IParticleSystem.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsParticleSystem.gen.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"

namespace
{
// What the camera asks of the module before it culls.
class ParticlesModule final : public IParticleSystem
{
public:
    void SyncAllSystems() override
    {
        // Without a manager there is nothing to wait for, so the call does nothing.
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncAllSystems();
    }
};

// Owned here: initialization allocates it and cleanup deletes it under the same memory label.
ParticlesModule* s_Module = nullptr;
bool s_ParticleSystemModuleInitialized = false;

const ClassBinding kParticleSystemClasses[] = {
    {"ParticleSystem", &ParticleSystem::RegisterClass},
    {"ParticleSystemRenderer", &ParticleSystemRenderer::RegisterClass},
};

const ModuleBinding kParticleSystemModules[] = {
    {"ParticleSystem", &RegisterModule_ParticleSystem},
};
}

void InitializeParticleSystemModule(void* flag)
{
    // A second initialization without a cleanup between them stops here; otherwise it would
    // overwrite s_Module and lose the first object.
    if (*static_cast<bool*>(flag))
        return;
    *static_cast<bool*>(flag) = true;
    s_Module = VZ_NEW(ParticlesModule, kMemParticles)();
    SetIParticleSystem(s_Module);
    // The geometry pool's buffers go before the device releases its resources.
    if (!GetGfxDeviceCleanupCallbacks().IsRegistered(&ReleaseParticleGeometryPool))
        GetGfxDeviceCleanupCallbacks().Register(&ReleaseParticleGeometryPool);
}

void CleanupParticleSystemModule(void* flag)
{
    if (!*static_cast<bool*>(flag))
        return;
    *static_cast<bool*>(flag) = false;
    // The pool is released directly, because the callback is taken off the device list on the next
    // line.
    ReleaseParticleGeometryPool();
    GetGfxDeviceCleanupCallbacks().Unregister(&ReleaseParticleGeometryPool);
    VZ_DELETE(s_Module, kMemParticles);
    s_Module = nullptr;
    SetIParticleSystem(nullptr);
}

void RegisterModule_ParticleSystem()
{
    GetModuleRegistry().RegisterModule(GetParticleSystemComponentRequirements(),
                                       &ModuleEarlyNothing,
                                       &InitializeParticleSystemModule,
                                       &CleanupParticleSystemModule,
                                       &s_ParticleSystemModuleInitialized);
}

void RegisterParticleSystemLibrary()
{
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    AddClassBindings(kParticleSystemClasses, std::size(kParticleSystemClasses));
    AddParticleSystemBindings();
    AddModuleBindings(kParticleSystemModules, std::size(kParticleSystemModules));
}

#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
RuntimeStatic<ModuleRegistry> s_ModuleRegistry(kMemManager, 16);
}

ModuleRegistry::ModuleRegistry()
    : m_RequirementLists(kMemDynamicArray)
{
}

void ModuleRegistry::InitializeModules()
{
    if (m_Initialized)
        return;
    RegisterAllModules();
    RegisterModule_Jobs();
    ExecuteStaticInitializations();
    m_ModulesInitializedCallbacks.Invoke(*this);
    m_Initialized = true;
}

void ModuleRegistry::RegisterModule(const ComponentRequirementList& requirements, ModuleCallbackArray::CallbackWithUserData early,
                                    ModuleCallbackArray::CallbackWithUserData initialize, ModuleCallbackArray::CallbackWithUserData cleanup,
                                    void* userData)
{
    m_RequirementLists.push_back(&requirements);
    m_EarlyCallbacks.Register(nullptr, early, userData);
    m_InitializeCallbacks.Register(nullptr, initialize, userData);
    m_CleanupCallbacks.Register(nullptr, cleanup, userData);
}

ModuleRegistry& GetModuleRegistry()
{
    return *s_ModuleRegistry;
}

void ModuleEarlyNothing(void*)
{
}

void ModuleSetInitializedFlag(void* flag)
{
    bool& initialized = *static_cast<bool*>(flag);
    if (!initialized)
        initialized = true;
}

void ModuleClearInitializedFlag(void* flag)
{
    bool& initialized = *static_cast<bool*>(flag);
    if (initialized)
        initialized = false;
}

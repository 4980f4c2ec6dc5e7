/*
 * Looks up registration functions by module name, runs them, and keeps what they hand in:
 * requirement tables plus early, initialise and clean-up callbacks. Libraries add their bindings
 * first; InitializeModules then finds and calls the bound functions, which report back through
 * RegisterModule or RegisterModuleListAndHook. Those three kinds of callback are only stored here,
 * and the code that starts and stops the engine invokes them.
 */
#include "Runtime/Misc/ModuleRegistry.h"
#include <cstring>
#include "Runtime/BaseClasses/RegistrationBindings.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
RuntimeStatic<ModuleRegistry> s_ModuleRegistry(kMemManager, 16);

constinit RegistrationBindings<ModuleBinding, &ModuleBinding::moduleName> s_ModuleBindings;

bool IsModuleName(const char* name)
{
    // The jobs module is registered apart from the list, so its name has to be accepted apart from
    // the list too.
    if (std::strcmp(name, kJobsModuleName) == 0)
        return true;
    size_t count = 0;
    const char* const* names = GetModuleNames(count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0)
            return true;
    return false;
}
}

ModuleRegistry::ModuleRegistry()
    : m_RequirementLists(kMemDynamicArray)
{
}

void ModuleRegistry::InitializeModules()
{
    if (m_Initialized)
        return;
    RegisterTLSModuleEarly();
    RegisterBoundModule(kJobsModuleName);
    RegisterAllModules();
    ExecuteStaticInitializations();
    m_ModulesInitializedCallbacks.Invoke(*this);
    // Set last, so IsInitialized still answers false inside the registrations and the
    // modules-initialised callbacks.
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

void ModuleRegistry::RegisterModuleListAndHook(const ComponentRequirementList& requirements, ModuleCallbackArray::CallbackWithUserData early)
{
    m_RequirementLists.push_back(&requirements);
    // The early array grows here without the other two, so equal indices in the three arrays need
    // not belong to the same module.
    m_EarlyCallbacks.Register(nullptr, early, nullptr);
}

ModuleRegistry& GetModuleRegistry()
{
    return *s_ModuleRegistry;
}

void ModuleEarlyNothing(void*) {}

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

void RegisterBoundModule(const char* moduleName)
{
    if (const ModuleBinding* binding = s_ModuleBindings.Find(moduleName))
        binding->registerModule();
}

void AddModuleBindings(const ModuleBinding* bindings, size_t count)
{
    s_ModuleBindings.Add(bindings, count, &IsModuleName, "Module", "module list");
}

void RegisterAllModules()
{
    ModuleRegistry& registry = GetModuleRegistry();
    if (registry.m_ModuleListRegistered)
        return;
    // Set before the loop, so a registration that calls this function again returns at once
    // instead of starting the list over.
    registry.m_ModuleListRegistered = true;
    size_t count = 0;
    const char* const* names = GetModuleNames(count);
    for (size_t i = 0; i < count; ++i)
        RegisterBoundModule(names[i]);
}

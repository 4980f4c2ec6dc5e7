#pragma once
// The registry every engine module announces itself to: its table of component requirements and
// one callback each for the early, initialise and clean-up phases of engine start and shutdown.
// The engine's start-up initialises the modules once and invokes the initialise callbacks; its
// shutdown invokes the clean-up callbacks. The component-requirement service reads the tables.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;

// A component of type (or of a class derived from it) needs a component of requiredType on the
// same GameObject. A pair naming a class without runtime type index has no effect.
struct ComponentRequirement
{
    const ClassType* type;
    const ClassType* requiredType;
};

// One static record per module: the first pair and the pair count (0, with null entries, for a
// module without requirements).
struct ComponentRequirementList
{
    const ComponentRequirement* entries = nullptr;
    uint64_t count = 0;
};

class ModuleRegistry
{
public:
    typedef CallbackArray<> ModuleCallbackArray;
    typedef CallbackArray<ModuleRegistry&> ModulesInitializedCallbackArray;
    // A module's registration: appends its table and registers its callbacks.
    typedef void (*RegistrationFunction)();

    ModuleRegistry();
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    // Once: runs every module's registration (the TLS module early, the jobs module, then the fixed
    // module list, which ends with the TLS module again), the pending static initialisations and
    // the modules-initialised callbacks. Later calls do nothing.
    void InitializeModules();
    bool IsInitialized() const { return m_Initialized; }

    // What a module's registration does: the table is appended (not copied), then one callback
    // is registered in each of the early, initialise and clean-up arrays.
    void RegisterModule(const ComponentRequirementList& requirements, ModuleCallbackArray::CallbackWithUserData early,
                        ModuleCallbackArray::CallbackWithUserData initialize, ModuleCallbackArray::CallbackWithUserData cleanup, void* userData);
    // The registration of a module whose library is not built: its table and its early hook only.
    void RegisterModuleListAndHook(const ComponentRequirementList& requirements, ModuleCallbackArray::CallbackWithUserData early);

    ModuleCallbackArray& GetInitializeCallbacks() { return m_InitializeCallbacks; }
    ModuleCallbackArray& GetEarlyCallbacks() { return m_EarlyCallbacks; }
    ModuleCallbackArray& GetCleanupCallbacks() { return m_CleanupCallbacks; }
    ModulesInitializedCallbackArray& GetModulesInitializedCallbacks() { return m_ModulesInitializedCallbacks; }
    // In registration order.
    const dynamic_array<const ComponentRequirementList*>& GetComponentRequirementLists() const { return m_RequirementLists; }

private:
    ModuleCallbackArray m_InitializeCallbacks;
    ModuleCallbackArray m_EarlyCallbacks;
    ModuleCallbackArray m_CleanupCallbacks;
    ModulesInitializedCallbackArray m_ModulesInitializedCallbacks;
    dynamic_array<const ComponentRequirementList*> m_RequirementLists;
    bool m_ModuleListRegistered = false;
    bool m_Initialized = false;

    friend void RegisterAllModules();
};

// The process's registry, created on first call.
ModuleRegistry& GetModuleRegistry();

// The callbacks of a module whose only state is its initialised flag (userData points to it):
// the early callback does nothing, initialise sets the flag when it is clear, clean-up clears it
// when it is set.
void ModuleEarlyNothing(void* flag);
void ModuleSetInitializedFlag(void* flag);
void ModuleClearInitializedFlag(void* flag);

// The modules' tables, filled on every call from the registered classes; a class that is not
// registered is its placeholder, without runtime type index (the audio library registers its
// module with the audio table). Core 18 pairs, Animation 6, Audio 9,
// ParticleSystem 4, Physics 14, Physics2D 32, TextRendering 3, Video 1 (UI's is the UI library's);
// the others are empty.
const ComponentRequirementList& GetCoreComponentRequirements();
const ComponentRequirementList& GetAnimationComponentRequirements();
const ComponentRequirementList& GetAudioComponentRequirements();
const ComponentRequirementList& GetParticleSystemComponentRequirements();
const ComponentRequirementList& GetPhysicsComponentRequirements();
const ComponentRequirementList& GetPhysics2DComponentRequirements();
const ComponentRequirementList& GetTextRenderingComponentRequirements();
const ComponentRequirementList& GetVideoComponentRequirements();
const ComponentRequirementList& GetImageConversionComponentRequirements();
const ComponentRequirementList& GetInputLegacyComponentRequirements();
const ComponentRequirementList& GetJSONSerializeComponentRequirements();
const ComponentRequirementList& GetScreenCaptureComponentRequirements();
const ComponentRequirementList& GetTLSComponentRequirements();
const ComponentRequirementList& GetVuzadConnectComponentRequirements();
const ComponentRequirementList& GetVuzadWebRequestComponentRequirements();
const ComponentRequirementList& GetGameCenterComponentRequirements();
const ComponentRequirementList& GetIMGUIComponentRequirements();
const ComponentRequirementList& GetVuzadAnalyticsComponentRequirements();

// Binds a module to its registration by module name: a name of the fixed module list
// (GetModuleNames) or kJobsModuleName.
struct ModuleBinding
{
    const char* moduleName;
    ModuleRegistry::RegistrationFunction registerModule;
};
// The jobs module, registered after the fixed module list.
constexpr const char* kJobsModuleName = "Jobs";

// Adds a library's module bindings; the list must outlive start-up and a list added again is
// ignored. A binding of a name outside the module list and the jobs module is reported as an
// error. Called before ModuleRegistry::InitializeModules.
void AddModuleBindings(const ModuleBinding* bindings, size_t count);
// Once: the bound registration of every module of the fixed module list, in list order; a module
// without one registers nothing. Later calls do nothing.
void RegisterAllModules();

// The modules of the player library: the core and jobs modules, the empty first module of the
// list, and the modules not built yet, which register their tables and hooks only.
void RegisterModule_Core();
void RegisterModule_Jobs();
void RegisterEmptyModule();
void RegisterModule_InputLegacy();
void RegisterModule_ImageConversion();
void RegisterModule_JSONSerialize();
void RegisterModule_ScreenCapture();
// The text rendering, immediate-mode GUI, TLS and web request modules' registrations, defined by
// their libraries above this one.
void RegisterModule_TextRendering();
void RegisterModule_IMGUI();
void RegisterModule_TLS();
void RegisterModule_VuzadWebRequest();
// The TLS module's registration ahead of the module list: the registration bound to "TLS" (none
// while the networking library is not registered).
constexpr const char* kTLSModuleName = "TLS";
void RegisterTLSModuleEarly();
// Runs the registration bound to the module name, when there is one.
void RegisterBoundModule(const char* moduleName);
bool IsCoreModuleInitialized();
bool IsJobsModuleInitialized();

/*
 * Ties the animation module into the engine's start-up and shutdown. The binding table pairs the
 * module's name with its register function, which gives the module registry two callbacks that
 * forward to the public startup and shutdown functions. Those are guarded by one flag, so repeated
 * calls do nothing, and between them the animation interface, the script cache callback and the
 * muscle curve names exist. The binding cache has its own lifetime through the static registration
 * and does not depend on that flag.
 */
#include "Modules/Animation/AnimationModuleRegistration.h"
#include <iterator>
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/ZezazorAnimation.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
bool s_Initialized = false;
ZezazorAnimation* s_Interface = nullptr;

const ModuleBinding kAnimationModules[] = {
    {"Animation", &RegisterModule_Animation},
};

// Whether a cached script class is a state machine behaviour and whether it is shared between
// animators.
void AnimationModuleScriptCacheCallback(MonoScriptCache* entry)
{
    if (entry == nullptr || entry->klass == nullptr)
        return;
    ScriptingClassPtr behaviour = AnimationModuleScriptingClass("VuzadEngine", "StateMachineBehaviour");
    ScriptingClassPtr shared = AnimationModuleScriptingClass("VuzadEngine", "SharedBetweenAnimatorsAttribute");
    // A class that could not be found gives 0, so scripts are then simply marked as not being
    // behaviours, and likewise as not shared.
    entry->isStateMachineBehaviour = behaviour != nullptr && ScriptingClassIsSubclassOf(entry->klass, behaviour) ? 1 : 0;
    entry->sharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(entry->klass, shared) ? 1 : 0;
}

void InitializeAnimationModule()
{
    // The skin-matrix calculation reaches skinned meshes through the interface's skinning callback.
    s_Interface = VZ_NEW(ZezazorAnimation, kMemAnimation)();
    SetIAnimation(s_Interface);
    GlobalCallbacks::Get().scriptCacheCreated.Register(&AnimationModuleScriptCacheCallback);
    // Clips bind their humanoid curves through the channel table, so it is filled before any clip.
    zezazor::animation::InitializeMuscleCurveNames();
}

void CleanupAnimationModule()
{
    // Undoes the initialization in reverse order.
    zezazor::animation::CleanupMuscleCurveNames();
    GlobalCallbacks::Get().scriptCacheCreated.Unregister(&AnimationModuleScriptCacheCallback);
    // The interface is withdrawn before the object is deleted, so nobody can fetch a pointer to
    // freed memory through it.
    SetIAnimation(nullptr);
    VZ_DELETE(s_Interface, kMemAnimation);
    s_Interface = nullptr;
}

void StartupCallback(void*)
{
    AnimationModuleStartup();
}

void ShutdownCallback(void*)
{
    AnimationModuleShutdown();
}

StaticInitCleanupRegistration s_BindingCacheRegistration([](void*) { InitializeGenericAnimationBindingCache(); },
                                                         [](void*) { CleanupGenericAnimationBindingCache(); }, 0);
}

void RegisterModule_Animation()
{
    GetModuleRegistry().RegisterModule(GetAnimationComponentRequirements(), &ModuleEarlyNothing, &StartupCallback, &ShutdownCallback, nullptr);
}

void AddAnimationModuleBindings()
{
    AddModuleBindings(kAnimationModules, std::size(kAnimationModules));
}

void AnimationModuleStartup()
{
    if (s_Initialized)
        return;
    // Set before the work starts, so a nested startup call returns at once and
    // IsAnimationModuleInitialized already answers true during initialization.
    s_Initialized = true;
    InitializeAnimationModule();
}

void AnimationModuleShutdown()
{
    if (!s_Initialized)
        return;
    // Clearing the flag lets a later startup build everything anew.
    s_Initialized = false;
    CleanupAnimationModule();
}

bool IsAnimationModuleInitialized()
{
    return s_Initialized;
}

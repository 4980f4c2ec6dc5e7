/*
 * Answers the engine's questions about script components through script assets and MonoBehaviour.
 * Calls that take a script cast it to MonoScript without a test, so the caller must pass one.
 * Calls that take a component or host test for MonoBehaviour first: for another type the setters
 * do nothing and the getters return null, kInstanceIDNone or false. A component's script is read
 * and written through its script reference.
 */
#include "Runtime/Mono/MonoScriptComponentServices.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"

namespace
{
const MonoBehaviour* AsBehaviour(const Object& object)
{
    return object.Is<MonoBehaviour>() ? static_cast<const MonoBehaviour*>(&object) : nullptr;
}
}

const ClassType* MonoScriptComponentServices::GetScriptComponentClass()
{
    return &MonoBehaviour::GetClassTypeStatic();
}

Object* MonoScriptComponentServices::FindScriptOfClass(ScriptingClassPtr klass)
{
    return FindScriptForClass(klass);
}

Object* MonoScriptComponentServices::FindScriptByClassName(const char* className)
{
    const MonoManager* manager = GetMonoManagerPtr();
    // Without a scripting manager there is no script list to search, so the answer is the same as
    // for an unknown name.
    return manager != nullptr ? FindMonoScriptByName(manager->GetScripts(), className) : nullptr;
}

int32_t MonoScriptComponentServices::GetScriptValidityCode(Object& script)
{
    const MonoScript& asset = static_cast<MonoScript&>(script);
    // A script whose class has not been resolved yet has no cache, which is answered before its
    // kind is considered.
    if (asset.GetScriptCache() == nullptr)
        return -1;
    // The codes are not simply the kinds: no class is -7 as a kind but -1 here, while not derived
    // (-2) and the scriptable object kinds (1 and 2) all end in the default and give 1.
    switch (asset.GetScriptKind())
    {
        case kScriptKindBehaviour: return 0;
        case kScriptKindUninitialized:
        case kScriptKindNoClass: return -1;
        case kScriptKindClassNotFound: return -3;
        case kScriptKindAbstract: return -4;
        case kScriptKindInterface: return -5;
        case kScriptKindGeneric: return -6;
        default: return 1;
    }
}

const char* MonoScriptComponentServices::GetScriptClassName(Object& script)
{
    return static_cast<MonoScript&>(script).GetScriptClassName().c_str();
}

ScriptingClassPtr MonoScriptComponentServices::GetScriptClass(Object& script)
{
    return static_cast<MonoScript&>(script).GetScriptClass();
}

ScriptingClassPtr MonoScriptComponentServices::GetDisallowMultipleBase(ScriptingClassPtr klass)
{
    return ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(klass);
}

// The leading :: in the call selects the free function; without it the name would resolve to this
// method, which would call itself without end.
void MonoScriptComponentServices::GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    ::GetRequiredComponentClasses(klass, out);
}

void MonoScriptComponentServices::SetComponentScript(Vuzad::Component& component, InstanceID script)
{
    if (component.Is<MonoBehaviour>())
        static_cast<MonoBehaviour&>(component).GetScriptReference().SetScript(component, script);
}

void MonoScriptComponentServices::SetComponentScriptClass(Vuzad::Component& component, ScriptingClassPtr klass)
{
    if (component.Is<MonoBehaviour>())
        static_cast<MonoBehaviour&>(component).GetScriptReference().SetScriptByClass(component, klass);
}

ScriptingClassPtr MonoScriptComponentServices::GetHostedScriptClass(const Object& host)
{
    const MonoBehaviour* behaviour = AsBehaviour(host);
    return behaviour != nullptr ? behaviour->GetScriptReference().GetScriptClass() : nullptr;
}

InstanceID MonoScriptComponentServices::GetHostedScript(const Object& host)
{
    const MonoBehaviour* behaviour = AsBehaviour(host);
    return behaviour != nullptr ? behaviour->GetScriptReference().GetScript() : kInstanceIDNone;
}

bool MonoScriptComponentServices::IsScriptBeingDestroyed(const Vuzad::Component& component)
{
    const MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr && behaviour->IsDestroying();
}

MonoScriptComponentServices& GetMonoScriptComponentServices()
{
    // Constructed on the first call, and C++ guarantees that this happens once even when threads
    // race for it.
    static MonoScriptComponentServices s_Services;
    return s_Services;
}

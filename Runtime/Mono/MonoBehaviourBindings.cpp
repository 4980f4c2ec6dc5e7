// The script-callable entries of MonoBehaviour and ScriptableObject. Each resolves its native
// object first; a destroyed or missing one leaves a NullReferenceException pending. Coroutines
// reach scripts as managed Coroutine objects around their native records.
#include <iterator>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourServices.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
MonoBehaviour* Self(ScriptingObjectPtr self)
{
    return static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtrOrThrow(self));
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr && behaviour->GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool use)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->SetUseGUILayout(use);
}

bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr object)
{
    Object* native = ScriptingObjectGetCachedPtr<Object>(object);
    return native != nullptr && native->GetInstanceID() != 0 && native->Is<MonoBehaviour>();
}

ScriptingStringPtr MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr ? ScriptingStringNew(behaviour->GetScriptReference().GetScriptClassName().c_str()) : nullptr;
}

void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    if (MonoBehaviour* behaviour = Self(self))
        InvokeDelayed(*behaviour, ScriptingStringToCoreString(methodName).c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    if (MonoBehaviour* behaviour = Self(self))
        CancelInvoke(*behaviour, ScriptingStringToCoreString(methodName).c_str());
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr && IsInvoking(*behaviour, ScriptingStringToCoreString(methodName).c_str());
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    if (MonoBehaviour* behaviour = Self(self))
        CancelInvokeAll(*behaviour);
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr && IsInvokingAll(*behaviour);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr
               ? Coroutine::CreateManagedCoroutine(behaviour->StartCoroutineByName(ScriptingStringToCoreString(methodName).c_str(), value))
               : nullptr;
}

ScriptingObjectPtr MonoBehaviour_StartCoroutineManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr ? Coroutine::CreateManagedCoroutine(behaviour->StartCoroutineWithEnumerator(enumerator)) : nullptr;
}

void MonoBehaviour_StopCoroutineManaged(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->StopCoroutineRecord(routine != nullptr ? *static_cast<Coroutine**>(ScriptingObjectUnbox(routine)) : nullptr);
}

void MonoBehaviour_StopCoroutineFromEnumeratorManaged(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->StopCoroutineByEnumerator(enumerator);
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->StopCoroutineByName(ScriptingStringToCoreString(methodName).c_str());
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->StopAllCoroutines();
}

// The wrapper's finalizer: on the runtime's finalizer thread.
void Coroutine_ReleaseCoroutine(void* record)
{
    Coroutine::CleanupCoroutineGC(static_cast<Coroutine*>(record));
}

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObject(self);
}

ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type, bool applyDefaultsAndReset)
{
    return CreateScriptableObjectInstanceFromType(type, applyDefaultsAndReset);
}

template<typename Function>
const void* Native(Function* function)
{
    return reinterpret_cast<const void*>(function);
}

const InternalCallBinding kBindings[] = {
    {"VuzadEngine.MonoBehaviour::get_useGUILayout", Native(&MonoBehaviour_get_useGUILayout)},
    {"VuzadEngine.MonoBehaviour::set_useGUILayout", Native(&MonoBehaviour_set_useGUILayout)},
    {"VuzadEngine.MonoBehaviour::IsObjectMonoBehaviour", Native(&MonoBehaviour_IsObjectMonoBehaviour)},
    {"VuzadEngine.MonoBehaviour::GetScriptClassName", Native(&MonoBehaviour_GetScriptClassName)},
    {"VuzadEngine.MonoBehaviour::InvokeDelayed", Native(&MonoBehaviour_InvokeDelayed)},
    {"VuzadEngine.MonoBehaviour::CancelInvoke", Native(&MonoBehaviour_CancelInvoke)},
    {"VuzadEngine.MonoBehaviour::IsInvoking", Native(&MonoBehaviour_IsInvoking)},
    {"VuzadEngine.MonoBehaviour::Internal_CancelInvokeAll", Native(&MonoBehaviour_Internal_CancelInvokeAll)},
    {"VuzadEngine.MonoBehaviour::Internal_IsInvokingAll", Native(&MonoBehaviour_Internal_IsInvokingAll)},
    {"VuzadEngine.MonoBehaviour::StartCoroutineManaged", Native(&MonoBehaviour_StartCoroutineManaged)},
    {"VuzadEngine.MonoBehaviour::StartCoroutineManaged2", Native(&MonoBehaviour_StartCoroutineManaged2)},
    {"VuzadEngine.MonoBehaviour::StopCoroutineManaged", Native(&MonoBehaviour_StopCoroutineManaged)},
    {"VuzadEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged", Native(&MonoBehaviour_StopCoroutineFromEnumeratorManaged)},
    {"VuzadEngine.MonoBehaviour::StopCoroutine", Native(&MonoBehaviour_StopCoroutine)},
    {"VuzadEngine.MonoBehaviour::StopAllCoroutines", Native(&MonoBehaviour_StopAllCoroutines)},
    {"VuzadEngine.Coroutine::ReleaseCoroutine", Native(&Coroutine_ReleaseCoroutine)},
    {"VuzadEngine.ScriptableObject::CreateScriptableObject", Native(&ScriptableObject_CreateScriptableObject)},
    {"VuzadEngine.ScriptableObject::CreateScriptableObjectInstanceFromType", Native(&ScriptableObject_CreateScriptableObjectInstanceFromType)},
};
}

void AddMonoBehaviourBindings()
{
    AddInternalCallBindings(kBindings, std::size(kBindings));
}

// The script-callable entries of MonoBehaviour and ScriptableObject. Each resolves its native
// object first; a destroyed or missing one leaves a NullReferenceException pending.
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
    {"VuzadEngine.ScriptableObject::CreateScriptableObject", Native(&ScriptableObject_CreateScriptableObject)},
    {"VuzadEngine.ScriptableObject::CreateScriptableObjectInstanceFromType", Native(&ScriptableObject_CreateScriptableObjectInstanceFromType)},
};
}

void AddMonoBehaviourBindings()
{
    AddInternalCallBindings(kBindings, std::size(kBindings));
}

// The script-callable entries of MonoBehaviour and ScriptableObject. Each resolves its native
// object first; a destroyed or missing one leaves a NullReferenceException pending. Coroutines
// reach scripts as managed Coroutine objects around their native records.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourServices.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"

namespace
{
MonoBehaviour* Self(ScriptingObjectPtr self)
{
    return SelfOrRaise<MonoBehaviour>(self);
}
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr && behaviour->GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool value)
{
    if (MonoBehaviour* behaviour = Self(self))
        behaviour->SetUseGUILayout(value);
}

// A required argument: a null or destroyed object raises the empty NullReferenceException.
bool MonoBehaviour_IsObjectMonoBehaviour(ScriptingObjectPtr obj)
{
    Object* native = ObjectArgumentMarshal<Object>(obj).GetNativeOrRaise();
    return native != nullptr && native->Is<MonoBehaviour>();
}

ScriptingStringPtr MonoBehaviour_GetScriptClassName(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = Self(self);
    return behaviour != nullptr ? ScriptingStringNew(behaviour->GetScriptReference().GetScriptClassName().c_str()) : nullptr;
}

// The invoke calls take the behaviour as a parameter; a null or destroyed one raises the empty
// NullReferenceException. Method names reach the engine as nullable C strings: a null name is a
// call registered (or matched) without a name.
void MonoBehaviour_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    StringArgumentMarshal name(methodName);
    if (MonoBehaviour* behaviour = ObjectArgumentMarshal<MonoBehaviour>(self).GetNativeOrRaise())
        InvokeDelayed(*behaviour, name.ToNullableCString(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    StringArgumentMarshal name(methodName);
    if (MonoBehaviour* behaviour = ObjectArgumentMarshal<MonoBehaviour>(self).GetNativeOrRaise())
        CancelInvoke(*behaviour, name.ToNullableCString());
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    StringArgumentMarshal name(methodName);
    MonoBehaviour* behaviour = ObjectArgumentMarshal<MonoBehaviour>(self).GetNativeOrRaise();
    return behaviour != nullptr && IsInvoking(*behaviour, name.ToNullableCString());
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    if (MonoBehaviour* behaviour = ObjectArgumentMarshal<MonoBehaviour>(self).GetNativeOrRaise())
        CancelInvokeAll(*behaviour);
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    MonoBehaviour* behaviour = ObjectArgumentMarshal<MonoBehaviour>(self).GetNativeOrRaise();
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
void Coroutine_ReleaseCoroutine(void* ptr)
{
    Coroutine::CleanupCoroutineGC(static_cast<Coroutine*>(ptr));
}

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObject(self);
}

ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type, bool applyDefaultsAndReset)
{
    return CreateScriptableObjectInstanceFromType(type, applyDefaultsAndReset);
}

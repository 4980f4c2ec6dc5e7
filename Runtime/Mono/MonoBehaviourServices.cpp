/*
 * Carries out what scripts ask of their native objects: sending messages by name, creating
 * scriptable objects and scheduling calls by method name. Script code may destroy the object being
 * worked on, so the code notes an instance ID first and looks it up again before touching the
 * object afterwards. Delayed calls are keyed by the behaviour's ID and one shared callback, with a
 * private copy of the method name as their data.
 */
#include "Runtime/Mono/MonoBehaviourServices.h"

#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/Scripting/ScriptDelayedCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Given as the source file of the SendMessage warning, so the log entry does not show this file's
// own path.
constexpr const char* kScriptingSource = "Runtime/Scripting/Scripting";

MonoBehaviour& ProduceBehaviour()
{
    return *static_cast<MonoBehaviour*>(
        Object::Produce(nullptr, &MonoBehaviour::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// What a creator does once the scriptable object has its instance.
void ResetAndAwake(MonoBehaviour& behaviour)
{
    behaviour.Reset();
    behaviour.PostReset();
    behaviour.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
}

// The object is cast unchecked; InvokeDelayed registers this callback under a behaviour's ID.
bool InvokeDelayedCallback(Object* object, void* userData)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    // A call registered without a name has no method to call.
    if (userData != nullptr && MonoBehaviour::IsInstanceAlive(behaviour.GetInstance()))
        behaviour.CallMethodByName(static_cast<const char*>(userData));
    return true;
}

// Must free with the same memory label InvokeDelayed allocates the copy with.
void FreeMethodName(void* userData)
{
    VZ_FREE(kMemScriptManager, userData);
}

// A null name matches only the calls registered without a name.
bool SameMethodName(void* callUserData, void* matchData)
{
    // Keeps null away from strcmp: two nulls match, a null and "Tick" do not.
    if (callUserData == nullptr || matchData == nullptr)
        return callUserData == matchData;
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(matchData)) == 0;
}
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive())
        return false;
    // This only warns; the message is still delivered.
    if ((GetDisallowedOperations() & kDisallowSendMessage) != 0)
        DebugStringToFile("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", kScriptingSource, __LINE__, kModeWarning, 0);
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool called = false;
    // The count is read again on each pass because a called method may add or remove components.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject.GetComponentAtIndex(i);
        // Compares the exact type, so a component of a derived class is skipped before the cast.
        if (component.GetClassType() != &MonoBehaviour::GetClassTypeStatic())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        if (!MonoBehaviour::IsInstanceAlive(instance))
            continue;
        ScriptingMethodPtr method = LazyScriptCache::FindMethod(behaviour.GetScriptReference().GetScriptClass(), methodName);
        if (method == nullptr)
            continue;
        behaviour.InvokeMethodOrCoroutineChecked(method, argument);
        called = true;
        // Checked by ID because the reference may dangle by now; the result is true since a method
        // has just run.
        if (!IsStillRegistered(gameObjectID, &gameObject))
            return true;
    }
    return called;
}

// Only a scriptable-object class resolves: an instance of any other class would reach the script
// typed as a scriptable object.
ScriptingObjectPtr CreateScriptableObjectInstanceFromType(ScriptingObjectPtr systemType, bool awake)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    ScriptingClassPtr scriptableObject = GetCoreScriptingClasses().Class(kCore_ScriptableObject);
    if (klass == nullptr || scriptableObject == nullptr || !ScriptingClassIsSubclassOfNoInterfaces(klass, scriptableObject))
        return nullptr;
    MonoBehaviour& behaviour = ProduceBehaviour();
    const InstanceID id = behaviour.GetInstanceID();
    behaviour.GetScriptReference().SetScriptByClass(behaviour, klass);
    // Assigning the class may already have ended the object, so it is looked up before it is used
    // and again before its instance is returned.
    if (awake && IsStillRegistered(id, &behaviour))
        ResetAndAwake(behaviour);
    return IsStillRegistered(id, &behaviour) ? behaviour.GetInstance() : nullptr;
}

Object* CreateScriptableObject(ScriptingObjectPtr instance)
{
    // An instance that already has its native object gets it back without a warning.
    if (Object* existing = ScriptingObjectGetCachedPtr<Object>(instance))
        return existing;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                         nameSpace,
                         nameSpace[0] != '\0' ? "." : "",
                         name,
                         name)
                      .c_str());
    MonoBehaviour& behaviour = ProduceBehaviour();
    const InstanceID id = behaviour.GetInstanceID();
    // Passes in the instance the script made with new, so that object becomes the wrapper and no
    // second one is needed.
    behaviour.GetScriptReference().RebuildInstance(behaviour, klass, instance, nullptr);
    if (IsStillRegistered(id, &behaviour))
        ResetAndAwake(behaviour);
    return FindRegisteredObject(id);
}

void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate)
{
    const ScriptDelayedCalls* delayed = GetScriptDelayedCalls();
    if (delayed == nullptr)
        return;
    char* copy = nullptr;
    if (methodName != nullptr)
    {
        // Counts the terminator: "Tick" takes 5 bytes. The copy lets the caller's string go away
        // before the call is due.
        const size_t length = std::strlen(methodName) + 1;
        copy = static_cast<char*>(VZ_MALLOC(kMemScriptManager, length));
        std::memcpy(copy, methodName, length);
    }
    // The copy goes along with the function that frees it, so this method does not free it itself.
    delayed->schedule(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeMethodName, ScriptDelayedCalls::kFrameModes, time, repeatRate);
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    // The const_cast only fits the untyped parameter; SameMethodName reads the name and does not
    // write it.
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameMethodName, const_cast<char*>(methodName));
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    // Without a matcher, the behaviour and the callback alone select the calls, whatever their
    // names.
    if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
        delayed->cancel(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvoking(MonoBehaviour& behaviour, const char* methodName)
{
    const ScriptDelayedCalls* delayed = GetScriptDelayedCalls();
    return delayed != nullptr &&
           delayed->hasPending(behaviour.GetInstanceID(), &InvokeDelayedCallback, &SameMethodName, const_cast<char*>(methodName));
}

bool IsInvokingAll(MonoBehaviour& behaviour)
{
    const ScriptDelayedCalls* delayed = GetScriptDelayedCalls();
    return delayed != nullptr && delayed->hasPending(behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

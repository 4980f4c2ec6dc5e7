#include "Runtime/Scripting/ScriptingMessages.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The receiving method of the script's class, or null when it has none that can take the argument.
ScriptingMethodPtr FindReceiver(ScriptingObjectPtr instance, const char* methodName, ScriptingObjectPtr argument)
{
    ScriptingMethodPtr method = ScriptingClassFindMethodInHierarchy(ScriptingObjectGetClass(instance), methodName, 0);
    if (method == nullptr)
        return nullptr;
    const int32_t parameterCount = ScriptingMethodGetParamCount(method);
    if (parameterCount == 0)
        return method;
    if (parameterCount != 1)
        return nullptr;
    // The runtime hands the argument over unchecked: a value of another type must not reach it.
    if (argument != nullptr)
    {
        ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method, 0);
        if (ScriptingTypeIsByRef(parameterType) ||
            !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(argument), ScriptingClassFromType(parameterType)))
            return nullptr;
    }
    return method;
}
}

bool Scripting::SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive())
        return false;
    if ((GetDisallowedOperations() & kDisallowSendMessage) != 0)
        ErrorStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());

    const ObjectScriptingHooks* hooks = GetObjectScriptingHooks();
    if (hooks == nullptr)
        return false;
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const TypeAttributeKind& scriptHosts = GetManagedObjectHostAttributeKind();
    bool received = false;
    // The list is read again after every call: a script may add or remove components.
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject.GetComponentAtIndex(i);
        if (!scriptHosts.HasAttribute(*component.GetClassType()))
            continue;
        ScriptingObjectPtr instance = hooks->getTarget(component.GetManagedWrapper());
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method = FindReceiver(instance, methodName, argument);
        if (method == nullptr)
            continue;

        ScriptingInvocation invocation(instance, method);
        invocation.m_LogContextInstanceID = component.GetInstanceID();
        if (ScriptingMethodGetParamCount(method) == 1)
            invocation.AddObject(argument);
        // Boxed: the runtime converts the argument to the parameter's own type.
        invocation.Invoke(nullptr, true);
        received = true;

        if (InstanceIDToObjectNoRead(gameObjectID, true) != &gameObject)
            return true;
    }
    return received;
}

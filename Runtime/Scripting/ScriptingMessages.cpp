#include "Runtime/Scripting/ScriptingMessages.h"

#include "Runtime/Mono/MonoBehaviourServices.h"

bool Scripting::SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    return SendMessageToGameObject(gameObject, methodName, argument);
}

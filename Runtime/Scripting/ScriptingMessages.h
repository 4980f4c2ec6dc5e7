#pragma once
// Script messages by method name for the engine's own senders (the plug-in message queue): the
// managed method of that name is called on the scripts of a game object.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class GameObject;

namespace Scripting
{
// The message by name that scripts send themselves (SendMessageToGameObject): every alive script
// component of an active game object whose script has the method receives it, the argument
// converted to the method's parameter. False for an inactive game object; otherwise whether at
// least one method was called.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
}

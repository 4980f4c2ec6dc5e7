#pragma once
// The object services scripts reach through MonoBehaviour and ScriptableObject: messages by
// name to a game object, creating scriptable objects, and a behaviour's delayed calls by method
// name. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

class GameObject;
class MonoBehaviour;
class Object;

// Calls the method of the name, with the argument, on every alive script component of an
// active game object, in component order; stops when a call destroyed the game object. True
// when at least one method was called.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// A new scriptable object of the type's class (reset and awoken when awake is set); its wrapper,
// or null when the type has no class.
ScriptingObjectPtr CreateScriptableObjectInstanceFromType(ScriptingObjectPtr systemType, bool awake);
// The native object of a scriptable object made with new: made now, with a warning, when it has
// none yet.
Object* CreateScriptableObject(ScriptingObjectPtr instance);

// Calls the parameterless method of the name after time seconds, then every repeatRate seconds
// when that is not 0. A null name registers a call without a method; the name queries below
// match it only with a null name.
void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate);
// Removes the pending calls of that name (byte-wise equal); other names stay.
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAll(MonoBehaviour& behaviour);

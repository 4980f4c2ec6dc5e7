#pragma once
// Script messages by method name: the managed method of that name is called on the scripts of a
// game object.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class GameObject;

namespace Scripting
{
// Calls the method named methodName on every script component of the game object whose script
// instance exists and whose class (or a base class) has a method of that name: with argument when
// the method takes one parameter, without when it takes none. A receiver whose parameter cannot
// hold the argument is skipped. Exceptions are logged. Stops as soon as a call destroyed the game
// object. False for an inactive game object; otherwise whether at least one script received it.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
}

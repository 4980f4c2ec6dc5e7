#pragma once
// The scripting API's destroy entries: Destroy (after a delay, behaviours disabled at once when
// the delay is not positive) and DestroyImmediate through the checked destroy.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class Object;

// Schedules the object's destruction after seconds; false when the object does not exist.
// Outside play mode it only logs that Destroy may not be used there.
bool DestroyObjectFromScript(Object* object, float seconds);
// Destroys the object at once when its hide flags allow it; the exception slot is cleared.
void DestroyObjectImmediateFromScript(Object* object, ScriptingExceptionPtr* exception);

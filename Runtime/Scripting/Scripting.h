#pragma once
// The binding of native engine objects to their managed wrappers.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class Object;

// Binds a new managed wrapper to the native object, under the object-creation lock: the wrapper
// gets the object's address as its native pointer and the object holds the wrapper strongly.
// When the object already has a live wrapper, that one is returned and the new one stays unbound;
// otherwise the new one is returned.
ScriptingObjectPtr AttachScriptingWrapper(Object* object, ScriptingObjectPtr wrapper);

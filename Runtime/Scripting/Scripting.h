#pragma once
// The binding of native engine objects to their managed wrappers, and the object services
// scripts reach through it.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

class Object;
struct ClassType;

// Binds a new managed wrapper to the native object, under the object-creation lock: the wrapper
// gets the object's address as its native pointer and the object holds the wrapper strongly.
// When the object already has a live wrapper, that one is returned and the new one stays unbound;
// otherwise the new one is returned.
ScriptingObjectPtr AttachScriptingWrapper(Object* object, ScriptingObjectPtr wrapper);

// The object's live wrapper, else a new one of the managed class of its native class (or its
// nearest base), made without constructor. Null for null, for objects whose class hosts a managed
// object (their instance, made with them, is their wrapper) and for classes without a managed
// class. Two threads asking at once get the same wrapper.
ScriptingObjectPtr ScriptingWrapperFor(Object* object);
// The wrapper of the object with the ID (loaded when persistent); null for 0 or an unknown ID.
ScriptingObjectPtr ScriptingWrapperForInstanceID(InstanceID id);

// The native class a managed class stands for: its own native namesake ("MonoBehaviour" for
// VuzadEngine.ScriptableObject), or that of its nearest base, where script classes (deriving from
// MonoBehaviour or ScriptableObject) only take script-hosting native classes and other classes
// only the others. Null for classes not derived from VuzadEngine.Object.
const ClassType* ScriptingClassToClassType(ScriptingClassPtr klass);

enum FindObjectsMode : int32_t
{
    kFindObjectsSkipHidden = 0,    // objects whose hide flags have the value-4 bit are left out
    kFindObjectsActiveInScene = 1, // also leaves out persistent objects and objects of inactive game objects
    kFindObjectsIncludeHidden = 2,
};
// The live objects of the type's class and its descendants whose wrappers are of the class, in
// instance-ID order, as an array of the class. Null, with an error report, for a type without a
// class or one not derived from VuzadEngine.Object; null after raising System.OutOfMemoryException
// when the array cannot be had.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode);
// A new array of the class holding the objects' wrappers in order; null when the runtime cannot
// make it (a body that answers it raises System.OutOfMemoryException).
ScriptingArrayPtr MakeManagedArrayOfObjects(Object* const* objects, size_t count, ScriptingClassPtr klass);

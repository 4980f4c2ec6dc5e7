#pragma once
// Test helpers of the scripting tests over engine objects: registered objects of a class and the
// core module's managed classes.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// A new registered object of the class.
template<typename T>
T& ProduceObject()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

// A class of namespace "VuzadEngine" in the core module; null when missing.
inline ScriptingClassPtr EngineClass(const char* name)
{
    return GetScriptingClassByName("VuzadEngine.CoreModule.dll", "VuzadEngine", name);
}

inline ScriptingObjectPtr TypeOf(ScriptingClassPtr klass)
{
    return ScriptingClassGetSystemTypeObject(klass);
}

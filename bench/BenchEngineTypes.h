#pragma once
// Readies the registered classes for the benchmarks that create engine objects: types initialised,
// managers resolved, message callbacks bound. Call after the classes are registered.
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeManager.h"

inline void InitializeBenchEngineTypes()
{
    GetTypeManager().InitializeAllTypes();
    GetManagerContext().ResolveManagerTypes();
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    GetTypeManager().CallInitializeClass();
    GetMessageHandler().ResolveCallbacks();
}

#pragma once
// Loading a resource by path and type and starting an unload of unused assets, for the Resources
// script calls.
#include "Runtime/BaseClasses/ScriptingTypes.h"

namespace Resources_Bindings
{
// The first object under the path whose wrapper is of the type (or derives from it), or a
// component of the type on a game object under the path; null when none. A null path is "";
// backslashes count as slashes. A failing component search goes to the slot and gives null.
ScriptingObjectPtr Load(const char* path, ScriptingObjectPtr systemType, ScriptingExceptionPtr* exception);
// Queues an unload of unused assets that scans the managed heap; its managed operation.
ScriptingObjectPtr UnloadUnusedAssets();
}

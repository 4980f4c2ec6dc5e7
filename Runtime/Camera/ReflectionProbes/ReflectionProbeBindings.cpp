// The script-callable calls of the runtime reflection system. Main thread.
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"

// The built-in system's update: the manager's, false while there is none.
bool BuiltinRuntimeReflectionSystem_BuiltinUpdate()
{
    ReflectionProbes* probes = GetReflectionProbesPtr();
    return probes != nullptr && probes->Update();
}

void ScriptableRuntimeReflectionSystemSettings_ScriptingDirtyReflectionSystemInstance()
{
    DirtyReflectionSystemInstance();
}

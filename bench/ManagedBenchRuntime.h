#pragma once
// The managed runtime as the benchmarks that call managed code start it: the runtime over the
// build's managed folder and a scripting manager with the engine assemblies and the test
// assembly, each a lookup fallback.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"

inline const char* const kBenchmarkTestAssembly = "ScriptingRuntimeTests.dll";

inline bool StartBenchmarkManagedRuntime()
{
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    MonoManager* manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("VuzadEngine.dll"));
    names.push_back(core::string("VuzadEngine.CoreModule.dll"));
    names.push_back(core::string(kBenchmarkTestAssembly));
    dynamic_array<int32_t> types(3, 2, kMemTempAlloc);
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

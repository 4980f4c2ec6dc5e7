#pragma once
// The managed runtime as the benchmarks that call managed code start it: the runtime over the
// build's managed folder and a scripting manager with the engine assemblies, the test assembly and
// any others a benchmark names, each a lookup fallback.
#include <initializer_list>
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "VzTestPaths.h"

inline const char* const kBenchmarkTestAssembly = "ScriptingRuntimeTests.dll";

inline bool StartBenchmarkManagedRuntime(std::initializer_list<const char*> moreAssemblies = {})
{
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments))
        return false;
    MonoManager* manager = new MonoManager();
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("VuzadEngine.dll"));
    names.push_back(core::string("VuzadEngine.CoreModule.dll"));
    names.push_back(core::string(kBenchmarkTestAssembly));
    for (const char* name : moreAssemblies)
        names.push_back(core::string(name));
    dynamic_array<int32_t> types(names.size(), 2, kMemTempAlloc);
    manager->SetAssemblies(names, types);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    return true;
}

#pragma once
// The engine as the benchmarks of engine objects driven from managed code start it: the start-up
// registrations, the libraries and classes, the benchmark engine types, then the managed runtime.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/ManagedBenchRuntime.h"

inline bool StartBenchmarkEngineAndManagedRuntime(std::initializer_list<const char*> moreAssemblies = {})
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    return StartBenchmarkManagedRuntime(moreAssemblies);
}

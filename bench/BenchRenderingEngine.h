#pragma once
// The start of the engine for the benchmarks that render on a memory device: static
// initialisations, the engine's and the graphics classes registered and readied, the job system
// and the global pass context.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"

inline void InitializeBenchRenderingEngine()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllGraphicsClasses();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    InitializeJobSystem();
    CreateGlobalPassContext();
}

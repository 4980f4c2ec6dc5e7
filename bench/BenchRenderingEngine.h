#pragma once
// The engine as the rendering benchmarks need it: static initialisations, every library's and
// the graphics classes registered and readied, the job system and the global pass context.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"

inline void InitializeBenchRenderingEngine()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterGfxDeviceClasses();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    InitializeJobSystem();
    CreateGlobalPassContext();
}

#pragma once
// The stored settings of one particle system as the component's node holds them (the main
// settings, then the modules by name), for the fuzz target of their reader and its seed writer.
#include <type_traits>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"

struct ParticleSystemStoredSettings
{
    static constexpr const char* kSerializedTypeName = "ParticleSystem";
    ParticleSystemReadOnlyState settings{kMemTempAlloc};
    ParticleSystemModules modules{kMemTempAlloc};
    ParticleSettingsReadProblem problem = ParticleSettingsReadProblem::kNone;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kParticleSystemSerializedVersion);
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            problem = ReadParticleSystemSettings(transfer, settings, modules);
        else
            TransferParticleSystemSettings(transfer, settings, modules);
    }
};

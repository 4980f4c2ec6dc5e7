#pragma once
// The fixed block of the 22 modules of one particle system, one instance of each class in memory
// order, switched on and off through `enabled` and never created or removed. Stored after the
// main settings inside the component's node, each module as one node whose field name and type
// name are its class name, in the stored order (which ends Trigger, Sub, Lights, Trail,
// CustomData, unlike memory). Main thread only.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/CustomDataModule.h"
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/Modules/ForceModule.h"
#include "Modules/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include "Modules/ParticleSystem/Modules/NoiseModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/RotationModule.h"
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/SizeModule.h"
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "Modules/ParticleSystem/Modules/TriggerModule.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/Modules/VelocityModule.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

// The version of the component's node, inside which the settings are stored.
inline constexpr int32_t kParticleSystemSerializedVersion = 6;

struct alignas(16) ParticleSystemModules
{
    explicit ParticleSystemModules(MemLabelId label);

    // Every module back to its defaults, in stored order.
    void ResetToDefaults();

    // Calls visit(module, name) for every module in stored order.
    template<typename Visit>
    void ForEachStored(Visit visit);

    // The binary kinds, the type tree and reference remapping: every module in stored order.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ForEachStored([&](auto& module, const char* name) { transfer.Transfer(module, name); });
    }

    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    TrailModule trail;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    CustomDataModule customData;
};

// What went wrong in a tolerant read of a system's settings (the first problem is kept).
enum class ParticleSettingsReadProblem
{
    kNone,
    kTruncated,         // the stored data ends inside a field
    kWrongType,         // a module node stored under another type that nothing converts
    kUnknownModuleName, // a stored module node whose name is no module of the block
};

// The stored settings of one system, as the component's node holds them after its base fields:
// the main settings, then the modules by name. The binary kinds, the type tree and remapping.
template<typename TransferFunction>
void TransferParticleSystemSettings(TransferFunction& transfer, ParticleSystemReadOnlyState& settings, ParticleSystemModules& modules)
{
    settings.Transfer(transfer);
    modules.Transfer(transfer);
}

// The tolerant read of the same, for the component's node (its version already declared). A
// module that is absent keeps its values; one whose data was cut off, or stored under a type
// nothing converts, goes back to its defaults and so do the ones after a cut; the post-read
// upgrades of older data follow. Returns the first problem, which the caller reports.
ParticleSettingsReadProblem ReadParticleSystemSettings(SafeBinaryRead& transfer, ParticleSystemReadOnlyState& settings,
                                                       ParticleSystemModules& modules);

// Reports a problem of ReadParticleSystemSettings once, naming the object; true when there was none.
bool ReportParticleSettingsReadProblem(ParticleSettingsReadProblem problem, const core::string& objectName, InstanceID instanceID);

// ---------------------------------------------------------------------------------------------

template<typename Visit>
void ParticleSystemModules::ForEachStored(Visit visit)
{
    visit(initial, InitialModule::kSerializedTypeName);
    visit(shape, ShapeModule::kSerializedTypeName);
    visit(emission, EmissionModule::kSerializedTypeName);
    visit(size, SizeModule::kSerializedTypeName);
    visit(rotation, RotationModule::kSerializedTypeName);
    visit(color, ColorModule::kSerializedTypeName);
    visit(uv, UVModule::kSerializedTypeName);
    visit(velocity, VelocityModule::kSerializedTypeName);
    visit(inheritVelocity, InheritVelocityModule::kSerializedTypeName);
    visit(force, ForceModule::kSerializedTypeName);
    visit(externalForces, ExternalForcesModule::kSerializedTypeName);
    visit(clampVelocity, ClampVelocityModule::kSerializedTypeName);
    visit(noise, NoiseModule::kSerializedTypeName);
    visit(sizeBySpeed, SizeBySpeedModule::kSerializedTypeName);
    visit(rotationBySpeed, RotationBySpeedModule::kSerializedTypeName);
    visit(colorBySpeed, ColorBySpeedModule::kSerializedTypeName);
    visit(collision, CollisionModule::kSerializedTypeName);
    visit(trigger, TriggerModule::kSerializedTypeName);
    visit(sub, SubModule::kSerializedTypeName);
    visit(lights, LightsModule::kSerializedTypeName);
    visit(trail, TrailModule::kSerializedTypeName);
    visit(customData, CustomDataModule::kSerializedTypeName);
}

/*
 * Builds and resets the block of particle modules, reads a system's stored settings tolerantly and
 * reports what went wrong. The read first checks the stored node names, then reads the main
 * settings, then looks up each module by name, and last moves an old inherit velocity into its own
 * module. One problem value runs through these steps and keeps the first finding. The caller
 * passes it to the report function, which turns it into one message for the object.
 */
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

// Members are built in the order the header declares them, whatever this list says, so both are
// kept alike. The stored order comes from ForEachStored instead.
ParticleSystemModules::ParticleSystemModules(MemLabelId label)
    : initial(label)
    , shape(label)
    , emission(label)
    , size(label)
    , rotation(label)
    , color(label)
    , uv(label)
    , velocity(label)
    , inheritVelocity(label)
    , force(label)
    , externalForces(label)
    , clampVelocity(label)
    , noise(label)
    , sizeBySpeed(label)
    , rotationBySpeed(label)
    , colorBySpeed(label)
    , collision(label)
    , trail(label)
    , trigger(label)
    , sub(label)
    , lights(label)
    , customData(label)
{
}

void ParticleSystemModules::ResetToDefaults()
{
    ForEachStored([](auto& module, const char*) { module.ResetToDefaults(); });
}

namespace
{
bool IsModuleName(ParticleSystemModules& modules, const char* name)
{
    bool known = false;
    // The visit cannot stop early, so a match has to stick while the remaining modules are
    // compared.
    modules.ForEachStored([&](auto&, const char* moduleName) { known = known || std::strcmp(moduleName, name) == 0; });
    return known;
}

// Module nodes are named after their type and their type ends in "Module".
bool LooksLikeModuleNode(const char* name, const char* type)
{
    static const char kSuffix[] = "Module";
    const size_t length = std::strlen(type);
    // The length test comes before the pointer arithmetic, which would otherwise start before a
    // short type name. "FooModule" has 9 characters and the suffix 6, so the comparison starts at
    // offset 3.
    return std::strcmp(name, type) == 0 && length >= sizeof(kSuffix) - 1 && std::strcmp(type + length - (sizeof(kSuffix) - 1), kSuffix) == 0;
}
}

ParticleSettingsReadProblem ReadParticleSystemSettings(SafeBinaryRead& transfer, ParticleSystemReadOnlyState& settings,
                                                       ParticleSystemModules& modules)
{
    ParticleSettingsReadProblem problem = ParticleSettingsReadProblem::kNone;
    const auto note = [&problem](ParticleSettingsReadProblem found) {
        if (problem == ParticleSettingsReadProblem::kNone)
            problem = found;
    };
    const CachedReader& reader = transfer.GetCachedReader();

    // Modules are read by name below, so a node with an unknown name would go unnoticed without
    // this scan. It runs first, so its finding wins over a later one.
    for (TypeTreeIterator child = transfer.GetCurrentStoredNode().Children(); !child.IsNull(); child = child.Next())
        if (LooksLikeModuleNode(child.Name(), child.Type()) && !IsModuleName(modules, child.Name()))
            note(ParticleSettingsReadProblem::kUnknownModuleName);

    settings.Transfer(transfer);
    bool cut = reader.IsOutOfBounds();
    if (cut)
    {
        settings.ResetToDefaults();
        note(ParticleSettingsReadProblem::kTruncated);
    }

    modules.ForEachStored([&](auto& module, const char* name) {
        if (cut)
            return;
        ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(name, name, &converter, false);
        // An absent module keeps its values, and this path leaves without EndTransfer.
        if (found == SafeBinaryRead::kNotFound)
            return;
        if (found > 0)
            module.Transfer(transfer);
        else if (converter != nullptr)
            converter(&module, transfer);
        else
        {
            module.ResetToDefaults();
            note(ParticleSettingsReadProblem::kWrongType);
        }
        transfer.EndTransfer();
        if (reader.IsOutOfBounds())
        {
            // Stops the visits to later modules, which stay as they were, while this half-read one
            // is reset.
            cut = true;
            module.ResetToDefaults();
            note(ParticleSettingsReadProblem::kTruncated);
        }
    });

    // Data of component version 1 kept the inherit velocity in the main module.
    if (transfer.IsVersionAtMost(1) && modules.initial.m_LegacyInheritVelocity > 0.0f)
    {
        // A stored 0.5 becomes an enabled module with the constant curve 0.5; a stored 0 changes
        // nothing.
        modules.inheritVelocity.SetEnabled(true);
        modules.inheritVelocity.m_Curve.Reset(kMinMaxConstant, modules.initial.m_LegacyInheritVelocity);
    }
    return problem;
}

bool ReportParticleSettingsReadProblem(ParticleSettingsReadProblem problem, const core::string& objectName, InstanceID instanceID)
{
    const char* what = nullptr;
    switch (problem)
    {
        // Leaves before the report, so the message is built with a text set by one of the other
        // cases.
        case ParticleSettingsReadProblem::kNone: return true;
        case ParticleSettingsReadProblem::kTruncated: what = "its stored data ends early"; break;
        case ParticleSettingsReadProblem::kWrongType: what = "a module is stored with another type"; break;
        case ParticleSettingsReadProblem::kUnknownModuleName: what = "it names an unknown module"; break;
    }
    VZ_REPORT_OBJECT(
        kModeError, instanceID, "The particle system '%s' could not be read completely (%s); the rest keeps its defaults.", objectName.c_str(), what);
    return false;
}

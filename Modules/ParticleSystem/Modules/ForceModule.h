#pragma once
// The force over lifetime module: a force vector over each particle's normalised age (or random
// per particle, or per step), in the emitter's local space or in world space, added as
// force · dt to velocity every step; its closed form for regenerated particles and the bounds of
// the displacement it can cause.
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ForceModule";
    static constexpr uint32_t kRandomSalt = 306581307u;

    explicit ForceModule(MemLabelId label);
    // The defaults; the random streams are left as they are.
    void ResetToDefaults() override;

    // velocity += dt · M · F for [from, to), dt per lane of a block.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
                size_t to, const float deltaTime[4]);
    // position and velocity of every particle gain what the force produced since its birth.
    void ApplyClosedForm(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box holding every displacement the force can cause within lifetime seconds.
    void DisplacementBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float lifetime) const;
    // The four streams seeded with randomSeed + 367 · i.
    void SeedRandom(const ParticleSystemReadOnlyState& settings);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
    bool m_RandomizePerFrame = false;
    ParticleRandomStreams m_Random;
};

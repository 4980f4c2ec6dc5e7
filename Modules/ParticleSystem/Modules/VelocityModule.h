#pragma once
// The velocity over lifetime module: a linear velocity over each particle's age (in the
// emitter's local space or in world space), an orbit about an offset centre with a radial push,
// and a per-particle speed modifier that scales the particle's movement in a step. It adds to
// animatedVelocity and writes speedModifier; the closed form adds the linear displacement to
// position. A particle's own velocity is never changed.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class ParticleSystemReadOnlyState;
struct ParticleSystemState;

class VelocityModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "VelocityModule";
    static constexpr uint32_t kSpeedModifierSalt = 0xBA821F34u;
    static constexpr uint32_t kLinearSalt = 0xE0FBD834u;

    explicit VelocityModule(MemLabelId label);
    void ResetToDefaults() override;

    // The stepping update of [first, end) with the step of each lane of a block.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t first,
                size_t end, const float deltaTime[4]) const;
    // The closed form of the linear velocity for every particle.
    void UpdateProcedural(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box of positions the linear velocity can add within the lifetime T.
    void GetDisplacementBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float lifetime) const;
    // Whether the particles need a speedModifier array (anything but the constant 1).
    bool NeedsSpeedModifier() const { return m_SpeedModifier.GetMode() != kMinMaxConstant || m_SpeedModifier.GetScalar() != 1.0f; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_OrbitalX, "orbitalX");
        transfer.Transfer(m_OrbitalY, "orbitalY");
        transfer.Transfer(m_OrbitalZ, "orbitalZ");
        transfer.Transfer(m_OrbitalOffsetX, "orbitalOffsetX");
        transfer.Transfer(m_OrbitalOffsetY, "orbitalOffsetY");
        transfer.Transfer(m_OrbitalOffsetZ, "orbitalOffsetZ");
        transfer.Transfer(m_Radial, "radial");
        transfer.Transfer(m_SpeedModifier, "speedModifier");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_OrbitalX;
    MinMaxCurve m_OrbitalY;
    MinMaxCurve m_OrbitalZ;
    MinMaxCurve m_OrbitalOffsetX;
    MinMaxCurve m_OrbitalOffsetY;
    MinMaxCurve m_OrbitalOffsetZ;
    MinMaxCurve m_Radial;
    MinMaxCurve m_SpeedModifier;
    bool m_InWorldSpace = false;

private:
    bool LinearModesDiffer(int line) const;
};

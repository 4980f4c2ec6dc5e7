#pragma once
// The inherit-velocity module's settings: the mode (0 initial, 1 current; a positive stored
// value is 1) and the multiplier curve, whose scalars stay within [-100000, 100000].
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemReadOnlyState;
struct ParticleSystemState;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "InheritVelocityModule";
    static constexpr float kCurveLimit = 100000.0f;

    // The per-particle random constant of the multiplier.
    static constexpr uint32_t kRandomSalt = 3401255u;

    explicit InheritVelocityModule(MemLabelId label);
    void ResetToDefaults() override;

    // animatedVelocity += v · k for [from, to) in world simulation space: v the emitter's
    // current velocity (mode 1) or the particle's velocity at birth (mode 0 with a curve).
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
                size_t to) const;
    // The inheritance at birth in initial mode: with a constant multiplier velocity gains the
    // emitter velocity times it, with a curve initialVelocity keeps the emitter velocity.
    void ApplyAtBirth(ParticleSystemParticles& particles, size_t from, size_t to, const Vector3f& emitterVelocity) const;
    bool UsesInitialVelocity() const { return m_Mode == 0 && (m_Curve.GetMode() == kMinMaxCurve || m_Curve.GetMode() == kMinMaxTwoCurves); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Mode, "m_Mode");
        m_Mode = m_Mode > 0 ? 1 : 0;
        transfer.Transfer(m_Curve, "m_Curve");
        ClampCurve(m_Curve, -kCurveLimit, kCurveLimit);
    }

    int32_t m_Mode;
    MinMaxCurve m_Curve;
};

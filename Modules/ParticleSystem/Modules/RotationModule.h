#pragma once
// The rotation over lifetime module: an angular velocity over each particle's normalised age,
// added to rotationalSpeed every step (about z, or about x, y and z with separate axes), signed by
// the particle's random rotation direction. In closed form it adds the angle the angular velocity
// has turned since birth to rotation.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

class RotationModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "RotationModule";
    static constexpr uint32_t kDirectionSalt = 4281053604u;
    static constexpr uint32_t kBlendSalt = 1793934638u;
    static constexpr float kDefaultSpeed = 0.7853982f; // pi/4 radians per second

    explicit RotationModule(MemLabelId label);
    void ResetToDefaults() override;

    // rotationalSpeed += w · sign for [from, to); nothing without rotationalSpeed arrays.
    void Update(ParticleSystemParticles& particles, float flipProbability, size_t from, size_t to) const;
    // rotation += lifetime · (integral of w up to the age) · sign for every particle.
    void UpdateProcedural(ParticleSystemParticles& particles, float flipProbability) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Curve;
    bool m_SeparateAxes = false;
};

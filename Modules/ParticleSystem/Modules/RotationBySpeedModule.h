#pragma once
// The rotation by speed module: an angular velocity from a curve of each particle's speed mapped
// into [0, 1] through a speed range, added to rotationalSpeed every step (about z, or about x, y
// and z with separate axes) with the sign of the particle's random rotation direction.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector2.h"

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "RotationBySpeedModule";
    static constexpr uint32_t kBlendSalt = 3737431713u;
    static constexpr uint32_t kDirectionSalt = 4281053604u;

    explicit RotationBySpeedModule(MemLabelId label);
    void ResetToDefaults() override;

    // rotationalSpeed += sign · v for [from, to); nothing without rotationalSpeed arrays.
    void Update(ParticleSystemParticles& particles, float directionThreshold, size_t from, size_t to) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(m_Range, "range");
        m_Range.x = m_Range.x <= 0.0f ? 0.0f : m_Range.x;
        m_Range.y = m_Range.y <= 0.0f ? 0.0f : m_Range.y;
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Curve;
    Vector2f m_Range = Vector2f(0.0f, 1.0f);
    bool m_SeparateAxes = false;
};

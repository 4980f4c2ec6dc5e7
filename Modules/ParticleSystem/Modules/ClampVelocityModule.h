#pragma once
// The limit velocity module: pulls particles above a speed limit (of the whole velocity, or per
// axis in local or world space) towards it by a dampen fraction independent of the frame rate,
// then applies drag that may grow with the particle's size and its speed squared. Drag slows a
// particle at most to rest, never reverses it. Writes only velocity.
#include <utility>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

class ParticleSystemReadOnlyState;
struct ParticleSystemState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ClampVelocityModule";
    static constexpr uint32_t kLimitSalt = 322376503u;
    static constexpr uint32_t kDragSalt = 2792948374u;
    static constexpr float kMaxDrag = 100000.0f;

    explicit ClampVelocityModule(MemLabelId label);
    void ResetToDefaults() override;

    // The limit, then drag, for [from, to); deltaTime holds the step of each lane of a block.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t from,
                size_t to, const float deltaTime[4]) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        for (auto [curve, name] : {std::pair{&m_X, "x"}, std::pair{&m_Y, "y"}, std::pair{&m_Z, "z"}, std::pair{&m_Magnitude, "magnitude"}})
        {
            transfer.Transfer(*curve, name);
            ClampCurveNonNegative(*curve);
        }
        transfer.Transfer(m_SeparateAxis, "separateAxis");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_MultiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(m_MultiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        TransferClamped01(transfer, m_Dampen, "dampen");
        transfer.Transfer(m_Drag, "drag");
        ClampCurve(m_Drag, 0.0f, kMaxDrag);
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_Magnitude;
    MinMaxCurve m_Drag;
    bool m_InWorldSpace = false;
    bool m_SeparateAxis = false;
    bool m_MultiplyDragByParticleSize = true;
    bool m_MultiplyDragByParticleVelocity = true;
    float m_Dampen = 0.0f;

private:
    // A limit's scalar and minScalar: values at or below 0 (and NaN) become 0.
    static void ClampCurveNonNegative(MinMaxCurve& curve)
    {
        if (!(curve.GetScalar() > 0.0f))
            curve.SetScalar(0.0f);
        if (!(curve.GetMinScalar() > 0.0f))
            curve.SetMinScalar(0.0f);
    }
};

#pragma once
// The inherit-velocity module's settings: the mode (0 initial, 1 current; a positive stored
// value is 1) and the multiplier curve, whose scalars stay within [-100000, 100000].
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class InheritVelocityModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "InheritVelocityModule";
    static constexpr float kCurveLimit = 100000.0f;

    explicit InheritVelocityModule(MemLabelId label);
    void ResetToDefaults() override;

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

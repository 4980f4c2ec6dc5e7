#pragma once
// What every holder of particle settings shares: the reset to defaults, and for modules the
// `enabled` switch that is the first field of every module node ("enabled", then alignment).
#include <algorithm>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/Utilities/BitField.h"

class IParticleSystemProperties
{
public:
    virtual ~IParticleSystemProperties() = default;
    virtual void ResetToDefaults() = 0;
};

class ParticleSystemModule : public IParticleSystemProperties
{
public:
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

protected:
    template<typename TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

    bool m_Enabled = false;
};

// A curve member's clamp after its transfer: scalar into [lo, hi], the optimisation step, then
// minScalar into the same range. A stored NaN reads as the bound nearest to 0, so that no NaN
// setting reaches a particle.
inline float ClampSetting(float value, float lo, float hi)
{
    if (value != value)
        return std::clamp(0.0f, lo, hi);
    return std::clamp(value, lo, hi);
}

inline void ClampCurve(MinMaxCurve& curve, float lo, float hi)
{
    curve.SetScalar(ClampSetting(curve.GetScalar(), lo, hi));
    curve.SetMinScalar(ClampSetting(curve.GetMinScalar(), lo, hi));
}

// Range-clamping transfers of one 4-byte value: the value is transferred as it is, then the
// member is clamped in place (in the writer as well as in the readers).
template<typename TransferFunction>
void TransferClampedNonNegative(TransferFunction& transfer, int32_t& value, const char* name)
{
    transfer.Transfer(value, name);
    value = std::max(value, 0);
}

template<typename TransferFunction>
void TransferClampedMinimum(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    if (!(value >= 0.0001f))
        value = 0.0001f;
}

template<typename TransferFunction>
void TransferClamped01(TransferFunction& transfer, float& value, const char* name)
{
    transfer.Transfer(value, name);
    if (!(value >= 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
}

// A layer-mask member of a module ("BitField", version 2, "m_Bits" with meta flags 0x400001).
// Data of version 1 that has bit 5 set reads with bits 16 to 31 set as well.
struct ParticleBitField
{
    static constexpr const char* kSerializedTypeName = "BitField";
    static constexpr int32_t kSerializedVersion = 2;

    BitField& bits;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        transfer.Transfer(bits.m_Bits, "m_Bits", 0x400001);
        if constexpr (requires { transfer.IsVersionAtMost(1); })
        {
            if (transfer.IsVersion(1) && (bits.m_Bits & 0x20u) != 0)
                bits.m_Bits |= 0xFFFF0000u;
        }
    }
};

template<typename TransferFunction>
void TransferParticleBitField(TransferFunction& transfer, BitField& bits, const char* name)
{
    ParticleBitField field{bits};
    transfer.Transfer(field, name);
}

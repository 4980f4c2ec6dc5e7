#pragma once
// The colour by speed module: every particle's colour multiplied by the gradient at its speed
// mapped into [0, 1] through a speed range. It changes no particle data: it works on a colour
// buffer of all particles (four at a time, nearest-rounded 8-bit products) or on one record
// (true square root, (c · (g + 1)) >> 8).
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector2.h"

struct ParticleSystemParticleRecord;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ColorBySpeedModule";
    static constexpr uint32_t kRandomSalt = 0x40EB95E4u;

    explicit ColorBySpeedModule(MemLabelId label);
    void ResetToDefaults() override;

    // colors[0 .. count rounded up to 4) times the gradient colour at each particle's speed.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    void UpdateOneParticle(const ParticleSystemParticleRecord& record, ColorRGBA32& color) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Gradient, "gradient");
        transfer.Transfer(m_Range, "range", 0x200000);
        // Raised to at least 0; a NaN stays NaN (the speed mapping then clamps every position).
        m_Range.x = m_Range.x < 0.0f ? 0.0f : m_Range.x;
        m_Range.y = m_Range.y < 0.0f ? 0.0f : m_Range.y;
    }

    MinMaxGradient m_Gradient;
    Vector2f m_Range = Vector2f(0.0f, 1.0f);
};

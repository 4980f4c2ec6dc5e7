#pragma once
// The colour over lifetime module: every particle's colour multiplied by a colour that changes
// with its age (a colour, a gradient, two colours or two gradients picked by a per-particle
// random number, or a random point of a gradient). It changes no particle data: it applies when
// colours are produced, to a buffer of all particles or to one particle record.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

struct ParticleSystemParticleRecord;

class ColorModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ColorModule";

    explicit ColorModule(MemLabelId label);
    void ResetToDefaults() override;

    // colors (one per particle, whole blocks of four, holding the start colours) multiplied by the
    // gradient at each particle's age; the kernel is chosen once from the modes.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // One record's colour: each channel c becomes (c · (g + 1)) >> 8.
    void EvaluateParticleColor(const ParticleSystemParticleRecord& record, ColorRGBA32& color) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Gradient, "gradient");
    }

    MinMaxGradient m_Gradient;
};

// (c · (g + 1)) >> 8 per channel: the product of the one-particle forms.
ColorRGBA32 MultiplyColorsOneParticle(ColorRGBA32 c, ColorRGBA32 g);

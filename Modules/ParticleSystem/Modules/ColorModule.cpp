/*
 * Multiplies particle colours by the module's gradient, either a whole buffer through the kernels
 * or one record with scalar arithmetic.
 */
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

ColorModule::ColorModule(MemLabelId label)
    : m_Gradient(label)
{
    ResetToDefaults();
}

void ColorModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Gradient.Reset(kMinMaxGradientGradient);
}

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    ColorKernel::Apply(particles, colors, m_Gradient);
}

void ColorModule::EvaluateParticleColor(const ParticleSystemParticleRecord& record, ColorRGBA32& color) const
{
    // A zero start lifetime counts as age 0, which avoids the division; 4 seconds with 1 remaining
    // gives 0.75.
    const float t = record.startLifetime != 0.0f ? (record.startLifetime - record.remainingLifetime) / record.startLifetime : 0.0f;
    const float r = SeedRandom01(record.randomSeed, kColorRandomSalt);
    color = MultiplyColorsOneParticle(color, m_Gradient.Evaluate(t, r));
}

ColorRGBA32 MultiplyColorsOneParticle(ColorRGBA32 c, ColorRGBA32 g)
{
    // Adding 1 makes 255 neutral, since (a * 256) >> 8 is a; 3 by 128 gives 387 >> 8 = 1.
    const auto channel = [](uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * (b + 1u)) >> 8); };
    return ColorRGBA32(channel(c.r, g.r), channel(c.g, g.g), channel(c.b, g.b), channel(c.a, g.a));
}

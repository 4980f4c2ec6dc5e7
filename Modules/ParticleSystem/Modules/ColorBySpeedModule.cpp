/*
 * Tints particle colours by how fast each particle moves, either over a whole colour buffer or for
 * one record. Update turns the range into a scale and offset, bakes the gradients into tables,
 * picks a loop body once by gradient mode, and lets ForEachSpeedBlock multiply the result into the
 * buffer. UpdateOneParticle does the same steps in scalar code and takes its random number from
 * the record's seed with the same salt. Neither looks at m_Enabled, so that decision stays with
 * the caller.
 */
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"

using namespace particle_simd;

// ResetToDefaults is virtual, but during construction the call reaches this class's version, after
// m_Gradient has been built with the label.
ColorBySpeedModule::ColorBySpeedModule(MemLabelId label)
    : m_Gradient(label)
{
    ResetToDefaults();
}

void ColorBySpeedModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Range = Vector2f(0.0f, 1.0f);
    m_Gradient.Reset(kMinMaxGradientGradient);
}

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Runs evaluate(t, r, out) for every block of four with the speed positions (and, with random,
// the random numbers) and multiplies the buffer.
template<bool Random, typename Evaluate>
void ForEachSpeedBlock(const ParticleSystemParticles& particles, ColorRGBA32* colors, float scale, float offset, Evaluate evaluate)
{
    // The loop covers the rounded-up count, so lanes past the last particle are computed and their
    // colours multiplied like the rest; the particle arrays and the buffer have to reach that far.
    const size_t end = RoundUpToMultiple(particles.GetCount(), ParticleSystemParticles::kBlock);
    const uint32_t* seeds = particles.m_RandomSeed.data();
    for (size_t i = 0; i < end; i += 4)
    {
        alignas(16) float t[4];
        alignas(16) float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        _mm_store_ps(t, RemapSpeed4(Speed4(particles, i), scale, offset));
        // Without Random the seeds are not read and r stays zero. With it the number depends only
        // on seed and salt, so a particle keeps its pick from one call to the next instead of
        // flickering.
        if constexpr (Random)
            _mm_store_ps(r, SeedRandom01x4(LoadSeeds4(seeds + i), ColorBySpeedModule::kRandomSalt));
        alignas(16) ColorRGBA32 value[4];
        evaluate(t, r, value);
        for (int lane = 0; lane < 4; ++lane)
            colors[i + lane] = MultiplyColors(colors[i + lane], value[lane]);
    }
}

// The generic row: one colour, two colours by r, or the max gradient at time r (modes 4 and up).
ColorRGBA32 GenericColor(const MinMaxGradient& value, float r)
{
    switch (value.GetMode())
    {
        case kMinMaxGradientColor: return ColorRGBA32(value.m_MaxColor);
        case kMinMaxGradientTwoColors: return ColorRGBA32(value.m_MinColor + (value.m_MaxColor - value.m_MinColor) * r);
        default:
        {
            // A missing max gradient is replaced by a default-constructed one rather than
            // dereferenced.
            const Gradient fallback;
            return EvaluateGradient(value.GetMaxGradient() != nullptr ? *value.GetMaxGradient() : fallback, r);
        }
    }
}
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    if (particles.GetCount() == 0)
        return;
    float scale, offset;
    RangeToScaleOffset(m_Range, scale, offset);
    BakedGradient tables[2];
    m_Gradient.BuildTables(tables);
    // Any mode other than blend counts as fixed; a null gradient counts as blended.
    const auto fixed = [](const Gradient* gradient) { return gradient != nullptr && gradient->m_Mode != kGradientModeBlend; };
    switch (m_Gradient.GetMode())
    {
        case kMinMaxGradientGradient:
            if (fixed(m_Gradient.GetMaxGradient()))
                ForEachSpeedBlock<false>(particles, colors, scale, offset, [&](const float* t, const float*, ColorRGBA32* out) {
                    for (int lane = 0; lane < 4; ++lane)
                        out[lane] = EvaluateTableFixed(tables[0], t[lane]);
                });
            else
                ForEachSpeedBlock<false>(particles, colors, scale, offset, [&](const float* t, const float*, ColorRGBA32* out) {
                    for (int lane = 0; lane < 4; ++lane)
                        out[lane] = EvaluateTableBlend(tables[0], t[lane]);
                });
            return;
        case kMinMaxGradientTwoGradients:
        {
            // tables[0] belongs to the max gradient and tables[1] to the min one. Each gradient
            // has its own mode, so the four combinations are told apart here once, outside the
            // particle loop.
            const bool minFixed = fixed(m_Gradient.GetMinGradient());
            const bool maxFixed = fixed(m_Gradient.GetMaxGradient());
            if (minFixed && maxFixed)
                ForEachSpeedBlock<true>(particles, colors, scale, offset, [&](const float* t, const float* r, ColorRGBA32* out) {
                    // The mix weight is cut, not rounded, to an integer, so r = 0.5 gives 127.
                    for (int lane = 0; lane < 4; ++lane)
                        out[lane] =
                            MixColors(EvaluateTableFixed(tables[1], t[lane]), EvaluateTableFixed(tables[0], t[lane]), int32_t(r[lane] * 255.0f));
                });
            else if (minFixed)
                ForEachSpeedBlock<true>(particles, colors, scale, offset, [&](const float* t, const float* r, ColorRGBA32* out) {
                    TwoGradientEvaluator::FixedBlend(tables, t, r, out);
                });
            else if (maxFixed)
                ForEachSpeedBlock<true>(particles, colors, scale, offset, [&](const float* t, const float* r, ColorRGBA32* out) {
                    TwoGradientEvaluator::BlendFixed(tables, t, r, out);
                });
            else
                ForEachSpeedBlock<true>(particles, colors, scale, offset, [&](const float* t, const float* r, ColorRGBA32* out) {
                    TwoGradientEvaluator::BlendBlend(tables, t, r, out);
                });
            return;
        }
        default:
            // Speed has no effect in these modes: the colour is constant or depends on r alone.
            ForEachSpeedBlock<true>(particles, colors, scale, offset, [&](const float*, const float* r, ColorRGBA32* out) {
                for (int lane = 0; lane < 4; ++lane)
                    out[lane] = GenericColor(m_Gradient, r[lane]);
            });
            return;
    }
}

void ColorBySpeedModule::UpdateOneParticle(const ParticleSystemParticleRecord& record, ColorRGBA32& color) const
{
    float scale, offset;
    RangeToScaleOffset(m_Range, scale, offset);
    // The velocities are added before the length is taken, so opposite ones cancel; (3, 0, 0) and
    // (0, 4, 0) give speed 5.
    const Vector3f v = record.velocity + record.animatedVelocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float position = std::min(std::max(offset + scale * speed, 0.0f), 1.0f);
    // A NaN passes through std::max and std::min in this argument order because its comparisons
    // are false. Only a NaN differs from itself, so this test sends it to position 0.
    const float t = position == position ? position : 0.0f;
    const float r = SeedRandom01(record.randomSeed, kRandomSalt);
    color = MultiplyColorsOneParticle(color, m_Gradient.Evaluate(t, r));
}

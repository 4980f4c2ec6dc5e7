/*
 * Fills the custom data streams of the particles from curves or colours, four particles at a time.
 * For each stream Update picks the path by its mode: vector streams go component by component
 * through FillVector, which selects a loop specialised for the curve's form, and colour streams go
 * through FillColor. Random numbers come from the particle's seed and a key that differs by
 * stream, and for vectors by component too, so repeated calls give a particle the same choices
 * without storing them.
 */
#include "Modules/ParticleSystem/Modules/CustomDataModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kColorKey = 1940387770u;  // minus the stream
// Colour keys count down from their base and vector keys count up, so the ten keys never meet:
// colours use ...770 and ...769, vectors ...771 to ...778.
constexpr uint32_t kVectorKey = 1940387771u; // plus 4 × stream + component

using particle_simd::CurveForm;

// The form is a template argument, so the choice between evaluators is made at compile time and
// not once per block.
template<CurveForm Form>
void FillComponent(const MinMaxCurve& curve, const ParticleSystemParticles& p, float* out, size_t from, size_t to, uint32_t key)
{
    // Filled once before the loop, and only for the polynomial forms; the others leave it zeroed
    // and unread.
    TwoSegmentMinMaxCurve polynomials{};
    if constexpr (Form == CurveForm::kPolynomial || Form == CurveForm::kTwoPolynomials)
        curve.FillTwoSegment(polynomials);
    const __m128 ageScale = _mm_set1_ps(0.01f);
    // The loads and stores are unaligned, so from need not be a multiple of four. Each pass
    // touches four whole elements: from 9 to 12 covers 9, 10, 11 and 12, so the arrays need room
    // for up to three elements beyond the end.
    for (size_t i = from; i < to; i += 4)
    {
        const __m128 t = _mm_mul_ps(_mm_loadu_ps(&p.m_AgePercent[i]), ageScale);
        const __m128i seeds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&p.m_RandomSeed[i]));
        __m128 value;
        // Two constants depend on the seed alone, so the value stays put as the particle ages.
        if constexpr (Form == CurveForm::kTwoConstants)
            value = particle_simd::EvaluateTwoConstants4(curve, particle_simd::SeedRandom01x4(seeds, key));
        else if constexpr (Form == CurveForm::kPolynomial)
            value = particle_simd::EvaluatePolynomial4(polynomials.max, t);
        else if constexpr (Form == CurveForm::kTwoPolynomials)
            value = particle_simd::EvaluateTwoPolynomials4(polynomials, t, particle_simd::SeedRandom01x4(seeds, key));
        else
            value = particle_simd::EvaluateKeyCurve4(curve, t, particle_simd::SeedRandom01x4(seeds, key));
        _mm_storeu_ps(out + i, value);
    }
}

void FillVector(const MinMaxCurve& curve, const ParticleSystemParticles& p, float* out, size_t from, size_t to, uint32_t key)
{
    switch (particle_simd::ChooseCurveForm(curve))
    {
        // A constant needs neither age nor seed, so it skips the particle reads and writes exactly
        // the range.
        case CurveForm::kConstant: std::fill(out + from, out + to, curve.GetScalar()); break;
        case CurveForm::kTwoConstants: FillComponent<CurveForm::kTwoConstants>(curve, p, out, from, to, key); break;
        case CurveForm::kPolynomial: FillComponent<CurveForm::kPolynomial>(curve, p, out, from, to, key); break;
        case CurveForm::kTwoPolynomials: FillComponent<CurveForm::kTwoPolynomials>(curve, p, out, from, to, key); break;
        case CurveForm::kKeyCurve: FillComponent<CurveForm::kKeyCurve>(curve, p, out, from, to, key); break;
    }
}

// Four gradient colours as floats, unquantised (the gradient's own blend or fixed mode).
inline void GradientColors(const Gradient* gradient, const float times[4], float out[4][4])
{
    // A missing gradient counts as opaque white.
    ColorRGBAf colors[4];
    if (gradient != nullptr)
        gradient->EvaluateFour(times, colors);
    else
        std::fill(colors, colors + 4, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            out[k][c] = colors[k][c];
}

// The four arrays of one stream.
struct FloatArray4
{
    float* c[4];
};

// Each particle draws one random number for all four channels, so a two-colour result lies on the
// line between the colours instead of mixing channels independently.
void FillColor(const MinMaxGradient& color, ParticleSystemParticles& p, FloatArray4& streams, uint32_t key)
{
    // Rounding up fills whole blocks: 9 particles write 12 elements, and the ages and seeds of the
    // padding are read too.
    const size_t count = RoundUpToMultiple(p.GetCount(), 4);
    const uint16_t mode = color.GetMode();
    const float maxColor[4] = {color.m_MaxColor.r, color.m_MaxColor.g, color.m_MaxColor.b, color.m_MaxColor.a};
    const float minColor[4] = {color.m_MinColor.r, color.m_MinColor.g, color.m_MinColor.b, color.m_MinColor.a};
    for (size_t i = 0; i < count; i += 4)
    {
        float times[4], randoms[4], out[4][4];
        for (int k = 0; k < 4; ++k)
        {
            times[k] = p.m_AgePercent[i + k] * 0.01f;
            randoms[k] = SeedRandom01(p.m_RandomSeed[i + k], key);
        }
        switch (mode)
        {
            case kMinMaxGradientColor:
                for (int k = 0; k < 4; ++k)
                    std::copy(maxColor, maxColor + 4, out[k]);
                break;
            case kMinMaxGradientGradient: GradientColors(color.GetMaxGradient(), times, out); break;
            case kMinMaxGradientTwoColors:
                // Linear blend by the random number: 0.2 to 1.0 at 0.25 gives 0.4.
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 4; ++c)
                        out[k][c] = minColor[c] + randoms[k] * (maxColor[c] - minColor[c]);
                break;
            case kMinMaxGradientTwoGradients:
            {
                float lo[4][4];
                // The maximum goes straight into out, which the blend then reads and overwrites in
                // place; only the minimum needs a separate buffer.
                GradientColors(color.GetMinGradient(), times, lo);
                GradientColors(color.GetMaxGradient(), times, out);
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 4; ++c)
                        out[k][c] = lo[k][c] + randoms[k] * (out[k][c] - lo[k][c]);
                break;
            }
            default: // a random point of the gradient
                // The random numbers stand in for the ages, so the colour stays the same for the
                // particle's whole life.
                GradientColors(color.GetMaxGradient(), randoms, out);
                break;
        }
        // Turns four colours per particle into the streams' layout of one array per channel.
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                streams.c[c][i + k] = out[k][c];
    }
}
}

CustomDataModule::CustomDataModule(MemLabelId label)
    : m_Vectors{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
                {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}}
    , m_Colors{MinMaxGradient(label), MinMaxGradient(label)}
{
    ResetToDefaults();
}

void CustomDataModule::ResetToDefaults()
{
    m_Enabled = false;
    for (int s = 0; s < kStreamCount; ++s)
    {
        // Both streams start off but with all four components counted, so switching one to vector
        // mode alone writes zeros.
        m_Mode[s] = kDisabled;
        m_VectorComponentCount[s] = 4;
        m_Colors[s].Reset(kMinMaxGradientColor);
        for (MinMaxCurve& curve : m_Vectors[s])
            curve.Reset(kMinMaxConstant, 0.0f);
    }
}

void CustomDataModule::Update(ParticleSystemParticles& particles, size_t from, size_t to) const
{
    for (int s = 0; s < kStreamCount; ++s)
    {
        // A stream needs both a mode and arrays kept by the particles; without the second test the
        // pointers below could refer to arrays that were not sized.
        if (m_Mode[s] == kDisabled || !particles.m_UsesCustomData[s])
            continue;
        FloatArray4 streams{{particles.m_CustomData[s][0].data(),
                             particles.m_CustomData[s][1].data(),
                             particles.m_CustomData[s][2].data(),
                             particles.m_CustomData[s][3].data()}};
        // Handled before the range test because colours change with age: even an empty range
        // refreshes every particle.
        if (m_Mode[s] == kColor)
        {
            FillColor(m_Colors[s], particles, streams, kColorKey - uint32_t(s));
            continue;
        }
        if (to <= from)
            continue;
        // The end is rounded to a whole block, so 10 becomes 12.
        const size_t blockEnd = RoundUpToMultiple(to, 4);
        // The second bound protects the arrays when the public count was set directly and not
        // clamped by Transfer. Components from the count upward keep their old contents.
        for (int c = 0; c < m_VectorComponentCount[s] && c < kComponentCount; ++c)
            FillVector(m_Vectors[s][c], particles, streams.c[c], from, blockEnd, kVectorKey + uint32_t(4 * s + c));
    }
}

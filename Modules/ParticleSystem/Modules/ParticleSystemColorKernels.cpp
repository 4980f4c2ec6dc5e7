/*
 * Multiplies a buffer of particle colours in place by a colour value taken at each particle's age.
 * Apply bakes the value's gradients into tables and picks a kernel from the value mode and the
 * gradient modes. The kernels share ForEachBlock, which turns ages into times, draws randoms where
 * needed, has an evaluator fill four colours and multiplies them into the buffer.
 * ApplyColorToOneParticle follows the same rules for a single colour, with tables its caller has
 * built. The scalar and SSE versions of the lerp and the product must stay in step, or the two
 * routes give different bytes.
 */
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include <smmintrin.h>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveForms.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// The order of the comparisons sends NaN to 0, since x > 0 is false for it.
float Clamp01(float x)
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// f is a weight in 256ths from 0 to 255, so a full 256 never occurs. A rise of more than 128
// therefore ends one short of b: 0 to 255 at f = 255 gives (65025 + 128) >> 8 = 254.
uint8_t LerpChannel(uint8_t a, uint8_t b, int32_t f)
{
    // The difference has to be signed, because channels may fall as well as rise. The shift then
    // rounds towards minus infinity: 255 to 0 at f = 255 gives 255 - 254 = 1.
    const int32_t difference = static_cast<int32_t>(b) - static_cast<int32_t>(a);
    return static_cast<uint8_t>(static_cast<int32_t>(a) + ((difference * f + 128) >> 8));
}

// Needs j >= 1, since segment j runs from entry j - 1 to entry j. A time before the segment is
// clamped to its start and gives the first colour unchanged.
ColorRGBA32 LerpSegment(const BakedGradient& table, int j, float t)
{
    const float scaled = Clamp01(t - table.times[j - 1]) * table.inverseDeltas[j] * 255.0f;
    // Truncates, so t = 0.5 in a segment from 0 to 1 gives 127.5 and then 127. Anything not below
    // 255, NaN included, becomes 255, which keeps the cast in range.
    const int32_t f = scaled < 255.0f ? static_cast<int32_t>(scaled) : 255;
    const ColorRGBA32 a = table.colors[j - 1];
    const ColorRGBA32 b = table.colors[j];
    return ColorRGBA32(LerpChannel(a.r, b.r, f), LerpChannel(a.g, b.g, f), LerpChannel(a.b, b.b, f), LerpChannel(a.a, b.a, f));
}

// The products of four packed colours, each channel ((x + (x >> 8)) >> 8) with x = a·b + 128.
__m128i MultiplyFour(__m128i a, __m128i b)
{
    // Bytes are widened to 16 bits with zeros. The largest sum, 255 * 255 + 128 = 65153 plus its
    // own high byte 254, is 65407 and still fits, provided that the shifts stay logical.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const auto product = [&](__m128i x, __m128i y) {
        const __m128i p = _mm_add_epi16(_mm_mullo_epi16(x, y), half);
        return _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_epi16(p, 8)), 8);
    };
    const __m128i low = product(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = product(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    // Each product is at most 255, so the saturating pack changes nothing.
    return _mm_packus_epi16(low, high);
}

// Runs evaluate(times, randoms, out) for every block of four and multiplies the buffer; without
// Random the randoms are not drawn (the kernel reads none).
template<bool Random = true, typename Evaluate>
void ForEachBlock(const ParticleSystemParticles& particles, ColorRGBA32* colors, Evaluate evaluate)
{
    // Whole blocks are processed, so five particles read eight ages and update eight colours. The
    // particle arrays and the colour buffer must both extend to the rounded count.
    const size_t end = RoundUpToMultiple(particles.GetCount(), ParticleSystemParticles::kBlock);
    const float* age = particles.m_AgePercent.data();
    const uint32_t* seeds = particles.m_RandomSeed.data();
    const __m128 toTime = _mm_set1_ps(0.01f);
    for (size_t i = 0; i < end; i += 4)
    {
        alignas(16) float t[4];
        alignas(16) float r[4];
        _mm_store_ps(t, _mm_mul_ps(_mm_loadu_ps(age + i), toTime));
        if constexpr (Random)
            _mm_store_ps(r, particle_simd::SeedRandom01x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(seeds + i)), kColorRandomSalt));
        // The 16-byte alignment is required by the aligned load below and by evaluators that write
        // with an aligned store.
        alignas(16) ColorRGBA32 value[4];
        evaluate(t, r, value);
        // The result replaces the colour it was computed from, so running a second kernel
        // multiplies on top of the first.
        __m128i* block = reinterpret_cast<__m128i*>(colors + i);
        _mm_storeu_si128(block, MultiplyFour(_mm_loadu_si128(block), _mm_load_si128(reinterpret_cast<const __m128i*>(value))));
    }
}

// EvaluateTableBlend of four times at once: per lane the first segment whose end lies past t (the
// last one when none does) and the 8-bit lerp of its two colours; past the last time the last
// colour. A table of fewer than two entries gives white.
__m128i EvaluateTableBlend4(const BakedGradient& table, __m128 t)
{
    // Must come before the setup below, which reads entry last - 1.
    if (table.count < 2)
        return _mm_set1_epi32(int32_t(kWhite.GetUInt32()));
    const int last = table.count - 1;
    // The segment's start time, inverse length and end colours, chosen by masks (the last segment
    // where no end lies past t).
    const auto colourBits = [&](int k) { return _mm_set1_epi32(int32_t(table.colors[k].GetUInt32())); };
    // Every lane starts out on the last segment, so the loop can stop before it and lanes without
    // a hit need no further handling.
    __m128 start = _mm_set1_ps(table.times[last - 1]), inverse = _mm_set1_ps(table.inverseDeltas[last]);
    __m128i a = colourBits(last - 1), b = colourBits(last);
    __m128 found = _mm_setzero_ps();
    for (int j = 1; j < last; ++j)
    {
        // Masking with found keeps the first hit. With times 0, 0.25, 0.5 and 1, t = 0.1 hits at j
        // = 1; 0.5 is also later than t, but the lane is already taken.
        const __m128 hit = _mm_andnot_ps(found, _mm_cmpgt_ps(_mm_set1_ps(table.times[j]), t));
        const __m128i take = _mm_castps_si128(hit);
        start = _mm_blendv_ps(start, _mm_set1_ps(table.times[j - 1]), hit);
        inverse = _mm_blendv_ps(inverse, _mm_set1_ps(table.inverseDeltas[j]), hit);
        a = _mm_blendv_epi8(a, colourBits(j - 1), take);
        b = _mm_blendv_epi8(b, colourBits(j), take);
        found = _mm_or_ps(found, hit);
    }
    // Adds the last segment's own test, so that past is set only where no end lies beyond t, the
    // order in which EvaluateTableBlend decides. At exactly the last time neither mask is set and
    // the lane keeps the last segment's lerp.
    found = _mm_or_ps(found, _mm_cmpgt_ps(_mm_set1_ps(table.times[last]), t));
    const __m128 past = _mm_andnot_ps(found, _mm_cmpgt_ps(t, _mm_set1_ps(table.times[last])));
    // Clamp01 of t - start, then the segment fraction in 256ths, 255 at and past its end.
    const __m128 x = _mm_sub_ps(t, start);
    const __m128 one = _mm_set1_ps(1.0f);
    // The outer mask zeroes negative and NaN lanes, matching Clamp01.
    const __m128 clamped = _mm_and_ps(_mm_cmpgt_ps(x, _mm_setzero_ps()), _mm_blendv_ps(one, x, _mm_cmplt_ps(x, one)));
    const __m128 scaled = _mm_mul_ps(_mm_mul_ps(clamped, inverse), _mm_set1_ps(255.0f));
    // The conversion truncates like the scalar cast. Lanes whose scaled value is too large for it
    // are replaced by 255 here.
    const __m128i f = _mm_blendv_epi8(_mm_set1_epi32(255), _mm_cvttps_epi32(scaled), _mm_castps_si128(_mm_cmplt_ps(scaled, _mm_set1_ps(255.0f))));
    const __m128i byte = _mm_set1_epi32(0xFF);
    __m128i result = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c)
    {
        const __m128i shift = _mm_cvtsi32_si128(8 * c);
        const __m128i ac = _mm_and_si128(_mm_srl_epi32(a, shift), byte), bc = _mm_and_si128(_mm_srl_epi32(b, shift), byte);
        // The shift is arithmetic because bc - ac can be negative; a logical one would break
        // falling channels.
        const __m128i step = _mm_srai_epi32(_mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(bc, ac), f), _mm_set1_epi32(128)), 8);
        result = _mm_or_si128(result, _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(ac, step), byte), shift));
    }
    return _mm_blendv_epi8(result, _mm_set1_epi32(int32_t(table.colors[last].GetUInt32())), _mm_castps_si128(past));
}

// For r from 0 to 1 the result is 0 to 255, truncated: 0.5 gives 127, and 255 needs r = 1.
int32_t RandomByte(float r)
{
    return static_cast<int32_t>(r * 255.0f);
}

// The evaluators are template arguments, so the choice of blend or fixed is made once per kernel
// and not per particle. They are listed max first, like the tables, whereas MixColors takes the
// min colour first.
template<ColorRGBA32 (*EvaluateMax)(const BakedGradient&, float), ColorRGBA32 (*EvaluateMin)(const BakedGradient&, float)>
void MixTwoTables(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4])
{
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = MixColors(EvaluateMin(tables[1], t[lane]), EvaluateMax(tables[0], t[lane]), RandomByte(r[lane]));
}

// Evaluates the gradients themselves, not baked tables. Apply and ApplyColorToOneParticle handle
// two gradients through tables, so that case here serves direct calls to General.
ColorRGBA32 GeneralValue(const MinMaxGradient& value, float t, float r)
{
    switch (value.GetMode())
    {
        case kMinMaxGradientTwoGradients:
        {
            // Stands in for a missing gradient on either side.
            const Gradient fallback;
            const ColorRGBA32 m = EvaluateGradient(value.GetMinGradient() != nullptr ? *value.GetMinGradient() : fallback, t);
            const ColorRGBA32 M = EvaluateGradient(value.GetMaxGradient() != nullptr ? *value.GetMaxGradient() : fallback, t);
            return MixColors(m, M, RandomByte(r));
        }
        default: return value.Evaluate(t, r);
    }
}
}

ColorRGBA32 EvaluateTableBlend(const BakedGradient& table, float t)
{
    if (table.count < 2)
        return kWhite;
    // The strict comparison puts a time equal to an entry into the segment that starts there. With
    // times 0, 0.5, 0.5 and 1, t = 0.5 skips the zero-length segment and starts from the third
    // colour.
    for (int j = 1; j < table.count; ++j)
        if (table.times[j] > t)
            return LerpSegment(table, j, t);
    // Returns the stored colour itself, because the lerp can end one short of it: on a single
    // segment from 0 to 1 rising from 0 to 255, t = 1 gives 254 and any later time 255.
    if (t > table.times[table.count - 1])
        return table.colors[table.count - 1];
    return LerpSegment(table, table.count - 1, t);
}

ColorRGBA32 EvaluateTableFixed(const BakedGradient& table, float t)
{
    if (table.count < 1)
        return kWhite;
    // Starts at entry 0, unlike the blend lookup, so one entry is enough and times before the
    // first entry get its colour. With entries at 0 and 1, t = 0 already gives the second colour.
    for (int j = 0; j < table.count; ++j)
        if (table.times[j] > t)
            return table.colors[j];
    return table.colors[table.count - 1];
}

// r8 = 0 returns m exactly. Keep r8 within 0 to 255, as the channels are cast to bytes without
// clamping.
ColorRGBA32 MixColors(ColorRGBA32 m, ColorRGBA32 M, int32_t r8)
{
    return ColorRGBA32(LerpChannel(m.r, M.r, r8), LerpChannel(m.g, M.g, r8), LerpChannel(m.b, M.b, r8), LerpChannel(m.a, M.a, r8));
}

// Has to give the same bytes as MultiplyFour. Multiplying by 255 changes nothing: 200 gives 51128,
// then (51128 + 199) >> 8 = 200.
ColorRGBA32 MultiplyColors(ColorRGBA32 a, ColorRGBA32 b)
{
    const auto channel = [](uint32_t x, uint32_t y) {
        const uint32_t p = x * y + 128u;
        return static_cast<uint8_t>((p + (p >> 8)) >> 8);
    };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

namespace TwoGradientEvaluator
{
void BlendBlend(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4])
{
    MixTwoTables<EvaluateTableBlend, EvaluateTableBlend>(tables, t, r, out);
}

// The name states the min gradient's mode first, while the template arguments start with the max,
// so the two read in opposite order.
void BlendFixed(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4])
{
    // Min blend, max fixed.
    MixTwoTables<EvaluateTableFixed, EvaluateTableBlend>(tables, t, r, out);
}

void FixedBlend(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4])
{
    // Min fixed, max blend.
    MixTwoTables<EvaluateTableBlend, EvaluateTableFixed>(tables, t, r, out);
}
}

namespace ColorKernel
{
// Reads only tables[0], the max gradient, and evaluates all four lanes together; the other kernels
// work lane by lane.
void GradientBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock<false>(particles, colors, [&](const float* t, const float*, ColorRGBA32* out) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), EvaluateTableBlend4(tables[0], _mm_load_ps(t)));
    });
}

void GradientFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock<false>(particles, colors, [&](const float* t, const float*, ColorRGBA32* out) {
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = EvaluateTableFixed(tables[0], t[lane]);
    });
}

void TwoGradientsBlendBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock(particles, colors, [&](const float* t, const float* r, ColorRGBA32* out) { TwoGradientEvaluator::BlendBlend(tables, t, r, out); });
}

void TwoGradientsBlendFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock(particles, colors, [&](const float* t, const float* r, ColorRGBA32* out) { TwoGradientEvaluator::BlendFixed(tables, t, r, out); });
}

void TwoGradientsFixedBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock(particles, colors, [&](const float* t, const float* r, ColorRGBA32* out) { TwoGradientEvaluator::FixedBlend(tables, t, r, out); });
}

void TwoGradientsFixedFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2])
{
    ForEachBlock(particles, colors, [&](const float* t, const float* r, ColorRGBA32* out) {
        MixTwoTables<EvaluateTableFixed, EvaluateTableFixed>(tables, t, r, out);
    });
}

void General(const ParticleSystemParticles& particles, ColorRGBA32* colors, const MinMaxGradient& value)
{
    ForEachBlock(particles, colors, [&](const float* t, const float* r, ColorRGBA32* out) {
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = GeneralValue(value, t[lane], r[lane]);
    });
}

void Apply(const ParticleSystemParticles& particles, ColorRGBA32* colors, const MinMaxGradient& value)
{
    BakedGradient tables[2];
    value.BuildTables(tables);
    // A missing gradient counts as blend, and any mode other than blend counts as fixed.
    const auto fixed = [](const Gradient* gradient) { return gradient != nullptr && gradient->m_Mode != kGradientModeBlend; };
    switch (value.GetMode())
    {
        case kMinMaxGradientGradient:
            if (fixed(value.GetMaxGradient()))
                GradientFixed(particles, colors, tables);
            else
                GradientBlend(particles, colors, tables);
            return;
        case kMinMaxGradientTwoGradients:
        {
            const bool minFixed = fixed(value.GetMinGradient());
            const bool maxFixed = fixed(value.GetMaxGradient());
            if (minFixed && maxFixed)
                TwoGradientsFixedFixed(particles, colors, tables);
            else if (minFixed)
                TwoGradientsFixedBlend(particles, colors, tables);
            else if (maxFixed)
                TwoGradientsBlendFixed(particles, colors, tables);
            else
                TwoGradientsBlendBlend(particles, colors, tables);
            return;
        }
        // The remaining modes work from the value directly and ignore the tables.
        default: General(particles, colors, value); return;
    }
}
}

// The tables must come from BuildTables on this same value. t is the normalised age, not a
// percentage, and r matches the kernels only if it is drawn from the particle's seed with
// kColorRandomSalt.
ColorRGBA32 ApplyColorToOneParticle(const MinMaxGradient& value, const BakedGradient tables[2], ColorRGBA32 color, float t, float r)
{
    const auto fixed = [](const Gradient* gradient) { return gradient != nullptr && gradient->m_Mode != kGradientModeBlend; };
    ColorRGBA32 g;
    switch (value.GetMode())
    {
        case kMinMaxGradientGradient: g = fixed(value.GetMaxGradient()) ? EvaluateTableFixed(tables[0], t) : EvaluateTableBlend(tables[0], t); break;
        case kMinMaxGradientTwoGradients:
        {
            const ColorRGBA32 m = fixed(value.GetMinGradient()) ? EvaluateTableFixed(tables[1], t) : EvaluateTableBlend(tables[1], t);
            const ColorRGBA32 M = fixed(value.GetMaxGradient()) ? EvaluateTableFixed(tables[0], t) : EvaluateTableBlend(tables[0], t);
            g = MixColors(m, M, RandomByte(r));
            break;
        }
        default: g = GeneralValue(value, t, r); break;
    }
    return MultiplyColors(color, g);
}

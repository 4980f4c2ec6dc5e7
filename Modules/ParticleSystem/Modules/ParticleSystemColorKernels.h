#pragma once
// The colour kernels: a buffer of particle colours (one ColorRGBA32 per particle, whole blocks of
// four) multiplied by a colour value evaluated per particle at its normalised age, with the
// 8-bit product rounded to the nearest (x + (x >> 8)) >> 8, x = a·b + 128. The table evaluators
// are shared with the colour-by-speed module, which passes its own times. A time past a table's
// last entry takes the last entry's colour, in every path.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Gradient.h"

// The random number of a particle's colour choices (salt 1494990940).
inline constexpr uint32_t kColorRandomSalt = 1494990940u;

// One time of a baked table: linear between entries (fewer than two entries: white).
ColorRGBA32 EvaluateTableBlend(const BakedGradient& table, float t);
// The colour of the first entry later than t.
ColorRGBA32 EvaluateTableFixed(const BakedGradient& table, float t);
// m + floor(((M - m)·r8 + 128) / 256) per channel.
ColorRGBA32 MixColors(ColorRGBA32 m, ColorRGBA32 M, int32_t r8);
// ((x + (x >> 8)) >> 8) per channel, x = a·b + 128.
ColorRGBA32 MultiplyColors(ColorRGBA32 a, ColorRGBA32 b);

// Two tables (max first, min second) mixed by the random numbers, four times at once.
namespace TwoGradientEvaluator
{
void BlendBlend(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4]);
void BlendFixed(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4]);
void FixedBlend(const BakedGradient tables[2], const float t[4], const float r[4], ColorRGBA32 out[4]);
}

// Each multiplies colors[0 .. count rounded up to 4) by the value at the particle's age.
namespace ColorKernel
{
void GradientBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
void GradientFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
void TwoGradientsBlendBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
void TwoGradientsBlendFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
void TwoGradientsFixedBlend(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
void TwoGradientsFixedFixed(const ParticleSystemParticles& particles, ColorRGBA32* colors, const BakedGradient tables[2]);
// Constant colour, two colours, random colour (and the gradient modes through the gradients).
void General(const ParticleSystemParticles& particles, ColorRGBA32* colors, const MinMaxGradient& value);
// The kernel a colour value's mode and gradient modes select, after building its tables.
void Apply(const ParticleSystemParticles& particles, ColorRGBA32* colors, const MinMaxGradient& value);
}

// One particle: its colour multiplied by the value at time t with random number r, by the same
// rules as the kernels.
ColorRGBA32 ApplyColorToOneParticle(const MinMaxGradient& value, const BakedGradient tables[2], ColorRGBA32 color, float t, float r);

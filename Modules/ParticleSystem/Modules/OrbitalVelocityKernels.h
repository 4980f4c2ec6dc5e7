#pragma once
// The orbital pass of the velocity over lifetime module: for every group of four particles the
// orbital angular speeds, the orbit centre and the radial speed at the particles' age; each
// particle's position is turned about the centre by the angles the step covers and pushed along
// the line from the centre, and that displacement over the step's time goes to animatedVelocity.
// One kernel per combination of the three forms (x curves decide for their triples), chosen once
// per call.
#include "Modules/ParticleSystem/ParticleSystemCurves.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace orbital
{
inline constexpr uint32_t kOrbitalSalt = 0xD1293BACu;
inline constexpr uint32_t kOffsetSalt = 0x348BBBC3u;
inline constexpr uint32_t kRadialSalt = 0xCAB3921Du;

struct Curves
{
    const MinMaxCurve* orbital[3];
    const MinMaxCurve* offset[3];
    const MinMaxCurve* radial;
};

// The emitter-to-simulation rotation (three columns) and the simulation-to-emitter transform
// (three columns and the translation), each column of three floats.
struct Transforms
{
    float rotation[3][3];
    float toEmitter[4][3];
};

// The orbital pass over [first, end) with the step of each lane of a block.
void Run(const Curves& curves, ParticleSystemParticles& particles, size_t first, size_t end, const Transforms& transforms, const float dt[4]);

// cos(2πa) and sin(2πa) of angles in turns, by the folding and the polynomial the kernels use
// (one element; the kernels do the same four at a time).
void CosSinTurns(float a, float& c, float& s);
}

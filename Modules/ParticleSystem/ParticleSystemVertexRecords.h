#pragma once
// What both particle vertex writers share: the per-particle random hash and the polynomial sine
// and cosine (each in a four-wide SSE form and a scalar reference form), and the custom stream
// records computed once per particle (the room each stream takes and its fill) with the table of
// the fields the writers patch per vertex. Everything runs inside one geometry job on a worker
// thread and touches only the job's own records.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleMeshInfo;
struct ParticleScratch;

// The hash of a 32-bit value into [0, 1] (0x7FFFFF gives exactly 1).
float ParticleRandomScalar(uint32_t x);
// Four at once (SSE4.1: the low 32-bit multiply is pmulld); bit-identical to the scalar form.
void ParticleRandom4(const uint32_t x[4], float out[4]);

// The polynomial sine and cosine of an angle in radians.
void FastSinCosScalar(float angle, float& s, float& c);
void FastSinCos4(const float angle[4], float s[4], float c[4]);

// One pointer per stream id 0..45: where the stream's field lies in the first particle's record
// (the record base itself for streams that take no room), null for streams not written per vertex.
struct StreamPointerTable
{
    static constexpr int32_t kSlots = 46;
    uint8_t* slots[kSlots];
};

// Fills the custom stream record of every particle (recordBase: (count rounded up to 4) x
// recordStride bytes) in the order of streamList and records the per-vertex slots. The walk stops
// at End or after 46 entries; an id above 46 logs "Unexpected Particle System vertex stream (%d)"
// and takes no room. Missing sources give zero-filled fields.
void WriteVertexStreamRecords(const uint8_t* streamList, uint8_t* recordBase, uint32_t recordStride, bool rotation3D,
                              const ParticleGeometryParams& params, const ParticleMeshInfo* meshInfo, const ParticleSystemParticles& particles,
                              const ParticleScratch& scratch, StreamPointerTable& table, bool instanced);

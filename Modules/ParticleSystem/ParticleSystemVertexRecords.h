#pragma once
// What every particle quad writer shares: the per-particle random hash and the polynomial sine and
// cosine (each in a four-wide SSE form and a scalar reference form), the per-job scratch arrays,
// the custom stream records computed once per particle, the random flip, the texture-sheet corner
// coordinates, the emission of four particles' sixteen vertices, and the view-aligned billboard
// writer built from them. Everything runs inside one geometry job on a worker thread and touches
// only the job's own output, records and scratch.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/Math/Color.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleMeshInfo;
struct ParticleRendererSettings;
struct ParticleSortPair;
struct SpriteUVInfo;

// The hash of a 32-bit value into [0, 1] (0x7FFFFF gives exactly 1).
float ParticleRandomScalar(uint32_t x);
// Four at once (SSE4.1: the low 32-bit multiply is pmulld); bit-identical to the scalar form.
void ParticleRandom4(const uint32_t x[4], float out[4]);

// The polynomial sine and cosine of an angle in radians.
void FastSinCosScalar(float angle, float& s, float& c);
void FastSinCos4(const float angle[4], float s[4], float c[4]);

// A job's per-particle arrays, one allocation of temporary job memory for the particle count
// rounded up to 4: colours, then frames (texture-sheet frames used), then sort pairs (sorting).
struct ParticleScratch
{
    ColorRGBA32* colors = nullptr;
    float* frames = nullptr;
    ParticleSortPair* sortPairs = nullptr;
    size_t rounded = 0;
    void* block = nullptr;

    void Acquire(size_t count, bool withFrames, bool withSorting);
    void Release();
    // Bytes Acquire takes for count particles.
    static size_t Bytes(size_t count, bool withFrames, bool withSorting);
};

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

// Four elements of one corner: u and v per element (uv), or four floats per element (uv2).
struct QuadUVs
{
    float u[4][4]; // [corner][element]
    float v[4][4];
};
// The default corner coordinates (0, 1), (1, 1), (1, 0), (0, 0).
void SetDefaultQuadUVs(QuadUVs& uvs);

// The random mirroring of four quads: corner order per [corner][element], the first two corner
// points (3 coordinates x 4 elements each) swapped by a flip in x, and the tangent sign.
void ApplyRandomFlip(float flipX, float flipY, const uint32_t seeds[4], int32_t cornerOrder[4][4], float corner0[3][4], float corner1[3][4],
                     float tangentSign[4]);

// The texture-sheet corners of the current frame (uv) and, with custom streams on, of the next one
// (uv2) for four frame numbers. Sprite records come from sprites (spriteCount of them); a frame
// outside the list is clamped to it.
void ComputeTextureSheetUVs(const ParticleGeometryParams& params, const float frameNumbers[4], uint32_t channelMask, bool spriteMode,
                            const SpriteUVInfo* sprites, int32_t spriteCount, bool noCustomStreams, QuadUVs& uv, QuadUVs& uv2);

// What EmitQuadVertices reads for one group of four particles.
struct QuadGroup
{
    float centre[3][4];
    float velocity[3][4];
    float axisA[3][4];
    float axisB[3][4];
    float corners[4][3][4]; // [corner][coordinate][element]
    float tangent[3][4];
    float tangentW[4];
    int32_t cornerOrder[4][4];
};

// Writes the 16 vertices of particles first .. first + 3 (in output order) at cursor and returns
// the cursor behind them: the fixed 36-byte vertex, or position, the listed normal, tangent and
// colour and the particle's record with its corner fields patched.
uint8_t* EmitQuadVertices(const ParticleSortPair* sortPairs, size_t first, bool fixedLayout, const StreamPointerTable& table, uint8_t* recordBase,
                          uint32_t recordStride, const float simulationToWorld[16], const QuadGroup& group, float normalBend, uint8_t* cursor,
                          const ColorRGBA32* colors, const QuadUVs& uv, const QuadUVs& uv2);

// The view-aligned billboard writer without pivot, per-axis sizes or sprites: one angle per
// particle in the camera's (or world, or local) frame. Writes 4 x (count rounded up to 4)
// vertices at vertices.
void WriteBillboardQuadsSimple(uint8_t* vertices, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                               const ParticleSystemParticles& particles, const ParticleScratch& scratch, const SpriteUVInfo* sprites,
                               int32_t spriteCount, bool spriteMode);

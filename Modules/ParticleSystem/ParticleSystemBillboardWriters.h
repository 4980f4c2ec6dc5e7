#pragma once
// The quad writers of particle systems: the camera roll angle, the per-particle frames of facing
// and velocity-aligned billboards, the twelve billboard writers (fixed, facing or velocity frame;
// one or three rotation angles; with or without pivot and sprite handling) and the stretched,
// horizontal and vertical writers. Each writer turns every particle into one quad of four
// vertices, four particles per batch: their corners, the random flip, the texture-sheet corner
// coordinates and the emission of the batch's sixteen vertices.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleRendererSettings;
struct ParticleScratch;
struct ParticleSortPair;
struct SpriteUVInfo;
struct StreamPointerTable;

// The camera's roll about its viewing direction, against the shortest turn from +z onto that
// direction, in [-pi, pi]. A camera looking exactly along -z has no such turn: the half turn pi.
float ComputeCameraRollAngle(const Quaternionf& cameraRotation);

// Four particles' values for the facing and velocity corner builders ([coordinate][element]).
struct CornerBuilderInput
{
    float centre[3][4];
    float rotation[3][4]; // x, y, z; the one-angle builders read z only
    float halfX[4];
    float halfY[4];
    float pivot[3][4]; // the pivot shift q
    float scale[3];    // frame scale (the system scale)
    // Facing: the camera position and up axis. Velocity: the 3 x 3 matrix (column-major) and the
    // velocity.
    float cameraPosition[3];
    float up[3];
    float matrix[9];
    float velocity[3][4];
};
struct CornerBuilderOutput
{
    float offset0[3][4];
    float offset1[3][4];
    float corners[4][3][4];
};
void BuildCameraFacingCorners(const CornerBuilderInput& in, CornerBuilderOutput& out);
void BuildCameraFacingCorners3D(const CornerBuilderInput& in, CornerBuilderOutput& out);
void BuildVelocityAlignedCorners(const CornerBuilderInput& in, CornerBuilderOutput& out);
void BuildVelocityAlignedCorners3D(const CornerBuilderInput& in, CornerBuilderOutput& out);

// Every quad writer: writes 4 x (count rounded up to 4) vertices at vertices. sprites (spriteCount
// records) is the texture sheet's sprite table of sprite mode.
struct QuadWriterArgs
{
    uint8_t* vertices;
    const ParticleGeometryParams& params;
    const ParticleRendererSettings& settings;
    const ParticleSystemParticles& particles;
    const ParticleScratch& scratch;
    const SpriteUVInfo* sprites;
    int32_t spriteCount;
    bool spriteMode;
};

enum QuadWriterKind : int32_t
{
    kQuadBillboard3D = 0,
    kQuadBillboard3DSimple,
    kQuadFacing3D,
    kQuadFacing3DSimple,
    kQuadVelocity3D,
    kQuadVelocity3DSimple,
    kQuadBillboard,
    kQuadBillboardSimple,
    kQuadFacing,
    kQuadFacingSimple,
    kQuadVelocity,
    kQuadVelocitySimple,
    kQuadStretched,
    kQuadStretchedSimple,
    kQuadHorizontal,
    kQuadHorizontalSimple,
    kQuadVertical,
    kQuadVerticalSimple,
    kQuadWriterKindCount
};

void WriteQuads(QuadWriterKind kind, const QuadWriterArgs& args);

// What every quad writer does per batch of four particles after building their corners.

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

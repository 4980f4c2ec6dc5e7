#pragma once
// The quad writers of particle systems: the camera roll angle, the per-particle frames of facing
// and velocity-aligned billboards, the twelve billboard writers (fixed, facing or velocity frame;
// one or three rotation angles; with or without pivot and sprite handling) and the stretched,
// horizontal and vertical writers. Each writer turns every particle into one quad of four
// vertices, four particles per batch.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleRendererSettings;
struct ParticleScratch;
struct SpriteUVInfo;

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

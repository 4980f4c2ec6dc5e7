#pragma once
// Mesh particles: the per-particle transform (flip, size, rotation, emitter scale, alignment frame,
// camera roll and pivot), the vertex kernels that write one particle's copy of a mesh (positions,
// normals and tangents through the inverse transpose, colours, texture coordinates with
// texture-sheet frames, custom stream records), and the writers that copy a mesh per particle
// with its indices or write one instance record per particle for GPU instancing.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct ParticleGeometryParams;
struct ParticleMeshEntry;
struct ParticleMeshInfo;
struct ParticleRendererSettings;
struct ParticleScratch;
struct SpriteUVInfo;
struct StreamPointerTable;

enum MeshFrame : int32_t
{
    kMeshFrameFixed = 0, // the writer's alignment frame
    kMeshFrameFacing,    // towards the camera position
    kMeshFrameVelocity,  // along the particle's velocity
};

// A particle's transform: three axis columns and the translation (world space), and its
// orientation (the frame times the rotation, without size, scale or flip).
struct MeshParticleTransform
{
    float axes[3][3];
    float translation[3];
    float orientation[3][3];
};

struct MeshTransformInputs
{
    float pivotOffset[3]; // pivot x bounds size, z negated
    float flip[3];
    float frame[3][3]; // the fixed frame's columns
    float scale[3];
    float roll = 0.0f;
    bool negateRotation = false;
};

void BuildMeshParticleTransform(MeshFrame frame, const MeshTransformInputs& in, const ParticleGeometryParams& params,
                                const ParticleSystemParticles& particles, size_t index, MeshParticleTransform& out);
// The scalar reference of the transform, built from quaternion products and 3 x 3 matrix products
// with the standard sine and cosine; the tests compare the writers against it.
void ReferenceMeshParticleTransform(MeshFrame frame, const MeshTransformInputs& in, const ParticleGeometryParams& params,
                                    const ParticleSystemParticles& particles, size_t index, MeshParticleTransform& out);

// The texture-sheet inputs of the sheet kernel (null sprites in grid mode).
struct MeshSheetInputs
{
    float frameCount;
    uint32_t geometryFlags;
    const float* frames;
    bool spriteMode;
    const SpriteUVInfo* sprites;
    int32_t spriteCount;
};

// Writes the mesh's V vertices for one particle at cursor and returns the cursor behind them.
// records/recordStride: the custom stream records (stride 0 without custom streams).
uint8_t* EmitMeshParticleVertices(const ParticleMeshEntry& entry, size_t index, ColorRGBA32 colour, const ParticleRendererSettings& settings,
                                  const MeshParticleTransform& transform, const ParticleSystemParticles& particles, uint8_t* records,
                                  uint32_t recordStride, const StreamPointerTable& table, const MeshSheetInputs* sheet, uint8_t* cursor);

// The scalar reference of one copied vertex: the position through the transform, the normal and
// the tangent direction through the inverse transpose of the axes (the pseudo-inverse when they
// are near singular), unit length or zero.
void ReferenceMeshParticleVertex(const MeshParticleTransform& transform, const Vector3f& position, const Vector3f& normal, const Vector3f& tangent,
                                 Vector3f& outPosition, Vector3f& outNormal, Vector3f& outTangent);

// One of the mesh writers: the frame by the renderer's alignment (View for values outside 0..4
// and for Facing in shadow passes), one or several meshes, copies or instance records.
void WriteMeshParticles(const ParticleMeshInfo& info, const ParticleGeometryParams& params, const ParticleSystemParticles& particles,
                        const ParticleScratch& scratch, const ParticleRendererSettings& settings, const MeshSheetInputs& sheet, uint8_t* vertices,
                        uint8_t* indices, bool supports32BitIndices);

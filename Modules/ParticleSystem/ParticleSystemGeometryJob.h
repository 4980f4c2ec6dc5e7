#pragma once
// One particle system's geometry job, its steps in the order they run. The main thread fills the
// per-camera parameters every job carries (matrices, camera vectors, size limits, texture-sheet
// counts and the feature flags the particle writers read: FillJobParams). The job, on a worker,
// takes its scratch, finishes the parameters (view-space vectors, sorting, quad axes:
// PrepareJobForWriting), fills the colours and the texture-sheet frames, chooses its writer,
// hands the vertices to the quad or mesh writer and drops its references.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemRenderer;
struct ParticleGeometryJob;
struct ParticleRendererSettings;
struct ParticleSortPair;
struct ParticleSystemModules;

// The render modes and alignments of particle renderers.
enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
    kParticleAlignVelocity = 4,
};

// The bits of ParticleGeometryParams::geometryFlags above the texture-sheet fields.
enum ParticleGeometryFlags : uint32_t
{
    kGeometryTilesXMask = 0x3FFu,               // bits 0-9
    kGeometryTilesYShift = 10,                  // bits 10-18
    kGeometryTilesYMask = 0x1FFu,               // after the shift
    kGeometryUVChannelShift = 19,               // bits 19-24
    kGeometryUVChannelMask = 0x3Fu,             // after the shift
    kGeometryTextureSheetActive = 1u << 25,     //
    kGeometryFlipped = 1u << 26,                // some flip share is not 0
    kGeometryLinearColors = 1u << 27,           // colours are converted to linear
    kGeometryForShadowCasters = 1u << 28,       //
    kGeometryLocalSimulation = 1u << 29,        // local space without a custom space
    kGeometryOrthographic = 1u << 30,           //
    kGeometryShapeAlignsToDirection = 1u << 31, //
};

// What the culling pass knows of the camera (or shadow caster) it builds geometry for.
struct ParticleCullContext
{
    Matrix4x4f cullingMatrix;   // world to camera, used for culling
    Matrix4x4f worldToCamera;   // the camera's world to camera
    Quaternionf cameraRotation; //
    Vector3f cameraVelocity;    // world space
    float projectionWidth = 1;  // world width of the pixel rectangle at the far clip, or the orthographic width
    float nearClip = 0.3f;
    float farClip = 1000;
    bool orthographic = false;
    bool forShadowCasters = false;
};

struct alignas(16) ParticleGeometryParams
{
    Matrix4x4f viewMatrix;       // world to camera (w of every column 0)
    Matrix4x4f cameraMatrix;     // affine inverse of viewMatrix: right, up, forward, position
    Matrix4x4f simulationMatrix; // simulation space to world
    Quaternionf cameraRotation;
    Quaternionf systemRotation;
    float depthRow[4];       // third row of worldToCamera x simulationMatrix
    Vector3f cameraVelocity; // world until PrepareJobForWriting turns it into view space
    Vector3f axisA;
    Vector3f axisB;
    Vector3f systemScale;
    float perspectiveSizeLimits[2];
    float orthographicSizeLimits[2];
    float nearClip;
    float frameCount;
    float normalBend;
    uint32_t geometryFlags;
};

// The affine inverse of m's upper 3 x 4 part with the particle writers' tolerance: a basis whose
// mean squared column length is below 1e-30 gives a zero 3 x 3 part; otherwise the basis is
// normalised by its mean scale, inverted (adjugate over the determinant when it exceeds 1e-6 in
// magnitude, else the general inverse) and scaled back. The position column is -(inverse x t).
Matrix4x4f ParticleAffineInverse(const Matrix4x4f& m);

// The quad axes of a render mode for the 3 x 3 part of viewMatrix: a vertical billboard takes the
// horizontal direction to the camera (zero when the camera looks straight down), every other mode
// the view's -x and +z.
void ComputeQuadAxes(const Matrix4x4f& viewMatrix, uint16_t renderMode, Vector3f& axisA, Vector3f& axisB);

// cos(normalDirection x 90 degrees), times 0.70710677 for billboards.
float ComputeNormalBend(float normalDirection, uint16_t renderMode);

// The size limits of a system of scale x systemScaleX: (min, max) / max(systemScaleX, 1e-5), times
// the projection width (orthographic) or -projectionWidth / farClip (perspective); the other pair
// is (0, 0). A limit that is not finite becomes 0 (minimum) or -1 (maximum).
void ComputeSizeLimits(float minSize, float maxSize, float systemScaleX, const ParticleCullContext& context, float perspective[2],
                       float orthographic[2]);

// The texture-sheet words: tiles in bits 0-18, the UV channel mask in bits 19-24 and the active bit
// when the module is on, the mask is not 0 and there is more than one tile (or sprites are used).
uint32_t TextureSheetGeometryFlags(bool enabled, bool spriteMode, int32_t tilesX, int32_t tilesY, uint32_t uvChannelMask);
// The frames of a texture sheet: the sprite count in sprite mode, else tiles x times tiles y.
inline float TextureSheetFrameCount(bool spriteMode, int32_t tilesX, int32_t tilesY, int32_t spriteCount)
{
    return spriteMode ? float(spriteCount) : float(tilesX * tilesY);
}

// The main-thread half: copies the renderer's settings into settings and fills params for one
// system seen from context (matrices, camera vectors, system scale, size limits, flags).
void FillJobParams(const ParticleSystemRenderer& renderer, const ParticleSystem& system, const ParticleCullContext& context,
                   ParticleGeometryParams& params, ParticleRendererSettings& settings, bool forShadowCasters);

// The job's first step: its per-particle arrays, one allocation of temporary job memory for the
// particle count rounded up to 4: colours, then frames (texture-sheet frames used), then sort
// pairs (sorting).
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

// The job's half of the parameters, before writing: the camera velocity in view space, the sort
// pairs when the sort mode is not 0 (sortPairs: room for the particle count rounded up to 4), the
// quad axes and the normal bend.
void PrepareJobForWriting(const ParticleSystemParticles& particles, ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                          ParticleSortPair* sortPairs);

// Texture-sheet frames are used: the module is on with more than one tile or in sprite mode.
bool UsesTextureSheetFrames(const ParticleSystemModules& modules);

// The writers of quad and mesh geometry, as the job's settings and particles select them.
enum ParticleWriter : int32_t
{
    kParticleWriterNone = 0,
    kWriteVelocityBillboardQuads3D,
    kWriteVelocityBillboardQuads3DSimple,
    kWriteFacingBillboardQuads3D,
    kWriteFacingBillboardQuads3DSimple,
    kWriteBillboardQuads3D,
    kWriteBillboardQuads3DSimple,
    kWriteVelocityBillboardQuads,
    kWriteVelocityBillboardQuadsSimple,
    kWriteFacingBillboardQuads,
    kWriteFacingBillboardQuadsSimple,
    kWriteBillboardQuads,
    kWriteBillboardQuadsSimple,
    kWriteStretchedQuads,
    kWriteStretchedQuadsSimple,
    kWriteHorizontalQuads,
    kWriteHorizontalQuadsSimple,
    kWriteVerticalQuads,
    kWriteVerticalQuadsSimple,
    kWriteMeshParticlesWorld,
    kWriteMeshParticlesLocal,
    kWriteMeshParticlesFacing,
    kWriteMeshParticlesVelocity,
    kWriteMeshParticlesView,
    kWriteMultiMeshParticlesWorld,
    kWriteMultiMeshParticlesLocal,
    kWriteMultiMeshParticlesFacing,
    kWriteMultiMeshParticlesVelocity,
    kWriteMultiMeshParticlesView,
};

// Pivot squared length above 1e-5, per-axis sizes or sprite frames need the general quad writers.
bool NeedsGeneralQuads(const Vector3f& pivot, bool uses3DSize, bool spriteSheet);
ParticleWriter SelectParticleWriter(const ParticleRendererSettings& settings, int32_t meshCount, bool uses3DRotation, bool needsGeneralQuads,
                                    uint32_t geometryFlags);
// The quad writer of a writer choice; kQuadWriterKindCount for mesh writers and none.
enum QuadWriterKind : int32_t;
QuadWriterKind QuadWriterKindOf(ParticleWriter writer);

// The worker-side body of a job record (ParticleSystemGeometryJobScheduling.h): scratch,
// preparation (sorting, colours, frames, axes), one writer. indices is null for quad systems.
void RunParticleGeometryJob(ParticleGeometryJob& job, uint8_t* vertices, uint8_t* indices);

// Drops one reference on a particle buffer; the last holder frees the buffer and the module set
// with label. Both pointers are null afterwards.
void DropParticleReference(ParticleSystemParticles*& particles, ParticleSystemModules*& modules, MemLabelId label);
// Drops the record's particle and mesh references and its sprite copy; when this was the last
// particle reference (the system was destroyed meanwhile) the buffer and the module set are freed.
void ReleaseJobRecord(ParticleGeometryJob& job);

// The shared quad index list: quads k < count as 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3.
void WriteSharedQuadIndices(uint16_t* indices, uint32_t quads);
// One element of a job group as the device maps it: the shared quad index list (indices without
// vertices, indexCount of them) or the record's geometry; then the record is released.
void RunGeometryJobElement(ParticleGeometryJob& job, uint8_t* vertices, uint8_t* indices, uint32_t indexCount);
// The upload job of a GPU-instanced system (a ParticleInstancingJob): writes the instance records,
// releases the record and frees itself.
void RunInstancingJob(void* data);

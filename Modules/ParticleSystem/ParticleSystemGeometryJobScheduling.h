#pragma once
// The geometry jobs of particle renderers: the record of one system's job and the writer it
// selects, the draw data a renderer keeps per frame, the sizing of one call's job group, and the
// scheduling after culling (main thread) with the job bodies (workers), GPU-instanced systems'
// upload jobs among them.

#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemModules;
struct SpriteUVInfo;
class BaseRenderer;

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
// Texture-sheet frames are used: the module is on with more than one tile or in sprite mode.
bool UsesTextureSheetFrames(const ParticleSystemModules& modules);

// One system's geometry job. It holds one reference on the particle buffer (dropped by
// ReleaseJobRecord; the last holder frees the buffer and the module set with memLabel) and a copy
// of the sprite table of sprite mode.
struct alignas(16) ParticleGeometryJob
{
    MemLabelId memLabel = kMemParticles;
    ParticleGeometryParams params;
    ParticleMeshInfo meshInfo;
    ParticleRendererSettings settings;
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemModules* modules = nullptr;
    SpriteUVInfo* sprites = nullptr;
    int32_t spriteCount = 0;
};

// The upload job of a GPU-instanced system, from temporary job memory: the device puts the
// temporary memory it later uploads into the instance buffer in destination; the job writes the
// instance records there, releases the record and frees itself (RunInstancingJob).
struct alignas(16) ParticleInstancingJob
{
    void* destination = nullptr;
    void* reserved = nullptr;
    ParticleGeometryJob job;
};
void RunInstancingJob(void* data);

// The worker-side body: scratch, preparation (sorting, colours, frames, axes), one writer.
// indices is null for quad systems.
void RunParticleGeometryJob(ParticleGeometryJob& job, uint8_t* vertices, uint8_t* indices);
// Drops the record's particle and mesh references and its sprite copy; when this was the last
// particle reference (the system was destroyed meanwhile) the buffer and the module set are freed.
void ReleaseJobRecord(ParticleGeometryJob& job);
// The shared quad index list: quads k < count as 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3.
void WriteSharedQuadIndices(uint16_t* indices, uint32_t quads);

// The per-frame draw data of a renderer, copied into its render node.
struct ParticleDrawData
{
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    uint32_t particleCount = 0;
    ParticleMeshInfo meshInfo;
    class MeshVertexFormat* vertexFormat = nullptr;
    uint32_t vertexStride = 0;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;
    uint8_t trailLighting = 0;
    class GfxBuffer* instanceBuffer = nullptr;
    int32_t instancingJobIndex = -1;
    int32_t geometryJobIndex = -1;
    int32_t trailJobIndex = -1;
    class GfxBuffer* vertexChunk = nullptr;
    class GfxBuffer* indexChunk = nullptr;
    class GfxBuffer* trailVertexChunk = nullptr;
    int32_t spriteTexture = 0;
    uint32_t reservedWord = 0;
};

// One element of a job group: counts and strides (the device places and maps them).
struct ParticleJobElement
{
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 2;
};

// The sizes of one call's job group, built renderer by renderer.
struct ParticleJobPlan
{
    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    uint64_t trailBytes = 0;
    uint32_t largestQuads = 0;
    dynamic_array<ParticleJobElement> geometry{kMemTempAlloc};
    dynamic_array<ParticleJobElement> trails{kMemTempAlloc};
    dynamic_array<ParticleDrawData*> quadSystems{kMemTempAlloc};
};
// A quad system of n particles: 4 x (n rounded up to 4) vertices of stride bytes.
void PlanQuadSystem(ParticleJobPlan& plan, ParticleDrawData& data, size_t n, uint32_t stride);
// A copied-mesh system with its totals and output index width.
void PlanMeshSystem(ParticleJobPlan& plan, ParticleDrawData& data, const ParticleMeshInfo& info, uint32_t stride);
// A trail of count vertices (52 bytes with lighting data, else 24); nothing for 0.
void PlanTrail(ParticleJobPlan& plan, ParticleDrawData& data, uint32_t count, bool lighting);
// The shared index job after the last system: 6 x min(largest quads, 16384) indices, and every
// quad system's index offset.
void FinishPlan(ParticleJobPlan& plan);

// The trail vertices of a trail module (per particle: 2k + 4 for k > 0 points; ribbons: 2r + 2n,
// plus 2r attached to the transform, doubled when sub-emitter ribbons are split).
uint32_t CountTrailVertices(const ParticleSystemModules& modules, const ParticleSystemParticles& particles);

// After culling, for the visible particle renderers of one camera or shadow pass: completes the
// systems' simulation, fills one job per system and hands the group to the device.
void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const ParticleCullContext& context);
// The same for the light-culling camera the per-renderer-type callbacks receive.
struct LightCullingCamera;
void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& camera);

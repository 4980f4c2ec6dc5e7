#pragma once
// The scheduling of particle renderers' geometry jobs on the main thread: the record of one
// system's job (its steps are in ParticleSystemGeometryJob.h), the draw data a renderer keeps per
// frame, the sizing of one call's job group, and the scheduling after culling, GPU-instanced
// systems' upload jobs and the trail jobs among them.

#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleSystemModules;
struct SpriteUVInfo;
class BaseRenderer;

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

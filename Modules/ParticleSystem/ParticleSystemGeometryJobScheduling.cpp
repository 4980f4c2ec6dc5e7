/*
 * Plans and schedules the geometry work of a list of particle renderers for one camera or shadow
 * pass. One loop over the renderers builds a job record per system, reserves its range in shared
 * vertex and index buffers through a ParticleJobPlan, and notes offsets, buffers and job indices
 * in the renderer's ParticleDrawData. The work leaves as up to three submissions: trails, uploads
 * of GPU-instanced systems, and quad or mesh geometry. Record i, plan element i and output i must
 * describe the same system, so they are added in step. Scheduled records hold a particle reference
 * until a worker drops it, and scheduled blocks are freed by the batch's combine callback.
 */
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemTrailWriter.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Internal/GeometryJobRenderer.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// The smallest multiple of step that is not below value: 100 with step 24 gives (100 + 23) / 24 *
// 24 = 120. A step of 0 returns value unchanged instead of dividing by zero.
uint64_t RoundUp(uint64_t value, uint64_t step)
{
    return step == 0 ? value : (value + step - 1) / step * step;
}
} // namespace

// Reserves the vertices of one quad system. Its indices come from the list all quad systems share,
// so the element has no index count and the system is remembered in quadSystems for FinishPlan to
// patch.
void PlanQuadSystem(ParticleJobPlan& plan, ParticleDrawData& data, size_t n, uint32_t stride)
{
    // Room is reserved in whole groups of four quads: 5 particles give q = 8 and 32 vertices.
    const uint32_t q = uint32_t(RoundUpToMultiple(n, 4));
    // Aligning to this system's own stride keeps the byte offset a whole number of vertices,
    // although systems with other strides may lie in front of it in the same buffer.
    const uint64_t offset = RoundUp(plan.vertexBytes, stride);
    ParticleJobElement element;
    element.vertexCount = 4 * q;
    element.vertexStride = stride;
    plan.geometry.push_back(element);
    data.vertexByteOffset = uint32_t(offset);
    // A placeholder: the place of the shared list is known only when every mesh system has
    // reserved its indices.
    data.indexByteOffset = 0;
    plan.largestQuads = std::max(plan.largestQuads, q);
    // The product is taken in 64 bits, so a large quad count times the stride cannot wrap before
    // it is added.
    plan.vertexBytes = offset + uint64_t(4) * q * stride;
    plan.quadSystems.push_back(&data);
}

// Reserves vertices and indices for one mesh system, which writes its own index list rather than
// using the shared one. info must already hold the final totals, because they size both ranges and
// are copied into the draw data.
void PlanMeshSystem(ParticleJobPlan& plan, ParticleDrawData& data, const ParticleMeshInfo& info, uint32_t stride)
{
    const uint32_t indexStride = info.outputIndexFormat == 1 ? 4 : 2;
    const uint64_t offset = RoundUp(plan.vertexBytes, stride);
    // 16 and 32 bit index lists share one buffer, so the start is aligned to this system's index
    // size: after 6 bytes of 16 bit indices a 32 bit list begins at byte 8.
    const uint64_t indexOffset = RoundUp(plan.indexBytes, indexStride);
    ParticleJobElement element;
    element.vertexCount = info.totalVertexCount;
    element.indexCount = info.totalIndexCount;
    element.vertexStride = stride;
    element.indexStride = indexStride;
    plan.geometry.push_back(element);
    data.vertexByteOffset = uint32_t(offset);
    data.indexByteOffset = uint32_t(indexOffset);
    data.meshInfo = info;
    plan.indexBytes = indexOffset + uint64_t(info.totalIndexCount) * indexStride;
    plan.vertexBytes = offset + uint64_t(info.totalVertexCount) * stride;
}

// Reserves trail vertices in a buffer separate from the particle geometry. A count of 0 adds no
// element, so a caller that creates a trail record must do so only for a count above 0, or records
// and elements fall out of step.
void PlanTrail(ParticleJobPlan& plan, ParticleDrawData& data, uint32_t count, bool lighting)
{
    data.trailVertexCount = 0;
    if (count == 0)
        return;
    // Bytes per trail vertex; the lighting data more than doubles them. trailLighting below
    // records the same choice for the draw.
    const uint32_t stride = lighting ? 52 : 24;
    ParticleJobElement element;
    element.vertexCount = count;
    element.vertexStride = stride;
    plan.trails.push_back(element);
    const uint64_t offset = RoundUp(plan.trailBytes, stride);
    plan.trailBytes = offset + uint64_t(count) * stride;
    data.trailVertexCount = count;
    data.trailVertexByteOffset = uint32_t(offset);
    data.trailLighting = lighting ? 1 : 0;
}

// Appends the shared quad index list as the last geometry element. Call it once, after every
// system is planned: the list is sized by the largest quad system and starts behind all mesh
// indices.
void FinishPlan(ParticleJobPlan& plan)
{
    if (plan.largestQuads == 0)
        return;
    // The indices are 16 bit, so the list stops at the number of quads they can address, even when
    // a system has more.
    const uint32_t quads = std::min(plan.largestQuads, GfxDevice::kMaxSharedQuads16);
    for (ParticleDrawData* data : plan.quadSystems)
        data->indexByteOffset = uint32_t(plan.indexBytes);
    // An element with indices but no vertices is how RunGeometryJobElement recognises the shared
    // list. For 8 quads it has 48 indices, which take 96 bytes.
    ParticleJobElement element;
    element.indexCount = 6 * quads;
    element.vertexStride = 1;
    element.indexStride = 2;
    plan.geometry.push_back(element);
    plan.indexBytes += uint64_t(12) * quads;
}

// The number of trail vertices to reserve before the trail job runs; 0 means that no trail job is
// created.
uint32_t CountTrailVertices(const ParticleSystemModules& modules, const ParticleSystemParticles& particles)
{
    const TrailModule& trail = modules.trail;
    if (!trail.GetEnabled())
        return 0;
    const size_t n = particles.GetCount();
    if (trail.m_Mode == TrailModule::kParticles)
    {
        // Each particle with k > 0 recorded points takes 2k + 4 vertices, and one without points
        // takes none: point counts 3, 0 and 5 give 10 + 0 + 14 = 24.
        uint64_t count = 0;
        if (particles.m_UsesTrails)
            for (size_t i = 0; i < n && i < particles.m_Trails.m_PointCount.size(); ++i)
                if (const uint64_t k = particles.m_Trails.m_PointCount[i]; k > 0)
                    count += 2 * k + 4;
        return uint32_t(count);
    }
    // Ribbons are at least 1 but never more than the particles. With 10 particles and 3 ribbons
    // the count is 6 + 20 = 26; attaching to the transform makes it 32, and splitting by
    // sub-emitter then doubles it to 64.
    const uint64_t r = std::min<uint64_t>(uint64_t(std::max(trail.m_RibbonCount, 1)), n);
    uint64_t count = 2 * r + 2 * n;
    if (trail.m_AttachRibbonsToTransform)
        count += 2 * r;
    if (trail.m_SplitSubEmitterRibbons)
        count *= 2;
    return uint32_t(count);
}

// ---------------------------------------------------------------------------------------------
// Scheduling

namespace
{
// The payload of one geometry batch: a header with two parallel arrays. Only the first count
// entries of jobs are constructed.
struct ParticleJobBlock
{
    DynamicGeometryJobElement* outputs;
    ParticleGeometryJob* jobs;
    uint32_t count;
};

// Runs one element of the batch: the output at index supplies the memory and the record at the
// same index says what to write there.
void RunGeometryJobItem(void* data, unsigned index)
{
    ParticleJobBlock& block = *static_cast<ParticleJobBlock*>(data);
    const DynamicGeometryJobElement& element = block.outputs[index];
    RunGeometryJobElement(block.jobs[index], static_cast<uint8_t*>(element.vertices), static_cast<uint8_t*>(element.indices), element.indexCount);
}

// The trail counterpart of ParticleJobBlock, with the same pairing of outputs and jobs by index.
struct TrailJobBlock
{
    DynamicGeometryJobElement* outputs;
    ParticleTrailJob* jobs;
    uint32_t count;
};

// Builds one trail, then gives back the reference taken when the record was scheduled. The drop
// has to come last, since the last holder frees the particle buffer and the modules the builder
// reads.
void RunTrailJobItem(void* data, unsigned index)
{
    TrailJobBlock& block = *static_cast<TrailJobBlock*>(data);
    const DynamicGeometryJobElement& element = block.outputs[index];
    ParticleTrailJob& job = block.jobs[index];
    BuildTrailGeometry(job, static_cast<uint8_t*>(element.vertices), element.vertexCount);
    DropParticleReference(job.particles, job.modules, job.memLabel);
}

// Ends the life of a trail block. Records were made by placement new, so they are destroyed by
// hand, and only the first count of them; the arrays go with the single allocation.
void FreeTrailBatch(void* data)
{
    TrailJobBlock* block = static_cast<TrailJobBlock*>(data);
    for (uint32_t i = 0; i < block->count; ++i)
        block->jobs[i].~ParticleTrailJob();
    VZ_FREE(kMemTempJobAlloc, block);
}

// The trail job of a system whose trail module is on: matrices, width scale and bias of the pass.
void FillTrailJob(ParticleTrailJob& job, const ParticleSystem& system, const ParticleGeometryJob& geometry, bool forShadowCasters)
{
    const ParticleSystemModules& modules = system.GetModules();
    const TrailModule& trail = modules.trail;
    // Every value of m_MoveWithTransform other than 1 counts as local simulation here, custom
    // space included.
    const bool localSimulation = system.GetSettings().m_MoveWithTransform != 1;
    // The trail job borrows from the geometry record, so FillJobParams must have filled that
    // record first.
    job.memLabel = geometry.memLabel;
    job.particles = geometry.particles;
    job.modules = geometry.modules;
    job.isMeshMode = geometry.settings.renderMode == kParticleRenderMesh;
    job.cameraMatrix = geometry.params.cameraMatrix;
    job.localToWorld = system.GetState().localToWorld;
    job.systemScale = geometry.params.systemScale;
    // Only per-particle trails kept in world space need this, and only when the particles
    // themselves are simulated in another space.
    job.needsWorldTransform = trail.m_Mode == TrailModule::kParticles && trail.m_WorldSpace && localSimulation;
    job.trailMatrix = geometry.params.viewMatrix;
    // World-space trail points need just the view matrix. All others are in simulation space and
    // first go through simulationMatrix.
    if (!(trail.m_Mode == TrailModule::kParticles && trail.m_WorldSpace))
        job.trailMatrix.MultiplyInPlace(geometry.params.simulationMatrix);
    job.widthScale = 1.0f;
    if (trail.m_SizeAffectsWidth)
    {
        // The width scale is the largest start size the curves can give. With separate axes it is
        // the geometric mean of the maxima: 2 and 8 give sqrt(16) = 4, and for meshes 2, 4 and 8
        // give cbrt(64) = 4.
        const InitialModule& initial = modules.initial;
        const auto largest = [](const MinMaxCurve& curve) { return curve.ValueRange().y; };
        float a = largest(initial.m_StartSize);
        if (initial.m_Size3D)
        {
            a *= largest(initial.m_StartSizeY);
            // The clamp keeps the square root from producing NaN for a negative product; the cube
            // root is defined for negative values and needs none.
            a = job.isMeshMode ? std::cbrt(a * largest(initial.m_StartSizeZ)) : std::sqrt(std::max(a, 0.0f));
        }
        job.widthScale = a;
    }
    job.shadowBias = forShadowCasters ? trail.m_ShadowBias : 0.0f;
}

// Destroys the records of a geometry batch and frees its block. It also serves a block that was
// never scheduled, whose count of 0 leaves nothing to destroy.
void FreeJobBatch(void* data)
{
    ParticleJobBlock* block = static_cast<ParticleJobBlock*>(data);
    for (uint32_t i = 0; i < block->count; ++i)
        block->jobs[i].~ParticleGeometryJob();
    VZ_FREE(kMemTempJobAlloc, block);
}

// Passes the fence of a scheduled batch to the particle system manager; without a manager or a
// fence it does nothing.
void HandOverFence(JobFence* fence)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr(); manager != nullptr && fence != nullptr)
        manager->RegisterGeometryFence(*fence);
}

// A chunk of the frame's transient geometry buffers. The pool's buffers are not used: they stay
// mapped until the frame's end, and a mapped buffer cannot be drawn from on OpenGL ES.
DynamicVBOBufferChunk AcquireChunk(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    DynamicVBOBufferChunk chunk;
    if (bytes == 0)
        return chunk;
    // The buffer may come back null, and zero bytes ask for none at all. Callers test chunk.buffer
    // and draw nothing in that case.
    const GeometryBufferRef ref = AllocateGeometryBuffer(device, kind, bytes);
    chunk.buffer = ref.buffer;
    return chunk;
}

// The renderer type's culling view of a light-culling camera.
ParticleCullContext ToParticleContext(const LightCullingCamera& camera)
{
    ParticleCullContext context;
    context.cullingMatrix = camera.worldToCamera;
    context.worldToCamera = camera.worldToCamera;
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(camera.worldToCamera, cameraToWorld);
    Matrix3x3f rotation;
    // Copies the camera's axes with the third one negated. Flipping one axis also flips the sign
    // of the determinant, which matters because a quaternion can hold a rotation but no mirroring.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation.Get(r, c) = cameraToWorld.Get(r, c) * (c == 2 ? -1.0f : 1.0f);
    MatrixToQuaternion(rotation, context.cameraRotation);
    context.nearClip = camera.nearPlane;
    context.farClip = camera.farPlane;
    context.orthographic = camera.orthographic;
    context.forShadowCasters = camera.shadowPass;
    // The projection's x scale gives the width at the far plane (perspective) or the width.
    Matrix4x4f projection = camera.worldToClip[0];
    // worldToClip is projection times view, so multiplying by the inverse of the view leaves the
    // projection alone.
    projection.MultiplyInPlace(cameraToWorld);
    // The absolute value ignores a mirrored projection. A perspective scale of 1 with a far plane
    // at 1000 gives a width of 2000, an orthographic scale of 0.1 gives 20, and a scale of 0 keeps
    // the context's default width.
    const float p00 = std::fabs(projection.Get(0, 0));
    if (p00 > 0.0f)
        context.projectionWidth = camera.orthographic ? 2.0f / p00 : 2.0f * camera.farPlane / p00;
    return context;
}
} // namespace

// Builds and submits all geometry jobs for the given renderers in one pass. The entries of
// renderers must be particle system renderers, because the cast in the loop is unchecked.
void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const ParticleCullContext& context)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || count <= 0)
        return;
    // One record more than there are renderers, for the shared quad index list that may follow the
    // systems.
    ParticleJobBlock* block = GeometryJobRenderer::AllocateJobBlock<ParticleJobBlock, ParticleGeometryJob>(count + 1);
    block->count = 0;
    TrailJobBlock* trailBlock = GeometryJobRenderer::AllocateJobBlock<TrailJobBlock, ParticleTrailJob>(count);
    trailBlock->count = 0;
    ParticleJobPlan plan;
    dynamic_array<ParticleDrawData*> scheduled(kMemTempAlloc);
    dynamic_array<ParticleDrawData*> trailsScheduled(kMemTempAlloc);
    dynamic_array<ComputeBufferJobInstruction> uploads(kMemTempAlloc);

    for (int32_t r = 0; r < count; ++r)
    {
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(AsRendererComponent(renderers[r]));
        ParticleDrawData& data = renderer.GetDrawData();
        ParticleSystem* system = renderer.GetParticleSystem();
        size_t n = 0;
        if (system != nullptr)
        {
            // Must come before the particle count is read, since the count sizes every reservation
            // below.
            system->SyncJobs(false);
            n = system->GetParticleCount();
        }
        // Starting from a default record keeps offsets, buffers and job indices of an earlier call
        // from surviving when this system is skipped further down.
        data = ParticleDrawData();
        data.particleCount = uint32_t(n);
        ParticleRendererSettings& settings = renderer.GetSettings();
        // A layout hash of 0 marks a layout that is not built yet; the stride and format read next
        // depend on it.
        if (settings.layoutHash == 0)
            renderer.BuildVertexLayout(false);
        data.vertexStride = settings.vertexStride;
        data.vertexFormat = renderer.GetVertexFormat();
        if (system == nullptr)
            continue;
        // Noise streams in the layout: the noise module keeps its sums and impulses from the next
        // update on (until then the streams read zeros).
        ParticleSystemParticles& systemParticles = system->GetParticles();
        if (settings.usesNoiseSum != 0 && !systemParticles.m_UsesNoiseSum)
            systemParticles.EnableNoiseSum();
        if (settings.usesNoiseImpulse != 0 && !systemParticles.m_UsesNoiseImpulse)
            systemParticles.EnableNoiseImpulse();
        const ParticleSystemModules& modules = system->GetModules();
        // All bits set or none, so it can be used as a mask. It is stored before FillJobParams
        // copies the settings into the job.
        settings.trailLightingMask = modules.trail.GetEnabled() && modules.trail.m_GenerateLightingData ? -1 : 0;
        const bool meshMode = settings.renderMode == kParticleRenderMesh;
        // A missing or empty mesh skips the whole system, its trails included.
        if (meshMode && (renderer.GetMesh(0) == nullptr || renderer.GetMesh(0)->GetVertexCount() == 0))
        {
            data.meshInfo.totalIndexCount = 0;
            data.trailVertexCount = 0;
            continue;
        }
        if (n == 0)
            continue;
        // GPU-instanced mesh particles get an upload job of their own (a new record: mesh entries
        // cleared, an empty mesh box), every other system a record of the batch.
        ParticleInstancingJob* instancing = nullptr;
        if (meshMode && renderer.CanUseGPUInstancing())
        {
            instancing =
                new (VZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleInstancingJob), alignof(ParticleInstancingJob))) ParticleInstancingJob();
            instancing->job.meshInfo.instanced = 1;
        }
        // The record is built in the next free slot, but block->count grows only once the system
        // is planned. A system that drops out has to destroy its record, and the next one reuses
        // the slot.
        ParticleGeometryJob& job = instancing != nullptr ? instancing->job : *new (&block->jobs[block->count]) ParticleGeometryJob();
        // Undoes the construction of a record that will not be scheduled. It is used only before
        // the record's own Retain, so there is no particle reference to give back.
        const auto dropRecord = [&] {
            if (instancing == nullptr)
            {
                job.~ParticleGeometryJob();
                return;
            }
            instancing->~ParticleInstancingJob();
            VZ_FREE(kMemTempJobAlloc, instancing);
        };
        job.memLabel = system->GetMemoryLabel();
        job.particles = &system->GetParticles();
        job.modules = &system->GetModules();
        FillJobParams(renderer, *system, context, job.params, job.settings, context.forShadowCasters);
        bool ok = true;
        if (meshMode)
            ok = renderer.BuildMeshInfo(job.meshInfo, *job.particles, job.params.geometryFlags, modules.uv.GetEnabled(), job.settings);
        // Trails get a job of their own, also for systems that draw no particles.
        if (const uint32_t trailVertices = CountTrailVertices(modules, *job.particles); trailVertices > 0)
        {
            ParticleTrailJob& trailJob = *new (&trailBlock->jobs[trailBlock->count]) ParticleTrailJob();
            FillTrailJob(trailJob, *system, job, context.forShadowCasters);
            // Taken separately from the geometry record's reference, because the two jobs finish
            // independently and each drops its own.
            trailJob.particles->Retain();
            PlanTrail(plan, data, trailVertices, modules.trail.m_GenerateLightingData);
            trailsScheduled.push_back(&data);
            ++trailBlock->count;
        }
        // Tested after the trail job is set up, so a system that draws no particles still gets its
        // trails.
        if (settings.renderMode == kParticleRenderNone)
        {
            dropRecord();
            continue;
        }
        if (meshMode && !ok)
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeWarning,
                            renderer.GetInstanceID(),
                            "Trying to render a mesh with 32 bit indices, but only 16 bit indices are supported on this platform.");
            data.meshInfo.totalIndexCount = 0;
            job.meshInfo.Release();
            dropRecord();
            continue;
        }
        if (modules.uv.GetEnabled() && modules.uv.m_Mode == UVModule::kSprites)
        {
            std::vector<SpriteUVInfo> table;
            int32_t texture = 0;
            modules.uv.UpdateSpriteData([](InstanceID id) -> const Sprite* { return PPtr<Sprite>(id); }, table, texture);
            data.spriteTexture = texture;
            if (!table.empty())
            {
                // The table is a local vector that is gone before the worker runs, so the record
                // gets a copy in temporary job memory, freed when the record is released.
                job.sprites = static_cast<SpriteUVInfo*>(VZ_MALLOC(kMemTempJobAlloc, table.size() * sizeof(SpriteUVInfo)));
                std::memcpy(job.sprites, table.data(), table.size() * sizeof(SpriteUVInfo));
                job.spriteCount = int32_t(table.size());
            }
        }
        // Keeps the particles and modules alive until the worker has finished, even if the system
        // is destroyed meanwhile.
        job.particles->Retain();
        if (instancing != nullptr)
        {
            // The records go to temporary memory that the device uploads into the instance buffer
            // when the job is completed (before the draw).
            ComputeBuffer* buffer = renderer.GetInstanceBuffer();
            ComputeBufferJobInstruction upload;
            upload.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
            upload.jobData = instancing;
            upload.target = buffer != nullptr ? buffer->GetBufferHandle() : nullptr;
            // Instance records are reserved for exactly n particles, without the rounding to four
            // that quads use.
            upload.size = uint32_t(uint64_t(job.meshInfo.instanceStride) * n);
            uploads.push_back(upload);
            data.meshInfo = job.meshInfo;
            data.instanceBuffer = upload.target;
            data.instancingJobIndex = upload.jobIndex;
            // An instanced system leaves here without a plan element and without raising
            // block->count, which keeps the batch and the plan in step.
            continue;
        }
        if (meshMode)
            PlanMeshSystem(plan, data, job.meshInfo, job.settings.vertexStride);
        else
            PlanQuadSystem(plan, data, n, job.settings.vertexStride);
        // The plan element was just added, so raising the count here makes the record permanent at
        // the matching index.
        scheduled.push_back(&data);
        ++block->count;
    }
    FinishPlan(plan);
    // The same condition under which FinishPlan appended its element, so this empty record pairs
    // with the shared index list at the end of the batch.
    if (plan.largestQuads > 0)
        new (&block->jobs[block->count++]) ParticleGeometryJob();

    // With no trail nothing will be scheduled to free the block, so it is freed here; otherwise
    // the batch's combine callback does it.
    if (trailBlock->count == 0)
        FreeTrailBatch(trailBlock);
    else
    {
        for (uint32_t i = 0; i < trailBlock->count; ++i)
        {
            DynamicGeometryJobElement& out = trailBlock->outputs[i];
            out = DynamicGeometryJobElement();
            out.vertexCount = plan.trails[i].vertexCount;
            out.vertexStride = plan.trails[i].vertexStride;
            out.indexStride = 2;
        }
        DynamicVBOGeometryJobData trailData;
        trailData.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
        trailData.elementFunc = &RunTrailJobItem;
        trailData.combineFunc = &FreeTrailBatch;
        trailData.afterSchedule = &HandOverFence;
        trailData.jobData = trailBlock;
        trailData.elementCount = trailBlock->count;
        trailData.vertexChunk = AcquireChunk(*device, kGeometryBufferVertex, plan.trailBytes);
        for (ParticleDrawData* data : trailsScheduled)
        {
            data->trailJobIndex = trailData.jobIndex;
            data->trailVertexChunk = trailData.vertexChunk.buffer;
            // Without a buffer the trail's count becomes 0, so the draw data offers no vertices.
            if (data->trailVertexChunk == nullptr)
                data->trailVertexCount = 0;
        }
        device->ScheduleDynamicVBOGeometryJob(trailData);
        // With no geometry records the function returns before its closing fence, so a batch of
        // trails alone inserts one here. Otherwise the closing fence covers both batches.
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr(); manager != nullptr && block->count == 0)
            manager->RegisterGeometryDeviceFence(device->InsertCPUFence());
    }

    // The instanced systems' uploads run as jobs of the device; completing one (the draw does)
    // copies its records into the instance buffer.
    if (!uploads.empty())
        device->ScheduleComputeBufferGeometryJobs(&RunInstancingJob, &HandOverFence, uploads.data(), uint32_t(uploads.size()));

    if (block->count == 0)
    {
        FreeJobBatch(block);
        return;
    }
    // Outputs carry counts and strides only; the byte offsets are in the draw data.
    for (uint32_t i = 0; i < block->count; ++i)
    {
        DynamicGeometryJobElement& out = block->outputs[i];
        out = DynamicGeometryJobElement();
        out.vertexCount = plan.geometry[i].vertexCount;
        out.indexCount = plan.geometry[i].indexCount;
        out.vertexStride = plan.geometry[i].vertexStride;
        out.indexStride = plan.geometry[i].indexStride;
    }
    DynamicVBOGeometryJobData jobData;
    jobData.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
    jobData.elementFunc = &RunGeometryJobItem;
    jobData.combineFunc = &FreeJobBatch;
    jobData.afterSchedule = &HandOverFence;
    jobData.jobData = block;
    jobData.elementCount = block->count;
    jobData.vertexChunk = AcquireChunk(*device, kGeometryBufferVertex, plan.vertexBytes);
    jobData.indexChunk = AcquireChunk(*device, kGeometryBufferIndex, plan.indexBytes);
    for (ParticleDrawData* data : scheduled)
    {
        data->geometryJobIndex = jobData.jobIndex;
        data->vertexChunk = jobData.vertexChunk.buffer;
        data->indexChunk = jobData.indexChunk.buffer;
        // Quads and meshes both need vertices and indices, so one missing buffer is enough to set
        // the particle count to 0.
        if (data->vertexChunk == nullptr || data->indexChunk == nullptr)
            data->particleCount = 0;
    }
    // From here on the block belongs to the batch, whose combine callback frees it, so it must not
    // be touched after this call.
    device->ScheduleDynamicVBOGeometryJob(jobData);
    // Behind the scheduling in the device's command stream: once it passed, the job fence was
    // handed over.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->RegisterGeometryDeviceFence(device->InsertCPUFence());
}

// The entry for callers that have a light-culling camera: it converts the camera once and uses
// that context for all renderers.
void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int32_t count, const LightCullingCamera& camera)
{
    ScheduleParticleGeometryJobs(renderers, count, ToParticleContext(camera));
}

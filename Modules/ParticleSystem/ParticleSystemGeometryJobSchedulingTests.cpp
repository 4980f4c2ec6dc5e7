// Particle geometry jobs: the writer each setting selects, the sizes of a job group with its
// shared quad index list, the shared indices, the trail vertex counts, the scratch arrays, and the
// draw side (quad ranges over the shared list, batching keys, instancing kinds); a system
// destroyed while its job runs is freed by the job.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRenderNode.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The expected writer is fixed by render mode, alignment, mesh count and two flags. Among the quad
// rows, names ending in Simple go with general being false, while the mesh rows have no such
// variant.
TEST(ParticleGeometryJobs, WriterSelection)
{
    // The shadows column becomes the shadow-caster bit of the flag word. It matters for facing
    // alignment: a shadow pass turns the facing writer into the plain billboard or view one, as
    // the three rows that combine the two show.
    struct Case
    {
        const char* name;
        uint16_t renderMode;
        int32_t alignment;
        int32_t meshCount;
        bool rotation3D;
        bool general;
        bool shadows;
        ParticleWriter writer;
    };
    const Case cases[] = {
        {"view", kParticleRenderBillboard, kParticleAlignView, 0, false, false, false, kWriteBillboardQuadsSimple},
        {"view general", kParticleRenderBillboard, kParticleAlignView, 0, false, true, false, kWriteBillboardQuads},
        {"facing", kParticleRenderBillboard, kParticleAlignFacing, 0, false, false, false, kWriteFacingBillboardQuadsSimple},
        {"facing in a shadow pass", kParticleRenderBillboard, kParticleAlignFacing, 0, false, false, true, kWriteBillboardQuadsSimple},
        {"facing 3D in a shadow pass", kParticleRenderBillboard, kParticleAlignFacing, 0, true, true, true, kWriteBillboardQuads3D},
        {"velocity 3D", kParticleRenderBillboard, kParticleAlignVelocity, 0, true, false, false, kWriteVelocityBillboardQuads3DSimple},
        {"world 3D", kParticleRenderBillboard, kParticleAlignWorld, 0, true, false, false, kWriteBillboardQuads3DSimple},
        {"stretched", kParticleRenderStretched, kParticleAlignView, 0, false, true, false, kWriteStretchedQuads},
        {"horizontal", kParticleRenderHorizontalBillboard, kParticleAlignView, 0, false, false, false, kWriteHorizontalQuadsSimple},
        {"vertical", kParticleRenderVerticalBillboard, kParticleAlignView, 0, false, true, false, kWriteVerticalQuads},
        {"none", kParticleRenderNone, kParticleAlignView, 0, false, false, false, kParticleWriterNone},
        {"mesh mode without a mesh", kParticleRenderMesh, kParticleAlignView, 0, false, false, false, kParticleWriterNone},
        {"one mesh, local", kParticleRenderMesh, kParticleAlignLocal, 1, false, false, false, kWriteMeshParticlesLocal},
        {"one mesh, facing in a shadow pass", kParticleRenderMesh, kParticleAlignFacing, 1, false, false, true, kWriteMeshParticlesView},
        {"two meshes, facing", kParticleRenderMesh, kParticleAlignFacing, 2, false, false, false, kWriteMultiMeshParticlesFacing},
        {"two meshes, velocity", kParticleRenderMesh, kParticleAlignVelocity, 2, false, false, false, kWriteMultiMeshParticlesVelocity},
    };
    for (const Case& c : cases)
    {
        // The row's name goes into the failure message, since the two enum values alone would not
        // tell which row broke.
        SCOPED_TRACE(c.name);
        ParticleRendererSettings settings;
        settings.renderMode = c.renderMode;
        settings.renderAlignment = c.alignment;
        EXPECT_EQ(c.writer, SelectParticleWriter(settings, c.meshCount, c.rotation3D, c.general, c.shadows ? kGeometryForShadowCasters : 0u));
    }
    // The pivot's squared length against 1e-5; per-axis sizes and sprites need the general writer.
    EXPECT_FALSE(NeedsGeneralQuads(Vector3f(0, 0, 0.003f), false, false));
    // The two pivots bracket the limit: 0.003 squares to 9e-6, just under 1e-5, and 0.004 squares
    // to 1.6e-5, just over it.
    EXPECT_TRUE(NeedsGeneralQuads(Vector3f(0, 0, 0.004f), false, false));
    EXPECT_TRUE(NeedsGeneralQuads(Vector3f(0, 0, 0), true, false));
    EXPECT_TRUE(NeedsGeneralQuads(Vector3f(0, 0, 0), false, true));
}

// Checks the decision to compute frames together with the memory it costs. Counts are padded to a
// multiple of four, so five particles take room for eight: 8 x 8 = 64 bytes without the optional
// arrays, and (12 + 8) x 8 = 160 with both frames and sort pairs.
TEST(ParticleGeometryJobs, ScratchFramesOnlyForSheetsOfSeveralTilesOrSprites)
{
    ParticleSystemModules modules(kMemParticles);
    modules.uv.SetEnabled(true);
    modules.uv.m_TilesX = modules.uv.m_TilesY = 1;
    modules.uv.m_Mode = UVModule::kGrid;
    EXPECT_FALSE(UsesTextureSheetFrames(modules));
    EXPECT_EQ(8u * 8, ParticleScratch::Bytes(5, false, false));
    // Two tiles in one direction are enough; the sheet is still 2 x 1 here.
    modules.uv.m_TilesX = 2;
    EXPECT_TRUE(UsesTextureSheetFrames(modules));
    EXPECT_EQ(12u * 8 + 8u * 8, ParticleScratch::Bytes(5, true, true));
    // Back to a single tile, so that the sprite mode alone must cause the frames.
    modules.uv.m_TilesX = 1;
    modules.uv.m_Mode = UVModule::kSprites;
    EXPECT_TRUE(UsesTextureSheetFrames(modules));
    // A disabled module wins over its mode and tiles, which still ask for frames at this point.
    modules.uv.SetEnabled(false);
    EXPECT_FALSE(UsesTextureSheetFrames(modules));

    ParticleScratch scratch;
    scratch.Acquire(5, false, true);
    // An array that was not asked for stays null and takes no space: the sort pairs begin directly
    // behind the eight padded colours of 4 bytes, at 32 bytes.
    EXPECT_EQ(nullptr, scratch.frames);
    EXPECT_NE(nullptr, scratch.sortPairs);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(scratch.colors) + 4 * 8, reinterpret_cast<uint8_t*>(scratch.sortPairs));
    // Release must also clear the pointers, so that a released scratch can't be mistaken for a
    // filled one.
    scratch.Release();
    EXPECT_EQ(nullptr, scratch.colors);
}

// Vertices are laid out per system while the indices are shared. With stride 36 the systems start
// at bytes 0, 1152 (32 vertices) and 3456 (64 more), and all three read the same index list from
// byte 0.
TEST(ParticleGeometryJobs, ThreeBillboardSystemsShareOneIndexListOfTheLargestQuadCount)
{
    ParticleJobPlan plan;
    // The plan keeps pointers to these records and FinishPlan writes the index offsets through
    // them, so they must stay in place until it has run.
    ParticleDrawData data[3];
    const size_t counts[3] = {5, 16, 40000};
    for (int i = 0; i < 3; ++i)
        PlanQuadSystem(plan, data[i], counts[i], 36);
    FinishPlan(plan);
    // One element for each of the three systems, plus the shared index job that FinishPlan appends
    // last.
    ASSERT_EQ(4u, plan.geometry.size());
    // Padded quad counts: 5 becomes 8, while 16 and 40000 are multiples of four already.
    const uint32_t quads[3] = {8, 16, 40000};
    uint64_t offset = 0;
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(4 * quads[i], plan.geometry[size_t(i)].vertexCount);
        EXPECT_EQ(0u, plan.geometry[size_t(i)].indexCount);
        EXPECT_EQ(offset, data[i].vertexByteOffset);
        EXPECT_EQ(0u, data[i].indexByteOffset);
        offset += uint64_t(4) * quads[i] * 36;
    }
    // The list stops at 16384 quads although the largest system has 40000: 16384 x 4 = 65536
    // vertices is the most that 16-bit indices can address. That gives 6 x 16384 = 98304 indices
    // of 2 bytes.
    const ParticleJobElement& shared = plan.geometry[3];
    EXPECT_EQ(98304u, shared.indexCount);
    EXPECT_EQ(0u, shared.vertexCount);
    EXPECT_EQ(1u, shared.vertexStride);
    EXPECT_EQ(offset, plan.vertexBytes);
    EXPECT_EQ(98304u * 2, plan.indexBytes);

    // No quad system: no shared index job.
    ParticleJobPlan empty;
    // Without this case an empty group would still ask the device for an element with nothing in
    // it.
    FinishPlan(empty);
    EXPECT_TRUE(empty.geometry.empty());

    // Mesh systems come first in the index chunk; quads start behind them.
    ParticleJobPlan mixed;
    ParticleDrawData mesh, quad;
    // The mesh takes 30 x 40 = 1200 vertex bytes and, with 2-byte output indices, 45 x 2 = 90
    // index bytes. These are the positions the quad system has to start behind.
    ParticleMeshInfo info;
    info.totalVertexCount = 30;
    info.totalIndexCount = 45;
    info.outputIndexFormat = 0;
    PlanMeshSystem(mixed, mesh, info, 40);
    PlanQuadSystem(mixed, quad, 3, 36);
    FinishPlan(mixed);
    EXPECT_EQ(0u, mesh.indexByteOffset);
    EXPECT_EQ(90u, quad.indexByteOffset);
    // The start has to be a whole number of 36-byte vertices because a draw addresses it as a base
    // vertex: 1200 / 36 is 33.3, so it moves up to 34 x 36.
    EXPECT_EQ(1224u, quad.vertexByteOffset); // 1200 rounded up to a multiple of 36
    // Element 2 is the shared job, after the mesh and the quads: 3 particles are padded to 4
    // quads, thus 24 indices.
    EXPECT_EQ(24u, mixed.geometry[2].indexCount);
}

// Quad q uses corners 4q + {0, 1, 2} and 4q + {0, 2, 3}, so the second quad repeats the first with
// 4 added.
TEST(ParticleGeometryJobs, SharedQuadIndicesAndTrailCounts)
{
    std::vector<uint16_t> indices(12);
    WriteSharedQuadIndices(indices.data(), 2);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), indices);

    ParticleSystemModules modules(kMemParticles);
    ParticleSystemParticles particles;
    particles.Resize(5);
    EXPECT_EQ(0u, CountTrailVertices(modules, particles)); // module off
    // From here on the module is enabled, and the same five particles begin to count.
    modules.trail.SetEnabled(true);
    modules.trail.m_Mode = TrailModule::kRibbon;
    modules.trail.m_RibbonCount = 2;
    modules.trail.m_AttachRibbonsToTransform = false;
    modules.trail.m_SplitSubEmitterRibbons = false;
    // Two ribbons and five particles: 4 + 10 = 14 vertices.
    EXPECT_EQ(2u * 2 + 2 * 5, CountTrailVertices(modules, particles));
    modules.trail.m_AttachRibbonsToTransform = true;
    modules.trail.m_SplitSubEmitterRibbons = true;
    // Attaching adds another 2 x 2 for the two ribbons, giving 18, and splitting doubles the whole
    // sum, attached part included, to 36.
    EXPECT_EQ(2u * (2 * 2 + 2 * 5 + 2 * 2), CountTrailVertices(modules, particles));
}

// The drawing counterpart of the capped index list: a system larger than 16384 quads is cut into
// ranges that reuse the list from its start and move only the base vertex.
TEST(ParticleRenderNodes, FortyThousandQuadsDrawInThreeRangesOverTheSharedList)
{
    ParticleDrawData data;
    data.particleCount = 40000;
    data.vertexStride = 36;
    // 100 / 36 is 2.8, so the first range starts at vertex 3.
    data.vertexByteOffset = 100; // not a multiple of the stride: the next whole vertex
    data.indexByteOffset = 24;
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    AppendQuadDrawRanges(data, ranges);
    ASSERT_EQ(3u, ranges.size());
    // 16384 + 16384 + 7232 = 40000; only the last range is shorter.
    const uint32_t quads[3] = {16384, 16384, 7232};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(6 * quads[i], ranges[i].indexCount);
        EXPECT_EQ(4 * quads[i], ranges[i].vertexCount);
        // Each full range consumes 4 x 16384 = 65536 vertices, so the bases are 3, 65539 and
        // 131075.
        EXPECT_EQ(3u + 65536u * uint32_t(i), ranges[i].baseVertex);
        // The index start must not advance with the range, because the list holds indices for
        // 16384 quads at most.
        EXPECT_EQ(24u, ranges[i].firstIndexByte);
    }
    // No particles must give no range at all, rather than one with zero indices.
    data.particleCount = 0;
    ranges.clear();
    AppendQuadDrawRanges(data, ranges);
    EXPECT_TRUE(ranges.empty());
}

// Nodes can share a batch only if their keys agree, so a difference in one input has to change the
// key, and equal inputs have to repeat it.
TEST(ParticleRenderNodes, BatchingKeysAndInstancingKinds)
{
    EXPECT_EQ(ParticleBatchingKey(77, 0, 0, 0), ParticleBatchingKey(77, 0, 0, 0));
    EXPECT_NE(ParticleBatchingKey(77, 0, 0, 0), ParticleBatchingKey(77, 0, 12, 0)); // a sprite texture
    EXPECT_NE(ParticleBatchingKey(77, 0, 0, 0), ParticleBatchingKey(77, -1, 0, 0)); // trail lighting
    // Multiplication binds tighter than the exclusive or, so each step is (key x 33) ^ input. For
    // these inputs the key runs 77, 2536, 83681, 2761475; the order of the inputs therefore
    // matters.
    EXPECT_EQ(((77u * 33u ^ 5u) * 33u ^ 9u) * 33u ^ 2u, ParticleBatchingKey(77, 5, 9, 2));

    struct Case
    {
        int32_t mode, format;
        bool instancing;
        uint32_t kind;
    };
    // For meshes the kind is a sum: 1 for format 0 plus 12 for instancing, giving 1, 0, 13 and 12.
    // The billboard row stays at 1 although instancing is requested.
    const Case cases[] = {{kParticleRenderBillboard, 1, true, 1},
                          {kParticleRenderMesh, 0, false, 1},
                          {kParticleRenderMesh, 1, false, 0},
                          {kParticleRenderMesh, 0, true, 13},
                          {kParticleRenderMesh, 1, true, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, ParticleInstancingKind(c.mode, c.format, c.instancing)) << c.mode << " " << c.format << " " << c.instancing;
    // A node takes the instanced kind from instanced draw data only: with GPU instancing switched
    // on, copied meshes keep the plain kind (and so the plain programs).
    PageAllocator pages("ParticleNodeTest", kMemTempAlloc);
    // Declared after the page allocator it is initialized with, so it is destroyed before it.
    PageBumpAllocator allocator;
    allocator.Initialize(pages);
    const RenderNodeAddArgs args{0, 0, &allocator, nullptr};
    ParticleRendererSettings settings;
    settings.renderMode = kParticleRenderMesh;
    // The setting stays on for both passes of the loop; only the draw data's instanced flag
    // differs, and that flag alone has to decide the kind.
    settings.enableGPUInstancing = true;
    for (const uint8_t instanced : {0, 1})
    {
        ParticleDrawData draw;
        draw.meshInfo.instanced = instanced;
        RenderNode node{};
        AttachParticleNodeData(draw, settings, 0, node, args);
        EXPECT_EQ(instanced != 0 ? 13u : 1u, node.batchingFlags) << int(instanced);
    }

    // Mask interaction picks its own draws; out-of-range values draw without a mask.
    EXPECT_NE(GetParticleBatchDraw(false, 0), GetParticleBatchDraw(false, 2));
    EXPECT_NE(GetParticleBatchDraw(false, 1), GetParticleBatchDraw(true, 1));
    // Value 7 has to select the same function as 0, so that a bad setting can't index past the
    // known interactions.
    EXPECT_EQ(GetParticleNodeDraw(false, 0), GetParticleNodeDraw(false, 7));
}

// A job of a system with a 2 x 2 texture sheet computes every particle's frame at render
// preparation and writes that tile's corners; a sheet of one tile leaves the whole texture.
TEST(ParticleGeometryJobs, TheJobRunsTheTextureSheetFramesAndWritesTheirTiles)
{
    // The one-tile pass is the control: its curve is the same, but the sheet is inactive and the
    // corners span the whole texture.
    for (const int32_t tiles : {1, 2})
    {
        SCOPED_TRACE(tiles);
        ParticleSystemParticles particles;
        ParticleSystemModules modules(kMemParticles);
        particles.Reserve(32);
        particles.Resize(1);
        // Only one particle is alive, but counts are padded to four, so the writers may read the
        // three slots behind it; they need defined values too.
        for (size_t i = 0; i < 4; ++i)
        {
            for (int c = 0; c < 3; ++c)
                particles.m_Position[c][i] = particles.m_Velocity[c][i] = particles.m_AnimatedVelocity[c][i] = 0.0f;
            particles.m_Rotation[2][i] = 0.0f;
            particles.m_StartSize[0][i] = 1.0f;
            particles.m_AgePercent[i] = 50.0f;
            particles.m_InvStartLifetime[i] = 1.0f;
            particles.m_RandomSeed[i] = 3;
            particles.m_StartColor[i] = 0xFFFFFFFFu;
        }
        UVModule& sheet = modules.uv;
        sheet.SetEnabled(true);
        sheet.m_Mode = UVModule::kGrid;
        sheet.m_TimeMode = UVModule::kLifetime;
        sheet.m_TilesX = sheet.m_TilesY = tiles;
        sheet.m_UVChannelMask = 1;
        sheet.m_Cycles = 1.0f;
        // A start frame of zero leaves the over-time curve as the only contribution: 0.5 x 4
        // frames = 2 in the 2 x 2 case.
        sheet.m_StartFrame.Reset(kMinMaxConstant, 0.0f);
        sheet.m_FrameOverTime.Reset(kMinMaxConstant, 0.5f); // frame 0.5 of the sheet: tile 2 of 4
        ParticleGeometryJob job;
        job.particles = &particles;
        job.modules = &modules;
        job.params.viewMatrix.SetIdentity();
        job.params.cameraMatrix.SetIdentity();
        job.params.simulationMatrix.SetIdentity();
        job.params.systemScale = Vector3f(1, 1, 1);
        // A negative upper limit is what ComputeSizeLimits yields for an unbounded size, so the
        // unit-sized quad is not shrunk.
        job.params.orthographicSizeLimits[1] = -1.0f;
        // Flags and frame count have to come from the same tile numbers, because the job reads the
        // sheet's layout from these parameters.
        job.params.geometryFlags = TextureSheetGeometryFlags(true, false, tiles, tiles, 1);
        job.params.frameCount = TextureSheetFrameCount(false, tiles, tiles, 0);
        job.settings.vertexStride = 36;
        // Room for one padded group: four quads of four corners, each 36 bytes or nine floats.
        std::vector<float> vertices(4 * 4 * 9);
        RunParticleGeometryJob(job, reinterpret_cast<uint8_t*>(vertices.data()), nullptr);
        // Corner 0 (left-top) of tile 2: row 1, column 0 of the 2 x 2 sheet.
        EXPECT_FLOAT_EQ(0.0f, vertices[7]);
        // Floats 7 and 8 of a vertex are its texture coordinates. Rows count from the top while v
        // grows upwards, so the top edge of row 1 of 2 lies at 1 - 1/2 = 0.5.
        EXPECT_FLOAT_EQ(tiles == 2 ? 0.5f : 1.0f, vertices[8]);
        // The next corner's u is the tile's right edge: half the texture for two columns, all of
        // it for one.
        EXPECT_FLOAT_EQ(tiles == 2 ? 0.5f : 1.0f, vertices[9 + 7]);
    }
}

// A job on a worker holds the particle buffer while the owning system lets go of it: the job's
// release frees the buffer and the module set.
TEST(ParticleGeometryJobs, ASystemDestroyedWhileItsJobRunsIsFreedByTheJob)
{
    // Both objects are allocated with the label that the job record carries, since the last
    // release frees them with that label. The new buffer starts with the owner's reference.
    ParticleSystemParticles* particles = VZ_NEW(ParticleSystemParticles, kMemParticles)(kMemParticles);
    ParticleSystemModules* modules = VZ_NEW(ParticleSystemModules, kMemParticles)(kMemParticles);
    particles->Reserve(32);
    particles->Resize(6);
    // Six particles are padded to eight, so the two spare slots are filled as well.
    for (size_t i = 0; i < 8; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            particles->m_Position[c][i] = float(i);
            particles->m_Velocity[c][i] = particles->m_AnimatedVelocity[c][i] = 0.0f;
        }
        particles->m_Rotation[2][i] = 0.0f;
        particles->m_StartSize[0][i] = 1.0f;
        particles->m_AgePercent[i] = 10.0f;
        particles->m_RandomSeed[i] = uint32_t(i);
        particles->m_StartColor[i] = 0xFFFFFFFFu;
    }

    // On the heap and reached by pointer from both threads. The two atomics order the steps: the
    // worker reports that it has started, then waits until the owner has let go.
    struct Shared
    {
        ParticleGeometryJob job;
        // Four corners for each of eight padded quads at 36 bytes, 1152 bytes in all.
        std::vector<uint8_t> vertices = std::vector<uint8_t>(4 * 8 * 36);
        std::atomic<int> started{0};
        std::atomic<int> release{0};
    };
    Shared* shared = new Shared();
    shared->job.memLabel = kMemParticles;
    shared->job.particles = particles;
    shared->job.modules = modules;
    shared->job.params.viewMatrix.SetIdentity();
    shared->job.params.cameraMatrix.SetIdentity();
    shared->job.params.simulationMatrix.SetIdentity();
    shared->job.params.systemScale = Vector3f(1, 1, 1);
    shared->job.params.orthographicSizeLimits[1] = -1.0f;
    shared->job.settings.vertexStride = 36;
    // This must come before the thread starts. With only the owner's reference, the release below
    // would be the last one and the job would read freed memory.
    particles->Retain(); // the job's reference, taken on the scheduling thread

    // The job body on a thread of its own, as on a worker.
    std::thread worker([shared] {
        shared->started.store(1);
        // Holding the worker here makes the sequence certain: the job body runs only after the
        // owner's reference is gone.
        while (shared->release.load() == 0)
        {
        }
        RunParticleGeometryJob(shared->job, shared->vertices.data(), nullptr);
        // The release has to follow the job body, because it may free the particles the body
        // reads.
        ReleaseJobRecord(shared->job);
    });
    // Waits until the worker is really running, so that the owner lets go in the middle of the job
    // and not before it.
    while (shared->started.load() == 0)
    {
    }
    // The system goes away: not the last reference, so nothing is freed here.
    EXPECT_FALSE(particles->Release());
    shared->release.store(1);
    // The join makes the worker's plain writes to the record and the vertices visible here;
    // reading them earlier would be a data race.
    worker.join();
    // The record's pointers are cleared on release, so a finished record can't reach the freed
    // objects.
    EXPECT_EQ(nullptr, shared->job.particles);
    EXPECT_EQ(nullptr, shared->job.modules);
    // The job wrote its quads before letting go.
    float x;
    // First corner of particle 5, at byte 5 x 4 x 36 = 720. The particle sits at x = 5 with size
    // 1, so its left edge is at 4.5.
    std::memcpy(&x, shared->vertices.data() + 5 * 4 * 36, 4);
    EXPECT_NEAR(4.5f, x, 1e-5f);
    delete shared;
}
} // namespace

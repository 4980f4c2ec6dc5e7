// The mesh particle writers over 100,000 particles: copies of a 24-vertex mesh (position, normal
// and colour per vertex, 32-bit indices; argument 0) and GPU instance records (transform, colour
// and frame, 56 bytes; argument 1), against plain C++ loops that write the same vertices, indices
// and records one particle at a time (the floors). Vertices or records per second are reported.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemMeshWriters.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
// Times the module's mesh writer and two hand-written loops on one shared scene. The scene is
// built the first time a benchmark asks for it and then reused, and each pass writes its output
// buffers again from the start. One benchmark passes the scene to WriteMeshParticles with settings
// chosen by its argument; the other two walk the same particle arrays and write the same layouts
// by hand. A change to a layout, 28 bytes per vertex or 56 per record, therefore touches the
// stream lists, the matching loop and the buffer size together.
constexpr size_t kParticles = 100000;
// The copies hold 100,000 times 24, or 2,400,000 vertices, more than a 16-bit index can address,
// so the output indices are 32 bits wide.
constexpr uint32_t kMeshVertices = 24;

// entry keeps raw pointers to shared and into its index buffer, so shared must stay alive and
// unchanged while entry is in use.
struct Scene
{
    ParticleSystemParticles particles;
    ParticleGeometryParams params{};
    std::vector<ColorRGBA32> colours;
    std::vector<Vector3f> positions, normals;
    std::vector<uint32_t> indices;
    Mesh* mesh = nullptr;
    SharedMeshData* shared = nullptr;
    ParticleMeshEntry entry;
    // Sized for the larger layout: the mesh copies take 67,200,000 bytes, the instance records
    // only 5,600,000. A wider vertex needs a larger factor in the constructor.
    std::vector<uint8_t> out;
    // Room for 36 indices per particle, the length of the list the constructor builds; a longer
    // list needs more.
    std::vector<uint32_t> outIndices;

    Scene()
        : colours(kParticles + 4, ColorRGBA32(200, 100, 50, 255))
        , out(size_t(kParticles) * kMeshVertices * 28 + 64)
        , outIndices(size_t(kParticles) * 36 + 4)
    {
        particles.Reserve(RoundUpToMultiple(kParticles, ParticleSystemParticles::kCapacityStep));
        particles.Resize(kParticles);
        // The loop below writes all three rotation axes, so 3D rotation is turned on before it.
        particles.Enable3DRotation();
        // Rounding up also fills the last group of four when the count is not a multiple of 4:
        // 100,001 particles would fill 100,004 slots. For 100,000 it changes nothing.
        for (size_t i = 0; i < RoundUpToMultiple(kParticles, 4); ++i)
        {
            const float t = float(i % 977);
            for (int c = 0; c < 3; ++c)
            {
                particles.m_Position[c][i] = 0.01f * t - 2.0f * float(c);
                particles.m_Velocity[c][i] = 0.0f;
                particles.m_AnimatedVelocity[c][i] = 0.0f;
                particles.m_Rotation[c][i] = 0.003f * t * float(c + 1);
            }
            particles.m_StartSize[0][i] = 0.5f;
            // Ages run from 0 to 99 and stay below 100, so no particle counts as lived out and the
            // floors keep the full size of 0.5.
            particles.m_AgePercent[i] = float(i % 100);
            // The product wraps modulo 2^32, and because the factor is odd, different particles
            // get different seeds.
            particles.m_RandomSeed[i] = uint32_t(i) * 2654435761u;
        }
        params.viewMatrix.SetIdentity();
        params.cameraMatrix.SetIdentity();
        params.simulationMatrix.SetIdentity();
        params.cameraRotation = Quaternionf(0, 0, 0, 1);
        params.systemRotation = Quaternionf(0, 0, 0, 1);
        params.systemScale = Vector3f(1, 1, 1);
        params.frameCount = 1.0f;
        for (uint32_t v = 0; v < kMeshVertices; ++v)
        {
            // The low three bits of v pick a corner of a unit cube: v = 5 gives (0.5, -0.5, 0.5).
            // The pattern repeats every 8, so the 24 vertices are three sets of the same corners.
            positions.push_back(Vector3f(float(v % 2) - 0.5f, float((v / 2) % 2) - 0.5f, float((v / 4) % 2) - 0.5f));
            normals.push_back(Vector3f(0, 0, 1));
        }
        // Makes 12 triangles from consecutive vertices, not the faces of a cube. The modulo keeps
        // the indices in range: from k = 24 on they start again at vertex 0.
        for (uint32_t k = 0; k + 2 < 36; k += 3)
            indices.insert(indices.end(), {k % kMeshVertices, (k + 1) % kMeshVertices, (k + 2) % kMeshVertices});
        mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        mesh->SetVertices(positions.data(), kMeshVertices);
        mesh->SetNormals(normals.data(), kMeshVertices);
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTopologyTriangles, false, 0);
        // Taken after the mesh is filled, because entry reads the index format and the index
        // buffer from it.
        shared = mesh->AcquireSharedMeshData();
        entry.sharedMesh = shared;
        entry.vertexCount = kMeshVertices;
        entry.indexFormat = shared->m_IndexFormat == kIndexFormat32 ? 1 : 0;
        entry.indices = shared->m_IndexBuffer.data();
        // The buffer size is in bytes, so it is divided by the index width: 36 indices take 144
        // bytes at 32 bits and 72 at 16.
        entry.indexCount = int32_t(shared->m_IndexBuffer.size() / (entry.indexFormat == 1 ? 4 : 2));
    }
};

// The static is built on the first call and shared by the three benchmarks. They call this before
// their timing loops, so the set-up is not measured.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_ParticleMeshWriter(benchmark::State& state)
{
    Scene& scene = TheScene();
    const bool instanced = state.range(0) == 1;
    ParticleMeshInfo info;
    info.meshCount = 1;
    info.meshes[0] = scene.entry;
    // Set on the local copy, so the shared entry stays as the constructor left it.
    info.meshes[0].instanceCount = int32_t(kParticles);
    info.outputIndexFormat = 1;
    info.instanced = instanced ? 1 : 0;
    // 48 bytes of transform, 4 of colour and 4 of frame, the same record BM_ParticleInstanceFloor
    // writes.
    info.instanceStride = 56;
    ParticleRendererSettings settings;
    const uint8_t copies[] = {kStreamPosition, kStreamNormal, kStreamColor, kStreamEnd};
    const uint8_t records[] = {kStreamPosition, kStreamColor, kStreamAnimFrame, kStreamEnd};
    // Both lists are four bytes long with their end marker, which is why one fixed copy serves
    // either. A list with another stream needs a larger count.
    std::memcpy(settings.effectiveStreams, instanced ? records : copies, 4);
    // These match the mesh's corners, which lie at -0.5 and 0.5 on each axis.
    settings.meshBoundsMin = Vector3f(-0.5f, -0.5f, -0.5f);
    settings.meshBoundsMax = Vector3f(0.5f, 0.5f, 0.5f);
    ParticleScratch scratch;
    scratch.colors = scene.colours.data();
    const MeshSheetInputs sheet{1.0f, 0, nullptr, false, nullptr, 0};
    for (auto _ : state)
    {
        WriteMeshParticles(info,
                           scene.params,
                           scene.particles,
                           scratch,
                           settings,
                           sheet,
                           scene.out.data(),
                           reinterpret_cast<uint8_t*>(scene.outIndices.data()),
                           true);
        // Together these two calls make the compiler treat the output as used, so it cannot drop
        // the stores being timed.
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    // One pass counts 2,400,000 vertices for the copies but 100,000 records for instancing, so the
    // two rates are in different units.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(instanced ? kParticles : kParticles * kMeshVertices));
}
BENCHMARK(BM_ParticleMeshWriter)->DenseRange(0, 1);

// The floor of the copies: each particle's mesh scaled, turned about z and moved, with its
// normals turned, the colour copied and the indices offset.
void BM_ParticleMeshCopyFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    const ParticleSystemParticles& p = scene.particles;
    for (auto _ : state)
    {
        // Both cursors go back to the start in each pass; carried over, they would run past the
        // buffers in the second.
        uint8_t* out = scene.out.data();
        uint32_t* indices = scene.outIndices.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            // A lived-out particle gets size 0: its vertices collapse to one point but are still
            // written, so the output length does not depend on age.
            const float size = p.m_AgePercent[i] < 100.0f ? p.m_StartSize[0][i] : 0.0f;
            const float s = std::sin(p.m_Rotation[2][i]), c = std::cos(p.m_Rotation[2][i]);
            for (uint32_t v = 0; v < kMeshVertices; ++v)
            {
                const Vector3f& q = scene.positions[v];
                // Scale and turn come before the move. With size 0.5 and angle 0, the corner (0.5,
                // -0.5) lands 0.25 right of and 0.25 below the particle.
                const float position[3] = {p.m_Position[0][i] + size * (c * q.x - s * q.y),
                                           p.m_Position[1][i] + size * (s * q.x + c * q.y),
                                           p.m_Position[2][i] + size * q.z};
                const Vector3f& n = scene.normals[v];
                // The normal is turned but not scaled, so it keeps its length.
                const float normal[3] = {c * n.x - s * n.y, s * n.x + c * n.y, n.z};
                std::memcpy(out, position, 12);
                std::memcpy(out + 12, normal, 12);
                std::memcpy(out + 24, &scene.colours[i], 4);
                out += 28;
            }
            // Each copy's indices are moved past the vertices of the copies before it: for
            // particle 2, mesh index 5 becomes 5 + 48 = 53.
            for (uint32_t k = 0; k < scene.indices.size(); ++k)
                *indices++ = scene.indices[k] + uint32_t(i) * kMeshVertices;
        }
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles * kMeshVertices));
}
BENCHMARK(BM_ParticleMeshCopyFloor);

// The floor of the instance records: a scaled rotation about z, the position, colour and frame.
void BM_ParticleInstanceFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    const ParticleSystemParticles& p = scene.particles;
    for (auto _ : state)
    {
        uint8_t* out = scene.out.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float size = p.m_AgePercent[i] < 100.0f ? p.m_StartSize[0][i] : 0.0f;
            const float s = std::sin(p.m_Rotation[2][i]), c = std::cos(p.m_Rotation[2][i]);
            // Three scaled axes of three floats each, then the position. Applied to a vertex, this
            // gives the same result as the turn and move in BM_ParticleMeshCopyFloor.
            const float record[12] = {
                size * c, size * s, 0, -size * s, size * c, 0, 0, 0, size, p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]};
            std::memcpy(out, record, 48);
            std::memcpy(out + 48, &scene.colours[i], 4);
            // Written although it is constant, so that the loop stores all 56 bytes of the record.
            const float frame = 0.0f;
            std::memcpy(out + 52, &frame, 4);
            out += 56;
        }
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ParticleInstanceFloor);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}

// Particle geometry: the view-aligned billboard writer over 100,000 particles against a plain C++
// loop that writes the same 36-byte vertices, and whole geometry jobs (preparation, colours,
// writer) of 64 systems spread over 1 to 8 threads.
// - BM_BillboardWriter / BM_PlainBillboards: vertices written per second (four per particle).
// - BM_GeometryJobs/W: 64 systems of 2,000 particles, system i on thread i mod W; systems per
//   second. W = 1 is the peer of the other widths.
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJobScheduling.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kParticles = 100000;
constexpr size_t kSystems = 64;
constexpr size_t kSystemParticles = 2000;

// Writes whole blocks of four, so n = 10 would fill 12 slots; the slots past n must lie within the
// reserved capacity. Both counts used here are already multiples of four.
void Fill(ParticleSystemParticles& particles, size_t n)
{
    particles.Reserve(RoundUpToMultiple(n, ParticleSystemParticles::kCapacityStep));
    particles.Resize(n);
    for (size_t i = 0; i < RoundUpToMultiple(n, 4); ++i)
    {
        // The three periods are different primes whose product is about 6.5 million, so no two of
        // the 100,000 particles share a position. Depth runs from 5 to 17.48.
        particles.m_Position[0][i] = float(i % 317) * 0.1f;
        particles.m_Position[1][i] = float(i % 211) * 0.07f;
        particles.m_Position[2][i] = 5.0f + float(i % 97) * 0.13f;
        for (int a = 0; a < 3; ++a)
            particles.m_Velocity[a][i] = particles.m_AnimatedVelocity[a][i] = 0.0f;
        // Angles in radians from 0 to 6.27, just short of a full turn.
        particles.m_Rotation[2][i] = float(i % 628) * 0.01f;
        particles.m_StartSize[0][i] = 0.5f + float(i % 7) * 0.1f;
        // Ages stay below 100, so the plain loop's age test never collapses a quad.
        particles.m_AgePercent[i] = float(i % 1000) * 0.1f;
        particles.m_RandomSeed[i] = uint32_t(i * 2654435761u);
        // The lowest byte runs from 0xC0 to 0xFF, so adding up to 63 never carries into the next
        // channel.
        particles.m_StartColor[i] = 0xFF8040C0u + uint32_t(i % 64);
    }
}

ParticleGeometryParams Params()
{
    // The braces zero every field first; only those that must differ from zero are set below.
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    params.cameraMatrix.SetIdentity();
    params.simulationMatrix.SetIdentity();
    params.cameraRotation = Quaternionf(0, 0, 0, 1);
    params.systemRotation = Quaternionf(0, 0, 0, 1);
    params.systemScale = Vector3f(1, 1, 1);
    params.depthRow[2] = -1.0f;
    // Has to agree with the size cap written out in BM_PlainBillboards: (-1 * z) * -0.5 is its z *
    // 0.5.
    params.perspectiveSizeLimits[1] = -0.5f;
    params.frameCount = 1.0f;
    return params;
}

struct WriterFixture
{
    ParticleSystemParticles particles{kMemParticles};
    std::vector<ColorRGBA32> colors = std::vector<ColorRGBA32>(kParticles + 4);
    std::vector<uint8_t> vertices = std::vector<uint8_t>(4 * kParticles * 36);
    ParticleGeometryParams params = Params();
    ParticleRendererSettings settings;
    WriterFixture()
    {
        Fill(particles, kParticles);
        std::memcpy(colors.data(), particles.m_StartColor.data(), kParticles * 4);
        // 24 bytes of position and direction, 4 of colour and 8 of texture coordinates, the layout
        // the plain loop writes by hand.
        settings.vertexStride = 36;
    }
};

// One fixture serves the writer and its peer: both read the same particles and overwrite the same
// vertex buffer.
WriterFixture& TheWriterFixture()
{
    static WriterFixture fixture;
    return fixture;
}

void BM_BillboardWriter(benchmark::State& state)
{
    WriterFixture& f = TheWriterFixture();
    ParticleScratch scratch;
    // The scratch only points at the fixture's colours, which live in a static and so outlast the
    // run.
    scratch.colors = f.colors.data();
    for (auto _ : state)
    {
        WriteBillboardQuadsSimple(f.vertices.data(), f.params, f.settings, f.particles, scratch, nullptr, 0, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(4 * kParticles));
}
BENCHMARK(BM_BillboardWriter);

// The peer: the same vertices, one particle at a time, with the library's sine and cosine.
void BM_PlainBillboards(benchmark::State& state)
{
    WriterFixture& f = TheWriterFixture();
    const ParticleSystemParticles& p = f.particles;
    // Corners go round from the one at -x, +y; v is 1 along the +y edge.
    const float kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
    for (auto _ : state)
    {
        uint8_t* out = f.vertices.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            float s, c;
            FastSinCosScalar(p.m_Rotation[2][i], s, c);
            const float z = p.m_Position[2][i];
            const float size = p.m_StartSize[0][i];
            const float limit = z * 0.5f;
            // The size is capped at half the depth, then halved. At the nearest depth, 5, the cap
            // is 2.5, above the largest size of 1.1, so it is computed but never takes effect
            // here. An age of 100 or more would give 0 and shrink the quad to a point.
            const float half = (size < limit ? size : limit) * 0.5f * (100.0f > p.m_AgePercent[i] ? 1.0f : 0.0f);
            // The quad's half axes turned by the angle: at angle 0 and size 1 they are (0.5, 0)
            // and (0, 0.5), and the corners are (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5) and (-0.5,
            // -0.5).
            const float xr[2] = {c * half, s * half};
            const float yr[2] = {-s * half, c * half};
            const float ox[4] = {-xr[0] + yr[0], xr[0] + yr[0], xr[0] - yr[0], -xr[0] - yr[0]};
            const float oy[4] = {-xr[1] + yr[1], xr[1] + yr[1], xr[1] - yr[1], -xr[1] - yr[1]};
            for (int k = 0; k < 4; ++k)
            {
                const float vertex[6] = {p.m_Position[0][i] + ox[k], p.m_Position[1][i] + oy[k], z, 0.0f, 0.0f, -1.0f};
                std::memcpy(out, vertex, 24);
                std::memcpy(out + 24, &f.colors[i], 4);
                std::memcpy(out + 28, &kU[k], 4);
                std::memcpy(out + 32, &kV[k], 4);
                out += 36;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(4 * kParticles));
}
BENCHMARK(BM_PlainBillboards);

// Each system has its own particles, modules and vertex buffer, so jobs on different threads share
// no output.
struct JobFixture
{
    std::vector<ParticleSystemParticles*> particles;
    std::vector<ParticleSystemModules*> modules;
    std::vector<ParticleGeometryJob> jobs = std::vector<ParticleGeometryJob>(kSystems);
    std::vector<std::vector<uint8_t>> vertices;
    JobFixture()
    {
        for (size_t s = 0; s < kSystems; ++s)
        {
            particles.push_back(new ParticleSystemParticles(kMemParticles));
            modules.push_back(new ParticleSystemModules(kMemParticles));
            Fill(*particles.back(), kSystemParticles);
            // 4 * 2,000 * 36 = 288,000 bytes for each system.
            vertices.emplace_back(4 * RoundUpToMultiple(kSystemParticles, 4) * 36);
            ParticleGeometryJob& job = jobs[s];
            job.particles = particles.back();
            job.modules = modules.back();
            job.params = Params();
            job.settings.vertexStride = 36;
        }
    }
};

JobFixture& TheJobFixture()
{
    static JobFixture fixture;
    return fixture;
}

void BM_GeometryJobs(benchmark::State& state)
{
    JobFixture& f = TheJobFixture();
    const size_t workers = size_t(state.range(0));
    for (auto _ : state)
    {
        // Threads are started and joined inside the timed loop, so their cost is part of the
        // result at every width, one included.
        std::vector<std::thread> threads;
        for (size_t w = 0; w < workers; ++w)
            threads.emplace_back([&f, w, workers] {
                // The strides split the systems without overlap: with three threads, thread 0
                // takes 0, 3, ... 63 (22 systems) and the others take 21 each.
                for (size_t s = w; s < kSystems; s += workers)
                {
                    // The job's preparation changes its copy of the parameters: each run starts
                    // from the same values.
                    ParticleGeometryJob job = f.jobs[s];
                    RunParticleGeometryJob(job, f.vertices[s].data(), nullptr);
                }
            });
        // All threads must finish before the next iteration writes the same buffers, and
        // destroying an unjoined std::thread would end the program.
        for (std::thread& thread : threads)
            thread.join();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSystems));
}
// Wall time is needed because the work runs on other threads, while the benchmark's own thread
// mostly waits in join.
BENCHMARK(BM_GeometryJobs)->DenseRange(1, 8)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

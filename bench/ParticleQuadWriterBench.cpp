// The particle quad writers over 100,000 particles, one writer family per argument (0 view
// billboards, 1 three-angle billboards with a pivot, 2 camera-facing, 3 velocity-aligned,
// 4 stretched, 5 horizontal, 6 ribbon trails, 7 vertical), against a plain C++ loop that writes the
// same number of fixed 36-byte vertices doing the view billboard's work one particle at a time
// (and against the earlier floor that skips the frames, limits and normals). Vertices per second
// are reported.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "bench/BenchMain.h"
#include "bench/ParticlePlainFloors.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemTrailWriter.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Graphics/LineBuilder.h"

namespace
{
// Measures the quad and trail writers, one family per argument, and two scalar loops on the same
// scene. The writer benchmark turns the argument into a writer kind, or into a trail job for
// ribbons, and repeats that one call. The loops read the same particle arrays and fill the same
// output buffer with 36-byte vertices. The scene outlives each run, so whatever a run changes in
// it must be put back before the run ends.
constexpr size_t kParticles = 100000;

struct Scene
{
    ParticleSystemParticles particles;
    ParticleGeometryParams params{};
    std::vector<ColorRGBA32> colours;
    // Has room for four 52-byte vertices per particle; the 36-byte quads use 14,400,000 of its
    // bytes.
    std::vector<uint8_t> out;

    Scene()
        : colours(kParticles + 4, ColorRGBA32(200, 100, 50, 255))
        , out(4 * kParticles * 52 + 64)
    {
        particles.Reserve(RoundUpToMultiple(kParticles, ParticleSystemParticles::kCapacityStep));
        particles.Resize(kParticles);
        particles.Enable3DRotation();
        // The flag ends up off, yet the loop still fills rotation axes 0 and 1, so their arrays
        // must stay usable after this call. Family 1 later sets the flag directly.
        particles.Disable3DRotation();
        for (size_t i = 0; i < RoundUpToMultiple(kParticles, 4); ++i)
        {
            const float t = float(i % 977);
            for (int c = 0; c < 3; ++c)
            {
                // Depth runs from -10 to -19.76, so the particles lie on the negative z side of
                // the camera at the origin, while x and y spread them sideways.
                particles.m_Position[c][i] = c == 2 ? -10.0f - 0.01f * t : 0.013f * t - 5.0f * float(c);
                // The y velocity is always 1, so the direction never has zero length for the
                // velocity-aligned and stretched families.
                particles.m_Velocity[c][i] = c == 1 ? 1.0f : 0.001f * t;
                particles.m_AnimatedVelocity[c][i] = 0.0f;
                particles.m_StartSize[0][i] = 0.5f;
                particles.m_Rotation[c][i] = 0.003f * t;
            }
            particles.m_AgePercent[i] = float(i % 100);
            particles.m_InvStartLifetime[i] = 0.5f;
            particles.m_RandomSeed[i] = uint32_t(i) * 2654435761u;
        }
        params.viewMatrix.SetIdentity();
        params.cameraMatrix.SetIdentity();
        params.simulationMatrix.SetIdentity();
        params.cameraRotation = Quaternionf(0, 0, 0, 1);
        params.systemRotation = Quaternionf(0, 0, 0, 1);
        params.systemScale = Vector3f(1, 1, 1);
        // A negative maximum means no upper limit in ViewBillboard. With a zero perspective limit,
        // a value of 0 here would clamp the half extents to 0 and collapse the quads.
        params.orthographicSizeLimits[1] = -1.0f;
        params.frameCount = 1.0f;
        params.axisA = Vector3f(-1, 0, 0);
        params.axisB = Vector3f(0, 0, 1);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_ParticleQuadWriter(benchmark::State& state)
{
    Scene& scene = TheScene();
    const int family = int(state.range(0));
    ParticleRendererSettings settings;
    // 12 bytes of position, 12 of normal, 4 of colour and 8 of texture coordinate, the same size
    // as the vertices of the floors.
    settings.vertexStride = 36;
    QuadWriterKind kind = kQuadBillboardSimple;
    switch (family)
    {
        case 1:
            kind = kQuadBillboard3D;
            settings.pivot = Vector3f(0.2f, 0.1f, 0);
            // This changes the shared scene, not a local setting, and is undone after the timing
            // loop.
            scene.particles.m_Uses3DRotation = true;
            break;
        case 2: kind = kQuadFacingSimple; break;
        case 3: kind = kQuadVelocitySimple; break;
        case 4: kind = kQuadStretchedSimple; break;
        case 5: kind = kQuadHorizontalSimple; break;
        case 7: kind = kQuadVerticalSimple; break;
        // Family 0 keeps the simple billboard chosen above. Family 6 also ends here, but it takes
        // the trail path, where kind is not used.
        default: break;
    }
    ParticleScratch scratch;
    scratch.colors = scene.colours.data();
    uint64_t vertices = 0;
    if (family == 6)
    {
        // Ribbons: one strip through every particle, 2 vertices per particle plus 2.
        ParticleSystemModules modules(kMemParticles);
        modules.trail.m_Mode = TrailModule::kRibbon;
        ParticleTrailJob job;
        job.particles = &scene.particles;
        job.modules = &modules;
        job.trailMatrix.SetIdentity();
        job.cameraMatrix.SetIdentity();
        job.localToWorld.SetIdentity();
        // 200,002 vertices, about half of the 400,000 a quad family writes.
        const uint32_t count = uint32_t(2 * kParticles + 2);
        for (auto _ : state)
        {
            BuildTrailGeometry(job, scene.out.data(), count);
            benchmark::DoNotOptimize(scene.out.data());
            benchmark::ClobberMemory();
        }
        // The rate uses the real vertex count, so a ribbon pass is not credited with four vertices
        // per particle.
        vertices = count;
    }
    else
    {
        const QuadWriterArgs args{scene.out.data(), scene.params, settings, scene.particles, scratch, nullptr, 0, false};
        for (auto _ : state)
        {
            WriteQuads(kind, args);
            benchmark::DoNotOptimize(scene.out.data());
            benchmark::ClobberMemory();
        }
        vertices = 4 * kParticles;
    }
    // Cleared for every family, so the runs after family 1 start with the flag off again.
    scene.particles.m_Uses3DRotation = false;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices));
}
BENCHMARK(BM_ParticleQuadWriter)->DenseRange(0, 7);

// Four-byte members leave no padding, so the struct is 36 bytes, as long as one vertex of the
// writers.
struct FloorVertex
{
    float position[3];
    float normal[3];
    ColorRGBA32 colour;
    float uv[2];
};
// The corners go round the quad from the top left: (-1, 1), (1, 1), (1, -1), (-1, -1). The texture
// coordinates follow the same order, so the four tables must change together.
const float kCornerX[4] = {-1, 1, 1, -1}, kCornerY[4] = {1, 1, -1, -1}, kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};

// The floor: one plain loop over the particles doing the view billboard's work, one particle at a
// time (the simulation and camera matrices, the size limits, the roll, the bent normals).
void BM_ParticleQuadFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    const ParticleSystemParticles& p = scene.particles;
    for (auto _ : state)
    {
        // Built once per pass, so the scaled camera axes and the roll are not worked out again for
        // each particle.
        const particle_floor::ViewFrame frame(scene.params);
        // A quad takes 4 * 36 = 144 bytes, so particle 2 starts at byte 288. Each one writes only
        // its own block.
        for (size_t i = 0; i < kParticles; ++i)
            particle_floor::ViewBillboard(frame,
                                          Vector3f(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]),
                                          p.m_StartSize[0][i],
                                          p.m_Rotation[2][i],
                                          p.m_AgePercent[i],
                                          scene.colours[i].GetUInt32(),
                                          scene.out.data() + 4 * 36 * i);
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(4 * kParticles));
}
BENCHMARK(BM_ParticleQuadFloor);

// The earlier floor, for comparison: four vertices per particle around its position in a fixed
// frame, with no size limits, no simulation or camera matrix and one constant normal.
void BM_ParticleQuadFixedFrameFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    const ParticleSystemParticles& p = scene.particles;
    for (auto _ : state)
    {
        FloorVertex* out = reinterpret_cast<FloorVertex*>(scene.out.data());
        for (size_t i = 0; i < kParticles; ++i)
        {
            // Half the size, 0.25 here, since the corner tables run from -1 to 1. A lived-out
            // particle still writes four vertices, all at its centre.
            const float h = p.m_AgePercent[i] < 100.0f ? p.m_StartSize[0][i] * 0.5f : 0.0f;
            const float s = std::sin(p.m_Rotation[2][i]), c = std::cos(p.m_Rotation[2][i]);
            for (int k = 0; k < 4; ++k)
            {
                // Four consecutive vertices belong to one particle: corner 2 of particle 3 is
                // vertex 14.
                FloorVertex& v = out[4 * i + size_t(k)];
                const float x = kCornerX[k] * h, y = kCornerY[k] * h;
                // A positive angle turns the quad clockwise with x right and y up, as in
                // ViewBillboard: at 90 degrees the top right corner moves to the bottom right.
                v.position[0] = p.m_Position[0][i] + x * c + y * s;
                v.position[1] = p.m_Position[1][i] - x * s + y * c;
                v.position[2] = p.m_Position[2][i];
                v.normal[0] = 0.0f, v.normal[1] = 0.0f, v.normal[2] = 1.0f;
                v.colour = scene.colours[i];
                v.uv[0] = kU[k], v.uv[1] = kV[k];
            }
        }
        benchmark::DoNotOptimize(scene.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(4 * kParticles));
}
BENCHMARK(BM_ParticleQuadFixedFrameFloor);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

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
constexpr size_t kParticles = 100000;

struct Scene
{
    ParticleSystemParticles particles;
    ParticleGeometryParams params{};
    std::vector<ColorRGBA32> colours;
    std::vector<uint8_t> out;

    Scene()
        : colours(kParticles + 4, ColorRGBA32(200, 100, 50, 255))
        , out(4 * kParticles * 52 + 64)
    {
        particles.Reserve(RoundUpToMultiple(kParticles, ParticleSystemParticles::kCapacityStep));
        particles.Resize(kParticles);
        particles.Enable3DRotation();
        particles.Disable3DRotation();
        for (size_t i = 0; i < RoundUpToMultiple(kParticles, 4); ++i)
        {
            const float t = float(i % 977);
            for (int c = 0; c < 3; ++c)
            {
                particles.m_Position[c][i] = c == 2 ? -10.0f - 0.01f * t : 0.013f * t - 5.0f * float(c);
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
    settings.vertexStride = 36;
    QuadWriterKind kind = kQuadBillboardSimple;
    switch (family)
    {
        case 1:
            kind = kQuadBillboard3D;
            settings.pivot = Vector3f(0.2f, 0.1f, 0);
            scene.particles.m_Uses3DRotation = true;
            break;
        case 2: kind = kQuadFacingSimple; break;
        case 3: kind = kQuadVelocitySimple; break;
        case 4: kind = kQuadStretchedSimple; break;
        case 5: kind = kQuadHorizontalSimple; break;
        case 7: kind = kQuadVerticalSimple; break;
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
        const uint32_t count = uint32_t(2 * kParticles + 2);
        for (auto _ : state)
        {
            BuildTrailGeometry(job, scene.out.data(), count);
            benchmark::DoNotOptimize(scene.out.data());
            benchmark::ClobberMemory();
        }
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
    scene.particles.m_Uses3DRotation = false;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(vertices));
}
BENCHMARK(BM_ParticleQuadWriter)->DenseRange(0, 7);

struct FloorVertex
{
    float position[3];
    float normal[3];
    ColorRGBA32 colour;
    float uv[2];
};
const float kCornerX[4] = {-1, 1, 1, -1}, kCornerY[4] = {1, 1, -1, -1}, kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};

// The floor: one plain loop over the particles doing the view billboard's work, one particle at a
// time: the centre through the simulation matrix (and the shadow bias along the view), the half
// extents within the size limits at the particle's depth, the z angle plus the camera roll by the
// library's sine polynomial, the corners in the scaled camera frame, and the normals bent between
// the quad's plane and its first two corner directions.
void BM_ParticleQuadFloor(benchmark::State& state)
{
    Scene& scene = TheScene();
    const ParticleSystemParticles& p = scene.particles;
    const ParticleGeometryParams& params = scene.params;
    const float bend = params.normalBend, bias = 0.0f;
    for (auto _ : state)
    {
        const float* sm = params.simulationMatrix.m_Data;
        const float* cm = params.cameraMatrix.m_Data;
        const Vector3f& k = params.systemScale;
        const Vector3f r(cm[0] * k.x, cm[1] * k.y, cm[2] * k.z), u(cm[4] * k.x, cm[5] * k.y, cm[6] * k.z), forward(cm[8], cm[9], cm[10]);
        const float roll = ComputeCameraRollAngle(params.cameraRotation);
        FloorVertex* out = reinterpret_cast<FloorVertex*>(scene.out.data());
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f position(p.m_Position[0][i], p.m_Position[1][i], p.m_Position[2][i]);
            const float size = p.m_StartSize[0][i];
            const Vector3f centre = Vector3f(sm[0] * position.x + sm[4] * position.y + sm[8] * position.z + sm[12],
                                             sm[1] * position.x + sm[5] * position.y + sm[9] * position.z + sm[13],
                                             sm[2] * position.x + sm[6] * position.y + sm[10] * position.z + sm[14]) +
                                    forward * (bias * size);
            const float d = params.depthRow[3] + params.depthRow[2] * position.z + params.depthRow[0] * position.x + params.depthRow[1] * position.y;
            const float minLimit = params.orthographicSizeLimits[0] + d * params.perspectiveSizeLimits[0];
            const float maxLimit = d * params.perspectiveSizeLimits[1] + params.orthographicSizeLimits[1];
            const float m = std::max(size, 1e-6f);
            const float lo = minLimit >= 0.0f ? std::max(m, minLimit) * 0.5f : 0.0f;
            const float hi = maxLimit >= 0.0f ? std::min(lo, maxLimit * 0.5f) : lo;
            const float h = p.m_AgePercent[i] < 100.0f ? size * (hi / m) : 0.0f;
            float s, c;
            FastSinCosScalar(p.m_Rotation[2][i] + roll, s, c);
            const Vector3f x = r * c - u * s, y = r * s + u * c;
            Vector3f corner[4];
            for (int n = 0; n < 4; ++n)
                corner[n] = x * (kCornerX[n] * h) + y * (kCornerY[n] * h);
            const auto normalize = [](const Vector3f& v, const Vector3f& fallback) {
                const float sq = Dot(v, v);
                return sq <= 1e-30f ? fallback : v * (1.0f / std::sqrt(sq));
            };
            const Vector3f a = normalize(corner[0], Vector3f(1, 0, 0)), b = normalize(corner[1], Vector3f(0, 1, 0));
            const Vector3f plane = Cross(a, b) * (1.0f - bend), ka = a * bend, kb = b * bend;
            const Vector3f normals[4] = {ka + plane, kb + plane, plane - ka, plane - kb};
            for (int n = 0; n < 4; ++n)
            {
                FloorVertex& v = out[4 * i + size_t(n)];
                const Vector3f at = centre + corner[n];
                v.position[0] = at.x, v.position[1] = at.y, v.position[2] = at.z;
                v.normal[0] = normals[n].x, v.normal[1] = normals[n].y, v.normal[2] = normals[n].z;
                v.colour = scene.colours[i];
                v.uv[0] = kU[n], v.uv[1] = kV[n];
            }
        }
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
            const float h = p.m_AgePercent[i] < 100.0f ? p.m_StartSize[0][i] * 0.5f : 0.0f;
            const float s = std::sin(p.m_Rotation[2][i]), c = std::cos(p.m_Rotation[2][i]);
            for (int k = 0; k < 4; ++k)
            {
                FloorVertex& v = out[4 * i + size_t(k)];
                const float x = kCornerX[k] * h, y = kCornerY[k] * h;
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

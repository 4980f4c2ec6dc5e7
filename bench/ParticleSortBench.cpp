// Particle sorting: 100,000 particles at random positions ordered by distance to a perspective
// camera through the particle sort (keys from the particle arrays, then its introspective sort),
// against the same keys computed by a plain loop and ordered by std::sort with the same unsigned
// comparison. Particles per second are reported.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include "bench/BenchMain.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"

namespace
{
// Times two ways of ordering the same particles from far to near. Both read one set of random
// positions and build index and key pairs from them in every pass, so no pass starts from the
// sorted result of the one before. The camera is described twice, as a view matrix for the
// particle sort and as a point for the plain loop, and the two must agree for the orders to be
// comparable.
constexpr size_t kParticles = 100000;

ParticleSystemParticles& Particles()
{
    static ParticleSystemParticles* particles = [] {
        ParticleSystemParticles* p = new ParticleSystemParticles();
        p->Resize(kParticles);
        // The fixed seed makes the generator give the same sequence in each run.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
        for (size_t i = 0; i < kParticles; ++i)
            for (int a = 0; a < 3; ++a)
                p->m_Position[a][i] = spread(random);
        return p;
    }();
    return *particles;
}

ParticleGeometryParams Camera()
{
    ParticleGeometryParams params{};
    params.viewMatrix.SetIdentity();
    // With no rotation, moving the world by -80 along z puts the camera at z = 80, the point
    // BM_StdSortByDistance uses. The particles lie within 50 of the origin on each axis, so their
    // depth is 30 to 130, beyond the near clip.
    params.viewMatrix.Get(2, 3) = -80.0f;
    params.simulationMatrix.SetIdentity();
    params.nearClip = 0.3f;
    return params;
}

void BM_ParticleSortByDistance(benchmark::State& state)
{
    const ParticleSystemParticles& particles = Particles();
    const ParticleGeometryParams params = Camera();
    std::vector<ParticleSortPair> pairs(kParticles + 4);
    for (auto _ : state)
    {
        SortParticles(params, particles, kParticleSortByDistance, pairs.data());
        benchmark::DoNotOptimize(pairs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleSortByDistance);

void BM_StdSortByDistance(benchmark::State& state)
{
    const ParticleSystemParticles& particles = Particles();
    const Vector3f camera(0.0f, 0.0f, 80.0f);
    std::vector<ParticleSortPair> pairs(kParticles);
    for (auto _ : state)
    {
        for (size_t j = 0; j < kParticles; ++j)
        {
            const float dx = particles.m_Position[0][j] - camera.x;
            const float dy = particles.m_Position[1][j] - camera.y;
            const float dz = particles.m_Position[2][j] - camera.z;
            // The squared distance gives the same order as the distance without a square root.
            // Negated, it always has the sign bit set, which the comparison below relies on.
            pairs[j] = {uint32_t(j), -(dx * dx + dy * dy + dz * dz)};
        }
        std::sort(pairs.begin(), pairs.end(), [](const ParticleSortPair& a, const ParticleSortPair& b) {
            uint32_t x, y;
            std::memcpy(&x, &a.key, 4);
            std::memcpy(&y, &b.key, 4);
            // Among negative floats, larger bits mean a larger magnitude, so the farthest particle
            // comes first: -16900 sorts ahead of -900. Equal keys may end up in either order.
            return x > y;
        });
        benchmark::DoNotOptimize(pairs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
}
BENCHMARK(BM_StdSortByDistance);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

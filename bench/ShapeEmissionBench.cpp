// New particles placed by the shape module: 100,000 particles on a sphere (random arc, whole
// volume), a cone (the default shape) and the triangles of a 32 x 32 grid mesh, through the
// module's emission and writer, against a plain C++ loop over the same structure of arrays that
// draws from the same four generators and writes the same formulas out (unit directions, the
// identity shape and emitter). Particles per second are reported.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"

namespace
{
// Both benchmarks take the same three shape kinds and fill the same number of positions and
// velocities in each iteration. The module side configures one ShapeModule before the timed loop
// and then only clears positions and calls PlaceNewParticles. The plain side prepares its
// generators and triangle table up front, then computes each particle in a branch per shape and
// stores it through PlainParticles::Write. GridMesh feeds both sides, so the mesh case works on
// identical triangles. Items processed are counted alike, which makes the rates directly
// comparable.
constexpr size_t kParticles = 100000;
constexpr int32_t kGrid = 32;

enum Kind
{
    kSphere = 0,
    kCone = 1,
    kMesh = 2,
};

// A flat grid of kGrid x kGrid quads, two triangles each.
void GridMesh(std::vector<Vector3f>& positions, std::vector<uint32_t>& indices)
{
    // The bounds are inclusive because 32 quads need 33 vertices per side, 1,089 in all. The
    // row-by-row order, x fastest, is what the index formula below relies on.
    for (int32_t y = 0; y <= kGrid; ++y)
        for (int32_t x = 0; x <= kGrid; ++x)
            positions.push_back(Vector3f(float(x), float(y), 0.0f));
    for (int32_t y = 0; y < kGrid; ++y)
        for (int32_t x = 0; x < kGrid; ++x)
        {
            // For x = 1, y = 2 this gives a = 2 * 33 + 1 = 67, b = 68, c = 100, d = 101. Both
            // triangles share the diagonal a-d and wind the same way.
            const uint32_t a = uint32_t(y * (kGrid + 1) + x), b = a + 1, c = a + uint32_t(kGrid + 1), d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
}

// Built by the first mesh run and then reused, since the library may call a benchmark function
// several times while it settles the iteration count.
Mesh* s_Mesh = nullptr;

void BM_ShapeEmission(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    ShapeModule shape(kMemParticles);
    ParticleSystemReadOnlyState settings(kMemParticles);
    settings.m_RandomSeed = 1;
    shape.ResetSeed(settings);
    shape.type = kind == kSphere ? kShapeSphere : kind == kCone ? kShapeCone : kShapeMesh;
    if (kind == kMesh)
    {
        if (s_Mesh == nullptr)
        {
            std::vector<Vector3f> positions;
            std::vector<uint32_t> indices;
            GridMesh(positions, indices);
            s_Mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
            s_Mesh->SetVertices(positions.data(), uint32_t(positions.size()));
            s_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTopologyTriangles, true, 0);
        }
        shape.m_Mesh = s_Mesh;
        shape.placementMode = 2;
        shape.Prepare(nullptr, kMatrix4x4Identity);
    }
    ParticleSystemState systemState;
    ParticleSystemEmissionState emission;
    ParticleSystemParticles particles;
    // Capacity is rounded up to whole groups of 32 while the size stays exact. 100,000 is already
    // 3125 * 32, but a count of 100,001 would reserve 100,032.
    particles.Reserve(RoundUpToMultiple(kParticles, 32));
    particles.Resize(kParticles);
    std::fill(particles.m_StartColor.begin(), particles.m_StartColor.end(), 0xFFFFFFFFu);
    for (auto _ : state)
    {
        // The plain loop clears its positions at the same point, so both sides pay for this inside
        // the timing.
        for (int axis = 0; axis < 3; ++axis)
            std::fill(particles.m_Position[axis].begin(), particles.m_Position[axis].end(), 0.0f);
        shape.PlaceNewParticles(systemState, particles, emission, kMatrix4x4Identity, 0, true, kParticles);
        benchmark::DoNotOptimize(particles.m_Velocity[2].data());
        benchmark::ClobberMemory();
    }
    shape.EndUpdate();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ShapeEmission)->Arg(kSphere)->Arg(kCone)->Arg(kMesh);

// The peer: plain arrays and four scalar generators, particle i drawing from generator i mod 4.
struct PlainParticles
{
    std::vector<float> position[3], velocity[3];
    std::vector<uint32_t> color;

    PlainParticles()
    {
        for (int a = 0; a < 3; ++a)
        {
            position[a].resize(kParticles);
            velocity[a].resize(kParticles);
        }
        color.resize(kParticles, 0xFFFFFFFFu);
    }
    // Adds to the position but replaces the velocity, so the caller must clear positions before
    // each pass or they would drift. The velocity is scaled to unit length: (3, 0, 4) has l2 = 25
    // and becomes (0.6, 0, 0.8). A vector too short to normalize becomes +Z instead of dividing by
    // zero.
    void Write(size_t i, float px, float py, float pz, float vx, float vy, float vz)
    {
        const float l2 = vx * vx + vy * vy + vz * vz;
        const float inverse = l2 > 1e-30f ? 1.0f / std::sqrt(l2) : 0.0f;
        if (l2 <= 1e-30f)
            vx = 0.0f, vy = 0.0f, vz = 1.0f;
        else
            vx *= inverse, vy *= inverse, vz *= inverse;
        position[0][i] += px;
        position[1][i] += py;
        position[2][i] += pz;
        velocity[0][i] = vx;
        velocity[1][i] = vy;
        velocity[2][i] = vz;
    }
};

struct PlainTriangle
{
    float area;
    Vector3f a, b, c;
};

void BM_PlainShapeEmission(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    PlainParticles p;
    RandomGenerator streams[4];
    // The seeds are 1, 368, 735 and 1102. Seeding happens once, so later iterations continue the
    // sequences rather than repeat them.
    for (uint32_t i = 0; i < 4; ++i)
        streams[i].SetSeed(1u + 367u * i);
    std::vector<PlainTriangle> triangles;
    std::vector<float> cumulative;
    float total = 0.0f;
    if (kind == kMesh)
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        GridMesh(positions, indices);
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Vector3f a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
            const float area = 0.5f * Magnitude(Cross(b - a, c - a));
            triangles.push_back({area, a, b, c});
            // Pushed before the area is added, so each entry is where its triangle's share starts:
            // 0, 0.5, 1.0 and so on for this grid. The lookup below depends on the first entry
            // being 0.
            cumulative.push_back(total);
            total += area;
        }
    }
    const float arc = 360.0f * 0.017453292f;
    const float sinA = std::sin(25.0f * 0.017453292f), cosA = std::cos(25.0f * 0.017453292f);
    for (auto _ : state)
    {
        for (int axis = 0; axis < 3; ++axis)
            std::fill(p.position[axis].begin(), p.position[axis].end(), 0.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            RandomGenerator& g = streams[i & 3];
            if (kind == kSphere)
            {
                const float theta = g.NextFloat() * arc;
                // A uniform height z gives directions spread evenly over the sphere, and s is the
                // radius of the circle at that height: z = 0.6 gives s = 0.8. The max keeps
                // rounding from passing a negative number to the square root.
                const float z = 2.0f * g.NextFloat() - 1.0f, s = std::sqrt(std::max(1.0f - z * z, 0.0f));
                const float vx = s * std::cos(theta), vy = s * std::sin(theta);
                // Volume grows with the cube of the radius, so the cube root fills the ball
                // evenly: a draw of 0.875 gives a distance of 0.5.
                const float distance = std::cbrt(1.0f - g.NextFloat());
                p.Write(i, vx * distance, vy * distance, z * distance, vx, vy, z);
            }
            else if (kind == kCone)
            {
                const float theta = g.NextFloat() * arc;
                const float a = g.NextFloat();
                // The draw interpolates the squared radius from 1 down to 0.001, which spreads
                // points evenly by area: a = 0 lands on the rim, a = 1 at about 0.032.
                const float c = std::sqrt(0.001f * a + (1.0f - a));
                const float px = c * std::cos(theta), py = c * std::sin(theta);
                // The sideways part scales with the distance from the axis, so the lean is 25
                // degrees at the rim and about 13 at half the radius. Inside the rim the vector is
                // shorter than 1, and Write normalizes it.
                p.Write(i, px, py, 0.0f, sinA * px, sinA * py, cosA);
            }
            else
            {
                const float target = g.NextFloat() * total;
                // Finds the first start beyond the target and steps back one. With starts 0, 0.5
                // and 1.0, a target of 0.7 stops at index 2 and selects triangle 1.
                const size_t t = size_t(std::upper_bound(cumulative.begin(), cumulative.end(), target) - cumulative.begin()) - 1;
                float A = g.NextFloat(), B = g.NextFloat();
                // Pairs beyond the triangle's edge are mirrored back, which keeps the third weight
                // from going negative and the spread even: 0.8 and 0.6 become 0.2 and 0.4, leaving
                // 0.4.
                if (A + B > 1.0f)
                    A = 1.0f - A, B = 1.0f - B;
                const PlainTriangle& tri = triangles[std::min(t, triangles.size() - 1)];
                const Vector3f q = tri.a * A + tri.b * B + tri.c * (1.0f - A - B);
                // The grid lies flat in z = 0, so its normal is written as the constant +Z.
                p.Write(i, q.x, q.y, q.z, 0.0f, 0.0f, 1.0f);
            }
        }
        benchmark::DoNotOptimize(p.velocity[2].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainShapeEmission)->Arg(kSphere)->Arg(kCone)->Arg(kMesh);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}

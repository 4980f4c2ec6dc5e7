// Light-probe lookup for 10,000 renderers that move a little every frame: the tetrahedron walk of
// the light probes asset, each renderer starting from the cell it ended in the frame before,
// against its peer, a brute-force search of the four nearest probes of each renderer, in one
// process. The probes are a 10 x 10 x 10 lattice, each lattice cube split into six tetrahedra
// around its main diagonal (4374 cells); the renderers stay inside it.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kLattice = 10;
constexpr int kRenderers = 10000;

// Null until SetUp builds the lattice; both benchmarks dereference it without a check, so SetUp
// has to run first.
LightProbes* s_Probes = nullptr;

int ProbeIndex(int x, int y, int z)
{
    // x runs fastest, then y, then z, the order in which BuildLattice pushes the positions; the
    // two must change together. Probe (1, 2, 3) is (3 * 10 + 2) * 10 + 1 = 321.
    return (z * kLattice + y) * kLattice + x;
}

// The inner-cell matrix: the inverse of the columns (p0 - p3, p1 - p3, p2 - p3).
Matrix3x4f InverseOfCorners(const Vector3f p[4])
{
    const Vector3f a = p[0] - p[3], b = p[1] - p[3], c = p[2] - p[3];
    // The edges of these tetrahedra span a unit cube's corners, so det is 1 or -1 and the
    // divisions below are sound. A flat cell would give 0.
    const float det = Dot(a, Cross(b, c));
    // Row 0 gives 1 with a and 0 with b and c, and likewise for the others, so the rows times
    // (position - p3) are the weights of corners 0 to 2. The fourth weight is 1 minus their sum.
    const Vector3f rows[3] = {Cross(b, c) * (1.0f / det), Cross(c, a) * (1.0f / det), Cross(a, b) * (1.0f / det)};
    Matrix3x4f m;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m.Get(r, k) = rows[r][k];
    return m;
}

void BuildLattice(LightProbes& probes)
{
    LightProbeAssetData& data = probes.m_Data;
    for (int z = 0; z < kLattice; ++z)
        for (int y = 0; y < kLattice; ++y)
            for (int x = 0; x < kLattice; ++x)
            {
                data.m_Positions.push_back(Vector3f(float(x), float(y), float(z)));
                data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 0));
            }
    // Six tetrahedra per cube, from corner 0 to corner 7 through each permutation of the axes.
    const int permutations[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // Maps a face, as its three probe indices, to the first cell that has it and the corner slot
    // opposite it there.
    std::map<std::array<int, 3>, std::pair<int, int>> faces;
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    for (int z = 0; z + 1 < kLattice; ++z)
        for (int y = 0; y + 1 < kLattice; ++y)
            for (int x = 0; x + 1 < kLattice; ++x)
                for (const auto& order : permutations)
                {
                    int corner[3] = {x, y, z};
                    int indices[4];
                    indices[0] = ProbeIndex(corner[0], corner[1], corner[2]);
                    // Each step moves along one axis. In the cube at the origin the order {1, 0,
                    // 2} visits probes 0, 10, 11 and 111.
                    for (int step = 0; step < 3; ++step)
                    {
                        ++corner[order[step]];
                        indices[step + 1] = ProbeIndex(corner[0], corner[1], corner[2]);
                    }
                    Tetrahedron cell;
                    Vector3f p[4];
                    for (int i = 0; i < 4; ++i)
                    {
                        cell.indices[i] = indices[i];
                        p[i] = data.m_Positions[indices[i]];
                    }
                    cell.matrix = InverseOfCorners(p);
                    // The index this cell gets when it is pushed below; neighbors may only store
                    // it because nothing else is pushed in between.
                    const int index = int(cells.size());
                    for (int opposite = 0; opposite < 4; ++opposite)
                    {
                        std::array<int, 3> face;
                        for (int i = 0, k = 0; i < 4; ++i)
                            if (i != opposite)
                                face[k++] = indices[i];
                        // Sorted, so that both cells sharing a face look it up under the same key.
                        std::sort(face.begin(), face.end());
                        const auto found = faces.find(face);
                        if (found == faces.end())
                            faces[face] = {index, opposite};
                        else
                        {
                            // The second cell to reach a face links both ways. A cell's own four
                            // faces differ, so the one found belongs to an earlier cell already in
                            // the array. Faces on the lattice's outside are met once and get no
                            // link here.
                            cell.neighbors[opposite] = found->second.first;
                            cells[found->second.first].neighbors[found->second.second] = index;
                        }
                    }
                    cells.push_back(cell);
                }
    probes.RebuildLookup();
}

// Three parallel arrays, one entry per renderer. The seed is fixed, so both benchmarks and SetUp
// start from the same positions and velocities.
struct Renderers
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> velocities;
    std::vector<int32_t> hints;

    Renderers()
    {
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below
            // 1.
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kRenderers; ++i)
        {
            positions.push_back(Vector3f(0.5f + 8.0f * next(), 0.5f + 8.0f * next(), 0.5f + 8.0f * next()));
            // Each component is at most 0.025 per frame, a small part of a lattice cube, so a
            // renderer mostly stays in its cell or enters a nearby one.
            velocities.push_back(Vector3f(next() - 0.5f, next() - 0.5f, next() - 0.5f) * 0.05f);
            hints.push_back(-1);
        }
    }
    // One frame's move, bounced back at the lattice's inner box.
    void Move()
    {
        for (size_t i = 0; i < positions.size(); ++i)
            for (int axis = 0; axis < 3; ++axis)
            {
                positions[i][axis] += velocities[i][axis];
                // The position isn't clamped, only turned: 8.49 moving by 0.02 reaches 8.51 and is
                // back at about 8.49 a frame later. The half-unit margin to the lattice's edge
                // absorbs the overshoot.
                if (positions[i][axis] < 0.5f || positions[i][axis] > 8.5f)
                    velocities[i][axis] = -velocities[i][axis];
            }
    }
};

void BM_Lookup_TetrahedronWalk(benchmark::State& state)
{
    Renderers renderers;
    const LightProbeData& data = s_Probes->GetLookupData();
    float sum = 0.0f;
    for (auto _ : state)
    {
        // The move is timed here and in the brute-force run alike, so it adds the same work to
        // both.
        renderers.Move();
        for (size_t i = 0; i < renderers.positions.size(); ++i)
        {
            float weights[4];
            FindLightProbeTetrahedron(data, renderers.positions[i], renderers.hints[i], weights);
            sum += weights[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_Lookup_TetrahedronWalk)->Unit(benchmark::kMicrosecond);

void BM_Lookup_BruteForceNearestFour(benchmark::State& state)
{
    Renderers renderers;
    const dynamic_array<Vector3f>& probes = s_Probes->m_Data.m_Positions;
    int32_t sum = 0;
    for (auto _ : state)
    {
        renderers.Move();
        for (const Vector3f& position : renderers.positions)
        {
            // Kept in ascending order, with nearest moving in step. The infinities let the first
            // four probes in whatever their distance.
            float best[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
            int32_t nearest[4] = {-1, -1, -1, -1};
            for (size_t p = 0; p < probes.size(); ++p)
            {
                const float d = SqrMagnitude(probes[p] - position);
                // best[3] is the farthest one kept; on a tie the earlier probe stays.
                if (d >= best[3])
                    continue;
                int slot = 3;
                // Insertion from the back: with best at 1, 2, 3, 4 and d = 2.5, the 3 moves to the
                // last slot, the 4 drops out and the result is 1, 2, 2.5, 3.
                while (slot > 0 && best[slot - 1] > d)
                {
                    best[slot] = best[slot - 1];
                    nearest[slot] = nearest[slot - 1];
                    --slot;
                }
                best[slot] = d;
                nearest[slot] = int32_t(p);
            }
            sum += nearest[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRenderers);
}
BENCHMARK(BM_Lookup_BruteForceNearestFour)->Unit(benchmark::kMicrosecond);

// The lattice, and the walk's check: every renderer's cell holds it (all weights at least 0).
bool SetUp()
{
    s_Probes = VZ_NEW(LightProbes, kMemDefault)(kMemDefault);
    BuildLattice(*s_Probes);
    Renderers renderers;
    for (size_t i = 0; i < renderers.positions.size(); ++i)
    {
        float weights[4];
        FindLightProbeTetrahedron(s_Probes->GetLookupData(), renderers.positions[i], renderers.hints[i], weights);
        for (const float w : weights)
            if (w < -1e-4f)
                return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "The tetrahedron walk ended outside a renderer's cell.");
}

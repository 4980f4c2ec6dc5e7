// Reflection probes, in one run:
// - culling 1,000 probes (turned and offset boxes) against a camera's six frustum planes on the job
//   system, with their visible records, against a plain loop testing the same world boxes against
//   the same planes;
// - blending for 10,000 renderers, each listing the probes whose boxes touch it, against a plain
//   loop over the same lists that keeps the largest box overlap.
// Counters: time per probe, time per renderer.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Quaternion.h"
#include "bench/BenchMain.h"

namespace
{
// The counters divide by these counts, so the scene's loops and the benchmarks must keep using the
// same constants.
constexpr int32_t kProbeCount = 1000;
constexpr int32_t kRendererCount = 10000;

// 1,000 probes scattered over a 200-unit cube, each turned about y, with an offset and a box of 4
// to 16 units; the planes of a 60-degree camera at the origin looking down +z out to 150.
struct ProbeScene
{
    // The fixed seed gives all four benchmarks, and repeated runs of one build, the same scene.
    // The probes come first, then the planes, then the renderers, which are placed around the
    // probes' boxes.
    ProbeScene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), size(4.0f, 16.0f), angle(0.0f, 6.2831853f);
        for (int32_t i = 0; i < kProbeCount; ++i)
        {
            // The height is scaled down to -20 to 20 and z is moved to 0 to 200. Probes therefore
            // lie in front of the camera, and those well beyond 150 fall behind the far plane.
            const Vector3f position(place(random), place(random) * 0.2f, place(random) + 100.0f);
            // A quaternion takes half the turn: for a turn of pi about y, half is pi/2 and the
            // result is (0, 1, 0, 0).
            const float half = 0.5f * angle(random);
            Matrix4x4f matrix;
            QuaternionToMatrix(Quaternionf(0, std::sin(half), 0, std::cos(half)), matrix);
            // The position goes into the fourth column after the rotation is written, as
            // QuaternionToMatrix fills the matrix.
            matrix.Get(0, 3) = position.x;
            matrix.Get(1, 3) = position.y;
            matrix.Get(2, 3) = position.z;
            ReflectionProbeCullRecord record{};
            record.probeMatrix = matrix;
            record.importance = int32_t(i % 3);
            // All bits set, and the culling call passes a full mask too, so no probe drops out
            // because of its scene.
            record.sceneMask = ~uint64_t(0);
            const Vector3f offset(1.0f, 0.0f, 0.5f);
            cullData.records.push_back(record);
            // AABB takes a centre and half sizes, so edges of 4 to 16 become 2 to 8. Records and
            // bounds are pushed in pairs and must stay so, since index i means the same probe in
            // both.
            cullData.bounds.push_back(AABB(position + offset, Vector3f(size(random), size(random), size(random)) * 0.5f));
        }
        // Half of the 60-degree view, about 0.577. The side plane (1, 0, t) keeps points with x +
        // 0.577z >= 0, so at z = 100 the view reaches from x = -57.7 to 57.7.
        const float t = std::tan(30.0f * 3.14159265f / 180.0f);
        // Side planes pass through the camera at the origin, hence the distance 0. Scaling the
        // normal to length 1 keeps plane distances in world units.
        const auto side = [](const Vector3f& n) { return Plane(n * (1.0f / Magnitude(n)), 0.0f); };
        // Normals point inward. The last two keep z >= 0.3 and z <= 150.
        const Plane planes[6] = {side(Vector3f(1, 0, t)),
                                 side(Vector3f(-1, 0, t)),
                                 side(Vector3f(0, 1, t)),
                                 side(Vector3f(0, -1, t)),
                                 Plane(Vector3f(0, 0, 1), -0.3f),
                                 Plane(Vector3f(0, 0, -1), 150.0f)};
        std::copy(std::begin(planes), std::end(planes), parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;

        // Renderers of 0.5 to 3 units around the probes, each listing the probes that touch it.
        std::uniform_int_distribution<int32_t> pick(0, kProbeCount - 1);
        std::uniform_real_distribution<float> jitter(-6.0f, 6.0f), extent(0.25f, 1.5f);
        // Every probe is marked visible without running the culling, so the blending benchmarks do
        // not depend on its result. Position i in this vector is also the record index, and the
        // renderers' lists store that position.
        for (int32_t i = 0; i < kProbeCount; ++i)
        {
            VisibleProbeRecord probe{};
            probe.record = cullData.records[size_t(i)];
            probe.bounds = cullData.bounds[size_t(i)];
            probe.recordIndex = i;
            probe.visible = true;
            visible.push_back(probe);
        }
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            // Centred on a random probe and then moved by up to 6 units on each axis. As a probe's
            // half size may be only 2, a renderer can miss its probe and end up with an empty
            // list.
            const Vector3f center = visible[size_t(pick(random))].bounds.GetCenter() + Vector3f(jitter(random), jitter(random), jitter(random));
            RenderNode node{};
            node.worldAABB = node.reflectionProbeBounds = AABB(center, Vector3f(extent(random), extent(random), extent(random)));
            node.flags = 1u << kRendererReflectionProbeUsageShift;
            node.reflectionProbeA = -1;
            nodes.push_back(node);
            // The lists are stored end to end, and renderer r owns the range from offsets[r] up to
            // offsets[r + 1]. If renderer 0 touches probes 5 and 9, renderer 1 none and renderer 2
            // probe 7, lists holds 5, 9, 7 and offsets holds 0, 2, 2, 3.
            offsets.push_back(int32_t(lists.size()));
            for (int32_t p = 0; p < kProbeCount; ++p)
                if (IntersectAABBAABB(node.reflectionProbeBounds, visible[size_t(p)].bounds))
                    lists.push_back(p);
        }
        // One closing offset, so that the last renderer's range has an end as well. Without it the
        // read at r + 1 would run past the vector.
        offsets.push_back(int32_t(lists.size()));
    }

    ReflectionProbesCullData cullData;
    CullingParameters parameters;
    std::vector<VisibleProbeRecord> visible;
    std::vector<RenderNode> nodes;
    std::vector<int32_t> lists;
    std::vector<int32_t> offsets;
};

// Built on the first call and shared from then on. Each benchmark calls it ahead of its timed
// loop, so the ten million box tests of the set-up are not measured.
ProbeScene& Scene()
{
    static ProbeScene scene;
    return scene;
}

void BM_CullProbes_OrientedBoxesOnJobs(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    dynamic_array<VisibleProbeRecord> output(kMemTempAlloc);
    size_t visibleCount = 0;
    for (auto _ : state)
    {
        // Emptied each time, so that records of the previous iteration are not counted again.
        output.clear();
        JobFence fence;
        ScheduleReflectionProbeCulling(fence, scene.parameters, scene.cullData, ~uint64_t(0), output);
        // The jobs write to output, so it may be read only after the fence is complete.
        CompleteJobFence(fence);
        // The output can hold records not marked visible, so its size would not do as the count.
        // This pass is inside the timed loop.
        visibleCount = size_t(std::count_if(output.begin(), output.end(), [](const VisibleProbeRecord& r) { return r.visible; }));
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["visible"] = double(visibleCount);
    // The rate multiplies the count by the iterations and divides by the time, and the inversion
    // turns it into seconds per probe. For 100 iterations in 0.01 s, 1000 * 100 / 0.01 is 10
    // million per second, shown as 100 ns.
    state.counters["per probe"] =
        benchmark::Counter(double(kProbeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CullProbes_PlainAABBLoop(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    // Has room for every probe, so the unchecked writes below stay in range even if all pass.
    std::vector<int64_t> visible(kProbeCount);
    size_t visibleCount = 0;
    for (auto _ : state)
    {
        visibleCount = 0;
        for (int32_t i = 0; i < kProbeCount; ++i)
            if (IntersectAABBPlanes(scene.cullData.bounds[size_t(i)], scene.parameters.cullingPlanes, scene.parameters.cullingPlaneCount))
                visible[visibleCount++] = i;
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visibleCount);
    state.counters["per probe"] =
        benchmark::Counter(double(kProbeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Blend_BlendRendererReflectionProbes(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    const ReflectionProbeBlock defaults = scene.cullData.defaultBlock;
    ReflectionProbeBlock out;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            const int32_t begin = scene.offsets[size_t(r)];
            // The count is the distance to the next offset and is 0 for a renderer that touches no
            // probe.
            BlendRendererReflectionProbes(
                defaults, scene.visible.data(), scene.nodes[size_t(r)], scene.lists.data() + begin, scene.offsets[size_t(r) + 1] - begin, out);
            // Adding up a result of each call keeps the blending from being optimized away.
            sum += out.blend;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per renderer"] =
        benchmark::Counter(double(kRendererCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Blend_PlainOverlapLoop(benchmark::State& state)
{
    ProbeScene& scene = Scene();
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            const AABB& renderer = scene.nodes[size_t(r)].reflectionProbeBounds;
            // Starts at 0, so a renderer with an empty list adds nothing to the sum.
            float best = 0.0f;
            for (int32_t k = scene.offsets[size_t(r)]; k < scene.offsets[size_t(r) + 1]; ++k)
            {
                const AABB& probe = scene.visible[size_t(scene.lists[size_t(k)])].bounds;
                float volume = 1.0f;
                // On each axis the overlap is the smaller maximum minus the larger minimum: -1 to
                // 1 against 0 to 6 gives 1 - 0 = 1. The clamp to 0 is needed because gaps on two
                // axes would otherwise multiply into a positive volume.
                for (int axis = 0; axis < 3; ++axis)
                    volume *= std::max(
                        0.0f, std::min(renderer.GetMax()[axis], probe.GetMax()[axis]) - std::max(renderer.GetMin()[axis], probe.GetMin()[axis]));
                best = std::max(best, volume);
            }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per renderer"] =
        benchmark::Counter(double(kRendererCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The culling benchmark schedules jobs, so the job system must be running before the first one
// starts.
void SetUp()
{
    InitializeJobSystem();
}
}

BENCHMARK(BM_CullProbes_OrientedBoxesOnJobs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullProbes_PlainAABBLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend_BlendRendererReflectionProbes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend_PlainOverlapLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

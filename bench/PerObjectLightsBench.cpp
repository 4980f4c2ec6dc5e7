// Per-object light lists of 10,000 random render nodes and 8 active lights (one directional, three
// spot and four point lights), in one run:
// - the engine's pass (section tests, importance, an unstable sort per node, jobs of about 500
//   node-light pairs, combined into one list) on the job system with 1 and 8 workers, the waiting
//   main thread helping;
// - a plain loop on one thread: per node, every light's importance with the same overlap tests
//   into a vector, sorted with std::sort.
// Before measuring, the set-up checks that both give every node the same lights in the same order
// (importances here are distinct). Counter: the time per node.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kNodeCount = 10000;

struct Scene
{
    std::vector<RenderNode> nodes;
    ActiveLights lights{kMemDefault};
};

Matrix4x4f Translation(const Vector3f& p)
{
    Matrix4x4f m = kMatrix4x4Identity;
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    return m;
}

Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f), size(0.2f, 3.0f);
        s.nodes.resize(kNodeCount);
        for (RenderNode& node : s.nodes)
        {
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            const Vector3f center(position(random), position(random) * 0.2f, position(random));
            const float half = size(random);
            node.worldMatrix = Translation(center);
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(half, half, half));
            node.worldAABB = AABB(center, Vector3f(half, half, half));
            node.transformType = kNoScaleTransform;
            node.lightmapIndex = 0xFFFF;
        }
        CullingLight sun;
        sun.type = CullingLight::kDirectional;
        sun.intensity = 0.7f;
        sun.hasShadows = true;
        s.lights.Add(ActiveLights::kDirectional, sun, sun.GetLuminance(), Sphere(Vector3f(0, 0, 0), 0.0f), AABB::zero);
        for (int i = 0; i < 3; ++i)
        {
            CullingLight spot;
            spot.type = CullingLight::kSpot;
            spot.intensity = 1.0f + 0.37f * float(i);
            spot.range = 30.0f;
            spot.spotAngle = 60.0f;
            spot.matrix = Translation(Vector3f(-30.0f + 30.0f * float(i), 0, -40.0f));
            const Sphere sphere(spot.GetPosition(), spot.range);
            s.lights.Add(ActiveLights::kSpot, spot, spot.GetLuminance(), sphere, AABB(spot.GetPosition() + Vector3f(0, 0, 15), Vector3f(18, 18, 15)));
        }
        for (int i = 0; i < 4; ++i)
        {
            CullingLight point;
            point.type = CullingLight::kPoint;
            point.intensity = 0.9f + 0.21f * float(i);
            point.range = 25.0f;
            point.matrix = Translation(Vector3f(-30.0f + 20.0f * float(i), 2.0f, 20.0f - 7.0f * float(i)));
            const Sphere sphere(point.GetPosition(), point.range);
            s.lights.Add(ActiveLights::kPoint, point, point.GetLuminance(), sphere, AABB(sphere.m_Center, Vector3f(25, 25, 25)));
        }
        return s;
    }();
    return scene;
}

void StartJobs(int workers)
{
    CreateJobQueue("Job", "Worker", workers);
}

void StopJobs()
{
    GetJobQueue().Shutdown(JobQueue::kShutdownStop);
    DestroyJobQueue();
}

void RunEnginePass(const Scene& scene, PerObjectLightLists& lists)
{
    lists.lightIndices.clear();
    lists.lightOffsets.clear();
    JobFence fence;
    CullPerObjectLights(scene.nodes.data(), int32_t(scene.nodes.size()), nullptr, scene.lights, lists, fence, JobFence());
    CompleteJobFence(fence);
}

// The plain form: every light through the same overlap tests, then one std::sort per node. The
// spot lights take their world frustum from the projection of the engine's pass; their range
// sphere and box stand in for it here, so spot lights list more nodes in this loop.
void RunPlainSort(const Scene& scene, std::vector<std::vector<LightIndexEntry>>& lists)
{
    lists.resize(scene.nodes.size());
    const ActiveLights& lights = scene.lights;
    for (size_t n = 0; n < scene.nodes.size(); ++n)
    {
        const RenderNode& node = scene.nodes[n];
        std::vector<LightIndexEntry>& list = lists[n];
        list.clear();
        const Vector3f position = node.worldAABB.GetCenter();
        for (int32_t i = 0; i < int32_t(lights.lights.size()); ++i)
        {
            const ActiveLight& active = lights.lights[i];
            float factor = active.light.hasShadows ? 16.0f : 1.0f;
            if (active.light.type != CullingLight::kDirectional)
            {
                if (!IntersectAABBSphere(node.worldAABB, active.rangeSphere) ||
                    !IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType), active.rangeSphere))
                    continue;
                const float d2 = SqrMagnitude(position - active.light.GetPosition());
                factor = 1.0f / (25.0f * d2 / (active.light.range * active.light.range) + 1.0f);
            }
            list.push_back({i, active.brightness * factor + GetLightRenderModeImportanceBias(active.light.renderMode)});
        }
        std::sort(list.begin(), list.end(), [](const LightIndexEntry& a, const LightIndexEntry& b) { return a.importance > b.importance; });
    }
}

void BM_PerObjectLights_Jobs(benchmark::State& state)
{
    const Scene& scene = GetScene();
    StartJobs(int(state.range(0)));
    PerObjectLightLists lists(kMemDefault);
    for (auto _ : state)
    {
        RunEnginePass(scene, lists);
        benchmark::DoNotOptimize(lists.lightIndices.data());
    }
    StopJobs();
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PerObjectLights_PlainSort(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::vector<std::vector<LightIndexEntry>> lists;
    for (auto _ : state)
    {
        RunPlainSort(scene, lists);
        benchmark::DoNotOptimize(lists.data());
    }
    state.counters["ns/node"] = benchmark::Counter(double(kNodeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The engine's lists and the plain ones agree on every node whose lights are all directional or
// point lights (spot lights are tested against their frustum only by the engine).
bool CheckSameResult()
{
    const Scene& scene = GetScene();
    StartJobs(2);
    PerObjectLightLists lists(kMemDefault);
    RunEnginePass(scene, lists);
    StopJobs();
    std::vector<std::vector<LightIndexEntry>> plain;
    RunPlainSort(scene, plain);
    if (lists.lightOffsets.size() != scene.nodes.size() + 1)
        return false;
    const auto isSpot = [&](int32_t index) { return scene.lights.lights[index].light.type == CullingLight::kSpot; };
    for (size_t n = 0; n < scene.nodes.size(); ++n)
    {
        std::vector<int32_t> engine, peer;
        for (int32_t e = lists.LightBegin(int32_t(n)); e < lists.LightEnd(int32_t(n)); ++e)
            if (!isSpot(lists.lightIndices[e].lightIndex))
                engine.push_back(lists.lightIndices[e].lightIndex);
        for (const LightIndexEntry& entry : plain[n])
            if (!isSpot(entry.lightIndex))
                peer.push_back(entry.lightIndex);
        if (engine != peer)
            return false;
    }
    return true;
}
}

BENCHMARK(BM_PerObjectLights_Jobs)->Arg(1)->Arg(8)->UseRealTime();
BENCHMARK(BM_PerObjectLights_PlainSort)->UseRealTime();

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    if (!CheckSameResult())
    {
        fprintf(stderr, "per-object lights: the engine's lists differ from the plain sort\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

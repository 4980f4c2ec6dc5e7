// Scene culling of random boxes against a six-plane frustum, in one run:
// - the engine's scene culling (layer, renderer and LOD tests, then planes four at a time) on the
//   job system with 1, 2 and 8 workers, the waiting main thread helping;
// - a scalar loop over the same nodes (one plane at a time, one thread);
// - Bullet's dynamic AABB tree (btDbvt::collideKDOP over a tree built once, one thread).
// 10,000 and 100,000 boxes. Before measuring, the set-up checks that the four-wide path keeps
// exactly the boxes the scalar loop keeps. Counters: the time per node and the visible count.
#include <benchmark/benchmark.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include "BenchNodeRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{

// Boxes spread over a cube of 1000 units around a camera at the origin looking down -Z with a
// 60 degree field of view out to 500 units.
struct Scene
{
    explicit Scene(int32_t count)
        : nodes(size_t(count))
        , bounds(size_t(count))
        , indices(size_t(count))
    {
        std::mt19937 random(static_cast<uint32_t>(count));
        std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f), size(0.1f, 4.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            nodes[i].renderer = &renderer;
            bounds[i] =
                AABB(Vector3f(coordinate(random), coordinate(random), coordinate(random)), Vector3f(size(random), size(random), size(random)));
        }
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        list = {bounds.data(), nodes.data(), count};
        parameters.nodeLists = &list;
        parameters.nodeListCount = 1;
        output.visible = &visible;
        output.listCount = 1;
        visible = IndexList(indices.data(), 0, count);
    }

    BenchNodeRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> indices;
    RendererCullData list;
    CullingParameters parameters;
    IndexList visible;
    CullingOutput output;
};

Scene& GetScene(int32_t count)
{
    static Scene small(10000), large(100000);
    return count == 10000 ? small : large;
}

int32_t CullScalar(const Scene& scene, std::vector<int32_t>& out)
{
    out.clear();
    const CullingParameters& p = scene.parameters;
    for (int32_t i = 0; i < int32_t(scene.nodes.size()); ++i)
        if ((p.cullingMask & (1u << scene.nodes[i].GetLayerIndex())) != 0 && scene.nodes[i].renderer != nullptr && !scene.nodes[i].IsDisabled() &&
            IntersectAABBPlanes(scene.bounds[i], p.cullingPlanes, p.cullingPlaneCount))
            out.push_back(i);
    return int32_t(out.size());
}

int32_t CullWithJobs(Scene& scene)
{
    JobFence fence;
    ScheduleSceneCulling(fence, JobFence(), scene.parameters, scene.output);
    CompleteJobFence(fence);
    return scene.visible.size;
}

void StartJobs(int32_t workers)
{
    CreateJobQueue("Job", "Worker", workers);
    CreateGlobalJobBatcher();
}

void StopJobs()
{
    GetGlobalJobBatcher()->ScheduleBatchedJobs();
    GetJobQueue().Shutdown(JobQueue::kShutdownStop);
    DestroyGlobalJobBatcher();
    DestroyJobQueue();
}

// Time per node (seconds, printed with an SI prefix) and the visible count.
void SetCounters(benchmark::State& state, int32_t count, int32_t visible)
{
    state.counters["per node"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["visible"] = double(visible);
}

void BM_SceneCulling_Jobs(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Scene& scene = GetScene(count);
    StartJobs(int32_t(state.range(1)));
    int32_t visible = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(visible = CullWithJobs(scene));
    StopJobs();
    SetCounters(state, count, visible);
}

void BM_SceneCulling_Scalar(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    const Scene& scene = GetScene(count);
    std::vector<int32_t> out;
    out.reserve(size_t(count));
    int32_t visible = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(visible = CullScalar(scene, out));
    SetCounters(state, count, visible);
}

struct CollectLeaves : btDbvt::ICollide
{
    std::vector<int32_t>* out;
    void Process(const btDbvtNode* leaf) override { out->push_back(int32_t(reinterpret_cast<intptr_t>(leaf->data))); }
};

void BM_SceneCulling_BulletDbvt(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    const Scene& scene = GetScene(count);
    btDbvt tree;
    for (int32_t i = 0; i < count; ++i)
    {
        const AABB& box = scene.bounds[i];
        const btVector3 center(box.m_Center.x, box.m_Center.y, box.m_Center.z), extent(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
        tree.insert(btDbvtVolume::FromCE(center, extent), reinterpret_cast<void*>(intptr_t(i)));
    }
    tree.optimizeTopDown();
    btVector3 normals[6];
    btScalar offsets[6];
    for (int i = 0; i < 6; ++i)
    {
        const Plane& plane = scene.parameters.cullingPlanes[i];
        normals[i] = btVector3(plane.m_Normal.x, plane.m_Normal.y, plane.m_Normal.z);
        offsets[i] = plane.m_Distance;
    }
    std::vector<int32_t> out;
    out.reserve(size_t(count));
    CollectLeaves collect;
    collect.out = &out;
    for (auto _ : state)
    {
        out.clear();
        btDbvt::collideKDOP(tree.m_root, normals, offsets, 6, collect);
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, count, int32_t(out.size()));
}

// The four-wide path keeps exactly what the scalar loop keeps.
bool CheckSameResult()
{
    for (int32_t count : {10000, 100000})
    {
        Scene& scene = GetScene(count);
        std::vector<int32_t> scalar;
        CullScalar(scene, scalar);
        StartJobs(2);
        CullWithJobs(scene);
        StopJobs();
        if (std::vector<int32_t>(scene.indices.begin(), scene.indices.begin() + scene.visible.size) != scalar)
            return false;
    }
    return true;
}
}

BENCHMARK(BM_SceneCulling_Jobs)->ArgsProduct({{10000, 100000}, {1, 2, 8}})->UseRealTime();
BENCHMARK(BM_SceneCulling_Scalar)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_SceneCulling_BulletDbvt)->Arg(10000)->Arg(100000)->UseRealTime();

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    if (!CheckSameResult())
    {
        fprintf(stderr, "scene culling: the four-wide path differs from the scalar loop\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

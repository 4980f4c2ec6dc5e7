// Shadow caster culling of 100,000 random boxes for four shadowed directional lights of one
// camera, on the job system with 1 and 8 workers (the waiting main thread helping): each light's
// caster planes, the range jobs with their compaction and the light's caster box. Its floor is
// the built scene culling of the same number of nodes (SceneCullingBench's BM_SceneCulling_Jobs),
// which does one plane pass per node where this does four lights' passes and filters.
// Counters: the time per node and light, and the casters of the first light.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>
#include "BenchNodeRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kLights = 4;

// Boxes over a cube of 1000 units around a camera at the origin looking down -Z (60 degrees, out
// to 500 units, shadows to 150), lit by four directional lights from above at different slants.
struct Scene
{
    explicit Scene(int32_t count)
        : nodes(size_t(count))
        , bounds(size_t(count))
    {
        std::mt19937 random(static_cast<uint32_t>(count));
        std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f), size(0.1f, 4.0f);
        for (int32_t i = 0; i < count; ++i)
        {
            nodes[i].renderer = &renderer;
            nodes[i].SetShadowCastingMode(SceneNode::kShadowsOn);
            bounds[i] =
                AABB(Vector3f(coordinate(random), coordinate(random), coordinate(random)), Vector3f(size(random), size(random), size(random)));
        }
        list = {bounds.data(), nodes.data(), count};
        cull.m_CullingParameters.nodeLists = &list;
        cull.m_CullingParameters.nodeListCount = 1;
        cull.m_ShadowCulling.cullShadowCasters = true;
        ShadowCameraParameters camera;
        camera.aspect = 16.0f / 9.0f;
        camera.farClip = 500.0f;
        camera.projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.nearClip, camera.farClip);
        Matrix4x4f::InvertGeneral(camera.projection, camera.inverseViewProjection);
        ExtractProjectionPlanes(camera.projection, camera.cullingPlanes);
        cull.m_ShadowCullingCameraData = VZ_NEW(ShadowCullingCameraData, kMemTempJobAlloc)();
        BuildShadowCullingCameraData(camera, &cull.m_CullingParameters, 1, 150.0f, *cull.m_ShadowCullingCameraData);
        const Vector3f directions[kLights] = {{0, -1, 0}, {0.5f, -1, 0.2f}, {-0.4f, -1, -0.6f}, {0.1f, -0.3f, -1}};
        for (int32_t l = 0; l < kLights; ++l)
        {
            SharedLightData* light = VZ_NEW(SharedLightData, kMemDefault)(kMemDefault);
            light->m_Type = kLightDirectional;
            light->m_Shadows.m_Type = 1;
            const Vector3f z = directions[l] * (1.0f / Magnitude(directions[l]));
            const Vector3f x = Cross(Vector3f(0, 0, 1), z) * (1.0f / Magnitude(Cross(Vector3f(0, 0, 1), z)));
            light->m_WorldMatrix.SetBasisColumnsAndPosition(Vector3f(0, 0, 0), x, Cross(z, x), z);
            lights.push_back(light);
            VisibleLight& visible = cull.m_VisibleLights.emplace_back();
            visible.light.type = kLightDirectional;
            visible.light.hasShadows = true;
            visible.light.sharedLight = light;
            visible.castsShadows = true;
        }
    }
    ~Scene()
    {
        for (SharedLightData* light : lights)
            light->Release();
    }

    int32_t Cull()
    {
        ReleaseShadowCasterCullingLights(cull);
        AssignShadowCasterCullingLights(cull, 0, kLights);
        ScheduleDirectionalCasterCulling(kLights, cull);
        for (ShadowCasterCullingLight& entry : cull.m_ShadowCasterCullingLights)
            CompleteJobFence(entry.fence);
        return cull.m_ShadowCasterCullingLights[0].casterLists[0].size;
    }

    BenchNodeRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    RendererCullData list;
    std::vector<SharedLightData*> lights;
    CullResults cull;
};

void BM_ShadowCasterCulling_Jobs(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    CreateJobQueue("Job", "Worker", int32_t(state.range(1)));
    CreateGlobalJobBatcher();
    int32_t casters = 0;
    {
        Scene scene(count);
        for (auto _ : state)
            benchmark::DoNotOptimize(casters = scene.Cull());
        ReleaseShadowCasterCullingLights(scene.cull);
    }
    GetGlobalJobBatcher()->ScheduleBatchedJobs();
    GetJobQueue().Shutdown(JobQueue::kShutdownStop);
    DestroyGlobalJobBatcher();
    DestroyJobQueue();
    state.counters["per node and light"] =
        benchmark::Counter(double(count) * kLights, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["casters"] = double(casters);
}
}

BENCHMARK(BM_ShadowCasterCulling_Jobs)->ArgsProduct({{100000}, {1, 8}})->UseRealTime();

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Forward lights, in one run:
// - a camera frame of 1,000 quads of a lit shader (a base and an additive pass) under one
//   directional and four point lights, each quad in reach of every point light (pixel light budget
//   4: one base and four additive passes per quad), against the same scene drawn with the lights
//   set-up switched off (no forward lights: one unlit base pass per quad), on the recording device;
// - the forward lights blocks of 10,000 renderers with 8 lights each (one directional main light,
//   seven point lights; budget 4: four per-pixel, three vertex lights and their fades), against a
//   plain copy of the same light lists into a byte buffer.
// Counters: time per quad (and the passes a frame applies), time per renderer.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Lighting/ForwardLightsBlock.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"

namespace
{
constexpr int32_t kQuadColumns = 40;
constexpr int32_t kQuadRows = 25;
constexpr int32_t kQuadCount = kQuadColumns * kQuadRows;
constexpr int32_t kRendererCount = 10000;
constexpr int32_t kLightsPerRenderer = 8;

// The camera at the origin looking down +z at a wall of quads 20 units away, the lights between.
struct LitScene : CameraTestObjects
{
    LitScene()
        : shader(std::vector<std::vector<const char*>>{{"FORWARDBASE", "FORWARDADD"}})
    {
        Begin();
        previousQuality = GetManagerPtrFromTable(kQualitySettingsSlot);
        quality = &Produce<QualitySettings>();
        quality->m_QualitySettings.clear();
        quality->m_QualitySettings.push_back(GetDefaultQualityLevel(0));
        quality->m_QualitySettings[0].pixelLightCount = 4;
        quality->m_CurrentQuality = 0;
        SetManagerPtrInTable(kQualitySettingsSlot, quality);

        mesh = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
        const Vector3f positions[4] = {Vector3f(-0.2f, -0.2f, 0), Vector3f(0.2f, -0.2f, 0), Vector3f(0.2f, 0.2f, 0), Vector3f(-0.2f, 0.2f, 0)};
        const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTopologyTriangles, true, 0);
        material = Material::CreateMaterial(shader.Get(), 0);

        Camera& camera = AddObject<Camera>(Vector3f(0, 0, 0));
        camera.SetClearFlags(2);
        camera.SetHDR(false);
        camera.SetFar(100.0f);
        for (int32_t y = 0; y < kQuadRows; ++y)
            for (int32_t x = 0; x < kQuadColumns; ++x)
            {
                MeshRenderer& renderer =
                    AddObject<MeshRenderer>(Vector3f((float(x) - kQuadColumns / 2) * 0.5f, (float(y) - kQuadRows / 2) * 0.5f, 20.0f));
                renderer.SetMaterialCount(1);
                renderer.SetMaterial(material->GetInstanceID(), 0);
                renderer.SetSharedMesh(mesh->GetInstanceID());
                renderer.UpdateTransformInfo();
            }
        Light& sun = AddObject<Light>(Vector3f(0, 0, 0));
        sun.GetWritableSharedLightData().m_Type = kLightDirectional;
        sun.Precalc();
        for (int32_t i = 0; i < 4; ++i)
        {
            Light& point = AddObject<Light>(Vector3f(float(i % 2) * 4.0f - 2.0f, float(i / 2) * 4.0f - 2.0f, 12.0f));
            point.GetWritableSharedLightData().m_Type = kLightPoint;
            point.SetRange(40.0f);
            point.Precalc();
        }
    }
    ~LitScene()
    {
        End();
        DestroySingleObject(material);
        DestroySingleObject(mesh);
        SetManagerPtrInTable(kQualitySettingsSlot, previousQuality);
        DestroySingleObject(quality);
    }

    // A component of its own game object at the position, awake and active.
    template<typename T>
    T& AddObject(const Vector3f& position)
    {
        GameObject& gameObject = NewGameObject("");
        TransformOf(gameObject).SetPosition(position);
        T& component = AddComponent<T>(gameObject);
        component.Reset();
        component.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        gameObject.Activate();
        return component;
    }

    renderloop_test::TestShader shader;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    QualitySettings* quality = nullptr;
    Object* previousQuality = nullptr;
};

void RenderFrames(benchmark::State& state, bool lit)
{
    renderloop_test::Device device;
    renderloop_test::DeviceScope scope(device);
    IForwardLights& installed = GetForwardLights();
    NoForwardLights none;
    LitScene scene;
    SetForwardLights(lit ? &installed : &none);
    RenderManager& manager = GetRenderManager();
    size_t passes = 0;
    for (auto _ : state)
    {
        RenderTexture::SetActive(nullptr);
        manager.RenderCameras(0);
        passes = device.Calls("SetShaders").size();
        device.m_Calls.clear();
    }
    SetForwardLights(&installed);
    state.SetItemsProcessed(state.iterations() * kQuadCount);
    state.counters["passes per frame"] = double(passes);
}

void BM_LitQuads_ForwardLights(benchmark::State& state)
{
    RenderFrames(state, true);
}

void BM_LitQuads_NoForwardLights(benchmark::State& state)
{
    RenderFrames(state, false);
}

// 10,000 renderers' lists of 8 lights over one set of active lights: the directional main light
// first, then seven point lights, importances falling along each list.
struct BlockScene
{
    BlockScene()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> importance(0.0f, 1.0f);
        for (int32_t i = 0; i < kLightsPerRenderer; ++i)
        {
            SharedLightData* data = VZ_NEW(SharedLightData, kMemDefault)(kMemDefault);
            data->Reset();
            data->m_Type = i == 0 ? kLightDirectional : kLightPoint;
            data->m_WorldMatrix.SetTranslate(Vector3f(float(i), 1.0f, 2.0f));
            data->Precalc();
            shared.push_back(data);
            CullingLight light;
            light.type = data->m_Type;
            light.sharedLight = data;
            lights.Add(i == 0 ? ActiveLights::kDirectional : ActiveLights::kPoint, light, 1.0f, Sphere(light.GetPosition(), 10.0f), AABB::zero);
        }
        lights.mainLightIndex = 0;
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            float key = 100.0f;
            for (int32_t i = 0; i < kLightsPerRenderer; ++i)
            {
                key -= 1.0f + importance(random);
                lists.push_back({i, key});
            }
        }
        settings.pixelLightBudget = 4;
        settings.ambientSH.SetZero();
        node.bounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    }
    ~BlockScene()
    {
        for (SharedLightData* data : shared)
            data->Release();
    }

    std::vector<SharedLightData*> shared;
    ActiveLights lights{kMemDefault};
    std::vector<LightIndexEntry> lists;
    ForwardLightingSettings settings;
    ForwardLightsNodeData node;
};

BlockScene& GetBlockScene()
{
    static BlockScene scene;
    return scene;
}

void BM_Blocks_BuildForwardLightsBlock(benchmark::State& state)
{
    BlockScene& scene = GetBlockScene();
    dynamic_array<uint8_t> buffer(kMemDefault);
    for (auto _ : state)
    {
        buffer.clear();
        for (int32_t r = 0; r < kRendererCount; ++r)
            BuildForwardLightsBlock(buffer,
                                    scene.lists.data() + size_t(r) * kLightsPerRenderer,
                                    kLightsPerRenderer,
                                    scene.lights,
                                    scene.node,
                                    nullptr,
                                    false,
                                    scene.settings,
                                    0.0f);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}

void BM_Blocks_PlainListCopy(benchmark::State& state)
{
    BlockScene& scene = GetBlockScene();
    dynamic_array<uint8_t> buffer(kMemDefault);
    const size_t bytes = sizeof(LightIndexEntry) * kLightsPerRenderer;
    for (auto _ : state)
    {
        buffer.clear();
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            const size_t offset = buffer.size();
            buffer.resize_uninitialized(offset + bytes);
            std::memcpy(buffer.data() + offset, scene.lists.data() + size_t(r) * kLightsPerRenderer, bytes);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
}

BENCHMARK(BM_LitQuads_ForwardLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitQuads_NoForwardLights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks_BuildForwardLightsBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blocks_PlainListCopy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] {
        InitializeBenchRenderingEngine();
        SetScreenSizeQuery(&CameraTestObjects::TestScreenSize);
    });
}

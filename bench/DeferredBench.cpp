// The deferred shading path over 200 opaque objects under 16 point lights (sort, split, geometry
// buffer targets and draws, the lights' stencil marking and volumes, the final pass) against its
// floor: the geometry buffer's draws alone over the same sorted objects. Both run on the memory
// device with one material whose shader has a deferred pass, in a camera stack of their own (the
// temporaries 64 x 64), and count the draws they hand to the nodes.
// Run once: DeferredBench
#include <benchmark/benchmark.h>
#include <cstring>
#include <numeric>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"
#include "bench/MemoryGfxDevice.h"
#include "bench/RenderLoopBenchSupport.h"

namespace
{
constexpr int32_t kObjects = 200;
constexpr int32_t kLights = 16;
constexpr uint32_t kFormatLDR = 8;
constexpr uint32_t kFormatCapsRender = 1u << 4;

bool CameraOf64(CurrentCameraState& state)
{
    state.pixelRect = Rectf(0, 0, 64, 64);
    return true;
}

// A camera at the origin looking down +z, 200 nodes of one material in a 20 x 10 grid at z 5 and
// 16 point lights of range 2 in front of them, none reaching a clip plane.
struct Scene
{
    Scene()
        : scope(device)
        , material(renderloop_test::MakeMaterial(lit.Get(), 2))
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 2048;
        caps.npotLevel = 2;
        caps.defaultFormats[0] = caps.defaultFormats[1] = int32_t(kFormatLDR);
        caps.formatCaps[kFormatLDR] |= kFormatCapsRender | 1u;
        if (GetRenderBufferManagerPtr() == nullptr)
            RenderBufferManager::Create();
        SetCurrentCameraQuery(&CameraOf64);
        settings = &ProduceBenchObject<GraphicsSettings>();
        settings->m_Deferred.m_Shader = deferred.Get();
        SetManagerPtrInTable(kGraphicsSettingsSlot, settings);
        camera->SetHDR(false);
        data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        slots.assign(size_t(kObjects), RenderNodeMaterial{material.get(), -1});
        for (int32_t i = 0; i < kObjects; ++i)
        {
            material->AddRef();
            const Vector3f position(float(i % 20) * 0.2f - 2.0f, float(i / 20) * 0.2f - 1.0f, 5.0f);
            InitBenchNode(data->nodes.AppendNode(), &slots[size_t(i)], position, 0.1f);
        }
        for (int32_t i = 0; i < kLights; ++i)
        {
            VisibleLight& light = data->visibleLights.emplace_back();
            light.light.type = 2;
            light.light.range = 2.0f;
            light.light.matrix.SetTranslate(Vector3f(float(i % 4) - 1.5f, float(i / 4) * 0.5f - 1.0f, 4.0f));
            light.screenRects[0] = Rectf(float(i % 4) * 0.25f, float(i / 4) * 0.25f, 0.25f, 0.25f);
        }
    }
    ~Scene()
    {
        data->nodes.Clear(false);
        data->Release();
        SetManagerPtrInTable(kGraphicsSettingsSlot, nullptr);
        SetCurrentCameraQuery(nullptr);
        DestroySingleObject(settings);
    }
    // The render's context in the camera's stack, with the camera's lists built.
    RenderLoopContext& BeginRender()
    {
        RenderLoopContext& context = *CreateRenderLoopContext(*camera, *data, passContext, camera->GetRenderLoop());
        SetupSortData(context, false);
        BuildRenderObjectLists(context);
        BenchDrawCount() = 0;
        return context;
    }
    void EndRender(benchmark::State& state, const char* failure)
    {
        ReleaseRenderLoopContext(camera->GetRenderLoop());
        if (BenchDrawCount() != int64_t(state.iterations()) * kObjects)
            state.SkipWithError(failure);
        state.SetItemsProcessed(state.iterations() * kObjects);
    }

    QuietLoopDevice device;
    renderloop_test::DeviceScope scope;
    renderloop_test::TestShader lit{std::vector<std::vector<const char*>>{{"DEFERRED"}}};
    renderloop_test::TestShader deferred{std::vector<std::vector<const char*>>{{"", ""}}};
    std::unique_ptr<SharedMaterialData, void (*)(SharedMaterialData*)> material;
    std::vector<RenderNodeMaterial> slots;
    GraphicsSettings* settings = nullptr;
    BenchCamera rig;
    Camera* camera = &rig.Get();
    SharedRenderData* data = nullptr;
    ShaderPassContext passContext;
};

void BM_DeferredRender(benchmark::State& state)
{
    Scene scene;
    ScopedCameraStack stack(*scene.camera);
    RenderLoopContext& context = scene.BeginRender();
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    for (auto _ : state)
    {
        forward.clear();
        DeferredOutputs outputs;
        DoDeferredRenderLoop(context, context.opaqueObjects, forward, outputs);
    }
    scene.EndRender(state, "the deferred render did not draw every object");
}

void BM_GeometryBufferDraws(benchmark::State& state)
{
    Scene scene;
    ScopedCameraStack stack(*scene.camera);
    RenderLoopContext& context = scene.BeginRender();
    std::vector<uint32_t> order(context.opaqueObjects.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), DeferredObjectLess{context.opaqueObjects.data(), context.nodeQueue->GetNodes(), true, false});
    LayerStencilTable layers;
    BuildLayerStencilTable(0, layers);
    const DeviceStencilState* stencil = GetGfxDevice()->CreateStencilState(GetGeometryBufferStencil());
    const DeferredDrawRange range{context.opaqueObjects.data(), order.data(), nullptr, &layers, stencil, true, 10, 4, true, 0};
    for (auto _ : state)
        DrawDeferredObjectRange(context, range, scene.passContext, 0, uint32_t(order.size()));
    scene.EndRender(state, "the geometry buffer did not draw every object");
}
}

BENCHMARK(BM_DeferredRender);
BENCHMARK(BM_GeometryBufferDraws);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}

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

namespace
{
constexpr int32_t kObjects = 200;
constexpr int32_t kLights = 16;
constexpr uint32_t kFormatLDR = 8;
constexpr uint32_t kFormatCapsRender = 1u << 4;

int64_t s_Drawn = 0;
void CountDraw(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    ++s_Drawn;
}
void CountBatch(const RenderNode*, const RenderNodeBatch& batch, uint32_t)
{
    s_Drawn += batch.count;
}

class QuietDevice : public QuietMemoryGfxDevice
{
public:
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    void PushDebugGroup(const ProfilerMarker&) override {}
    void PopDebugGroup() override {}
};

template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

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
        settings = &Produce<GraphicsSettings>();
        settings->m_Deferred.m_Shader = deferred.Get();
        SetManagerPtrInTable(kGraphicsSettingsSlot, settings);
        gameObject = &Produce<GameObject>();
        gameObject->AddComponentInternal(Produce<Transform>());
        camera = &Produce<Camera>();
        gameObject->AddComponentInternal(*camera);
        camera->Reset();
        camera->SetHDR(false);
        gameObject->Activate();
        data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        slots.assign(size_t(kObjects), RenderNodeMaterial{material.get(), -1});
        for (int32_t i = 0; i < kObjects; ++i)
        {
            material->AddRef();
            RenderNode& node = data->nodes.AppendNode();
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            const Vector3f position(float(i % 20) * 0.2f - 2.0f, float(i / 20) * 0.2f - 1.0f, 5.0f);
            node.worldMatrix.SetTranslate(position);
            node.worldAABB = AABB(position, Vector3f(0.1f, 0.1f, 0.1f));
            node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
            node.lightmapST = node.dynamicLightmapST = Vector4f(1, 1, 0, 0);
            node.sortingGroup = 0xFFFFF000u;
            node.sortingKey = 0x80008000u;
            node.materials = &slots[size_t(i)];
            node.materialCount = 1;
            node.batchingFlags = 1;
            node.executeCallback = &CountDraw;
            node.batchedExecuteCallback = &CountBatch;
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
        gameObject->Deactivate(0);
        std::vector<Vuzad::Component*> components;
        for (const ComponentPair& pair : gameObject->GetComponentPairs())
            components.push_back(pair.component);
        for (Vuzad::Component* component : components)
            DestroySingleObject(component);
        DestroySingleObject(gameObject);
        DestroySingleObject(settings);
    }

    QuietDevice device;
    renderloop_test::DeviceScope scope;
    renderloop_test::TestShader lit{std::vector<std::vector<const char*>>{{"DEFERRED"}}};
    renderloop_test::TestShader deferred{std::vector<std::vector<const char*>>{{"", ""}}};
    std::unique_ptr<SharedMaterialData, void (*)(SharedMaterialData*)> material;
    std::vector<RenderNodeMaterial> slots;
    GraphicsSettings* settings = nullptr;
    GameObject* gameObject = nullptr;
    Camera* camera = nullptr;
    SharedRenderData* data = nullptr;
    ShaderPassContext context;
};

void BM_DeferredRender(benchmark::State& state)
{
    Scene scene;
    ScopedCameraStack stack(*scene.camera);
    RenderLoop& loop = scene.camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*scene.camera, *scene.data, scene.context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    dynamic_array<RenderObjectData> forward(kMemTempAlloc);
    s_Drawn = 0;
    for (auto _ : state)
    {
        forward.clear();
        DeferredOutputs outputs;
        DoDeferredRenderLoop(context, context.opaqueObjects, forward, outputs);
    }
    ReleaseRenderLoopContext(loop);
    if (s_Drawn != int64_t(state.iterations()) * kObjects)
        state.SkipWithError("the deferred render did not draw every object");
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_GeometryBufferDraws(benchmark::State& state)
{
    Scene scene;
    ScopedCameraStack stack(*scene.camera);
    RenderLoop& loop = scene.camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*scene.camera, *scene.data, scene.context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    std::vector<uint32_t> order(context.opaqueObjects.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), DeferredObjectLess{context.opaqueObjects.data(), context.nodeQueue->GetNodes(), true, false});
    LayerStencilTable layers;
    BuildLayerStencilTable(0, layers);
    GfxDevice& device = *GetGfxDevice();
    const DeviceStencilState* stencil = device.CreateStencilState(GetGeometryBufferStencil());
    const DeferredDrawRange range{context.opaqueObjects.data(), order.data(), nullptr, &layers, stencil, true, 10, 4, true};
    s_Drawn = 0;
    for (auto _ : state)
        DrawDeferredObjectRange(context, range, scene.context, 0, uint32_t(order.size()));
    ReleaseRenderLoopContext(loop);
    if (s_Drawn != int64_t(state.iterations()) * kObjects)
        state.SkipWithError("the geometry buffer did not draw every object");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
}

BENCHMARK(BM_DeferredRender);
BENCHMARK(BM_GeometryBufferDraws);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}

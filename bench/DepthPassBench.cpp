// The depth pass over 10,000 opaque objects (items built with their shadow-caster passes and sort
// keys, sorted on a job, drawn through the batcher) against its peer: the forward loop's opaque
// pass over the same objects, unlit (their one untagged pass, no lights). Both run on the memory
// device with one material over a one-pass shader (with a shadow-caster pass for the depth pass),
// every node at its own depth, and count the draws they hand to the nodes.
// Run once: DepthPassBench
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "bench/BenchMain.h"
#include "bench/BenchRenderingEngine.h"
#include "bench/MemoryGfxDevice.h"
#include "bench/RenderLoopBenchSupport.h"

namespace
{
constexpr int32_t kObjects = 10000;

// The device, a camera at the origin looking down +z, and 10,000 nodes of one material, each at
// its own depth.
struct Scene
{
    // With the caster the shader serves the depth pass; without it the forward loop (a caster pass
    // takes the subshader off the forward path).
    explicit Scene(bool caster)
        : scope(device)
        , shader(caster ? std::vector<std::vector<const char*>>{{"", "SHADOWCASTER"}} : std::vector<std::vector<const char*>>{{""}})
        , material(renderloop_test::MakeMaterial(shader.Get(), 2))
    {
        if (!JobSystemExists())
            InitializeJobSystem();
        data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        slots.assign(size_t(kObjects), RenderNodeMaterial{material.get(), -1});
        for (int32_t i = 0; i < kObjects; ++i)
        {
            material->AddRef();
            const Vector3f position(float(i % 100) * 0.1f, float(i / 100) * 0.1f, 2.0f + 0.001f * float(i));
            InitBenchNode(data->nodes.AppendNode(), &slots[size_t(i)], position, 0.05f);
        }
    }
    ~Scene()
    {
        data->nodes.Clear(false);
        data->Release();
    }

    QuietLoopDevice device;
    renderloop_test::DeviceScope scope;
    renderloop_test::TestShader shader;
    std::unique_ptr<SharedMaterialData, void (*)(SharedMaterialData*)> material;
    std::vector<RenderNodeMaterial> slots;
    BenchCamera rig;
    Camera* camera = &rig.Get();
    SharedRenderData* data = nullptr;
    ShaderPassContext context;
};

void BM_DepthPass(benchmark::State& state)
{
    Scene scene(true);
    BenchDrawCount() = 0;
    for (auto _ : state)
        RenderDepthPass(*scene.camera, *scene.data, ReplacementShaderInfo(), 0, scene.context);
    if (BenchDrawCount() != int64_t(state.iterations()) * kObjects)
        state.SkipWithError("the depth pass did not draw every object");
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_ForwardOpaqueUnlit(benchmark::State& state)
{
    Scene scene(false);
    RenderLoop& loop = scene.camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*scene.camera, *scene.data, scene.context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    BenchDrawCount() = 0;
    for (auto _ : state)
    {
        // The list as the camera's lists leave it: no subshader chosen yet.
        for (RenderObjectData& object : context.opaqueObjects)
            object.subShaderIndex = -1;
        DoForwardShaderRenderLoop(context, context.opaqueObjects, true, false, false, 0, false);
    }
    ReleaseRenderLoopContext(loop);
    if (BenchDrawCount() != int64_t(state.iterations()) * kObjects)
        state.SkipWithError("the forward pass did not draw every object");
    state.SetItemsProcessed(state.iterations() * kObjects);
}
}

BENCHMARK(BM_DepthPass);
BENCHMARK(BM_ForwardOpaqueUnlit);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &InitializeBenchRenderingEngine);
}

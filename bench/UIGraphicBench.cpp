// A frame of 1,000 raw images on one canvas of which 100 were marked dirty: each dirty image
// fills the shared vertex helper, goes through its mesh modifiers and hands the mesh to its canvas
// renderer; against writing the same four vertices per image into a plain array. The managed
// bytes allocated over 100 frames after a warm-up are reported as the counter "bytes".
#include <benchmark/benchmark.h>
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/EngineCanvasServices.h"
#include "Modules/UI/UIModule.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"

namespace
{
constexpr int32_t kFramesPerLoop = 1;

// The engine's texture and mesh classes, registered by the static initialisation pass, before the
// classes are numbered.
StaticInitCleanupRegistration s_Classes([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 1);

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UIGraphicBenchLoops", name);
}

void GraphicRebuild(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("GraphicFrames"), {}, kFramesPerLoop);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr bytes = ScriptingInvocation(LoopMethod("AllocatedAfterWarmUp")).Invoke(&exception);
    if (bytes != nullptr)
        state.counters["bytes"] = double(*static_cast<int64_t*>(ScriptingObjectUnbox(bytes)));
}

void PlainVertexArray(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("PlainFrames"), {}, kFramesPerLoop);
}

bool SetUp()
{
    RegisterUILibrary();
    // The engine's mesh and texture calls, bound as the player binds them (the shared work mesh).
    AddAllGraphicsInternalCallBindings();
    // The UI module's classes are found as components by their type (the images' canvas renderers).
    if (!StartBenchmarkEngineAndManagedRuntime({"VuzadEngine.UIModule.dll"}))
        return false;
    UIGraphicNativesTest::RegisterTextureRows();
    // The canvas renderers take their meshes through the services the UI module installs at its
    // initialisation.
    UI::InstallEngineCanvasServices();
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("GraphicFrames") == nullptr || LoopMethod("PlainFrames") == nullptr ||
        LoopMethod("AllocatedAfterWarmUp") == nullptr)
        return false;
    ScriptingInvocation invocation(setUp);
    invocation.AddInt(1000);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr renderer = invocation.Invoke(&exception);
    // The rebuild is timed only when it reached the canvas renderers: the first holds its quad.
    const UI::CanvasRenderer* native =
        exception == nullptr && renderer != nullptr ? ScriptingObjectGetCachedPtr<UI::CanvasRenderer>(renderer) : nullptr;
    const SharedMeshData* mesh = native != nullptr ? native->GetMeshSnapshot() : nullptr;
    return mesh != nullptr && mesh->m_VertexData.GetVertexCount() == 4;
}
}

BENCHMARK(GraphicRebuild);
BENCHMARK(PlainVertexArray);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the raw images could not be set up.");
}

// A tiled image of 2,000 tiles (a packed 32-pixel sprite over 1,600 x 1,280) rebuilt from managed
// code: its quads fill the shared vertex helper and go to the canvas renderer; against the same
// rect over the unpacked sprite whose repeating texture tiles a single quad.
#include <benchmark/benchmark.h>
#include "Modules/UI/UIModule.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/Scripting/MeshNativesTestSupport.h"
#include "Runtime/Scripting/UIGraphicNativesTestSupport.h"
#include "bench/BenchMain.h"
#include "bench/EngineBenchRuntime.h"
#include "bench/ManagedBenchLoops.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kRebuildsPerLoop = 1;

// The texture and sprite classes, registered by the static initialisation pass, before the
// classes are numbered.
StaticInitCleanupRegistration s_Classes([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 1);

// An engine sprite whose managed queries the test natives answer from record.
ScriptingObjectPtr NewEngineSprite(const AssetNativesTest::SpriteRecord& record)
{
    Sprite& native = ProduceObject<Sprite>();
    AssetNativesTest::Sprites()[native.GetInstanceID()] = record;
    return ScriptingObjectNewAndAttach(EngineClass("Sprite"), &native);
}

ScriptingMethodPtr LoopMethod(const char* name)
{
    return BenchLoopMethod("UIImageBenchLoops", name);
}

void TiledQuadsRebuild(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("QuadRebuilds"), {}, kRebuildsPerLoop);
}

void TiledRepeatRebuild(benchmark::State& state)
{
    RunBenchLoop(state, LoopMethod("RepeatRebuilds"), {}, kRebuildsPerLoop);
}

bool SetUp()
{
    RegisterUILibrary();
    // The textures' own calls (the repeat path reads the wrap mode), handed over before the start.
    AddAllGraphicsInternalCallBindings();
    // The UI module's classes are found as components by their type (the images' canvas renderers).
    if (!StartBenchmarkEngineAndManagedRuntime({"VuzadEngine.UIModule.dll"}))
        return false;
    MeshNativesTest::RegisterMeshNatives();
    UIGraphicNativesTest::RegisterTextureRows();
    AssetNativesTest::RegisterAssetNatives();
    ScriptingMethodPtr setUp = LoopMethod("SetUp");
    if (setUp == nullptr || LoopMethod("QuadRebuilds") == nullptr || LoopMethod("RepeatRebuilds") == nullptr)
        return false;
    AssetNativesTest::SpriteRecord record;
    record.rect = Rectf(0, 0, 32, 32);
    Texture2D& texture = ProduceObject<Texture2D>();
    ScriptingObjectNewAndAttach(EngineClass("Texture2D"), &texture);
    record.texture = texture.GetInstanceID();
    ScriptingObjectPtr repeating = NewEngineSprite(record);
    record.packed = 1;
    ScriptingObjectPtr packed = NewEngineSprite(record);
    ScriptingInvocation invocation(setUp);
    invocation.AddObject(packed);
    invocation.AddObject(repeating);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr counts = invocation.Invoke(&exception);
    // Both meshes are what they are timed as: 2,000 quads and one.
    return exception == nullptr && counts != nullptr &&
           ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(counts)) == core::string("8000 4");
}
}

BENCHMARK(TiledQuadsRebuild);
BENCHMARK(TiledRepeatRebuild);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp, "The managed runtime or the tiled images could not be set up.");
}

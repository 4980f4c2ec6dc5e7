// Sprite drawing: 10,000 quad sprites a frame drawn as one run, batched into draws whose geometry
// jobs transform them to world space (jobs sized for 2 and for 8 workers), against the same
// sprites drawn unbatched, one dynamic-buffer chunk and draw each. Reports CPU time and the draw
// calls per frame.
// Run once: SpriteBench
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"
#include "bench/BenchMain.h"
#include "bench/MemoryGfxDevice.h"

namespace
{
// Each benchmark builds its own Fixture, which installs an in-memory device and lays out the
// sprites once. An iteration draws every sprite and then calls EndFrame, so finishing the geometry
// jobs and releasing transient memory is part of the measured frame. The batched path passes the
// whole index list in one call, while the unbatched path sets a matrix and draws per sprite.
constexpr int32_t kSprites = 10000;

struct Fixture
{
    Fixture()
        : renderData(kMemSprites)
    {
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
        SetGfxDevice(&device);
        renderData.GenerateFullRectMesh(Rectf(0, 0, 32, 32), Vector2f(0, 0), 100.0f);
        // All three arrays get their final size before the loop, because each node keeps a pointer
        // into data that a later resize could invalidate.
        nodes.resize(kSprites);
        data.resize(kSprites);
        indices.resize(kSprites);
        for (int32_t i = 0; i < kSprites; ++i)
        {
            RenderNode& node = nodes[size_t(i)];
            // Clears the whole node, so fields not assigned below are zero.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix = kMatrix4x4Identity;
            // Elements 12 and 13 hold the x and y translation. The sprites form a 100 x 100 grid:
            // sprite 1234 is column 34, row 12, at (10.88, 3.84).
            node.worldMatrix.m_Data[12] = float(i % 100) * 0.32f;
            node.worldMatrix.m_Data[13] = float(i / 100) * 0.32f;
            data[size_t(i)] = SpriteNodeData{
                const_cast<SharedMeshData*>(&renderData.GetMeshData()), nullptr, ColorRGBAf{1, 1, 1, 1}, (i % 2) == 0, false, 0, nullptr, nullptr};
            node.customData = &data[size_t(i)];
            indices[size_t(i)] = uint32_t(i);
        }
    }
    ~Fixture()
    {
        // Jobs must finish before the resources they may write to are released. The global device
        // pointer is cleared last of the two because the device itself is a member and dies with
        // the fixture.
        GetGeometryJobTasks().EndAllGeometryJobs(device);
        ReleaseTransientResources(device);
        SetGfxDevice(nullptr);
        SetDynamicVBOFactory(nullptr);
    }
    // The device keeps no log across frames.
    void EndFrame()
    {
        GetGeometryJobTasks().EndAllGeometryJobs(device);
        ReleaseAllTransientRings(device);
        device.m_Calls.clear();
    }

    MemoryGfxDevice device;
    SpriteRenderData renderData;
    std::vector<RenderNode> nodes;
    std::vector<SpriteNodeData> data;
    std::vector<uint32_t> indices;
};

void Batched(benchmark::State& state)
{
    Fixture fixture;
    int32_t draws = 0;
    for (auto _ : state)
    {
        // The argument, 2 or 8, is passed on for sizing the jobs. The draw count kept is that of
        // the last frame.
        draws = DrawSpriteBatchJobs(fixture.nodes.data(), fixture.indices.data(), kSprites, 0, int32_t(state.range(0))).draws;
        fixture.EndFrame();
    }
    state.counters["draws"] = double(draws);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(Batched)->Arg(2)->Arg(8);

void Unbatched(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kSprites; ++i)
        {
            fixture.device.SetWorldMatrix(fixture.nodes[size_t(i)].worldMatrix);
            DrawSpriteNode(fixture.nodes.data(), uint32_t(i), 0, 0);
        }
        fixture.EndFrame();
    }
    // Set from the sprite count rather than measured, as the loop issues one DrawSpriteNode per
    // sprite.
    state.counters["draws"] = double(kSprites);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(Unbatched);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] { InitializeJobSystem(); });
}

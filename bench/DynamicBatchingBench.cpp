// Dynamic batching: one frame of 10,000 small meshes (cubes of 24 vertices and 36 indices, with
// position and normal) through the device's dynamic batching (meshes transformed on the CPU into
// batches of at most 32,000 indices, one draw each) against the same meshes drawn one by one
// with their own world matrix. Reports draw calls per frame beside the CPU time.
// Run once: DynamicBatchingBench
#include <algorithm>
#include <vector>
#include "bench/BenchMain.h"
#include "bench/MemoryGfxDevice.h"
#include "Runtime/Graphics/TransientGeometry.h"

namespace
{
constexpr uint32_t kMeshes = 10000;
constexpr uint32_t kVertices = 24;
constexpr uint32_t kIndices = 36;
constexpr uint32_t kStride = 24;
constexpr uint32_t kMaxBatchIndices = 32000;
constexpr uint32_t kMeshesPerBatch = kMaxBatchIndices / kIndices;

// Counts draws instead of logging them.
class CountingDevice : public MemoryGfxDevice
{
public:
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange*, int32_t,
                                VertexDeclaration*) override
    {
        ++m_Draws;
    }
    uint64_t m_Draws = 0;
};

struct Scene
{
    std::vector<float> vertices = std::vector<float>(kVertices * kStride / 4);
    std::vector<uint16_t> indices = std::vector<uint16_t>(kIndices);
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(kMeshes);

    Scene()
    {
        for (uint32_t v = 0; v < kVertices; ++v)
            for (uint32_t c = 0; c < 6; ++c)
                vertices[v * 6 + c] = float((v + c) % 3) - 1.0f;
        for (uint32_t face = 0; face < 6; ++face)
        {
            const uint16_t base = uint16_t(face * 4);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
            for (uint32_t i = 0; i < 6; ++i)
                indices[face * 6 + i] = quad[i];
        }
        for (uint32_t m = 0; m < kMeshes; ++m)
            matrices[m].SetTranslate(Vector3f(float(m % 100), float(m / 100), 0.0f));
    }
};

DynamicVBO* MakeTransientVBO(GfxDevice& device, MemLabelId label)
{
    return CreateTransientDynamicVBO(device, label);
}

void BatchingOn(benchmark::State& state)
{
    SetDynamicVBOFactory(MakeTransientVBO);
    CountingDevice device;
    const Scene scene;
    const uint8_t* vertices = reinterpret_cast<const uint8_t*>(scene.vertices.data());
    for (auto _ : state)
    {
        device.m_Draws = 0;
        device.m_Calls.clear();
        for (uint32_t first = 0; first < kMeshes; first += kMeshesPerBatch)
        {
            const uint32_t count = std::min(kMeshesPerBatch, kMeshes - first);
            device.BeginDynamicBatching(3, 3, kStride, count * kVertices, count * kIndices, kPrimitiveTriangles);
            for (uint32_t m = first; m < first + count; ++m)
                device.DynamicBatchMesh(scene.matrices[m], vertices, 0, kVertices, scene.indices.data(), kIndices, 0);
            device.EndDynamicBatching(0);
        }
        benchmark::ClobberMemory();
    }
    state.counters["draws/frame"] = double(device.m_Draws);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
    device.ReleaseDefaultBuffers();
    SetDynamicVBOFactory(nullptr);
}
BENCHMARK(BatchingOn)->Unit(benchmark::kMillisecond);

void BatchingOff(benchmark::State& state)
{
    CountingDevice device;
    const Scene scene;
    GfxBufferDesc desc;
    desc.size = kVertices * kStride;
    desc.stride = kStride;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    GfxBufferDesc indexDesc;
    indexDesc.size = kIndices * 2;
    GfxBuffer* indexBuffer = device.CreateBuffer(indexDesc);
    DrawBuffersRange range;
    range.indexCount = kIndices;
    range.vertexCount = kVertices;
    const uint32_t stride = kStride;
    for (auto _ : state)
    {
        device.m_Draws = 0;
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            device.SetWorldMatrixAndType(scene.matrices[m], 0);
            device.DrawBuffersStereoAware(indexBuffer, 2, &buffer, &stride, 1, &range, 1, nullptr);
        }
        benchmark::ClobberMemory();
    }
    state.counters["draws/frame"] = double(device.m_Draws);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BatchingOff)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

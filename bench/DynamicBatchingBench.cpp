// Dynamic batching: one frame of 10,000 small meshes (cubes of 24 vertices and 36 indices, with
// position and normal) through the device's dynamic batching (meshes transformed on the CPU into
// batches of at most 32,000 indices, one draw each) against the same meshes drawn one by one
// with their own world matrix. The node form draws the same cubes as 10,000 mesh render nodes
// through the mesh renderer's batch callback, with dynamic batching on (geometry jobs into the
// transient rings) against off (every node alone through its draw callback). Reports draw calls
// per frame beside the CPU time.
// Run once: DynamicBatchingBench
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include "bench/BenchMain.h"
#include "bench/MemoryGfxDevice.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Times the CPU side of drawing, with a device that only counts draws in place of a GPU. Scene
// builds the cube and its matrices once, outside the timed loops; the first pair of benchmarks
// feeds them straight to the device, while NodeScene wraps the same data as render nodes for the
// second pair, which shares RenderNodes. Every timed frame zeroes the device's draw count first,
// so the figure read after the loop is that of the last frame alone. The node pair needs the
// device set as current before its scene is built, and unset only after the scene is gone.
constexpr uint32_t kMeshes = 10000;
constexpr uint32_t kVertices = 24;
constexpr uint32_t kIndices = 36;
constexpr uint32_t kStride = 24;
constexpr uint32_t kMaxBatchIndices = 32000;
// Whole meshes only: 32000 / 36 rounds down to 888, which is 31,968 indices and 21,312 vertices a
// batch, so vertex numbers within a batch still fit 16 bits. The 10,000 meshes make 11 full
// batches and a last one of 232.
constexpr uint32_t kMeshesPerBatch = kMaxBatchIndices / kIndices;

// Counts draws instead of logging them.
class CountingDevice : public MemoryGfxDevice
{
public:
    void DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange*, int32_t,
                                VertexDeclaration*) override
    {
        // The arguments are ignored, so callers may pass buffers that were never filled and a null
        // declaration.
        ++m_Draws;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override
    {
        // Each call makes a new declaration, even for a layout seen before. The device owns it
        // through a unique_ptr, so the returned pointer stays valid as the vector grows and dies
        // with the device.
        m_Declarations.push_back(std::make_unique<VertexDeclaration>(layout));
        return m_Declarations.back().get();
    }
    uint64_t m_Draws = 0;
    std::vector<std::unique_ptr<VertexDeclaration>> m_Declarations;
};

struct Scene
{
    // Counted in floats: 24 vertices * 24 bytes / 4 = 144, six to a vertex.
    std::vector<float> vertices = std::vector<float>(kVertices * kStride / 4);
    std::vector<uint16_t> indices = std::vector<uint16_t>(kIndices);
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(kMeshes);

    Scene()
    {
        // Filler values of -1, 0 and 1 rather than true cube corners; vertex 0 gets -1, 0, 1, -1,
        // 0, 1.
        for (uint32_t v = 0; v < kVertices; ++v)
            for (uint32_t c = 0; c < 6; ++c)
                vertices[v * 6 + c] = float((v + c) % 3) - 1.0f;
        for (uint32_t face = 0; face < 6; ++face)
        {
            // Each face has four vertices of its own, split into two triangles: face 1 starts at 4
            // and gives 4, 5, 6 and 4, 6, 7.
            const uint16_t base = uint16_t(face * 4);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
            for (uint32_t i = 0; i < 6; ++i)
                indices[face * 6 + i] = quad[i];
        }
        // Lays the meshes on a 100 by 100 grid; the integer division picks the row, so mesh 1234
        // sits at (34, 12, 0).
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
    // The factory is global, so it is set before the first batch begins and put back to null at
    // the end.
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
            // The last batch takes what is left: 10000 - 11 * 888 = 232 meshes.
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
    // Must run while the device is still alive, as it is a local of this function.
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
    // The buffers are sized but not filled, since the counting draw reads neither.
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

// The scene's cube as one shared mesh behind 10,000 mesh render nodes.
struct NodeScene
{
    // The nodes keep the address of this object's record, so a NodeScene must stay where it was
    // built; a copy or move would leave them pointing at the old one.
    explicit NodeScene(CountingDevice& device)
    {
        mesh = SharedMeshData::Create(kMemTempAlloc);
        ChannelInfo channels[2];
        channels[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        channels[1] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
        // The channels fix the layout, so they come before the allocation, and the allocation
        // before the copy into it.
        mesh->m_VertexData.SetStoredChannels(channels, 2, 3, kVertices);
        mesh->m_VertexData.AllocateBuffer();
        std::copy_n(reinterpret_cast<const uint8_t*>(scene.vertices.data()), kVertices * kStride, mesh->m_VertexData.GetDataPtr());
        // Sized in bytes, 36 * 2 = 72, and left unset until the copy on the next line.
        mesh->m_IndexBuffer.resize_uninitialized(kIndices * 2);
        std::copy_n(reinterpret_cast<const uint8_t*>(scene.indices.data()), kIndices * 2, mesh->m_IndexBuffer.data());
        SubMesh subMesh;
        subMesh.indexCount = kIndices;
        subMesh.vertexCount = kVertices;
        mesh->m_SubMeshes.push_back(subMesh);
        // Derived from the channels set above, so it has to follow them.
        mesh->m_BatchableVertexLayout = IsBatchableVertexLayout(mesh->m_VertexData);

        GfxBufferDesc desc;
        desc.size = kVertices * kStride;
        desc.stride = kStride;
        GfxBufferDesc indexDesc;
        indexDesc.size = kIndices * 2;
        indexDesc.stride = 2;
        VertexChannelsInfo layout;
        layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
        layout.channels[1] = {0, 12, kChannelFormatFloat, 3};
        record = MeshRenderNodeData{mesh, nullptr, GetMeshVertexFormatManager().GetOrCreateFormat(layout), nullptr, DrawBufferList()};
        record.streams.indexBuffer = device.CreateBuffer(indexDesc);
        record.streams.vertexBuffers[0] = device.CreateBuffer(desc);
        record.streams.vertexBufferCount = 1;

        nodes.resize(kMeshes);
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            RenderNode& node = nodes[m];
            // Clears every field not set below; without it the resized nodes' other callbacks and
            // flags would rest on their constructor.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix = scene.matrices[m];
            // All nodes share one record and differ only in their matrix.
            node.customData = &record;
            node.executeCallback = &DrawMeshRenderNode;
            node.batchedExecuteCallback = &RenderMeshNodesBatched;
            InstancedBatchEntry entry{};
            // The first word is the node's index in the array handed over with the batch.
            entry.words[0] = m;
            entries.push_back(entry);
        }
    }
    ~NodeScene() { mesh->Release(); }

    Scene scene;
    SharedMeshData* mesh = nullptr;
    MeshRenderNodeData record;
    std::vector<RenderNode> nodes;
    std::vector<InstancedBatchEntry> entries;
};

// One device for every run: the interned vertex format keeps the declarations it made.
CountingDevice& NodeDevice()
{
    static CountingDevice s_Device;
    return s_Device;
}

void RenderNodes(benchmark::State& state, bool dynamicBatching)
{
    CountingDevice& device = NodeDevice();
    SetGfxDevice(&device);
    {
        // The inner block destroys the scene, and with it the mesh reference, before the transient
        // resources are released and the device is unset.
        NodeScene scene(device);
        RenderNodeBatch batch{};
        batch.entries = scene.entries.data();
        batch.count = int32_t(kMeshes);
        batch.dynamicBatching = dynamicBatching;
        for (auto _ : state)
        {
            // The device outlives each run, so its count would otherwise carry over.
            device.m_Draws = 0;
            device.m_Calls.clear();
            RenderMeshNodesBatched(scene.nodes.data(), batch, 0x3);
            // Ends the frame's geometry jobs inside the timed loop, so their cost counts and none
            // runs on into the next frame.
            GetGeometryJobTasks().EndAllGeometryJobs(device);
            benchmark::ClobberMemory();
        }
        state.counters["draws/frame"] = double(device.m_Draws);
        state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
    }
    ReleaseTransientResources(device);
    SetGfxDevice(nullptr);
}

void NodeBatchingOn(benchmark::State& state)
{
    RenderNodes(state, true);
}
BENCHMARK(NodeBatchingOn)->Unit(benchmark::kMillisecond);

void NodeBatchingOff(benchmark::State& state)
{
    RenderNodes(state, false);
}
BENCHMARK(NodeBatchingOff)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // The job system is started as the set-up step because the node benchmarks use geometry jobs.
    return RunBenchmarks(argc, argv, [] { InitializeJobSystem(); });
}

// Canvas batching: a canvas of 1,000 sprites (4 vertices each) over 4 textures in a grid,
// interleaved in the hierarchy with 100 texts (40 vertices each, one font texture) that overlap
// the sprites. Measured: the depth sort, the batch generation and the whole job chain (gather,
// sort, batch and the geometry job writing into a mapped buffer), each with its draw count (the
// sub-batches). Peer in the same run: the unsorted path of one draw per element, which writes the
// same vertices serially and fills one property sheet per element (draw count = elements).
// Run once: CanvasBatchBench
#include <cstring>
#include <vector>
#include "Modules/UI/UIJobs.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

using namespace UI;

namespace
{
// Builds two shared meshes at start-up, and for each benchmark a canvas whose records place them
// and whose instructions are made from those records. The sort and batch benchmarks start from the
// instructions, the job chain from the records, and the peer walks the instructions in hierarchy
// order. The canvas also installs the global device and mesh reader that the jobs rely on, so only
// one canvas may exist at a time.
constexpr int32_t kSprites = 1000;
constexpr int32_t kTexts = 100;
constexpr uint32_t kGlyphs = 10;

class MemoryDevice : public RecordingGfxDevice
{
public:
    // Replaces the recording device's handling of a finished buffer write with nothing, which
    // keeps that work out of the chain's time.
    void EndBufferWrite(GfxBuffer*, uint32_t) override {}
};

// A mesh of quads side by side: position (3 floats) and UV (2 floats), one stream.
struct BenchMesh
{
    // Despite its name, bytes holds floats, five per vertex. The vertices member points into that
    // array, so it must not be resized after construction, and a copied mesh would still point at
    // the original's data.
    BenchMesh(uint32_t quads, float width, float height)
    {
        snapshot = SharedMeshData::Create(kMemDefault);
        const uint32_t vertexCount = quads * 4;
        bytes.resize(vertexCount * 5);
        for (uint32_t q = 0; q < quads; ++q)
        {
            // The quads share the width evenly: ten over 180 are 18 wide each, so quad 3 runs from
            // 54 to 72.
            const float x0 = width * float(q) / float(quads), x1 = width * float(q + 1) / float(quads);
            const float corners[4][2] = {{x0, 0}, {x1, 0}, {x1, height}, {x0, height}};
            for (uint32_t c = 0; c < 4; ++c)
            {
                float* v = &bytes[(q * 4 + c) * 5];
                v[0] = corners[c][0];
                v[1] = corners[c][1];
                v[2] = 0;
                v[3] = float(c & 1);
                v[4] = float(c >> 1);
            }
            const uint16_t quad[6] = {
                uint16_t(q * 4), uint16_t(q * 4 + 1), uint16_t(q * 4 + 2), uint16_t(q * 4 + 2), uint16_t(q * 4 + 3), uint16_t(q * 4)};
            for (uint16_t index : quad)
            {
                // The index buffer is a byte array, so each 16-bit index goes in low byte first.
                // Index 39, the last one of a ten-quad mesh, becomes 39, 0.
                snapshot->m_IndexBuffer.push_back(uint8_t(index & 0xFF));
                snapshot->m_IndexBuffer.push_back(uint8_t(index >> 8));
            }
        }
        vertices.channels[0] = ChannelInfo{0, 0, 0, 3};
        // The UV starts at byte 12, behind three 4-byte floats, and the stride of 20 covers all
        // five.
        vertices.channels[4] = ChannelInfo{0, 12, 0, 2};
        vertices.streamStrides[0] = 20;
        vertices.data = reinterpret_cast<const uint8_t*>(bytes.data());
        vertices.vertexCount = vertexCount;
        subMesh.vertexCount = vertexCount;
        subMesh.indexCount = quads * 6;
    }
    SharedMeshData* snapshot;
    std::vector<float> bytes;
    UIMeshVertices vertices;
    SubMesh subMesh;
};

BenchMesh* s_Sprite;
BenchMesh* s_Text;

void ReadBenchMesh(const SharedMeshData& snapshot, UIMeshVertices& out)
{
    // A mesh is recognised by the address of its snapshot, and whatever is not the sprite is taken
    // for the text. A third mesh would need a case of its own.
    out = &snapshot == s_Sprite->snapshot ? s_Sprite->vertices : s_Text->vertices;
}

struct Canvas
{
    Canvas()
    {
        SetGfxDevice(&device);
        SetUIMeshVertexReader(&ReadBenchMesh);
        // Only the instance IDs of these two transforms are used, as two distinct material IDs for
        // the records.
        Transform* material =
            static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        Transform* font =
            static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // Every eleventh element is a text laid over the sprites of its row.
        for (int32_t i = 0, sprite = 0; i < kSprites + kTexts; ++i)
        {
            UIRendererRecord record;
            // Elements 10, 21 and so on up to 1099 are texts. The sprite counter advances only on
            // sprites, so the grid has no holes where a text comes between.
            const bool text = i % 11 == 10;
            const BenchMesh& mesh = text ? *s_Text : *s_Sprite;
            // Sprites stand 20 apart in 40 columns and are 18 wide, so they never overlap each
            // other. Texts stand 200 apart, four to a row, each following the ten sprites of its
            // stretch: element 21 lies at x 200, y 5, over sprites 10 to 18, which precede it in
            // the hierarchy.
            const float x = text ? float((i / 11) % 4) * 200.0f : float(sprite % 40) * 20.0f;
            const float y = text ? float(i / 44) * 20.0f + 5.0f : float(sprite / 40) * 20.0f;
            record.meshSnapshot = mesh.snapshot;
            record.subMeshes[0] = mesh.subMesh;
            record.materials[0] = text ? font->GetInstanceID() : material->GetInstanceID();
            record.slotCount = 1;
            record.textureID = text ? 100 : uint32_t(sprite % 4 + 1);
            record.transform.SetTranslate(Vector3f(x, y, 0));
            // These extents repeat the mesh sizes chosen in main and have to change with them.
            record.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(text ? 180.0f : 18.0f, text ? 12.0f : 18.0f, 0));
            record.UpdateCanvasBounds();
            // The totals come to 8,000 vertices and 12,000 indices (1,000 sprites of 4 and 6, 100
            // texts of 40 and 60). They size the output of both the chain and the peer.
            vertexCount += mesh.subMesh.vertexCount;
            indexCount += mesh.subMesh.indexCount;
            records.push_back(record);
            sprite += text ? 0 : 1;
        }
        for (size_t i = 0; i < records.size(); ++i)
        {
            UIInstruction instruction;
            BuildUIInstruction(instruction, records[i], 0, true);
            // The index is the element's place in the hierarchy, which would otherwise be lost
            // once the instructions are sorted.
            instruction.index = int32_t(i);
            instructions.push_back(instruction);
        }
    }
    ~Canvas()
    {
        // The batch data is released while the device is still installed. Then each instruction
        // gives up its mesh snapshot reference, once per instruction; the sorted arrays in the
        // benchmarks hold copies and must not release it again.
        data.Release();
        for (UIInstruction& instruction : instructions)
            instruction.meshSnapshot->Release();
        SetUIMeshVertexReader(nullptr);
        SetGfxDevice(nullptr);
    }
    MemoryDevice device;
    CanvasBatchData data;
    std::vector<UIRendererRecord> records;
    std::vector<UIInstruction> instructions;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
};

void CanvasSort(benchmark::State& state)
{
    Canvas canvas;
    // Allocated before the loop, so the time covers the sort alone.
    std::vector<UIInstruction> sorted(canvas.instructions.size());
    for (auto _ : state)
    {
        SortUIInstructions(canvas.instructions.data(), int32_t(sorted.size()), sorted.data(), 80);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(CanvasSort);

void CanvasBatches(benchmark::State& state)
{
    Canvas canvas;
    std::vector<UIInstruction> sorted(canvas.instructions.size());
    std::vector<CanvasDrawItem> items(sorted.size());
    // Sorted once outside the loop, with the same 80 the chain sets as its minimum bucket size.
    SortUIInstructions(canvas.instructions.data(), int32_t(sorted.size()), sorted.data(), 80);
    for (auto _ : state)
    {
        // Without this reset the batches would pile up over the passes, and the draw count would
        // be a sum instead of that of one pass.
        canvas.data.batches.clear();
        canvas.data.subBatchesInUse = 0;
        GenerateCanvasBatches(canvas.data, sorted.data(), items.data(), int32_t(sorted.size()));
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["draws"] = double(canvas.data.subBatchesInUse);
}
BENCHMARK(CanvasBatches);

void CanvasBatchChain(benchmark::State& state)
{
    Canvas canvas;
    CanvasBatchSettings settings;
    settings.minimumBucketSize = 80;
    for (auto _ : state)
    {
        ScheduleCanvasBatchJobs(canvas.data, int32_t(canvas.records.size()), canvas.records.data(), canvas.vertexCount, canvas.indexCount, settings);
        canvas.device.PutGeometryJobFence(canvas.data.geometryJobFence);
        GetGeometryJobTasks().TakeJobCount();
    }
    state.counters["draws"] = double(canvas.data.subBatchesInUse);
    state.counters["batches"] = double(canvas.data.batches.size());
}
// The work runs on job threads, which the CPU time of the benchmark's own thread would miss.
BENCHMARK(CanvasBatchChain)->UseRealTime();

// The peer: hierarchy order, one draw (a filled sheet and its own vertex range) per element.
void UnsortedOneDrawPerElement(benchmark::State& state)
{
    Canvas canvas;
    // An output vertex takes 24 bytes: position in 12, colour in 4 and UV in 8.
    std::vector<uint8_t> vertices(size_t(canvas.vertexCount) * 24);
    std::vector<uint16_t> indices(canvas.indexCount);
    // The names are resolved before the loop, so a pass pays only for filling the sheet.
    const FastPropertyName mainTex("_MainTex");
    const FastPropertyName clipRect("_ClipRect");
    ShaderPropertySheet sheet;
    size_t draws = 0;
    for (auto _ : state)
    {
        uint8_t* out = vertices.data();
        uint16_t* indexOut = indices.data();
        draws = 0;
        for (const UIInstruction& instruction : canvas.instructions)
        {
            sheet.Clear(true);
            sheet.SetTextureByID(mainTex.index, TextureID(instruction.textureID), 2, 0);
            sheet.SetVector(clipRect.index, instruction.clipRect, 0);
            const BenchMesh& mesh = instruction.meshSnapshot == s_Sprite->snapshot ? *s_Sprite : *s_Text;
            for (uint32_t v = 0; v < mesh.subMesh.vertexCount; ++v, out += 24)
            {
                const float* source = &mesh.bytes[v * 5];
                // Moves the vertex into canvas space: sprite 41 stands at (20, 20), so its corner
                // (18, 18) lands at (38, 38).
                const Vector3f p = instruction.transform.MultiplyPoint3(Vector3f(source[0], source[1], source[2]));
                std::memcpy(out, &p, 12);
                const uint8_t white[4] = {255, 255, 255, 255};
                std::memcpy(out + 12, white, 4);
                std::memcpy(out + 16, source + 3, 8);
            }
            // The indices are copied without an offset, since every draw has its own vertex range
            // and counts from 0.
            std::memcpy(indexOut, mesh.snapshot->m_IndexBuffer.data(), mesh.subMesh.indexCount * 2);
            indexOut += mesh.subMesh.indexCount;
            ++draws;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = double(draws);
}
BENCHMARK(UnsortedOneDrawPerElement)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] {
        // The classes must be registered before a canvas produces its transforms, and the job
        // system must run before the chain schedules anything. The meshes are never deleted, as
        // every canvas refers to them.
        ExecuteStaticInitializations();
        RegisterObjectModelLibrary();
        RegisterAllClasses();
        InitializeJobSystem();
        s_Sprite = new BenchMesh(1, 18, 18);
        s_Text = new BenchMesh(kGlyphs, 180, 12);
    });
}

// Per-frame geometry. Chunks: 10,000 dynamic-buffer chunks per frame (4 vertices of 24 bytes and
// 6 indices each) reserved from the transient rings, written and released, against a peer that
// appends the same bytes to two std::vectors and uploads them once at the end of the frame.
// Batching transform: the vector kernels of TransformVerticesStrided (positions with 8 copied
// bytes; sprite vertices with colour, generated normal and tangent) against its general path on
// the same 1,000 vertices.
// Run once: DynamicGeometryBench
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "bench/BenchMain.h"
#include "bench/MemoryGfxDevice.h"

namespace
{
constexpr uint32_t kChunks = 10000;
constexpr uint32_t kVertexStride = 24;
constexpr uint32_t kChunkVertices = 4;
constexpr uint32_t kChunkIndices = 6;

void WriteChunk(uint8_t* vertices, uint16_t* indices, uint32_t chunk)
{
    float values[kChunkVertices * kVertexStride / 4];
    for (uint32_t i = 0; i < sizeof(values) / 4; ++i)
        values[i] = float(chunk + i);
    std::memcpy(vertices, values, sizeof(values));
    const uint16_t quad[kChunkIndices] = {0, 1, 2, 0, 2, 3};
    std::memcpy(indices, quad, sizeof(quad));
}

void ChunkReservations(benchmark::State& state)
{
    MemoryGfxDevice device;
    TransientDynamicVBO vbo(device, kMemGfxDevice);
    for (auto _ : state)
    {
        for (uint32_t c = 0; c < kChunks; ++c)
        {
            DynamicVBOChunkHandle chunk;
            if (!vbo.GetChunk(kVertexStride, kChunkVertices, 2, kChunkIndices, kPrimitiveTriangles, chunk))
                state.SkipWithError("no chunk");
            WriteChunk(static_cast<uint8_t*>(chunk.vertices), static_cast<uint16_t*>(chunk.indices), c);
            vbo.ReleaseChunk(kChunkVertices, kChunkIndices);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChunks);
}
BENCHMARK(ChunkReservations);

void VectorAppendAndUpload(benchmark::State& state)
{
    std::vector<uint8_t> vertexBuffer(kChunks * kChunkVertices * kVertexStride), indexBuffer(kChunks * kChunkIndices * 2);
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    for (auto _ : state)
    {
        vertices.clear();
        indices.clear();
        for (uint32_t c = 0; c < kChunks; ++c)
        {
            const size_t v = vertices.size(), i = indices.size();
            vertices.resize(v + kChunkVertices * kVertexStride);
            indices.resize(i + kChunkIndices);
            WriteChunk(vertices.data() + v, indices.data() + i, c);
        }
        std::memcpy(vertexBuffer.data(), vertices.data(), vertices.size());
        std::memcpy(indexBuffer.data(), indices.data(), indices.size() * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kChunks);
}
BENCHMARK(VectorAppendAndUpload);

constexpr uint32_t kBatchVertices = 1000;

struct BatchInput
{
    Matrix4x4f matrix;
    std::vector<float> source;
    std::vector<uint8_t> out;
    BatchInput()
        : source(kBatchVertices * 5)
        , out(kBatchVertices * 52 + 16)
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        for (float& e : matrix.m_Data)
            e = value(random);
        for (float& v : source)
            v = value(random);
    }
};

// Arg 0: positions with 8 copied bytes; arg 1: sprite vertices with colour, normal and tangent.
uint64_t BatchFlags(int64_t layout)
{
    return layout == 0 ? 0
                       : (kTransformFlipGenerated | kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent) |
                             (uint64_t(0xFF00FF00) << 32);
}

template<bool kGeneral>
void TransformBatch(benchmark::State& state)
{
    BatchInput input;
    const uint64_t flags = BatchFlags(state.range(0));
    const uint8_t* source = reinterpret_cast<const uint8_t*>(input.source.data());
    for (auto _ : state)
    {
        if (kGeneral)
            TransformVerticesStridedGeneral(input.out.data(), input.matrix, kBatchVertices, source, 20, source + 12, 20, 8, flags);
        else
            TransformVerticesStrided(input.out.data(), input.matrix, kBatchVertices, source, 20, source + 12, 20, 8, flags);
        benchmark::DoNotOptimize(input.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatchVertices);
}
BENCHMARK(TransformBatch<false>)->Arg(0)->Arg(1);
BENCHMARK(TransformBatch<true>)->Arg(0)->Arg(1);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

// Binary write and read of a large, array-heavy object through the block caches, against a plain
// memcpy of the same number of bytes (the physical limit), all in one process. Writing and
// reading run with the 256-byte blocks of in-memory copies and with the 1 MiB blocks of whole-file
// loads. The write path into 256-byte blocks is paired with the same stream appended field by
// field to a std::vector<uint8_t> (BM_SerializeWrite_Vuzad / BM_SerializeWrite_Vector); the
// vector's bytes are checked against the engine's first. Throughput is reported as bytes of the
// stream per second.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/BenchMain.h"

namespace
{
// Builds one large mesh, sends it through the engine's binary transfer into a block sink, and
// times that write, the read back and two baselines. The mesh comes from Source and is shared, so
// a benchmark must leave it unchanged. Write opens a sink, transfers the mesh and closes the
// writer before asking for the length, which the read and memcpy benchmarks then use as their byte
// count. A change to a Transfer method here has to be repeated in AppendMesh, or the vector
// benchmark reports an error instead of a time.
struct Influence
{
    int32_t bone = 0;
    float weight = 0;
    uint8_t flags = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bone, "bone");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(flags, "flags");
        // The three fields take 4 + 4 + 1 = 9 bytes; aligning pads each record to 12, so the next
        // bone starts on a 4-byte boundary.
        transfer.Align();
    }
};

// About 8 MiB of stream: bulk-copied arrays of plain values and one array of small records.
struct LargeMesh
{
    core::string name;
    dynamic_array<Vector3f> vertices;
    dynamic_array<Vector3f> normals;
    dynamic_array<Vector2f> uvs;
    dynamic_array<uint16_t> indices;
    dynamic_array<float> weights;
    dynamic_array<Influence> influences;
    AABB bounds = AABB::zero;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(uvs, "m_UV");
        transfer.Transfer(indices, "m_Indices");
        // Two-byte indices can end off a 4-byte boundary when their count is odd. The 600,000
        // indices made here need no padding.
        transfer.Align();
        transfer.Transfer(weights, "m_Weights");
        transfer.Transfer(influences, "m_Influences");
        transfer.Transfer(bounds, "m_LocalAABB");
    }

    // The values follow from the index alone, so each run serializes the same bytes. Vertices and
    // normals give 2.4 MB each, uvs 1.6 MB, indices 1.2 MB, weights 0.8 MB and influences 0.24 MB.
    static LargeMesh Make()
    {
        LargeMesh mesh;
        mesh.name = "large mesh";
        const size_t vertexCount = 200000;
        for (size_t i = 0; i < vertexCount; ++i)
        {
            const float f = static_cast<float>(i);
            mesh.vertices.push_back(Vector3f(f, f * 0.5f, -f));
            mesh.normals.push_back(Vector3f(0, 1, 0));
            mesh.uvs.push_back(Vector2f(f / vertexCount, 1 - f / vertexCount));
            mesh.weights.push_back(f * 0.25f);
        }
        for (size_t i = 0; i < vertexCount * 3; ++i)
            mesh.indices.push_back(static_cast<uint16_t>(i * 7));
        for (size_t i = 0; i < 20000; ++i)
            mesh.influences.push_back(Influence{static_cast<int32_t>(i % 64), 0.5f, static_cast<uint8_t>(i)});
        return mesh;
    }
};

// A sink of 1 MiB blocks, for the block size of whole-file loads.
class LargeBlockWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 1024 * 1024;

    ~LargeBlockWriter() override
    {
        for (char* block : m_Blocks)
            VZ_FREE(kMemTempAlloc, block);
    }
    // The length stays 0 until this call, so it is meaningful only once writing has finished.
    bool FinishWriting(size_t size) override
    {
        m_Length = size;
        return true;
    }
    // Allocates up to and including the requested index, so asking for block 2 first also creates
    // blocks 0 and 1. A block asked for again comes back with its contents.
    void AcquireBlock(size_t index, char*& begin, char*& end) override
    {
        while (m_Blocks.size() <= index)
            m_Blocks.push_back(static_cast<char*>(VZ_MALLOC(kMemTempAlloc, kBlockSize)));
        begin = m_Blocks[index];
        end = begin + kBlockSize;
    }
    // Blocks are kept until the destructor, because the read benchmark still needs them after the
    // writer is closed.
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string("LargeBlocks"); }
    size_t GetLength() const override { return m_Length; }

    char* const* GetBlocks() const { return m_Blocks.data(); }

private:
    std::vector<char*> m_Blocks;
    size_t m_Length = 0;
};

// The mesh is built on the first call and the same object is returned afterwards.
const LargeMesh& Source()
{
    static const LargeMesh mesh = LargeMesh::Make();
    return mesh;
}

template<typename Sink>
size_t Write(Sink& sink)
{
    // Transfer is one non-const method for both directions, so the shared const mesh has to be
    // cast to be written.
    LargeMesh& mesh = const_cast<LargeMesh&>(Source());
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(mesh, "Base");
    write.GetCachedWriter().Close();
    return sink.GetLength();
}

template<typename Sink>
void BM_SerializeWrite(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        // A new sink per iteration puts the allocation and release of its blocks inside the
        // measured time.
        Sink sink(kMemTempAlloc);
        bytes = Write(sink);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

template<typename Sink>
void BM_SerializeRead(benchmark::State& state)
{
    Sink sink(kMemTempAlloc);
    const size_t bytes = Write(sink);
    // Lives across the iterations, so later reads go into arrays that already hold a mesh.
    LargeMesh mesh;
    for (auto _ : state)
    {
        MemoryCacherReadBlocks source(sink.GetBlocks(), bytes, sink.GetBlockSize());
        BinaryReadTransfer read(kNoTransferInstructionFlags);
        read.GetCachedReader().Open(&source, 0, bytes);
        read.Transfer(mesh, "Base");
        benchmark::DoNotOptimize(read.GetCachedReader().Close());
    }
    // A spot check after the timing: the vertex count and the flags of the last influence, which
    // lies near the end of the stream.
    if (mesh.vertices.size() != Source().vertices.size() || mesh.influences.back().flags != Source().influences.back().flags)
        state.SkipWithError("the read object differs from the written one");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The same number of bytes copied from one contiguous buffer into another.
void BM_Memcpy(benchmark::State& state)
{
    // This sink serves only to find the stream's length; the copied bytes are filler. Both vectors
    // are written when constructed, so first-touch page costs fall outside the loop.
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    const size_t bytes = Write(sink);
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes);
    for (auto _ : state)
    {
        memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

struct LargeBlockSink : LargeBlockWriter
{
    // Accepts and ignores a label so that the benchmark templates can construct either sink the
    // same way; the blocks still come from kMemTempAlloc.
    explicit LargeBlockSink(MemLabelId) {}
};

// The peer of the write path: the stream of LargeMesh::Transfer, appended to a vector.
class VectorStream
{
public:
    void Write(const void* data, size_t size)
    {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), from, from + size);
    }
    // Copies the value's memory as it lies, so T must have no padding bytes that could differ from
    // the engine's stream.
    template<typename T>
    void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }
    template<typename T>
    void WriteArray(const dynamic_array<T>& array)
    {
        Write(static_cast<int32_t>(array.size()));
        Write(array.data(), array.size() * sizeof(T));
    }
    // Rounds up to a multiple of 4 with zero bytes: 14 becomes 16, and 16 stays 16.
    void Align() { m_Bytes.resize((m_Bytes.size() + 3) & ~size_t(3), 0); }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

void AppendMesh(VectorStream& out, const LargeMesh& mesh)
{
    out.Write(static_cast<int32_t>(mesh.name.size()));
    out.Write(mesh.name.data(), mesh.name.size());
    // LargeMesh::Transfer has no Align after the name, yet the matching stream is padded here: 4
    // bytes of length and 10 of text make 14, padded to 16.
    out.Align();
    out.WriteArray(mesh.vertices);
    out.WriteArray(mesh.normals);
    out.WriteArray(mesh.uvs);
    out.WriteArray(mesh.indices);
    out.Align();
    out.WriteArray(mesh.weights);
    out.Write(static_cast<int32_t>(mesh.influences.size()));
    // Written field by field because copying whole records would take their three trailing padding
    // bytes from memory, where their values are not defined.
    for (const Influence& influence : mesh.influences)
    {
        out.Write(influence.bone);
        out.Write(influence.weight);
        out.Write(influence.flags);
        out.Align();
    }
    out.Write(mesh.bounds.GetCenter());
    out.Write(mesh.bounds.GetExtent());
}

// True when the vector holds exactly the stream the engine writes.
bool VectorStreamMatchesEngine()
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    const size_t length = Write(sink);
    VectorStream out;
    AppendMesh(out, Source());
    if (out.Bytes().size() != length)
        return false;
    // Byte i lies in block i / size at offset i % size; with 256-byte blocks, byte 1,000 is in
    // block 3 at offset 232. The cast matters where char is signed, since 0xFF would otherwise
    // compare as -1 against 255.
    for (size_t i = 0; i < length; ++i)
        if (uint8_t(sink.GetBlocks()[i / sink.GetBlockSize()][i % sink.GetBlockSize()]) != out.Bytes()[i])
            return false;
    return true;
}

void BM_SerializeWrite_Vector(benchmark::State& state)
{
    if (!VectorStreamMatchesEngine())
    {
        state.SkipWithError("the vector stream differs from the engine's");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Starts empty with nothing reserved, so the vector's regrowth and copying are part of the
        // measured cost.
        VectorStream out;
        AppendMesh(out, Source());
        bytes = out.Bytes().size();
        benchmark::DoNotOptimize(out.Bytes().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SerializeWrite, BlockMemoryCacheWriter)->Name("BM_SerializeWrite_Vuzad")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeWrite_Vector)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SerializeWrite, LargeBlockSink)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SerializeRead, BlockMemoryCacheWriter)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SerializeRead, LargeBlockSink)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

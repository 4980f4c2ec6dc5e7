// Tolerant reading against the binary reader over one stream of 100,000 small objects, each read
// on its own as the serialized-file reader reads objects: prepared for its byte range, opened,
// transferred, closed. The tolerant reader reads data stored with the current layout, and data
// stored with the fields in another order (every field is then found by the search from the
// first child); the binary reader reads the current layout, the fastest way to the same values.
// Two last pairs read one object of a growing number of fields and one array of variable-sized
// elements of growing length: linear in the count for both readers.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kObjectCount = 100000;

struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

// The fields of one object; Reordered stores them in another order.
template<bool Reordered>
struct Record
{
    static constexpr const char* kSerializedTypeName = "BenchRecord";

    core::string name;
    int32_t layer = 0;
    uint8_t enabled = 0;
    float weight = 0;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    dynamic_array<int32_t> indices;
    dynamic_array<core::string> tags;
    Reference target;
    double time = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (Reordered)
        {
            transfer.Transfer(time, "m_Time");
            transfer.Transfer(target, "m_Target");
            transfer.Transfer(tags, "m_Tags");
            transfer.Transfer(indices, "m_Indices");
            transfer.Transfer(rotation, "m_Rotation");
            transfer.Transfer(position, "m_Position");
            transfer.Transfer(weight, "m_Weight");
            transfer.Transfer(enabled, "m_Enabled");
            transfer.Align();
            transfer.Transfer(layer, "m_Layer");
            transfer.Transfer(name, "m_Name");
        }
        else
        {
            transfer.Transfer(name, "m_Name");
            transfer.Transfer(layer, "m_Layer");
            transfer.Transfer(enabled, "m_Enabled");
            transfer.Align();
            transfer.Transfer(weight, "m_Weight");
            transfer.Transfer(position, "m_Position");
            transfer.Transfer(rotation, "m_Rotation");
            transfer.Transfer(indices, "m_Indices");
            transfer.Transfer(tags, "m_Tags");
            transfer.Transfer(target, "m_Target");
            transfer.Transfer(time, "m_Time");
        }
    }

    static Record Make(size_t i)
    {
        Record record;
        record.name = i % 2 == 0 ? "object" : "an object with a longer name";
        record.layer = static_cast<int32_t>(i % 32);
        record.enabled = static_cast<uint8_t>(i % 2);
        record.weight = static_cast<float>(i) * 0.5f;
        record.position = Vector3f(static_cast<float>(i), 1, 2);
        for (int32_t k = 0; k < 8; ++k)
            record.indices.push_back(static_cast<int32_t>(i) + k);
        record.tags.push_back(core::string("tag"));
        record.tags.push_back(core::string("another tag"));
        record.target.fileID = 1;
        record.target.pathID = static_cast<int64_t>(i);
        record.time = static_cast<double>(i);
        return record;
    }
};

// One stream of kObjectCount objects with the layout of Stored and the tree of that layout.
struct ObjectStream
{
    BlockMemoryCacheWriter sink{kMemTempAlloc};
    std::vector<size_t> starts; // kObjectCount + 1 offsets
    TypeTree tree;
};

template<bool Reordered>
const ObjectStream& Stream()
{
    static ObjectStream* stream = [] {
        ObjectStream* made = new ObjectStream;
        BinaryWriteTransfer write(kNoTransferInstructionFlags);
        write.GetCachedWriter().Open(&made->sink);
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            made->starts.push_back(write.GetCachedWriter().GetPosition());
            Record<Reordered> record = Record<Reordered>::Make(i);
            write.Transfer(record, "Base");
            write.GetCachedWriter().Align();
        }
        made->starts.push_back(write.GetCachedWriter().GetPosition());
        write.GetCachedWriter().Close();
        Record<Reordered> shape;
        TypeTreeGenerator generator(made->tree, kNoTransferInstructionFlags);
        generator.Transfer(shape, "Base");
        return made;
    }();
    return *stream;
}

bool Check(const Record<false>& read, size_t i, benchmark::State& state)
{
    const Record<false> expected = Record<false>::Make(i);
    if (read.target.pathID == expected.target.pathID && read.name == expected.name && read.tags.size() == 2 &&
        read.indices[7] == expected.indices[7] && read.time == expected.time)
        return true;
    state.SkipWithError("an object read back differs from the one written");
    return false;
}

// Every object through its own binary reader over its byte range.
void BM_ReadObjects_Binary(benchmark::State& state)
{
    const ObjectStream& stream = Stream<false>();
    MemoryCacherReadBlocks source(stream.sink.GetBlocks(), stream.sink.GetLength(), stream.sink.GetBlockSize());
    Record<false> record;
    for (auto _ : state)
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            BinaryReadTransfer read(kNoTransferInstructionFlags, kMemTempAlloc);
            read.GetCachedReader().Open(&source, stream.starts[i], stream.starts[i + 1] - stream.starts[i]);
            read.Transfer(record, "Base");
            benchmark::DoNotOptimize(read.GetCachedReader().Close());
        }
    Check(record, kObjectCount - 1, state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjectCount));
}

// Every object through one tolerant reader, prepared for each object against the stored tree.
template<bool Reordered>
void ReadTolerantly(benchmark::State& state)
{
    const ObjectStream& stream = Stream<Reordered>();
    MemoryCacherReadBlocks source(stream.sink.GetBlocks(), stream.sink.GetLength(), stream.sink.GetBlockSize());
    Record<false> record;
    SafeBinaryRead read;
    for (auto _ : state)
        for (size_t i = 0; i < kObjectCount; ++i)
        {
            const size_t size = stream.starts[i + 1] - stream.starts[i];
            read.Prepare(stream.tree.Root(), stream.starts[i], size, kNoTransferInstructionFlags, kMemTempAlloc)
                .Open(&source, stream.starts[i], size);
            read.Transfer(record, "Base");
            benchmark::DoNotOptimize(read.GetCachedReader().Close());
        }
    Check(record, kObjectCount - 1, state);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kObjectCount));
}

void BM_ReadObjects_Vuzad(benchmark::State& state)
{
    ReadTolerantly<false>(state);
}

void BM_ReadReorderedObjects_Vuzad(benchmark::State& state)
{
    ReadTolerantly<true>(state);
}

// The binary read of the current layout, the peer of the reordered tolerant read.
void BM_ReadReorderedObjects_Binary(benchmark::State& state)
{
    BM_ReadObjects_Binary(state);
}

// One object of state.range(0) int fields, read in stored order: linear in the field count.
struct WideObject
{
    std::vector<std::string>* names = nullptr;
    std::vector<int32_t> values;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t i = 0; i < values.size(); ++i)
            transfer.Transfer(values[i], (*names)[i].c_str());
    }
};

template<typename Read>
void ReadWideObject(benchmark::State& state, Read read)
{
    std::vector<std::string> names;
    WideObject stored;
    stored.names = &names;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        names.push_back("m_Field" + std::to_string(i));
        stored.values.push_back(static_cast<int32_t>(i));
    }
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().Close();
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
    generator.Transfer(stored, "Base");
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    WideObject object = stored;
    for (auto _ : state)
        read(tree, source, sink.GetLength(), object);
    state.SetComplexityN(state.range(0));
}

void BM_ReadWideObject_Vuzad(benchmark::State& state)
{
    SafeBinaryRead transfer;
    ReadWideObject(state, [&](const TypeTree& tree, MemoryCacherReadBlocks& source, size_t size, WideObject& object) {
        transfer.Prepare(tree.Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).Open(&source, 0, size);
        transfer.Transfer(object, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

void BM_ReadWideObject_Binary(benchmark::State& state)
{
    ReadWideObject(state, [](const TypeTree&, MemoryCacherReadBlocks& source, size_t size, WideObject& object) {
        BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
        transfer.GetCachedReader().Open(&source, 0, size);
        transfer.Transfer(object, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

// One array of state.range(0) strings.
struct Words
{
    dynamic_array<core::string> words;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "words");
    }
};

template<typename Read>
void ReadWords(benchmark::State& state, Read read)
{
    Words stored;
    for (int64_t i = 0; i < state.range(0); ++i)
        stored.words.push_back(core::string(i % 3 == 0 ? "a word" : "w"));
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().Close();
    TypeTree tree;
    TypeTreeGenerator generator(tree, kNoTransferInstructionFlags);
    generator.Transfer(stored, "Base");
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    Words words;
    for (auto _ : state)
        read(tree, source, sink.GetLength(), words);
    if (words.words.size() != stored.words.size() || !(words.words.back() == stored.words.back()))
        state.SkipWithError("the words read back differ");
    state.SetComplexityN(state.range(0));
}

void BM_ReadStringArray_Vuzad(benchmark::State& state)
{
    SafeBinaryRead transfer;
    ReadWords(state, [&](const TypeTree& tree, MemoryCacherReadBlocks& source, size_t size, Words& words) {
        transfer.Prepare(tree.Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).Open(&source, 0, size);
        transfer.Transfer(words, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}

void BM_ReadStringArray_Binary(benchmark::State& state)
{
    ReadWords(state, [](const TypeTree&, MemoryCacherReadBlocks& source, size_t size, Words& words) {
        BinaryReadTransfer transfer(kNoTransferInstructionFlags, kMemTempAlloc);
        transfer.GetCachedReader().Open(&source, 0, size);
        transfer.Transfer(words, "Base");
        benchmark::DoNotOptimize(transfer.GetCachedReader().Close());
    });
}
}

BENCHMARK(BM_ReadObjects_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadObjects_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReorderedObjects_Vuzad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReorderedObjects_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWideObject_Vuzad)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadWideObject_Binary)->RangeMultiplier(4)->Range(1 << 6, 1 << 12)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadStringArray_Vuzad)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadStringArray_Binary)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

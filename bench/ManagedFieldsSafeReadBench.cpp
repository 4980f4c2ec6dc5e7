// Tolerant against binary reading of script objects whose stored layout is the class's own, in one
// run over the same 10,000 objects of a 50-field class: both read one stream written by the
// binary kind; the tolerant read looks every field up in the class's stored tree, one object
// (with its own byte range) at a time.
#include <vector>
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
// Compares two readers that fill the same managed objects from identical streams. StartRuntime
// creates the objects and keeps them behind a strong handle, then generates the type tree from the
// class itself. ReadEveryIteration writes the stream once before timing, then hands each iteration
// a new source over the written blocks. The binary reader runs through the stream in one pass,
// while the tolerant reader is prepared again for each object with the tree and the byte range
// recorded during writing.
constexpr int32_t kObjectCount = 10000;

ManagedGCHandle s_Objects;
ScriptingClassPtr s_Class = nullptr;
// Filled once by StartRuntime and then used by the tolerant read as the stored layout of every
// object.
TypeTree s_Tree;

// Resolves the handle at each call instead of keeping a raw array pointer in a static;
// StartRuntime must have acquired it first.
ScriptingArrayPtr Objects()
{
    return reinterpret_cast<ScriptingArrayPtr>(s_Objects.Resolve());
}

// The stream of all objects and where each one starts (the last entry is the end).
struct WrittenObjects
{
    BlockMemoryCacheWriter sink{kMemTempAlloc};
    std::vector<size_t> starts;
};

void WriteAll(WrittenObjects& written)
{
    ScriptingArrayPtr objects = Objects();
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Open(&written.sink);
    for (int32_t i = 0; i < kObjectCount; ++i)
    {
        // Taken before the object is written, so entry i is the offset of object i's first byte.
        written.starts.push_back(transfer.GetCachedWriter().GetPosition());
        TransferManagedObject(transfer, *ScriptingArrayObjectSlot(objects, i), s_Class);
    }
    // The extra entry gives the last object an end too: 10,000 objects leave 10,001 offsets, and
    // the last offset is the stream's length.
    written.starts.push_back(transfer.GetCachedWriter().GetPosition());
    transfer.GetCachedWriter().Close();
}

// Runs read(source, objects, written) once per iteration over the written stream.
template<typename Read>
void ReadEveryIteration(benchmark::State& state, Read read)
{
    // Declared outside the loop because every source reads from this sink's blocks, which must
    // outlive it.
    WrittenObjects written;
    WriteAll(written);
    const size_t bytes = written.starts.back();
    for (auto _ : state)
    {
        MemoryCacherReadBlocks source(written.sink.GetBlocks(), bytes, written.sink.GetBlockSize());
        // Each iteration overwrites the same objects with the values they were written from, so
        // the work does not change between iterations.
        read(source, Objects(), written);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BinaryReadOfSameLayout(benchmark::State& state)
{
    ReadEveryIteration(state, [&](MemoryCacherReadBlocks& source, ScriptingArrayPtr objects, const WrittenObjects& written) {
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Open(&source, 0, written.starts.back());
        for (int32_t i = 0; i < kObjectCount; ++i)
            TransferManagedObject(transfer, *ScriptingArrayObjectSlot(objects, i), s_Class);
        // Close returns the position reached; any other value than the stream's length means that
        // the reading and writing layouts disagree.
        if (transfer.GetCachedReader().Close() != written.starts.back())
            state.SkipWithError("the read did not consume the written stream");
    });
}

void TolerantReadOfSameLayout(benchmark::State& state)
{
    ReadEveryIteration(state, [&](MemoryCacherReadBlocks& source, ScriptingArrayPtr objects, const WrittenObjects& written) {
        SafeBinaryRead transfer;
        for (int32_t i = 0; i < kObjectCount; ++i)
        {
            // With starts of 0, 400 and 800, object 1 would get start 400 and size 400.
            const size_t start = written.starts[i], size = written.starts[i + 1] - start;
            // Prepare ties the transfer to the tree's root and this object's range and returns the
            // reader, which is then opened on the same range.
            CachedReader& reader = transfer.Prepare(s_Tree.Root(), start, size, kNoTransferInstructionFlags, kMemTempAlloc);
            reader.Open(&source, start, size);
            // The root has to be entered before the fields can be looked up below it; the name and
            // type are the ones StartRuntime gave the tree's root. EndTransfer is called only when
            // the root was found.
            if (transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != SafeBinaryRead::kNotFound)
            {
                TransferManagedObject(transfer, *ScriptingArrayObjectSlot(objects, i), s_Class);
                transfer.EndTransfer();
            }
            reader.Close();
        }
    });
}

bool StartRuntime()
{
    // Runs the registered start-up initializers, the serialization cache's among them, before any
    // managed object is transferred.
    ExecuteStaticInitializations();
    if (!StartBenchmarkManagedRuntime())
        return false;
    s_Class = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "FiftyFields");
    ScriptingInvocation make(LookupScriptingMethod(kBenchmarkTestAssembly, "ScriptingTests", "FieldsBenchmark", "Make"));
    make.AddInt(kObjectCount);
    s_Objects.AcquireStrong(make.Invoke(nullptr));
    // Checked before the tree is built, since the generator needs the class.
    if (s_Class == nullptr || !s_Objects.HasTarget())
        return false;
    TypeTreeGenerator generator(s_Tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    // No object is passed: the generator records the fields' layout from the class alone, not
    // their values. Going through the same TransferManagedObject call as the writer is what makes
    // the stored layout match the stream.
    TransferManagedObject(generator, nullptr, s_Class);
    generator.EndTransfer();
    return true;
}
}

BENCHMARK(BinaryReadOfSameLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(TolerantReadOfSameLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, StartRuntime, "The managed runtime or the benchmark assembly could not be loaded.");
}

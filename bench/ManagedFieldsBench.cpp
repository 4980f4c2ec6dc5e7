// Managed-field serialization of script objects against the managed runtime's own binary
// formatter, in one run over the same 10,000 objects of a 50-field class: TransferManagedObject
// writing all of them into one stream and reading that stream back into them, and the formatter
// serializing the array of them and deserializing it (which makes new objects). The first
// transfer of the class, which builds its command lists, is measured on its own.
#include <benchmark/benchmark.h>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
constexpr int32_t kObjectCount = 10000;

ManagedGCHandle s_Objects;
ScriptingClassPtr s_Class = nullptr;

ScriptingMethodPtr BenchmarkMethod(const char* name)
{
    return LookupScriptingMethod(kBenchmarkTestAssembly, "ScriptingTests", "FieldsBenchmark", name);
}

ScriptingArrayPtr Objects()
{
    return reinterpret_cast<ScriptingArrayPtr>(s_Objects.Resolve());
}

size_t WriteAll(BlockMemoryCacheWriter& sink)
{
    ScriptingArrayPtr objects = Objects();
    BinaryWriteTransfer transfer;
    transfer.GetCachedWriter().Open(&sink);
    for (int32_t i = 0; i < kObjectCount; ++i)
        TransferManagedObject(transfer, *ScriptingArrayObjectSlot(objects, i), s_Class);
    transfer.GetCachedWriter().Close();
    return sink.GetLength();
}

// The first transfer of the class: it builds the class's command lists (the cache is emptied
// before each run).
void FirstTransferBuildsTheLists(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        SerializationCache::Clear();
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer transfer;
        transfer.GetCachedWriter().Open(&sink);
        state.ResumeTiming();
        TransferManagedObject(transfer, *ScriptingArrayObjectSlot(Objects(), 0), s_Class);
        state.PauseTiming();
        transfer.GetCachedWriter().Close();
        state.ResumeTiming();
    }
}

void TransferManagedObjectWrite(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        bytes = WriteAll(sink);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void TransferManagedObjectRead(benchmark::State& state)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    const size_t bytes = WriteAll(sink);
    for (auto _ : state)
    {
        ScriptingArrayPtr objects = Objects();
        MemoryCacherReadBlocks source(sink.GetBlocks(), bytes, sink.GetBlockSize());
        BinaryReadTransfer transfer;
        transfer.GetCachedReader().Open(&source, 0, bytes);
        for (int32_t i = 0; i < kObjectCount; ++i)
            TransferManagedObject(transfer, *ScriptingArrayObjectSlot(objects, i), s_Class);
        if (transfer.GetCachedReader().Close() != bytes)
            state.SkipWithError("the read did not consume the written stream");
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

ScriptingObjectPtr FormatterWrite()
{
    ScriptingInvocation invocation(BenchmarkMethod("FormatterWrite"));
    invocation.AddArray(Objects());
    return invocation.Invoke(nullptr);
}

void BinaryFormatterSerialize(benchmark::State& state)
{
    int64_t bytes = 0;
    for (auto _ : state)
    {
        ScriptingObjectPtr stream = FormatterWrite();
        if (stream == nullptr)
        {
            state.SkipWithError("the formatter failed");
            return;
        }
        bytes = ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(stream));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BinaryFormatterDeserialize(benchmark::State& state)
{
    ManagedGCHandle stream;
    stream.AcquireStrong(FormatterWrite());
    const int64_t bytes = stream.HasTarget() ? ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(stream.Resolve())) : 0;
    for (auto _ : state)
    {
        ScriptingInvocation invocation(BenchmarkMethod("FormatterRead"));
        invocation.AddArray(reinterpret_cast<ScriptingArrayPtr>(stream.Resolve()));
        if (invocation.InvokeInt(nullptr) != kObjectCount)
        {
            state.SkipWithError("the formatter read back another count");
            break;
        }
    }
    stream.Release();
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * bytes);
}

bool StartRuntime()
{
    // The serialization cache and the command-table registry are start-up registrations.
    ExecuteStaticInitializations();
    if (!StartBenchmarkManagedRuntime())
        return false;
    s_Class = LookupScriptingClass(kBenchmarkTestAssembly, "ScriptingTests", "FiftyFields");
    ScriptingInvocation make(BenchmarkMethod("Make"));
    make.AddInt(kObjectCount);
    s_Objects.AcquireStrong(make.Invoke(nullptr));
    return s_Class != nullptr && s_Objects.HasTarget();
}
}

// Each emptying of the cache leaves its old table to an end of frame that never comes here.
BENCHMARK(FirstTransferBuildsTheLists)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransferManagedObjectWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TransferManagedObjectRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryFormatterSerialize)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryFormatterDeserialize)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, StartRuntime, "The managed runtime or the benchmark assembly could not be loaded.");
}

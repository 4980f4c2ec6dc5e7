// Engine string against std::string: repeated appends (amortized growth) and assignments into
// an existing buffer, for short (inline) and long (heap) texts.
#include <benchmark/benchmark.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
const char kPiece[] = "0123456789abcdefghij";

template<typename TString>
void Append(benchmark::State& state)
{
    const size_t pieces = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        TString s;
        for (size_t i = 0; i < pieces; ++i)
            s.append(kPiece, sizeof(kPiece) - 1);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * pieces * (sizeof(kPiece) - 1));
}

template<typename TString>
void Assign(benchmark::State& state)
{
    const size_t length = static_cast<size_t>(state.range(0));
    const std::string text(length, 'x');
    TString s;
    for (auto _ : state)
    {
        s.assign(text.data(), length);
        benchmark::DoNotOptimize(s.data());
        s.assign(text.data(), length / 2);
        benchmark::DoNotOptimize(s.data());
    }
}

template<typename TString>
void ConstructShort(benchmark::State& state)
{
    for (auto _ : state)
    {
        TString s("short text");
        benchmark::DoNotOptimize(s.data());
    }
}
}

BENCHMARK_TEMPLATE(Append, core::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(Append, std::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(Assign, core::string)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(Assign, std::string)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(ConstructShort, core::string);
BENCHMARK_TEMPLATE(ConstructShort, std::string);

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

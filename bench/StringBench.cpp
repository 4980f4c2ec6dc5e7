// Engine string against std::string, each case registered for both side by side: appends within
// the capacity and with amortized growth, assignments into an existing buffer, short
// construction, copies (inline and heap) and the heap allocation beneath them. Run with
// repetitions and random interleaving, e.g.
//   StringBench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
// libstdc++'s std::string does not change with NDEBUG, so both sides share this translation unit.
#include <benchmark/benchmark.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/BenchMain.h"

namespace
{
// Appends within the capacity restart once this many characters are reached.
constexpr size_t kAppendLimit = 64 * 1024;
const std::string kSource(1024, 'x');

// One append of n bytes per iteration into a string whose buffer is already large enough.
template<typename TString>
void AppendWithinCapacity(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const char* chars = kSource.data();
    TString s;
    s.reserve(kAppendLimit + n);
    for (auto _ : state)
    {
        if (s.size() >= kAppendLimit)
            s.clear();
        s.append(chars, n);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * n);
}

// One byte at a time through operator+=, as text builders do.
template<typename TString>
void AppendChar(benchmark::State& state)
{
    TString s;
    s.reserve(kAppendLimit + 1);
    for (auto _ : state)
    {
        if (s.size() >= kAppendLimit)
            s.clear();
        s += 'x';
        benchmark::DoNotOptimize(s.data());
    }
}

// A fresh string grown by 64 appends of n bytes: inline start, then doubling on the heap.
template<typename TString>
void AppendGrowing(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const char* chars = kSource.data();
    for (auto _ : state)
    {
        TString s;
        for (int i = 0; i < 64; ++i)
            s.append(chars, n);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * 64 * n);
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

// Construction from a short NUL-terminated text; the text is hidden from the optimiser.
template<typename TString>
void ConstructShort(benchmark::State& state)
{
    const char* text = "short text";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(text);
        TString s(text);
        benchmark::DoNotOptimize(s.data());
    }
}

template<typename TString>
void Copy(benchmark::State& state)
{
    const TString source(kSource.data(), static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        TString s(source);
        benchmark::DoNotOptimize(s.data());
    }
}

// The allocation under every heap copy and growth step: a string buffer of n + 1 bytes under
// label String against the global operator new that std::string uses (the memory manager under
// label NewDelete, which is freed without the ownership check that label String takes).
void HeapBufferEngine(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) + 1;
    for (auto _ : state)
    {
        void* buffer = AllocateWithLabel(bytes, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(buffer);
        FreeWithLabel(buffer, kMemString);
    }
}

void HeapBufferStd(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) + 1;
    for (auto _ : state)
    {
        void* buffer = ::operator new(bytes);
        benchmark::DoNotOptimize(buffer);
        ::operator delete(buffer);
    }
}
}

BENCHMARK_TEMPLATE(AppendWithinCapacity, core::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(AppendWithinCapacity, std::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(AppendChar, core::string);
BENCHMARK_TEMPLATE(AppendChar, std::string);
BENCHMARK_TEMPLATE(AppendGrowing, core::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(AppendGrowing, std::string)->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK_TEMPLATE(Assign, core::string)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(Assign, std::string)->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(ConstructShort, core::string);
BENCHMARK_TEMPLATE(ConstructShort, std::string);
BENCHMARK_TEMPLATE(Copy, core::string)->Arg(10)->Arg(100);
BENCHMARK_TEMPLATE(Copy, std::string)->Arg(10)->Arg(100);
BENCHMARK(HeapBufferEngine)->Arg(100);
BENCHMARK(HeapBufferStd)->Arg(100);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

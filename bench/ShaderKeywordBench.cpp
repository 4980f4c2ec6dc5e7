// Keyword sets against std::bitset<320>, in one process:
//  - enabling a keyword by name through the process's keyword space (the index resolved by the
//    global map under its shared lock, then one bit set) against resolving the same names in a
//    std::unordered_map and setting a std::bitset<320> bit;
//  - combining sets the way a pass merges a material's keywords into its context (OR, use,
//    restore) on the 40-byte value against the same on std::bitset<320>.
// Run with repetitions, e.g. ShaderKeywordBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <bitset>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
const char* const kNames[] = {"FOG_EXP2", "INSTANCING_ON", "SHADOWS_SCREEN", "LIGHTMAP_ON", "BENCH_USER_A", "BENCH_USER_B", "_EMISSION", "POINT"};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

void BM_EnableKeyword_Vuzad(benchmark::State& state)
{
    ShaderKeywordSpace& space = GetGlobalShaderKeywordSpace();
    ShaderKeywordSet set;
    size_t i = 0;
    for (auto _ : state)
    {
        const char* name = kNames[i++ % kNameCount];
        EnableKeyword(space, set, name);
        DisableKeyword(space, set, name);
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_EnableKeyword_Vuzad);

void BM_EnableKeyword_Bitset(benchmark::State& state)
{
    std::unordered_map<std::string, int> indices;
    for (size_t n = 0; n < kNameCount; ++n)
        indices.emplace(kNames[n], ResolveKeyword(GetGlobalShaderKeywordSpace(), kNames[n]));
    std::bitset<320> set;
    size_t i = 0;
    for (auto _ : state)
    {
        const char* name = kNames[i++ % kNameCount];
        const int index = indices.find(name)->second;
        set.set(size_t(index));
        const int again = indices.find(name)->second;
        set.reset(size_t(again));
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(BM_EnableKeyword_Bitset);

void BM_CombineSets_Vuzad(benchmark::State& state)
{
    ShaderKeywordSet context;
    ShaderKeywordSet material;
    for (int bit : {3, 19, 70, 200, 260, 300})
        (bit % 2 ? context : material).Enable(bit);
    for (auto _ : state)
    {
        const ShaderKeywordSet saved = context;
        context |= material;
        benchmark::DoNotOptimize(context.IsEnabled(260));
        context = saved;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CombineSets_Vuzad);

void BM_CombineSets_Bitset(benchmark::State& state)
{
    std::bitset<320> context;
    std::bitset<320> material;
    for (int bit : {3, 19, 70, 200, 260, 300})
        (bit % 2 ? context : material).set(size_t(bit));
    for (auto _ : state)
    {
        const std::bitset<320> saved = context;
        context |= material;
        benchmark::DoNotOptimize(context.test(260));
        context = saved;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CombineSets_Bitset);

void SetUp()
{
    // Creates the keyword maps (and every other start-up service) before the timed loops.
    ExecuteStaticInitializations();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

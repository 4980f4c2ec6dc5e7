// The peer of the axis lookup: one value per axis name in Abseil's flat_hash_map, looked up by
// the same names.
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <string>
#include "bench/InputAxisBench.h"

namespace
{
void GetAxisByName_AbslMap(benchmark::State& state)
{
    absl::flat_hash_map<std::string, float> values;
    for (const std::string& name : DefaultAxisNames())
        values[name] = 0.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const std::string& name : DefaultAxisNames())
            sum += values.find(name)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["axes"] = static_cast<double>(DefaultAxisNames().size());
}
BENCHMARK(GetAxisByName_AbslMap);
}

// The peer of the path range: the same paths, each stored twice, in Abseil's btree_multimap; the
// request is lowered the same way (ASCII letters only) before the equal range.
#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>
#include <string>
#include "bench/ResourcesBench.h"

namespace
{
void PathRange_AbslBtreeMultimap(benchmark::State& state)
{
    const ResourcesBenchKeys& keys = GetResourcesBenchKeys();
    absl::btree_multimap<std::string, int32_t> container;
    for (size_t i = 0; i < keys.paths.size(); ++i)
    {
        container.insert({keys.paths[i], static_cast<int32_t>(2 * i + 1)});
        container.insert({keys.paths[i], static_cast<int32_t>(2 * i + 3)});
    }
    size_t at = 0;
    for (auto _ : state)
    {
        std::string lowered = keys.requests[at];
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        const auto range = container.equal_range(lowered);
        benchmark::DoNotOptimize(range.first->second);
        at = at + 1 == keys.requests.size() ? 0 : at + 1;
    }
}
BENCHMARK(PathRange_AbslBtreeMultimap);
}

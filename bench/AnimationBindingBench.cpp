// 10,000 look-ups by (path hash, attribute hash) in the binding union a clip set is merged
// through (the engine's open-addressing hash map with the set binding's hash and equality),
// against std::unordered_map of the same keys with the same hash and equality, in one process.
// 100 paths x 100 attributes are inserted once; every iteration looks each of them up once in a
// shuffled order, and the found values are summed so the look-ups cannot be dropped.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kPaths = 100;
constexpr int32_t kAttributes = 100;

std::vector<GenericBinding> MakeKeys()
{
    std::vector<GenericBinding> keys;
    for (int32_t p = 0; p < kPaths; ++p)
        for (int32_t a = 0; a < kAttributes; ++a)
        {
            GenericBinding binding;
            binding.path = AnimationNameHash(("Root/Arm" + std::to_string(p)).c_str());
            binding.attribute = AnimationNameHash(("m_Value" + std::to_string(a)).c_str());
            binding.typeID = 114;
            keys.push_back(binding);
        }
    return keys;
}

const std::vector<GenericBinding>& Keys()
{
    static const std::vector<GenericBinding> keys = MakeKeys();
    return keys;
}

std::vector<GenericBinding> ShuffledKeys()
{
    std::vector<GenericBinding> order = Keys();
    std::shuffle(order.begin(), order.end(), std::mt19937(16917));
    return order;
}

// Fills the map with every key, then looks each up once per iteration in shuffled order.
template<typename Map>
void LookUpEveryKey(benchmark::State& state, Map& map)
{
    for (size_t i = 0; i < Keys().size(); ++i)
        map.insert(std::make_pair(Keys()[i], uint32_t(i)));
    const std::vector<GenericBinding> order = ShuffledKeys();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (const GenericBinding& key : order)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
}

void BM_BindingUnionLookup(benchmark::State& state)
{
    hash_map<GenericBinding, uint32_t, GenericBindingHash, GenericBindingEqual> map(kMemTempAlloc);
    LookUpEveryKey(state, map);
}

void BM_StdUnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<GenericBinding, uint32_t, GenericBindingHash, GenericBindingEqual> map;
    LookUpEveryKey(state, map);
}
}

BENCHMARK(BM_BindingUnionLookup);
BENCHMARK(BM_StdUnorderedMapLookup);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

// Variant selection over 1,000 keyword sets, in one process: a stage program's cached look-up
// (one xxHash of the 40-byte set and one probe of its dense hash map) against a
// std::unordered_map keyed by std::bitset<320> holding the same answers. Both are warmed first,
// so the timed loops measure the cached path.
// Run with repetitions, e.g. ShaderVariantBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <bitset>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kSetCount = 1000;
constexpr int kVariantCount = 64;

std::vector<ShaderKeywordSet> RandomSets(int count, int bits, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<ShaderKeywordSet> sets(static_cast<size_t>(count));
    for (ShaderKeywordSet& set : sets)
        for (int k = 0; k < bits; ++k)
            set.Enable(int(random() % 24));
    return sets;
}

std::bitset<320> ToBitset(const ShaderKeywordSet& set)
{
    std::bitset<320> bits;
    for (int i = 0; i < ShaderKeywordSet::kBitCount; ++i)
        bits[size_t(i)] = set.IsEnabled(i);
    return bits;
}

struct Fixture
{
    Fixture()
    {
        program = new ShaderProgram(kVariantCount, kShaderStageVertex, 0);
        for (const ShaderKeywordSet& set : RandomSets(kVariantCount, 3, 1))
            program->AddVariant(new ShaderSubProgram("Bench", 3, {}, set, {}));
        requests = RandomSets(kSetCount, 4, 2);
        for (const ShaderKeywordSet& set : requests)
        {
            ShaderKeywordSet failed;
            bool hasFailed = false;
            int32_t status = 0;
            answers.emplace(ToBitset(set), program->FindVariant(set, failed, hasFailed, status));
            bitsets.push_back(ToBitset(set));
        }
    }
    ShaderProgram* program;
    std::vector<ShaderKeywordSet> requests;
    std::vector<std::bitset<320>> bitsets;
    std::unordered_map<std::bitset<320>, ShaderSubProgram*> answers;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_SelectVariant_Vuzad(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    size_t i = 0;
    for (auto _ : state)
    {
        ShaderKeywordSet failed;
        bool hasFailed = false;
        int32_t status = 0;
        benchmark::DoNotOptimize(fixture.program->FindVariant(fixture.requests[i], failed, hasFailed, status));
        i = i + 1 == fixture.requests.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_SelectVariant_Vuzad);

void BM_SelectVariant_UnorderedBitset(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.answers.find(fixture.bitsets[i])->second);
        i = i + 1 == fixture.bitsets.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_SelectVariant_UnorderedBitset);

void SetUp()
{
    ExecuteStaticInitializations();
    GetFixture();
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

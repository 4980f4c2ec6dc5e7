// The resource look-ups: the built-in resources by (name, class), a binary search over the sorted
// records, against a std::map keyed by (name, class ID); and the Resources container's path range
// of an upper-case request (lowered, then an equal range in the ordered tree) against Abseil's
// btree_multimap (peers/ResourcesBenchAbsl.cpp).
#include <benchmark/benchmark.h>
#include <map>
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/Word.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/ResourcesBench.h"

namespace
{
constexpr int32_t kPathCount = 10000;

ResourcesBenchKeys s_Keys;
// Runs parallel to s_Keys.builtins, entry for entry, so both built-in benchmarks ask for the same
// resources in the same order. The strings are converted here once, which keeps the conversion out
// of the timed loops.
std::vector<std::pair<core::string, const ClassType*>> s_EngineBuiltins;
std::vector<core::string> s_EngineRequests;
// Null until CollectPaths has run; PathRange_Vuzad dereferences it without a check.
ResourceManager* s_Resources = nullptr;

// Every built-in record's name and class ID, in the order of the sorted records.
void CollectBuiltins()
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    manager.InitializeResources();
    for (const BuiltinResource& record : manager.GetResources())
    {
        s_Keys.builtins.push_back(std::make_pair(std::string(record.name), record.classType->classID));
        s_EngineBuiltins.push_back(std::make_pair(core::string(record.name), record.classType));
    }
}

void CollectPaths()
{
    s_Resources = static_cast<ResourceManager*>(
        Object::Produce(nullptr, &ResourceManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    for (int32_t i = 0; i < kPathCount; ++i)
    {
        // For i = 100 the stored path is "books/shelf003/page layout 100" and its request
        // "Books/Shelf003/Page Layout 100". The two formats may differ in case only, or the
        // lowered request finds nothing.
        const core::string path = FormatToString("books/shelf%03d/page layout %d", i % 97, i);
        s_Keys.paths.push_back(path.c_str());
        // Two entries under one path make each look-up a real range. The IDs are odd and overlap
        // with the next path's: i = 5 gives 11 and 13, i = 6 gives 13 and 15.
        s_Resources->GetContainer().insert(std::make_pair(path, PPtr<Object>(2 * i + 1)));
        s_Resources->GetContainer().insert(std::make_pair(path, PPtr<Object>(2 * i + 3)));
        core::string request = FormatToString("Books/Shelf%03d/Page Layout %d", i % 97, i);
        s_Keys.requests.push_back(request.c_str());
        s_EngineRequests.push_back(request);
    }
}

// The classes are registered before CollectPaths, which produces a ResourceManager through its
// class type.
void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    CreatePathNamePersistentManager();
    CollectBuiltins();
    CollectPaths();
}

// One iteration looks up every built-in resource, so the reported time is for the whole pass;
// divide it by the "lookups" counter for a single look-up.
void BuiltinLookup_Vuzad(benchmark::State& state)
{
    const BuiltinResourceManager& manager = GetBuiltinResourceManager();
    for (auto _ : state)
    {
        InstanceID sum = 0;
        for (const auto& [name, type] : s_EngineBuiltins)
            sum += manager.GetResourceInstanceID(type, name);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lookups"] = static_cast<double>(s_EngineBuiltins.size());
}
BENCHMARK(BuiltinLookup_Vuzad);

void BuiltinLookup_StdMap(benchmark::State& state)
{
    // The values are running numbers from 1, not the manager's instance IDs, so the sums of the
    // two benchmarks are not comparable. Every key searched below was inserted here, so find never
    // gives end().
    std::map<std::pair<std::string, int32_t>, InstanceID, std::less<>> records;
    InstanceID next = 1;
    for (const auto& key : s_Keys.builtins)
        records[key] = next++;
    for (auto _ : state)
    {
        InstanceID sum = 0;
        for (const auto& key : s_Keys.builtins)
            sum += records.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["lookups"] = static_cast<double>(s_Keys.builtins.size());
}
BENCHMARK(BuiltinLookup_StdMap);

void PathRange_Vuzad(benchmark::State& state)
{
    // Unlike the built-in benchmarks, an iteration here is one look-up; the index wraps from 9999
    // back to 0.
    size_t at = 0;
    for (auto _ : state)
    {
        const ResourceManager::Range range = s_Resources->GetPathRange(s_EngineRequests[at]);
        // Reading the first entry needs a non-empty range, which holds while each request has its
        // stored path.
        benchmark::DoNotOptimize(range.first->second.GetInstanceID());
        at = at + 1 == s_EngineRequests.size() ? 0 : at + 1;
    }
}
BENCHMARK(PathRange_Vuzad);
}

// Gives other translation units access to s_Keys, which has internal linkage; the vectors are
// empty until SetUp has run.
const ResourcesBenchKeys& GetResourcesBenchKeys()
{
    return s_Keys;
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

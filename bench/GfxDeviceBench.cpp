// The graphics layer's lock-free tables against their usual locked peers, in one process:
//  - texture-ID look-ups (GfxResourceIDMap::GetResource) from 1 and 4 threads, against
//    Abseil's flat_hash_map under a std::shared_mutex (peers/GfxDeviceBenchAbsl.cpp);
//  - interning already known property names (FastPropertyName::Init), against a
//    std::unordered_map<std::string, int> under a std::shared_mutex, and beside them the floor the
//    interning steps set: a look-up in a std::map ordered by strcmp under the engine's
//    reader-writer spin lock, after the check against "<noninit>".
// Run with repetitions, e.g. GfxDeviceBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "bench/GfxDeviceBench.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"

namespace gfx_device_bench
{
// Built on the first call and kept until exit, so callers may hold the reference. The IDs run 11,
// 15, 19 and on to 11 + 4095 * 4 = 16391.
const std::vector<uint32_t>& RegisteredTextureIDs()
{
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < 4096; ++i)
            v.push_back(11 + i * 4); // texture IDs start at 11
        return v;
    }();
    return ids;
}

// Picks with replacement: an ID may come up several times or not at all, but each probe is a
// registered ID, so every look-up is a hit.
const std::vector<uint32_t>& ProbedTextureIDs()
{
    static const std::vector<uint32_t> probes = [] {
        std::vector<uint32_t> v;
        std::mt19937 random(3);
        const std::vector<uint32_t>& ids = RegisteredTextureIDs();
        std::uniform_int_distribution<size_t> pick(0, ids.size() - 1);
        for (int i = 0; i < 4096; ++i)
            v.push_back(ids[pick(random)]);
        return v;
    }();
    return probes;
}

const std::vector<const char*>& KnownPropertyNames()
{
    static const std::vector<const char*> names = [] {
        // Static because the returned pointers point into these strings.
        static std::vector<std::string> storage;
        const char* const stems[] = {"_MainTex", "_Color", "_BumpMap", "_Cutoff", "_Glossiness", "_Metallic", "_EmissionColor", "_DetailAlbedoMap"};
        // The first round adds no number, so 32 rounds of 8 stems give 256 distinct names:
        // _MainTex, _MainTex1 and on to _MainTex31 for the first stem.
        for (int i = 0; i < 32; ++i)
            for (const char* stem : stems)
                storage.push_back(std::string(stem) + (i == 0 ? "" : std::to_string(i)));
        // Pointers are taken only once storage is full: growing it would move the strings, and
        // short ones can keep their characters inside the object.
        std::vector<const char*> v;
        for (const std::string& s : storage)
            v.push_back(s.c_str());
        std::shuffle(v.begin(), v.end(), std::mt19937(5));
        return v;
    }();
    return names;
}
}

namespace
{
using namespace gfx_device_bench;

// Makes a distinct non-null pointer that is never dereferenced here: ID 11 becomes 176. Widening
// comes first so that the product isn't cut to 32 bits on a 64-bit target.
void* ValueOf(uint32_t id)
{
    return reinterpret_cast<void*>(uintptr_t(id) * 16);
}

void BM_GetResource_Vuzad(benchmark::State& state)
{
    // Filled once by whichever thread arrives first while the others wait, then shared by the runs
    // with 1, 2 and 4 threads.
    static GfxResourceIDMap* map = [] {
        GfxResourceIDMap* m = new GfxResourceIDMap();
        for (uint32_t id : RegisteredTextureIDs())
            m->SetResource(id, ValueOf(id));
        return m;
    }();
    const std::vector<uint32_t>& probes = ProbedTextureIDs();
    // Threads start 97 probes apart, thread 3 at 291, so they don't begin on the same probe.
    size_t i = size_t(state.thread_index()) * 97;
    for (auto _ : state)
    {
        // The mask wraps the index only because there are exactly 4096 probes, a power of two;
        // another count needs another mask.
        benchmark::DoNotOptimize(map->GetResource(probes[i & 4095]));
        ++i;
    }
}
BENCHMARK(BM_GetResource_Vuzad)->ThreadRange(1, 4)->UseRealTime();

void BM_PropertyNameInit_Vuzad(benchmark::State& state)
{
    const std::vector<const char*>& names = KnownPropertyNames();
    size_t i = size_t(state.thread_index()) * 31;
    FastPropertyName name;
    for (auto _ : state)
    {
        name.Init(names[i % names.size()]);
        benchmark::DoNotOptimize(name.index);
        ++i;
    }
}
BENCHMARK(BM_PropertyNameInit_Vuzad)->ThreadRange(1, 4)->UseRealTime();

void BM_PropertyNameInit_UnorderedMapSharedMutex(benchmark::State& state)
{
    // Nothing changes the map once it is built, so the lock is only ever taken shared.
    static std::shared_mutex lock;
    static const std::unordered_map<std::string, int> map = [] {
        std::unordered_map<std::string, int> m;
        for (const char* name : KnownPropertyNames())
            m.emplace(name, int(m.size()));
        return m;
    }();
    const std::vector<const char*>& names = KnownPropertyNames();
    size_t i = size_t(state.thread_index()) * 31;
    for (auto _ : state)
    {
        int id = -1;
        {
            std::shared_lock<std::shared_mutex> read(lock);
            // The key type is std::string, so each look-up builds a temporary from the C string,
            // allocating if the name outgrows the inline buffer, with the lock held.
            auto found = map.find(names[i % names.size()]);
            if (found != map.end())
                id = found->second;
        }
        benchmark::DoNotOptimize(id);
        ++i;
    }
}
BENCHMARK(BM_PropertyNameInit_UnorderedMapSharedMutex)->ThreadRange(1, 4)->UseRealTime();

void BM_PropertyNameInit_OrderedMapSpinReadLock(benchmark::State& state)
{
    struct NameLess
    {
        // Compares characters. The default order would compare addresses, and a look-up by the
        // caller's pointer would miss the copied key.
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    static ReadWriteSpinLock lock;
    // Keys are private copies from the engine's heap under the same label, as the table keeps them.
    static const std::map<const char*, int32_t, NameLess> map = [] {
        std::map<const char*, int32_t, NameLess> m;
        for (const char* name : KnownPropertyNames())
        {
            const size_t length = std::strlen(name) + 1;
            char* copy = static_cast<char*>(VZ_MALLOC_ALIGNED(kMemShader, length, 16));
            std::memcpy(copy, name, length);
            m.emplace(copy, int32_t(m.size()));
        }
        return m;
    }();
    const std::vector<const char*>& names = KnownPropertyNames();
    size_t i = size_t(state.thread_index()) * 31;
    for (auto _ : state)
    {
        const char* name = names[i % names.size()];
        int32_t id = -1;
        // Every known name starts with an underscore, so this check always passes and costs one
        // comparison, made before the lock is taken.
        if (std::strcmp(name, "<noninit>") != 0)
        {
            ReadWriteSpinLockReadScope read(lock);
            auto found = map.find(name);
            if (found != map.end())
                id = found->second;
        }
        benchmark::DoNotOptimize(id);
        ++i;
    }
}
BENCHMARK(BM_PropertyNameInit_OrderedMapSpinReadLock)->ThreadRange(1, 4)->UseRealTime();

void SetUp()
{
    // Starts the property-name table and interns every name once.
    ExecuteStaticInitializations();
    // Without this pass the first timed calls of Init would meet names not yet in the table.
    for (const char* name : KnownPropertyNames())
    {
        FastPropertyName interned(name);
        benchmark::DoNotOptimize(interned.index);
    }
}
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

// Reading every default axis by name through the input manager (a linear walk comparing the name
// hash before the text), against looking the same names up in Abseil's flat_hash_map
// (peers/InputAxisBenchAbsl.cpp), and against the floor of the walk itself: the FNV-1a hash of the
// name and the same walk over a compact array of {hash, name, value}, and over a copy of the
// manager's records.
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"
#include "bench/InputAxisBench.h"

namespace
{
InputManager* s_Input = nullptr;
std::vector<std::string> s_Names;
std::vector<core::string> s_EngineNames;

void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    s_Input =
        static_cast<InputManager*>(Object::Produce(nullptr, &InputManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    s_Input->Reset();
    for (const InputAxis& axis : s_Input->GetAxes())
    {
        s_Names.push_back(axis.GetName().c_str());
        s_EngineNames.push_back(axis.GetName());
    }
}

void GetAxisByName_Vuzad(benchmark::State& state)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const core::string& name : s_EngineNames)
            sum += s_Input->GetAxis(name);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["axes"] = static_cast<double>(s_EngineNames.size());
}
BENCHMARK(GetAxisByName_Vuzad);

struct CompactAxis
{
    uint32_t hash;
    core::string name;
    float value;
};

void GetAxisByName_HashWalkFloor(benchmark::State& state)
{
    std::vector<CompactAxis> axes;
    for (const InputAxis& axis : s_Input->GetAxes())
        axes.push_back(CompactAxis{axis.GetNameHash(), axis.GetName(), axis.value});
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const core::string& name : s_EngineNames)
        {
            const uint32_t hash = HashFNV1a32(name.c_str());
            float result = 0.0f;
            for (const CompactAxis& axis : axes)
                if (axis.hash == hash && axis.name == name && std::fabs(axis.value) > std::fabs(result))
                    result = axis.value;
            sum += result;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["axes"] = static_cast<double>(s_EngineNames.size());
}
BENCHMARK(GetAxisByName_HashWalkFloor);

// The same walk over a copy of the manager's own axis records: the floor the record layout sets
// (the hash, the name and the value where an input axis keeps them, one record per stride).
void GetAxisByName_HashWalkRecordFloor(benchmark::State& state)
{
    const std::vector<InputAxis> axes(s_Input->GetAxes().begin(), s_Input->GetAxes().end());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const core::string& name : s_EngineNames)
        {
            const uint32_t hash = HashFNV1a32(name.c_str());
            float result = 0.0f;
            for (const InputAxis& axis : axes)
                if (axis.GetNameHash() == hash && axis.GetName() == name && std::fabs(axis.value) > std::fabs(result))
                    result = axis.value;
            sum += result;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["axes"] = static_cast<double>(s_EngineNames.size());
}
BENCHMARK(GetAxisByName_HashWalkRecordFloor);
}

const std::vector<std::string>& DefaultAxisNames()
{
    return s_Names;
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

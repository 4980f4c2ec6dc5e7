// Looking up each internal call's binding by name, as the registration does for every row: through
// the table's generated hash index against the walk of every binding list with string compares.
// The bindings are the table's rows split into lists of the size libraries hand in.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/RegistrationBindings.h"
#include "Runtime/Scripting/InternalCallIndex.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "bench/BenchMain.h"

namespace
{
constexpr size_t kRowsPerList = 64;

typedef RegistrationBindings<InternalCallBinding, &InternalCallBinding::name, InternalCallRowIndex> IndexedBindings;
typedef RegistrationBindings<InternalCallBinding, &InternalCallBinding::name> WalkedBindings;

const InternalCallRegistration* s_Calls = nullptr;
size_t s_CallCount = 0;
std::vector<InternalCallBinding> s_Bindings;

void SetUp()
{
    s_Calls = GetInternalCallRegistrations(s_CallCount);
    for (size_t i = 0; i < s_CallCount; ++i)
        s_Bindings.push_back({s_Calls[i].name, &s_Calls[i]});
}

template<typename Bindings>
void AddLists(Bindings& bindings)
{
    for (size_t first = 0; first < s_Bindings.size(); first += kRowsPerList)
        bindings.Add(
            s_Bindings.data() + first, std::min(kRowsPerList, s_Bindings.size() - first), [](const char*) { return true; }, "Internal call", "bench");
}

// One iteration finds every row's binding by the row's name.
template<typename Bindings>
void FindEveryRow(benchmark::State& state)
{
    static Bindings bindings;
    static const bool s_Added = (AddLists(bindings), true);
    (void)s_Added;
    for (auto _ : state)
        for (size_t i = 0; i < s_CallCount; ++i)
        {
            const InternalCallBinding* found = bindings.Find(s_Calls[i].name);
            if (found == nullptr || found->function != &s_Calls[i])
            {
                state.SkipWithError("a row was not found at its own binding");
                return;
            }
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s_CallCount));
}

void BM_FindBinding_Index(benchmark::State& state)
{
    FindEveryRow<IndexedBindings>(state);
}

void BM_FindBinding_Walk(benchmark::State& state)
{
    FindEveryRow<WalkedBindings>(state);
}
}

BENCHMARK(BM_FindBinding_Index);
BENCHMARK(BM_FindBinding_Walk);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}

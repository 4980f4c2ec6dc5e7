// JsonUtility's round trip of the page record (40 fields and 5000 strokes) as a script object:
// the object written to JSON text and the text read back into the same object, once per
// iteration. Its floor is the plain RapidJSON round trip of the same record in JSONBench.
#include <benchmark/benchmark.h>
#include "Modules/JSONSerialize/Public/JSONUtility.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchMain.h"
#include "bench/ManagedBenchRuntime.h"

namespace
{
ManagedGCHandle s_Page;

void JsonUtilityRoundTripPage(benchmark::State& state)
{
    ScriptingObjectPtr page = s_Page.Resolve();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const core::string text = JSONUtility::ToJson(page, false);
        ScriptingExceptionPtr exception = nullptr;
        if (JSONUtility::FromJsonInternal(text, page, nullptr, &exception) != page)
        {
            state.SkipWithError("the text did not read back into the page");
            break;
        }
        bytes = text.size();
    }
    // The record written with its strokes is well above 200 kB.
    if (bytes < 200000)
        state.SkipWithError("the page was written without its strokes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

bool StartRuntime()
{
    ExecuteStaticInitializations();
    // The JSON module starts before the scripting manager makes its tables, as in the player.
    InitializeJSONSerializeModule(nullptr);
    if (!StartBenchmarkManagedRuntime())
        return false;
    ScriptingInvocation make(LookupScriptingMethod(kBenchmarkTestAssembly, "ScriptingTests", "JsonPage", "Make"));
    s_Page.AcquireStrong(make.Invoke(nullptr));
    return s_Page.HasTarget();
}
}

BENCHMARK(JsonUtilityRoundTripPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, StartRuntime, "The managed runtime or the benchmark assembly could not be loaded.");
}

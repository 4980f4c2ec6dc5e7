// The director's prepare pass over 500 playing graphs of 10 playables each (a root mixing nine
// inputs, fed to a script output): thread-safe graphs are prepared one job per graph on the job
// system's workers, at 1, 2 and 8 workers. The peer is one thread advancing the same 5,000 nodes'
// clocks in a plain loop, with no traversal, no stamps and no jobs: the floor of the work itself.
#include <vector>
#include "bench/BenchMain.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/ScriptPlayableOutput.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr int kGraphCount = 500;
constexpr int kInputsPerRoot = 9;
constexpr double kFrameDelta = 1.0 / 60.0;

// The graphs, built and played once and kept for every benchmark.
std::vector<PlayableGraph*>& Graphs()
{
    static std::vector<PlayableGraph*> graphs;
    if (!graphs.empty())
        return graphs;
    DirectorManager& manager = GetDirectorManager();
    for (int g = 0; g < kGraphCount; ++g)
    {
        PlayableGraph* graph = manager.CreateGraph(nullptr);
        graph->SetUpdateMode(kUpdateGameTime);
        Playable* root = graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny));
        for (int n = 0; n < kInputsPerRoot; ++n)
            Playable::Connect(graph->CreatePlayable<Playable>(0, int32_t(kPlayableKindAny)), root, 0, -1);
        ScriptPlayableOutput::Create(*graph, nullptr)->SetSourcePlayable(root);
        graph->Play();
        graphs.push_back(graph);
    }
    manager.ProcessCommands();
    return graphs;
}

// The job system's main queue with exactly this many workers.
void UseWorkers(int32_t workers)
{
    if (JobSystemExists() && GetJobWorkerCount() == workers)
        return;
    DestroyJobQueue();
    CreateJobQueue("Job", "Worker", workers);
}

void BM_DirectorPrepareStage(benchmark::State& state)
{
    UseWorkers(int32_t(state.range(0)));
    Graphs();
    DirectorManager& manager = GetDirectorManager();
    for (auto _ : state)
    {
        manager.SampleFrameTime();
        manager.ExecuteStage(2);
    }
    state.SetItemsProcessed(state.iterations() * kGraphCount * (kInputsPerRoot + 1));
}
BENCHMARK(BM_DirectorPrepareStage)->Arg(1)->Arg(2)->Arg(8)->UseRealTime();

// The same graphs prepared on the main thread: each marked not thread-safe, so the director keeps
// them in the stage's main list.
void BM_DirectorPrepareStageOnMainThread(benchmark::State& state)
{
    DirectorManager& manager = GetDirectorManager();
    for (PlayableGraph* graph : Graphs())
        graph->MarkNotThreadSafe();
    manager.ProcessCommands();
    for (auto _ : state)
    {
        manager.SampleFrameTime();
        manager.ExecuteStage(2);
    }
    for (PlayableGraph* graph : Graphs())
        graph->RequestThreadSafetyUpdate();
    manager.ProcessCommands();
    state.SetItemsProcessed(state.iterations() * kGraphCount * (kInputsPerRoot + 1));
}
BENCHMARK(BM_DirectorPrepareStageOnMainThread)->UseRealTime();

void BM_PlainLoopOverTheSameNodes(benchmark::State& state)
{
    std::vector<Playable*> nodes;
    for (PlayableGraph* graph : Graphs())
        for (const ListNode<Playable>* node = graph->GetPlayables().first(); node != nullptr; node = graph->GetPlayables().next(node))
            nodes.push_back(node->GetOwner());
    for (auto _ : state)
    {
        for (Playable* node : nodes)
            node->AdvanceTime(kFrameDelta);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
}
BENCHMARK(BM_PlainLoopOverTheSameNodes)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

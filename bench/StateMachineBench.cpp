// One frame of 1,000 animator controllers (2 layers, each its own state machine of 8 states
// chained by bool conditions, with trigger transitions from any state and exit times), stepped at
// 60 Hz while the parameters change; against the same frame with every transition test off (the
// update without a behaviour-message sender stops before the transition lists), the floor of the
// states' own time and blend tree work. There is no outside state machine with these rules to
// compare against. Each row reports the allocations of the timed frames, which must be 0.
#include <benchmark/benchmark.h>
#include <vector>
#include "Modules/Animation/ControllerConstantBuilder.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "bench/BenchMain.h"

namespace
{
using namespace zezazor;
using namespace zezazor::animation;

constexpr int kControllerCount = 1000;
constexpr uint32_t kStateCount = 8;
constexpr float kFrameTime = 1.0f / 60.0f;

uint32_t Hash(const char* name, uint32_t index)
{
    char text[32];
    const int length = snprintf(text, sizeof(text), "%s%u", name, index);
    return AnimatorNameHash(text, static_cast<size_t>(length));
}

// State i leads to state i + 1 while bool i is set (some after an exit time); a trigger leads
// from any state back to state 0.
StateMachineDescription Chain(uint32_t layer)
{
    StateMachineDescription machine;
    for (uint32_t i = 0; i < kStateCount; ++i)
    {
        StateDescription state;
        state.nameID = Hash("state", layer * kStateCount + i);
        state.fullPathID = state.nameID;
        state.clips = {static_cast<int32_t>(i % 4)};
        TransitionDescription next;
        next.destination = (i + 1) % kStateCount;
        next.duration = 0.2f;
        next.hasExitTime = i % 2 == 1;
        next.exitTime = 0.5f;
        next.interruptionSource = kInterruptionSource;
        next.conditions = {{kConditionIf, Hash("go", i), 0.0f}};
        state.transitions = {next};
        machine.states.push_back(state);
    }
    TransitionDescription reset;
    reset.destination = 0;
    reset.duration = 0.1f;
    reset.conditions = {{kConditionIf, Hash("reset", layer), 0.0f}};
    machine.anyStateTransitions = {reset};
    return machine;
}

struct Controllers
{
    memory::ChainedAllocator constantAllocator{4096, kMemAnimation};
    memory::HeapAllocator heap{kMemAnimation};
    ControllerConstant* constant = nullptr;
    std::vector<ControllerMemory*> memories;
    std::vector<ControllerWorkspace*> workspaces;
    std::vector<ControllerInput*> inputs;
    const float lengths[4] = {1.0f, 0.5f, 2.0f, 0.75f};
    BlendTreeClipTable clips{lengths, 4};
    uint32_t frame = 0;

    Controllers()
    {
        ControllerDescription description;
        for (uint32_t i = 0; i < kStateCount; ++i)
            description.parameters.push_back({Hash("go", i), kBoolType, 0.0f});
        for (uint32_t layer = 0; layer < 2; ++layer)
        {
            description.parameters.push_back({Hash("reset", layer), kTriggerType, 0.0f});
            description.stateMachines.push_back(Chain(layer));
            description.layers.push_back({layer, 0, 1.0f});
        }
        constant = BuildControllerConstant(description, constantAllocator);
        for (int i = 0; i < kControllerCount; ++i)
        {
            memories.push_back(CreateControllerMemory(*constant, heap));
            workspaces.push_back(CreateControllerWorkspace(*constant, heap, "Bench"));
            inputs.push_back(CreateControllerInput(2, heap));
        }
    }
    ~Controllers()
    {
        for (int i = 0; i < kControllerCount; ++i)
        {
            DestroyControllerInput(inputs[i], heap);
            DestroyControllerWorkspace(workspaces[i], heap);
            DestroyControllerMemory(memories[i], heap);
        }
    }

    // Every controller's parameters for this frame, then its update.
    void Step(StateMachineBehaviourSender* sender)
    {
        ControllerUpdate update;
        update.m_DeltaTime = kFrameTime;
        update.m_Clips = &clips;
        update.m_Sender = sender;
        for (int i = 0; i < kControllerCount; ++i)
        {
            ValueArray& values = *memories[i]->m_Values;
            const uint32_t phase = frame + static_cast<uint32_t>(i);
            for (uint32_t b = 0; b < kStateCount; ++b)
                values.m_BoolValues[b] = (phase + b) % 23 < 3;
            values.m_BoolValues[kStateCount + (phase & 1)] = phase % 97 == 0;
            UpdateControllerStateMachines(*constant, *memories[i], *workspaces[i], *inputs[i], update);
        }
        ++frame;
    }
};

void RunFrames(benchmark::State& state, bool testTransitions)
{
    Controllers controllers;
    BehaviourlessSender sender;
    StateMachineBehaviourSender* used = testTransitions ? &sender : nullptr;
    controllers.Step(used);
    allocator_test::ScopedTempAllocCounter temporary;
    for (auto _ : state)
    {
        controllers.Step(used);
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(temporary.Calls());
    state.counters["controllers"] = kControllerCount;
}

void BM_StateMachineFrame(benchmark::State& state)
{
    RunFrames(state, true);
}

void BM_StateMachineFrameWithoutTransitionTests(benchmark::State& state)
{
    RunFrames(state, false);
}
}

BENCHMARK(BM_StateMachineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateMachineFrameWithoutTransitionTests)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

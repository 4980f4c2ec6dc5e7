// 100,000 state events of 64 bytes queued on the main thread and drained once to a consumer
// that walks them, against a plain std::vector<uint8_t> append of the same bytes.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Runtime/Input/NewInput/NativeInputBackend.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kEvents = 100000;
constexpr uint32_t kEventSize = 64;

class WalkingConsumer : public IInputEventConsumer
{
public:
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t eventCount) override
    {
        const uint8_t* cursor = events;
        // The walk relies on NextInputEvent to move the cursor on and to return null at the end of
        // the bytes.
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
            m_Sum += event->eventId;
        // Adds the count reported with the batch, not the number walked, and accumulates in case a
        // drain delivers several batches.
        m_Count += eventCount;
    }
    uint64_t m_Sum = 0;
    int64_t m_Count = 0;
};

uint8_t* StateEvent()
{
    // One static buffer serves all callers. Past the header its bytes stay zero.
    static uint8_t event[kEventSize] = {};
    InputStateEventHeader header{{kInputEventState, uint16_t(kEventSize), 1, 0.0, 0}, MakeInputFourCC('T', 'E', 'S', 'T')};
    std::memcpy(event, &header, sizeof(header));
    return event;
}

void QueueAndDrain(benchmark::State& state)
{
    RegisterInputDevice("{}", nullptr);
    WalkingConsumer consumer;
    SetInputEventConsumer(&consumer);
    uint8_t* event = StateEvent();
    for (auto _ : state)
    {
        // Queues the same 64 bytes 100,000 times, 6,400,000 bytes in all, before the single drain.
        for (int i = 0; i < kEvents; ++i)
            QueueInputEvent(event);
        DrainInputEvents();
    }
    // The consumer lives on this stack frame, so it is unregistered before the function returns.
    SetInputEventConsumer(nullptr);
    if (consumer.m_Count != int64_t(kEvents) * state.iterations())
        state.SkipWithError("not every event reached the consumer");
    benchmark::DoNotOptimize(consumer.m_Sum);
}

void VectorAppend(benchmark::State& state)
{
    const uint8_t* event = StateEvent();
    for (auto _ : state)
    {
        // Starts empty in the timed loop, so the reallocations as it grows are timed too.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < kEvents; ++i)
            bytes.insert(bytes.end(), event, event + kEventSize);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
}
}

BENCHMARK(QueueAndDrain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VectorAppend)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}

#pragma once
// The GI kit's thread group: a fixed set of "EnlightenWorker" threads. For each solve phase the
// kit's update thread hands worker i the task record i and waits until every worker is done; the
// update thread does none of the work itself. A task is handed over through the worker's task
// field and its two semaphores, so each hand-off is matched by exactly one completion.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class Thread;

// The worker count for a realtime-GI CPU usage percentage on a processor count: the usage's share
// of the processors (clamped to 0..100 %), truncated; at most the processor count, and 1 below 2.
int32_t WorkerThreadCountForUsage(int32_t usage, int32_t processorCount);
// The same for the current graphics tier's realtimeGICPUUsage.
int32_t CalculateWorkerThreadCount(int32_t processorCount);

class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    struct WorkerRecord
    {
        Thread* thread = nullptr;
        const Enlighten::TaskProcessor* task = nullptr;
        PlatformSemaphore start;
        PlatformSemaphore done;
    };

    // An idle group of the given worker count (no threads yet), under the label "GI".
    static HLRTThreadGroup* Create(int32_t workerCount);

    void Release() override;
    // Stops any running workers, then starts a fresh set.
    void StartWorkers(void* argument) override;
    // Wakes every worker with a quit request, joins it and frees it; the arrays keep their sizes.
    void StopWorkers() override;
    int32_t GetNumThreads() const override { return m_WorkerCount; }
    void Execute(Enlighten::TaskProcessor* tasks, const char* phaseName) override;

    const Thread* GetThread(int32_t index) const { return index >= 0 && size_t(index) < m_Threads.size() ? m_Threads[index] : nullptr; }

private:
    explicit HLRTThreadGroup(int32_t workerCount);
    ~HLRTThreadGroup() override;
    static void* WorkerLoop(void* record);

    int32_t m_WorkerCount = 1;
    dynamic_array<Thread*> m_Threads{kMemDynamicArray};
    dynamic_array<WorkerRecord*> m_Workers{kMemDynamicArray};
};

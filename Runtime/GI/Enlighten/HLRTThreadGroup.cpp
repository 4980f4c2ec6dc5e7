/*
 * Runs the kit's solve tasks on a fixed set of threads and works out how many threads to use.
 * StartWorkers creates the threads and their records, Execute hands out one task per worker and
 * blocks until all have finished, and StopWorkers joins and frees everything. Each worker sleeps
 * on its start semaphore and answers on its done semaphore. Execute relies on StartWorkers having
 * run: with no workers it returns without running any task.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr int32_t kWorkerPriority = 1;
const char* const kWorkerName = "EnlightenWorker";

// Recreating the semaphore drops any signals left in it. No thread may be waiting on it at that
// moment.
void ResetSemaphore(PlatformSemaphore& semaphore)
{
    semaphore.Destroy();
    semaphore.Create();
}
}

int32_t WorkerThreadCountForUsage(int32_t usage, int32_t processorCount)
{
    const float share = std::min(std::max(float(usage) / 100.0f, 0.0f), 1.0f);
    // Usage 50 on 6 processors gives 3 workers; usage 10 on 8 gives 0.8, truncated to 0 and raised
    // to 1 below.
    int32_t count = int32_t(share * float(processorCount));
    if (count > processorCount)
        count = processorCount;
    return count < 2 ? 1 : count;
}

int32_t CalculateWorkerThreadCount(int32_t processorCount)
{
    const int32_t tier = GetGraphicsCaps().activeTier;
    return WorkerThreadCountForUsage(GetGraphicsSettings().GetTierSettings(tier).realtimeGICPUUsage, processorCount);
}

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t workerCount)
{
    return VZ_NEW(HLRTThreadGroup, kMemGI)(workerCount);
}

HLRTThreadGroup::HLRTThreadGroup(int32_t workerCount)
{
    m_WorkerCount = workerCount;
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopWorkers();
}

void HLRTThreadGroup::Release()
{
    // The object was built in kMemGI memory, so it is destroyed by hand and freed under the same
    // label. The pointer is dead afterwards.
    this->~HLRTThreadGroup();
    VZ_FREE(kMemGI, this);
}

void HLRTThreadGroup::StartWorkers(void*)
{
    StopWorkers();
    // Clamping first keeps a negative worker count from turning into a huge size_t.
    const size_t count = size_t(std::max(GetNumThreads(), 0));
    m_Threads.resize_initialized(count, nullptr);
    m_Workers.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        m_Threads[i] = VZ_NEW(Thread, kMemGI)();
    for (size_t i = 0; i < count; ++i)
    {
        m_Workers[i] = VZ_NEW(WorkerRecord, kMemGI)();
        m_Workers[i]->start.Create();
        m_Workers[i]->done.Create();
    }
    PrintConsoleMessage("Setting up %d worker threads for Enlighten.\n", int(count));
    for (size_t i = 0; i < count; ++i)
    {
        WorkerRecord& worker = *m_Workers[i];
        worker.task = nullptr;
        // The record must be complete before Run, because the new thread reads worker.thread at
        // once.
        worker.thread = m_Threads[i];
        ResetSemaphore(worker.start);
        worker.thread->SetName(kWorkerName);
        worker.thread->Run(&WorkerLoop, &worker, 0, -1);
    }
}

void* HLRTThreadGroup::WorkerLoop(void* argument)
{
    WorkerRecord& worker = *static_cast<WorkerRecord*>(argument);
    worker.thread->SetPriority(kWorkerPriority);
    PrintConsoleMessage("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)GetCurrentThreadID(), worker.thread->GetPriority());
    while (!worker.thread->IsQuitSignaled())
    {
        worker.start.WaitForSignal(-1);
        // StopWorkers wakes the thread through the same semaphore, so the quit flag is checked
        // again before a task is looked at.
        if (worker.thread->IsQuitSignaled())
            break;
        // A stray wake-up without a task runs nothing.
        if (worker.task != nullptr)
            Enlighten::RunTask(*worker.task);
        // The task and the start semaphore are cleared before done is signalled. Once done is
        // signalled, Execute may return and be called again, and a later reset would wipe out the
        // next start signal.
        worker.task = nullptr;
        ResetSemaphore(worker.start);
        worker.done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::Execute(Enlighten::TaskProcessor* tasks, const char*)
{
    // Worker i reads tasks[i] in place, so the array needs an entry for each worker and must stay
    // alive until this call returns.
    for (int32_t i = 0; i < GetNumThreads() && size_t(i) < m_Workers.size(); ++i)
    {
        WorkerRecord* worker = m_Workers[i];
        if (worker == nullptr)
            continue;
        worker->task = &tasks[i];
        // The old completion count is dropped before the worker is started; resetting after the
        // start signal could lose a fast worker's completion.
        ResetSemaphore(worker->done);
        worker->start.Signal();
    }
    // Waiting is a separate pass so that all workers are already running side by side before the
    // first wait blocks.
    for (size_t i = 0; i < m_Workers.size() && i < size_t(std::max(GetNumThreads(), 0)); ++i)
        if (m_Workers[i] != nullptr)
            m_Workers[i]->done.WaitForSignal(-1);
}

void HLRTThreadGroup::StopWorkers()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // The quit flag is set before the wake-up, so the woken worker finds it and leaves instead
        // of going back to sleep.
        m_Threads[i]->SignalQuit();
        if (i < m_Workers.size() && m_Workers[i] != nullptr)
            m_Workers[i]->start.Signal();
        m_Threads[i]->WaitForExit();
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        VZ_DELETE(m_Threads[i], kMemGI);
        // Cleared entries let StopWorkers run again, as it does from the destructor and from
        // StartWorkers, without freeing anything twice.
        m_Threads[i] = nullptr;
    }
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        if (m_Workers[i] == nullptr)
            continue;
        // The semaphores go after the joins above, because a worker still finishing a task signals
        // done on its way out.
        m_Workers[i]->done.Destroy();
        m_Workers[i]->start.Destroy();
        VZ_DELETE(m_Workers[i], kMemGI);
        m_Workers[i] = nullptr;
    }
}

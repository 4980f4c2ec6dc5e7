#pragma once
// The queue of asynchronous load and unload operations and the loading thread
// "Loading.PreloadManager" that performs them one at a time, highest priority first. Performed
// operations wait in the integration list until the main thread finishes them in the order they
// were taken, spending at most a per-frame budget on their time-sliced part.
//
// An operation's state goes Queued (0) -> Performed (1, set by the loading thread) -> Completed
// (2, set by the main thread), each hand-over behind a full memory barrier.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : uint32_t
    {
        kQueued = 0,
        kPerformed = 1,
        kCompleted = 2,
    };

    bool IsDone() override { return GetState() == kCompleted; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Called once the operation completed (main thread), in milliseconds.
    virtual void ReportTimings(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs) {}
    // The loading thread's work.
    virtual void Perform() = 0;
    // Main thread, once per preload step while first in line; true when nothing is left to do
    // in time slices.
    virtual bool IntegrateTimeSliced(int32_t budgetMs) = 0;
    // Main thread, once, when the operation completes.
    virtual void IntegrateMainThread() = 0;
    // True makes the next preload update wait for every queued operation.
    virtual bool MustCompleteNextFrame() { return false; }
    // False holds the loading thread back until this operation's main-thread part has run.
    virtual bool CanContinueLoadingAfterPerform() { return true; }
    virtual core::string GetDebugName() { return core::string(); }

    uint32_t GetState() const { return m_State.load(std::memory_order_seq_cst); }

protected:
    explicit PreloadManagerOperation(MemLabelId label);
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

private:
    friend class PreloadManager;
    // Only 0 -> 1 and 1 -> 2; a full barrier orders everything written before.
    void AdvanceState(uint32_t state);

    std::atomic<uint32_t> m_State{kQueued};
    uint64_t m_PerformStartTicks = 0;
    uint64_t m_IntegrationTicks = 0;
    uint64_t m_PerformTicks = 0;
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// Ticks of the high-resolution clock as whole milliseconds, rounded.
int32_t TicksToRoundedMilliseconds(uint64_t ticks);

class PreloadManager
{
public:
    // Flags of one integration step.
    enum StepFlags : int32_t
    {
        // Do not start the thread; finish the current operation whatever its activation says.
        kStepStopping = 1,
        // Finish the current operation whatever its activation says.
        kStepWaitingForAll = 2,
    };

    static constexpr int32_t kThreadPriority = 1;
    static constexpr int32_t kWaitingPriority = 4;
    static constexpr int32_t kWaitingStepBudgetMs = 16;
    static constexpr uint64_t kThreadTempStackSize = 256 * 1024;

    PreloadManager();
    // Stops the thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference; the thread is started by the next integration step.
    void AddToQueue(PreloadManagerOperation* operation);
    // The per-frame entry (main thread).
    void UpdatePreloading();
    // Integrates at most one operation; true when one was completed.
    bool UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs);
    // Runs integration steps until nothing is queued or integrating.
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // Drains and joins the thread; operations never taken are discarded (cleanup run, callback
    // not called).
    void Stop();

    // The per-frame budget of the loading thread's priority.
    static int32_t GetIntegrationBudgetMs(int32_t threadPriority);
    Thread& GetThread() { return m_Thread; }

private:
    static void* ThreadMain(void* manager);
    void RunLoadingThread();
    void StartThreadIfNeeded(int32_t flags);
    // The queued operation of the largest priority, the earliest among equals, moved to the
    // integration list; null when none.
    PreloadManagerOperation* TakeNextOperation();
    void DiscardQueued();
    // Waits (in real time) until the loading thread has done its part of the first operation, or
    // nothing is queued: on the virtual clock its pace must not decide the frame a load comes in.
    void WaitForLoadingThreadPart();

    Thread m_Thread;
    PlatformSemaphore m_QueueSemaphore;
    PlatformSemaphore m_IntegrationDoneSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_QueuedOperations;
    dynamic_array<PreloadManagerOperation*> m_IntegratingOperations;
};

// The process's manager, created on first use. Main thread.
PreloadManager& GetPreloadManager();
// Stops and deletes it; a later GetPreloadManager creates a new one.
void ReleasePreloadManager();

// The player-loop step "EarlyUpdate/UpdatePreloading".
void UpdatePreloadingStep();

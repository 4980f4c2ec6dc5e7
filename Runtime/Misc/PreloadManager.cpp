/*
 * Moves each operation from the queue through the loading thread to completion on the main thread.
 * AddToQueue signals m_QueueSemaphore once per operation; the loading thread wakes, moves one
 * operation to the integration list and performs it, and UpdatePreloadingSingleStep finishes the
 * front entry and drops the queue's reference. m_QueueMutex guards both lists but is not held
 * while an operation performs or integrates. A second semaphore lets an operation hold the loading
 * thread until its main-thread part is done.
 */
#include "Runtime/Misc/PreloadManager.h"

#include <climits>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/LoadOperation.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
ProfilerMarker s_UpdatePreloadingMarker(kProfilerCategoryPlayerLoop, "Loading.UpdatePreloading");

PreloadManager* s_PreloadManager = nullptr;

float TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<float>(static_cast<double>(ticks) * GetTimebaseRatio() / 1000000.0);
}
}

int32_t TicksToRoundedMilliseconds(uint64_t ticks)
{
    // Adding 0.5 before the truncating cast rounds to nearest: 2.4 ms gives 2 and 2.5 ms gives 3.
    return static_cast<int32_t>(static_cast<double>(ticks) * GetTimebaseRatio() / 1000000.0 + 0.5);
}

// ---------------------------------------------------------------------------------------------
// Operations

PreloadManagerOperation::PreloadManagerOperation(MemLabelId label)
    : AsyncOperation(label)
{
}

void PreloadManagerOperation::AdvanceState(uint32_t state)
{
    // The state must step from 0 to 1 to 2; skipping or repeating a step trips the assertion.
    VZ_ASSERT(state == m_State.load() + 1, "An operation's state only advances by one");
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_State.store(state, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------------------------
// The queue and the loading thread

PreloadManager::PreloadManager()
    : m_QueuedOperations(kMemDynamicArray)
    , m_IntegratingOperations(kMemDynamicArray)
{
    m_Thread.SetName("Loading.PreloadManager");
    m_Thread.SetPriority(kThreadPriority);
    m_QueueSemaphore.Create();
    m_IntegrationDoneSemaphore.Create();
}

PreloadManager::~PreloadManager()
{
    Stop();
}

int32_t PreloadManager::GetIntegrationBudgetMs(int32_t threadPriority)
{
    switch (threadPriority)
    {
        case 0: return 2;
        case 2: return 10;
        case 4: return 50;
        // The manager's normal priority, kThreadPriority (1), lands here and gets 4 ms.
        default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    MutexAutoLock lock(m_QueueMutex);
    // This reference is given back when the operation completes or by DiscardQueued.
    operation->Retain();
    m_QueuedOperations.push_back(operation);
    m_QueueSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    MutexAutoLock lock(m_QueueMutex);
    return !m_QueuedOperations.empty() || !m_IntegratingOperations.empty();
}

void PreloadManager::StartThreadIfNeeded(int32_t flags)
{
    // While stopping, a thread that has ended must stay ended, or Stop would never see it finish.
    if (m_Thread.IsRunning() || (flags & kStepStopping) != 0)
        return;
    {
        MutexAutoLock lock(m_QueueMutex);
        if (m_QueuedOperations.empty())
            return;
    }
    // Still holding the handle of a thread that ended: join it before starting over.
    if (m_Thread.GetPlatformThread().HasHandle())
        m_Thread.WaitForExit(false);
    // A missing or negative setting is passed to Run as 0.
    const int32_t stackSize = BootConfig::Parameter<int32_t>("preload-manager-thread-stack-size", 0)[0];
    m_Thread.SetTempStackSize(kThreadTempStackSize);
    m_Thread.Run(&PreloadManager::ThreadMain, this, stackSize > 0 ? static_cast<uint64_t>(stackSize) : 0, 1);
}

void* PreloadManager::ThreadMain(void* manager)
{
    static_cast<PreloadManager*>(manager)->RunLoadingThread();
    return nullptr;
}

PreloadManagerOperation* PreloadManager::TakeNextOperation()
{
    MutexAutoLock lock(m_QueueMutex);
    if (m_QueuedOperations.empty())
        return nullptr;
    size_t best = 0;
    int32_t bestPriority = m_QueuedOperations[0]->GetPriority();
    for (size_t i = 1; i < m_QueuedOperations.size(); ++i)
    {
        const int32_t priority = m_QueuedOperations[i]->GetPriority();
        // Strictly greater, so the earliest of equals wins: priorities 1, 5, 5 pick index 1.
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_QueuedOperations[best];
    m_QueuedOperations.erase(m_QueuedOperations.begin() + best);
    // Added under the same lock as the removal, so IsLoadingOrQueued cannot find the operation in
    // neither list. It is still in state kQueued here, as Perform has not run.
    m_IntegratingOperations.push_back(operation);
    return operation;
}

void PreloadManager::RunLoadingThread()
{
    ManagedThreadScope threadScope;
    for (;;)
    {
        m_QueueSemaphore.WaitForSignal(-1);
        ManagedTempMemScope tempScope;
        GlobalCallbacks::Get().loadingThreadTick.Invoke();
        // Checked before taking work, so a quit request leaves the remaining queue for
        // DiscardQueued.
        if (m_Thread.IsQuitSignaled())
            break;
        if (PreloadManagerOperation* operation = TakeNextOperation())
        {
            operation->m_PerformStartTicks = GetHighResolutionTicks();
            operation->Perform();
            operation->m_PerformTicks = GetHighResolutionTicks() - operation->m_PerformStartTicks;
            // Asked before the state advances, since afterwards the main thread may complete and
            // release the operation.
            const bool canContinue = operation->CanContinueLoadingAfterPerform();
            // From here on the main thread owns the operation.
            operation->AdvanceState(PreloadManagerOperation::kPerformed);
            if (!canContinue)
                m_IntegrationDoneSemaphore.WaitForSignal(-1);
        }
        GetMemoryManager().ThreadTempAllocFrameMaintenance();
    }
}

bool PreloadManager::UpdatePreloadingSingleStep(int32_t flags, int32_t budgetMs)
{
    StartThreadIfNeeded(flags);
    ApplyAsyncUploadSettings();

    PreloadManagerOperation* operation = nullptr;
    {
        MutexAutoLock lock(m_QueueMutex);
        if (m_IntegratingOperations.empty())
            return false;
        // The front entry may still be performing on the loading thread, so its time slices can
        // run before Perform has returned.
        operation = m_IntegratingOperations[0];
    }
    // Read before the slice: entries the loading thread queues after it may still be waiting.
    const uint32_t state = operation->GetState();

    const uint64_t sliceStart = GetHighResolutionTicks();
    const bool sliced = operation->IntegrateTimeSliced(budgetMs);
    operation->m_IntegrationTicks += GetHighResolutionTicks() - sliceStart;
    if (!sliced)
        return false;
    // Any nonzero flag overrides a withheld scene activation; otherwise such an operation stays
    // first in line and blocks those behind it.
    if (state != PreloadManagerOperation::kPerformed || !(operation->GetAllowSceneActivation() || flags != 0))
        return false;

    const uint64_t finishStart = GetHighResolutionTicks();
    {
        MutexAutoLock lock(m_QueueMutex);
        // Still the same operation: the loading thread only appends to this list.
        m_IntegratingOperations.erase(m_IntegratingOperations.begin());
    }
    operation->IntegrateMainThread();
    const uint64_t integrateTicks = GetHighResolutionTicks() - finishStart;
    // Pairs with the wait in RunLoadingThread. The operation must give the same answer in both
    // places, or the thread stays blocked or a spare signal lets a later wait through.
    if (!operation->CanContinueLoadingAfterPerform())
        m_IntegrationDoneSemaphore.Signal();
    operation->ReportTimings(TicksToMilliseconds(operation->m_PerformTicks),
                             TicksToMilliseconds(integrateTicks),
                             TicksToMilliseconds(operation->m_IntegrationTicks),
                             TicksToMilliseconds(GetHighResolutionTicks() - operation->m_PerformStartTicks));
    // Advanced before the completion event, so its handlers see IsDone() return true.
    operation->AdvanceState(PreloadManagerOperation::kCompleted);
    operation->InvokeCompletionEvent();
    // May destroy the operation, so nothing touches it after this.
    operation->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    s_UpdatePreloadingMarker.BeginSample();
    // Asked under the mutex, waited for after it: the loading thread needs the mutex to take
    // the next operation.
    bool mustComplete = false;
    {
        MutexAutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_QueuedOperations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegratingOperations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        s_UpdatePreloadingMarker.EndSample();
        return;
    }

    if (IsEngineClockVirtual())
        WaitForLoadingThreadPart();
    const int32_t budget = GetIntegrationBudgetMs(m_Thread.GetPriority());
    const uint64_t start = GetEngineClockTicks();
    int32_t remaining = budget;
    // At least one step runs per frame. With a budget of 4 ms, an operation that took 3 leaves 1
    // for the next step, while one that took 5 leaves -1 and ends the loop. A step that completes
    // nothing also ends it.
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        remaining = budget - TicksToRoundedMilliseconds(GetEngineClockTicks() - start);
        if (remaining <= 0)
            break;
    }
    GlobalCallbacks::preloadActivityChanged.Invoke(false);
    s_UpdatePreloadingMarker.EndSample();
}

void PreloadManager::WaitForLoadingThreadPart()
{
    // Without a running thread a queued operation would never be performed and the loop below
    // would not end.
    StartThreadIfNeeded(0);
    for (;;)
    {
        {
            MutexAutoLock lock(m_QueueMutex);
            if (m_IntegratingOperations.empty() && m_QueuedOperations.empty())
                return;
            if (!m_IntegratingOperations.empty() && m_IntegratingOperations[0]->GetState() != PreloadManagerOperation::kQueued)
                return;
        }
        Thread::Sleep(0.001);
    }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // Saved because the priority also selects the frame budget: left at kWaitingPriority, later
    // frames would get 50 ms instead of 4.
    const int32_t priority = m_Thread.GetPriority();
    m_Thread.SetPriority(kWaitingPriority);
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kStepWaitingForAll, kWaitingStepBudgetMs);
        Thread::Sleep(0.01);
        Thread::Sleep(0.001);
        GlobalCallbacks::preloadActivityChanged.Invoke(IsLoadingOrQueued());
    }
    m_Thread.SetPriority(priority);
}

void PreloadManager::Stop()
{
    // Quit is requested before the semaphore is signalled, so a thread woken by that signal finds
    // the request and leaves its loop.
    m_Thread.SignalQuit();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_QueueSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            MutexAutoLock lock(m_QueueMutex);
            integrating = !m_IntegratingOperations.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Steps continue while the thread runs because it may be waiting for an operation's
        // main-thread part, which only a step here can release.
        UpdatePreloadingSingleStep(kStepStopping, INT_MAX);
        Thread::Sleep(0.01);
    }
    if (m_Thread.GetPlatformThread().HasHandle())
        m_Thread.WaitForExit(true);
    // Back to a count of 0: the signals of discarded operations and of the quit request.
    while (m_QueueSemaphore.WaitForSignal(0))
    {
    }
    // Runs after the thread has been joined, so no operation can be taken while the queue is
    // emptied.
    DiscardQueued();
}

void PreloadManager::DiscardQueued()
{
    MutexAutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_QueuedOperations)
    {
        // Cancelled before the release, so that letting go of the operation does not call back
        // into its requester.
        operation->CancelCompletionCallback();
        operation->Release();
    }
    m_QueuedOperations.clear();
    m_QueuedOperations.shrink_to_fit();
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = VZ_NEW(PreloadManager, kMemNewDelete)();
    return *s_PreloadManager;
}

void ReleasePreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    // The pointer is cleared only after the destructor's Stop, so an operation finishing during it
    // still gets this manager from GetPreloadManager, not a new one.
    VZ_DELETE(s_PreloadManager, kMemNewDelete);
    s_PreloadManager = nullptr;
}

void UpdatePreloadingStep()
{
    GetPreloadManager().UpdatePreloading();
}

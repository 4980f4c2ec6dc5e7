#pragma once
// The POSIX side of a Thread: its handle, the scheduling priority read back after creation and
// the processor number (accepted, without effect here).
//
// Threads are never created with real-time scheduling: a thread started with stack size 0 gets
// the default attributes, so it runs under the default policy, whose priority range clamps every
// table value. The engine priorities and their table stay as data, and a process that runs under
// a real-time policy itself (inherited by its threads) gets the table's values.
#include <pthread.h>
#include <atomic>
#include <cstdint>

class Thread;

// Engine priority (0 to 5) to round-robin priority: 0 → 15, 1 → 20, 2 → 25, 3 → 25, 4 → 35, 5 → 45; others → 25.
int32_t ThreadPriorityToSchedulingPriority(int32_t priority);
// Granted round-robin priority back to the engine priority: 15 → 0, 20 → 1, 25 → 2, 35 → 4, 45 → 5;
// other values keep the current priority.
int32_t SchedulingPriorityToThreadPriority(int32_t schedulingPriority, int32_t currentPriority);

class PlatformThread
{
public:
    PlatformThread() = default;
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Starts the thread's start routine; false (with an error logged) when the system refused.
    bool Create(Thread* thread, uint64_t stackSize, int32_t processor);
    // Joins and clears the handle; a thread that was never started is not joined.
    void Join(Thread* thread);
    // Asks the system for the thread's priority and takes over the value it granted.
    void UpdatePriority(Thread* thread);

    bool HasHandle() const { return m_HasHandle.load(); }
    pthread_t GetHandle() const { return m_Handle; }
    int32_t GetSchedulingPriority() const { return m_SchedulingPriority; }
    int32_t GetProcessor() const { return m_Processor; }

private:
    pthread_t m_Handle{};
    // Set before the thread starts, so that its body may join or prioritise itself.
    std::atomic<bool> m_HasHandle{false};
    // Written by the creator after the start and by the thread when it changes its priority.
    std::atomic<int32_t> m_SchedulingPriority{0};
    int32_t m_Processor = -1;
};

/*
 * Runs an entry function on a system thread and tracks it with two separate facts: the running
 * flag and the handle. Run stores the entry, its data and the flags before it creates the thread,
 * and ThreadStartRoutine reads them on the new thread. The flag falls when the body returns, but
 * the handle stays until WaitForExit joins, and until then Run refuses to start again.
 */
#include "Runtime/Threads/Thread.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sched.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

Thread::Thread() = default;

Thread::~Thread()
{
    if (m_Thread.HasHandle())
        WaitForExit(true);
}

bool Thread::Run(EntryFunction entry, void* userData, uint64_t stackSize, int32_t processor)
{
    // A thread that was not joined yet still holds its handle; starting over it would lose it.
    VZ_CHECK_RETURN(!m_Thread.HasHandle(), false, "Thread '%s' was started again before it was joined", m_Name.c_str());

    m_QuitRequested.store(false);
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before creation: a short body may clear the flag before Create returns, and a later
    // store would mark a finished thread as running.
    m_Running.store(true);
    if (m_Thread.Create(this, stackSize, processor))
        return true;
    m_Running.store(false);
    return false;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    m_Thread.Join(this);
    m_Running.store(false);
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true);
}

void Thread::SetPriority(int32_t priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

void* Thread::ThreadStartRoutine(void* data)
{
    Thread* thread = static_cast<Thread*>(data);
    GetMemoryManager().ThreadInitialize(thread->m_TempStackSize);

    if (!thread->m_Name.empty())
    {
        // One byte more than the limit, for the terminator; Linux refuses a longer name instead of
        // cutting it.
        char systemName[kMaxSystemNameLength + 1];
        const size_t length = std::min(thread->m_Name.size(), kMaxSystemNameLength);
        memcpy(systemName, thread->m_Name.c_str(), length);
        systemName[length] = 0;
        pthread_setname_np(pthread_self(), systemName);
    }

    void* result = thread->m_EntryPoint(thread->m_UserData);
    thread->m_Running.store(false);

    GetMemoryManager().ThreadCleanup();
    return result;
}

timespec Thread::GetSleepInterval(double seconds)
{
    timespec interval{};
    // Written as a negation so that NaN gives a zero interval too, like zero and negative times.
    if (!(seconds > 0.0))
        return interval;
    const double whole = std::floor(seconds);
    interval.tv_sec = static_cast<time_t>(whole);
    // For 1.0000015 the fraction is 1.5 microseconds, cut to 1 and stored as 1000 nanoseconds.
    interval.tv_nsec = static_cast<long>((seconds - whole) * 1e6) * 1000L;
    return interval;
}

void Thread::Sleep(double seconds)
{
    timespec remaining = GetSleepInterval(seconds);
    // An interrupted nanosleep writes back the time left, so the loop sleeps the rest and not the
    // whole interval again.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

void Thread::YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void Thread::Yield()
{
    sched_yield();
}

#pragma once
// A named engine thread: started with an entry function, a priority and the size of its
// temporary-allocation stack, asked to quit by a polled flag, joined, and startable again.
#include <atomic>
#include <cstdint>
#include <ctime>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/PlatformThread.h"

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    static constexpr int32_t kNormalPriority = 2;
    static constexpr uint64_t kDefaultTempStackSize = 65536;
    // The system keeps names up to this many bytes; the engine keeps the full name.
    static constexpr size_t kMaxSystemNameLength = 15;

    Thread();
    // A thread still running is asked to quit and joined first, so it never outlives its object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts entry(userData) on a new thread; stack size 0 is the system default. False when the
    // thread could not be created (reported as an error) or this object's thread was not joined yet.
    bool Run(EntryFunction entry, void* userData, uint64_t stackSize = 0, int32_t processor = -1);
    // Joins the thread; with signalQuit, asks it to quit first.
    void WaitForExit(bool signalQuit = false);
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }

    void SetPriority(int32_t priority);
    int32_t GetPriority() const { return m_Priority; }
    void SetName(const char* name) { m_Name = name; }
    const core::string& GetName() const { return m_Name; }
    void SetTempStackSize(uint64_t size) { m_TempStackSize = size; }
    uint64_t GetTempStackSize() const { return m_TempStackSize; }
    const PlatformThread& GetPlatformThread() const { return m_Thread; }

    // Sleeps floor(seconds) seconds and the fraction truncated to whole microseconds.
    static void Sleep(double seconds);
    static timespec GetSleepInterval(double seconds);
    // The processor's spin-wait hint.
    static void YieldProcessor();
    // Gives the processor to another thread.
    static void Yield();

private:
    friend class PlatformThread;
    static void* ThreadStartRoutine(void* thread);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    // Published with full barriers (sequentially consistent) and polled.
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    // Set by the thread itself while its creator may still apply the priority it started with.
    std::atomic<int32_t> m_Priority{kNormalPriority};
    uint64_t m_TempStackSize = kDefaultTempStackSize;
    core::string m_Name{kMemThread};
};

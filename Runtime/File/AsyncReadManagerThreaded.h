#pragma once
// Reads byte ranges of files on one worker thread, "Loading.AsyncRead", so that loaders can ask
// for data and continue; a synchronous path serves the same commands on the caller's thread.
// Both keep files open between reads in their own open-file cache.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/File/OpenFileCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AsyncReadRange
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};

// Owned by the requester, which keeps it alive until its status is no longer pending or its
// callback has run.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kCompleted = 0,
        kPending = 1,
        kFailed = 2,
    };
    typedef void (*Callback)(AsyncReadCommand& command, int32_t status);

    core::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int32_t> status{kCompleted};
    int32_t cancelled = 0;
    // With a non-zero count these ranges are read in order instead of buffer, offset and size.
    AsyncReadRange* ranges = nullptr;
    uint32_t rangeCount = 0;
    // Called with the final status; without one the status is stored in the command.
    Callback callback = nullptr;
    void* userData = nullptr;
    // Non-zero: served before every command of priority 0.
    int32_t priority = 0;
};

class AsyncReadManagerThreaded
{
public:
    explicit AsyncReadManagerThreaded(MemLabelId label);
    // Stops the worker first.
    ~AsyncReadManagerThreaded();

    bool Start();
    // The worker serves what it finds queued and ends; commands still queued after that fail.
    void Stop();
    bool IsRunning() const { return m_Running.load(); }

    // Marks the command pending and queues it; a command given to a stopped manager fails at once.
    void Request(AsyncReadCommand& command);
    // Serves the command on the calling thread (ranges and the cancelled flag are not looked at).
    void SyncRead(AsyncReadCommand& command);
    // Closes the path in both caches, so that the file may be replaced or deleted.
    void CloseCachedFiles(core::string_ref path);
    const Thread& GetThread() const { return m_Worker; }
    // The callback with the status, or without one the status stored in the command.
    static void Deliver(AsyncReadCommand& command, int32_t status);

private:
    static void* WorkerEntry(void* manager);
    void WorkerLoop();
    void Serve(AsyncReadCommand& command);
    void FailQueued();

    MemLabelId m_Label;
    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_QueueMutex;
    Thread m_Worker;
    PlatformSemaphore m_WakeUp;
    OpenFileCache m_WorkerCache;
    Mutex m_WorkerCacheMutex;
    OpenFileCache m_DirectCache;
    Mutex m_DirectCacheMutex;
    std::atomic<bool> m_Running{false};
};

// The process's manager, created by engine start-up and destroyed at player shutdown.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManagerThreaded* GetAsyncReadManager();
void RequestAsyncRead(AsyncReadCommand& command);
void ReadSync(AsyncReadCommand& command);
void ForceCloseFile(core::string_ref path);

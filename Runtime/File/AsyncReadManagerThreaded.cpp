/*
 * Serves file reads through a queue drained by one worker thread, or directly on the caller's
 * thread. Request queues a command pointer and signals the semaphore; WorkerLoop sorts queued
 * commands by priority, Serve reads, and Deliver reports the result. The queue and the two
 * open-file caches each have their own mutex, so queueing never waits for a read. Free functions
 * at the end work on a single global manager, which exists between CreateAsyncReadManager and
 * DestroyAsyncReadManager.
 */
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
AsyncReadManagerThreaded* g_AsyncReadManager = nullptr;
}

AsyncReadManagerThreaded::AsyncReadManagerThreaded(MemLabelId label)
    : m_Label(label)
    , m_Queue(label)
    , m_WorkerCache(label)
    , m_DirectCache(label)
{
    m_Queue.reserve(16);
    // The semaphore exists before any worker can wait on it; the thread itself is launched only by
    // Start.
    m_WakeUp.Create();
    m_Worker.SetName("Loading.AsyncRead");
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // The worker waits on the semaphore, so it must have ended before the semaphore is destroyed.
    Stop();
    m_WakeUp.Destroy();
}

bool AsyncReadManagerThreaded::Start()
{
    if (m_Running.load())
        return true;
    m_Running.store(true);
    if (!m_Worker.Run(WorkerEntry, this, 0, -1))
    {
        // Rolled back so that later requests fail at once instead of queueing for a worker that
        // does not exist.
        m_Running.store(false);
        return false;
    }
    return true;
}

void AsyncReadManagerThreaded::Stop()
{
    // The exchange lets only one caller shut the worker down. The quit flag is set before the
    // signal, so a worker woken from its wait drains its lists and then sees the flag.
    if (m_Running.exchange(false))
    {
        m_Worker.SignalQuit();
        m_WakeUp.Signal();
        m_Worker.WaitForExit();
    }
    // Requesters that wait for these would otherwise wait for ever.
    FailQueued();
    {
        MutexAutoLock lock(m_WorkerCacheMutex);
        m_WorkerCache.CloseAll();
    }
    MutexAutoLock lock(m_DirectCacheMutex);
    m_DirectCache.CloseAll();
}

void AsyncReadManagerThreaded::FailQueued()
{
    dynamic_array<AsyncReadCommand*> left(m_Label);
    {
        MutexAutoLock lock(m_QueueMutex);
        // The queue is emptied under the lock but delivered after it, because a callback may call
        // Request, which takes the same mutex.
        left.swap(m_Queue);
    }
    for (AsyncReadCommand* command : left)
        Deliver(*command, AsyncReadCommand::kFailed);
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand& command)
{
    {
        MutexAutoLock lock(m_QueueMutex);
        command.status.store(AsyncReadCommand::kPending);
        // Checked under the queue lock: a command that gets in before FailQueued takes this lock
        // is swept up by it, and one that comes later sees the manager stopped. Neither is left
        // pending.
        if (m_Running.load())
        {
            m_Queue.push_back(&command);
            m_WakeUp.Signal();
            return;
        }
    }
    Deliver(command, AsyncReadCommand::kFailed);
}

void* AsyncReadManagerThreaded::WorkerEntry(void* manager)
{
    static_cast<AsyncReadManagerThreaded*>(manager)->WorkerLoop();
    return nullptr;
}

void AsyncReadManagerThreaded::WorkerLoop()
{
    dynamic_array<AsyncReadCommand*> high(kMemFile);
    dynamic_array<AsyncReadCommand*> normal(kMemFile);
    high.reserve(16);
    normal.reserve(16);
    while (!m_Worker.IsQuitSignaled())
    {
        m_WakeUp.WaitForSignal(-1);
        for (;;)
        {
            {
                // The queue is collected again before each command, so a priority command arriving
                // during a read goes ahead of normal ones already waiting. With 1 to 10 in normal
                // and 11 in high, 11 is served next.
                MutexAutoLock lock(m_QueueMutex);
                for (AsyncReadCommand* command : m_Queue)
                    (command->priority != 0 ? high : normal).push_back(command);
                m_Queue.clear();
            }
            // Commands in these local lists are out of FailQueued's reach, so the loop leaves only
            // when both are empty.
            if (high.empty() && normal.empty())
                break;
            dynamic_array<AsyncReadCommand*>& list = high.empty() ? normal : high;
            AsyncReadCommand* command = list[0];
            // Taking from the front keeps arrival order within each priority.
            list.erase(list.begin());
            Serve(*command);
        }
    }
}

void AsyncReadManagerThreaded::Serve(AsyncReadCommand& command)
{
    int32_t status = AsyncReadCommand::kFailed;
    // The flag is looked at once, before the file is opened; setting it later does not stop the
    // read.
    if (command.cancelled == 0)
    {
        MutexAutoLock lock(m_WorkerCacheMutex);
        if (File* file = m_WorkerCache.OpenFile(command.path))
        {
            bool complete = true;
            if (command.rangeCount > 0)
            {
                for (uint32_t i = 0; i < command.rangeCount && complete; ++i)
                {
                    const AsyncReadRange& range = command.ranges[i];
                    // A short read ends the loop and fails the whole command, though buffers of
                    // earlier ranges stay filled.
                    complete = file->Read(range.offset, range.buffer, range.size) == range.size;
                }
            }
            else
                complete = file->Read(command.offset, command.buffer, command.size) == command.size;
            status = complete ? AsyncReadCommand::kCompleted : AsyncReadCommand::kFailed;
        }
    }
    Deliver(command, status);
}

void AsyncReadManagerThreaded::Deliver(AsyncReadCommand& command, int32_t status)
{
    // With a callback the stored status is left alone, so it stays pending after Request. The
    // command is not touched after either branch, since its owner may then free it.
    if (command.callback != nullptr)
        command.callback(command, status);
    else
        command.status.store(status);
}

void AsyncReadManagerThreaded::SyncRead(AsyncReadCommand& command)
{
    // The direct cache has its own mutex, so this read does not wait for one the worker has in
    // progress. It needs no running worker.
    MutexAutoLock lock(m_DirectCacheMutex);
    int32_t status = AsyncReadCommand::kFailed;
    if (File* file = m_DirectCache.OpenFile(command.path))
        status = file->Read(command.offset, command.buffer, command.size) == command.size ? AsyncReadCommand::kCompleted : AsyncReadCommand::kFailed;
    Deliver(command, status);
}

void AsyncReadManagerThreaded::CloseCachedFiles(core::string_ref path)
{
    {
        // Serve holds this mutex while reading, so the close waits for a read in progress. A
        // command still queued for the path opens the file again when served.
        MutexAutoLock lock(m_WorkerCacheMutex);
        m_WorkerCache.CloseFile(path);
    }
    MutexAutoLock lock(m_DirectCacheMutex);
    m_DirectCache.CloseFile(path);
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager != nullptr)
        return;
    void* memory = NewWithLabel(sizeof(AsyncReadManagerThreaded), kMemFile, alignof(AsyncReadManagerThreaded), VZ_SOURCE_UNIT, 182);
    g_AsyncReadManager = new (memory) AsyncReadManagerThreaded(kMemFile);
    g_AsyncReadManager->Start();
}

void DestroyAsyncReadManager()
{
    AsyncReadManagerThreaded* manager = g_AsyncReadManager;
    // Cleared before deletion, so that RequestAsyncRead calls made from callbacks during shutdown
    // fail at once instead of reaching the dying manager.
    g_AsyncReadManager = nullptr;
    VZ_DELETE(manager, kMemFile);
}

AsyncReadManagerThreaded* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}

void RequestAsyncRead(AsyncReadCommand& command)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->Request(command);
    else
        AsyncReadManagerThreaded::Deliver(command, AsyncReadCommand::kFailed);
}

void ReadSync(AsyncReadCommand& command)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->SyncRead(command);
}

void ForceCloseFile(core::string_ref path)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->CloseCachedFiles(path);
}

/*
 * Runs queued operations on detached worker threads that start on demand and end after a spell
 * without work. AddOperation queues the work and wakes or starts a worker; RunWorker takes
 * operations from the front and runs them outside the lock. The shared State carries the queue,
 * the counters and the condition variables, and each worker holds a reference to it, so it can
 * outlive the OperationQueue.
 */
#include "Platform/URLSession/OperationQueue.h"
#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// How long a worker without work waits before it ends.
constexpr auto kIdleWorkerLifetime = std::chrono::seconds(10);
// Set by a worker before each operation; null on threads that are not workers.
thread_local OperationQueue* t_CurrentQueue = nullptr;
}

struct OperationQueue::State
{
    std::string name;
    OperationQueue* owner = nullptr;
    std::mutex mutex;
    std::condition_variable workAdded;
    std::condition_variable allDone;
    std::deque<std::function<void()>> pending;
    size_t workers = 0;
    // Workers waiting for work; they are also counted in workers.
    size_t idleWorkers = 0;
    size_t running = 0;
    bool stopping = false;
};

namespace
{
void RunWorker(const std::shared_ptr<OperationQueue::State>& state);
}

OperationQueue::OperationQueue(std::string name)
    : m_State(std::make_shared<State>())
{
    m_State->name = std::move(name);
    m_State->owner = this;
}

OperationQueue::~OperationQueue()
{
    // Dropped by one of its own operations (the last owner let go there): the workers finish
    // what is queued and end on their own.
    if (Current() == this)
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->owner = nullptr;
        m_State->stopping = true;
        m_State->workAdded.notify_all();
        // The rest of the running operation must not get the destroyed queue from Current.
        t_CurrentQueue = nullptr;
        return;
    }
    WaitUntilAllOperationsAreFinished();
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->stopping = true;
    m_State->workAdded.notify_all();
    // Detached threads cannot be joined, so the worker count reaching 0 stands in for a join.
    m_State->allDone.wait(lock, [&] { return m_State->workers == 0; });
}

const std::string& OperationQueue::GetName() const
{
    return m_State->name;
}

bool OperationQueue::AddOperation(std::function<void()> operation)
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    m_State->pending.push_back(std::move(operation));
    // Pending includes the new operation. With one idle worker and two pending, that worker is
    // already spoken for, so another starts. At the thread limit the operation just waits its
    // turn.
    if (m_State->idleWorkers >= m_State->pending.size() || m_State->workers >= kMaxThreads)
    {
        m_State->workAdded.notify_one();
        return true;
    }
    // Counted under the lock before the thread runs, so the destructor cannot miss a worker that
    // is still starting.
    ++m_State->workers;
    try
    {
        std::thread(RunWorker, m_State).detach();
    }
    catch (const std::system_error& error)
    {
        --m_State->workers;
        std::fprintf(stderr, "OperationQueue %s: cannot start a worker thread: %s\n", m_State->name.c_str(), error.what());
        // With no worker left nobody would run the operation, so it is taken back; the lock was
        // held throughout, so it is still the last one. Otherwise an existing worker will reach
        // it.
        if (m_State->workers == 0)
        {
            m_State->pending.pop_back();
            return false;
        }
    }
    return true;
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    // Running operations have already left pending, so both are checked. An operation must not
    // call this on its own queue: it would wait for itself.
    m_State->allDone.wait(lock, [&] { return m_State->pending.empty() && m_State->running == 0; });
}

OperationQueue* OperationQueue::Current()
{
    return t_CurrentQueue;
}

namespace
{
void RunWorker(const std::shared_ptr<OperationQueue::State>& state)
{
    // Linux limits thread names to 15 characters plus the terminator and rejects longer ones.
    pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;)
    {
        if (state->pending.empty())
        {
            ++state->idleWorkers;
            const bool woken = state->workAdded.wait_for(lock, kIdleWorkerLifetime, [&] { return !state->pending.empty() || state->stopping; });
            --state->idleWorkers;
            // Ends on a timeout, or on stopping with nothing queued; stopping alone does not
            // discard pending work.
            if (!woken || state->pending.empty())
                break;
        }
        std::function<void()> operation = std::move(state->pending.front());
        state->pending.pop_front();
        ++state->running;
        t_CurrentQueue = state->owner;
        lock.unlock();
        operation();
        // Destroys the captures while unlocked, since their destructors may use the queue, and
        // before running drops, so waiters return only once the captures are gone.
        operation = nullptr;
        lock.lock();
        --state->running;
        if (state->pending.empty() && state->running == 0)
            state->allDone.notify_all();
    }
    --state->workers;
    // Wakes the destructor, which waits for the worker count to reach 0.
    state->allDone.notify_all();
}
}

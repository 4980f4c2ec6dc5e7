// The main run loop over the host clock: a block queue and one list of timed items (delayed calls
// are one-shot items with an owner, timers may repeat).
#include "Platform/UIKit/RunLoop.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>
#include "Platform/Host/Host.h"

namespace
{
struct TimedItem
{
    RunLoopTimerId id;
    const void* owner;
    double fireTime;
    double interval;
    // Creation order breaks ties between items due at the same time.
    uint64_t order;
    // The pass that last ran the item: an item runs at most once per pass.
    uint64_t lastPass;
    std::shared_ptr<RunLoopBlock> block;
};
}

struct RunLoop::State
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<RunLoopBlock> blocks;
    std::vector<TimedItem> items;
    RunLoopTimerId nextId = 1;
    uint64_t nextOrder = 0;
    uint64_t pass = 0;
    std::atomic<bool> stopped{false};
    RunLoopInputSource* source = nullptr;
    // The loop waits in the source's Wait: a change must wake it there too.
    bool waitingInSource = false;

    // Wakes a wait; the caller holds the mutex.
    void Notify()
    {
        wake.notify_all();
        if (waitingInSource)
            source->Wake();
    }

    RunLoopTimerId Add(const void* owner, double fireTime, double interval, RunLoopBlock block)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const RunLoopTimerId id = nextId++;
        items.push_back({id, owner, fireTime, interval, nextOrder++, 0, std::make_shared<RunLoopBlock>(std::move(block))});
        Notify();
        return id;
    }

    // The earliest item due at now that has not run in this pass, taken out (one-shot) or moved to
    // its next slot (repeating); null when none.
    std::shared_ptr<RunLoopBlock> TakeDue(double now, uint64_t thisPass)
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t best = items.size();
        for (size_t i = 0; i < items.size(); ++i)
        {
            const TimedItem& item = items[i];
            if (item.fireTime > now || item.lastPass == thisPass)
                continue;
            if (best == items.size() || item.fireTime < items[best].fireTime ||
                (item.fireTime == items[best].fireTime && item.order < items[best].order))
                best = i;
        }
        if (best == items.size())
            return nullptr;
        TimedItem& item = items[best];
        std::shared_ptr<RunLoopBlock> block = item.block;
        if (item.interval > 0.0)
        {
            // A timer that fell behind skips the slots it missed.
            const double missed = std::floor((now - item.fireTime) / item.interval);
            item.fireTime += item.interval * (missed + 1.0);
            item.lastPass = thisPass;
        }
        else
            items.erase(items.begin() + std::ptrdiff_t(best));
        return block;
    }

    double NextFireTime() const
    {
        double next = std::numeric_limits<double>::infinity();
        for (const TimedItem& item : items)
            next = std::min(next, item.fireTime);
        return next;
    }
};

RunLoop& RunLoop::Main()
{
    static RunLoop s_Main;
    return s_Main;
}

RunLoop::State& RunLoop::GetState() const
{
    // Never destroyed: objects destroyed at process exit (the application's delegate) still
    // cancel their delayed calls.
    static State* const s_State = new State;
    return *s_State;
}

double RunLoop::Now()
{
    return HostClockNow();
}

void RunLoop::Schedule(RunLoopBlock block)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.blocks.push_back(std::move(block));
    state.Notify();
}

void RunLoop::PerformAfterDelay(const void* owner, double delaySeconds, RunLoopBlock block)
{
    GetState().Add(owner, Now() + std::max(delaySeconds, 0.0), 0.0, std::move(block));
}

int RunLoop::CancelPerformRequests(const void* owner)
{
    if (owner == nullptr)
        return 0;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const size_t before = state.items.size();
    std::erase_if(state.items, [owner](const TimedItem& item) { return item.owner == owner; });
    return int(before - state.items.size());
}

int RunLoop::PendingPerformRequests(const void* owner) const
{
    if (owner == nullptr)
        return 0;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    int count = 0;
    for (const TimedItem& item : state.items)
        count += item.owner == owner ? 1 : 0;
    return count;
}

RunLoopTimerId RunLoop::AddTimer(double fireTime, double interval, RunLoopBlock block)
{
    return GetState().Add(nullptr, fireTime, interval, std::move(block));
}

bool RunLoop::SetTimerFireTime(RunLoopTimerId timer, double fireTime)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (TimedItem& item : state.items)
    {
        if (item.id == timer)
        {
            item.fireTime = fireTime;
            state.Notify();
            return true;
        }
    }
    return false;
}

bool RunLoop::RemoveTimer(RunLoopTimerId timer)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return std::erase_if(state.items, [timer](const TimedItem& item) { return item.id == timer; }) > 0;
}

bool RunLoop::AcceptInputOnce(double maxWaitSeconds)
{
    State& state = GetState();
    bool ran = false;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        uint64_t thisPass;
        size_t queued;
        RunLoopInputSource* source;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            thisPass = ++state.pass;
            source = state.source;
        }
        if (source != nullptr && source->Poll())
            ran = true;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            queued = state.blocks.size();
        }
        // Only the blocks queued before the pass: one that schedules itself runs once per pass.
        for (; queued > 0; --queued)
        {
            RunLoopBlock block;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                if (state.blocks.empty())
                    break;
                block = std::move(state.blocks.front());
                state.blocks.pop_front();
            }
            block();
            ran = true;
        }
        const double now = Now();
        while (std::shared_ptr<RunLoopBlock> block = state.TakeDue(now, thisPass))
        {
            (*block)();
            ran = true;
        }
        if (ran || attempt > 0)
            break;

        // Nothing ran: wait for the next due item or a new block, at most maxWaitSeconds.
        std::unique_lock<std::mutex> lock(state.mutex);
        if (!state.blocks.empty())
            continue;
        const double until = std::min(state.NextFireTime(), Now() + std::max(maxWaitSeconds, 0.0));
        if (HostGetClockKind() == HostClockKind::kVirtual)
        {
            if (std::isfinite(until))
                HostClockAdvanceTo(until);
            continue;
        }
        const double wait = std::min(until - Now(), 86400.0);
        if (wait <= 0.0)
            continue;
        if (source != nullptr)
        {
            // Blocks, timers and a stop from other threads end the source's wait through Wake.
            state.waitingInSource = true;
            lock.unlock();
            const bool handled = source->Wait(wait);
            lock.lock();
            state.waitingInSource = false;
            ran = ran || handled;
            continue;
        }
        // A timer moved or added while waiting wakes the wait too; the next pass sees it.
        state.wake.wait_for(lock, std::chrono::duration<double>(wait));
    }
    return ran;
}

bool RunLoop::RunUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    const bool timed = timeoutSeconds >= 0.0;
    const double deadline = Now() + timeoutSeconds;
    while (!done())
    {
        if (timed)
        {
            const double remaining = deadline - Now();
            if (remaining <= 0.0)
                return done();
            AcceptInputOnce(remaining);
        }
        else
        {
            if (!HasWork())
                return done();
            AcceptInputOnce(std::numeric_limits<double>::infinity());
        }
    }
    return true;
}

void RunLoop::Run()
{
    RunUntil([this] { return IsStopped(); });
}

void RunLoop::Stop()
{
    State& state = GetState();
    state.stopped.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.Notify();
}

bool RunLoop::IsStopped() const
{
    return GetState().stopped.load(std::memory_order_acquire);
}

bool RunLoop::HasWork() const
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.blocks.empty() || !state.items.empty();
}

void RunLoop::SetInputSource(RunLoopInputSource* source)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.source = source;
}

RunLoopInputSource* RunLoop::GetInputSource() const
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.source;
}

void RunLoop::Reset()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.blocks.clear();
    state.items.clear();
    state.stopped.store(false, std::memory_order_release);
}

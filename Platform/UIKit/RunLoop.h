#pragma once
// The main run loop: the one thread that runs the app's callbacks. Blocks scheduled onto it run
// first in, first out, after the callback that is running returns; delayed calls belong to an
// owner that can cancel them; timers fire on the host clock ("--host-clock=real|virtual"). With
// the virtual clock an idle loop moves the clock to the next due item instead of sleeping, so a
// headless run repeats exactly. Loops nest: a callback may run the loop again until a condition
// holds (a modal alert does). Scheduling is safe from any thread; running only on the main one.
#include <cstdint>
#include <functional>

using RunLoopBlock = std::function<void()>;

// The host's input source (the window host's events): polled at the start of every pass, and
// waited in instead of sleeping when the loop is idle on the real clock. With the virtual clock
// it is only polled. Poll and Wait run on the main thread; Wake may be called from any thread.
class RunLoopInputSource
{
public:
    virtual ~RunLoopInputSource() = default;
    // Handles the input that has arrived; whether any of it did something.
    virtual bool Poll() = 0;
    // Waits at most seconds for input or a Wake (it may return early), handling what came.
    virtual bool Wait(double seconds) = 0;
    // Ends a Wait in progress, or makes the next one return at once.
    virtual void Wake() = 0;
};
// A timer's handle; 0 is never a timer.
using RunLoopTimerId = uint64_t;

class RunLoop
{
public:
    // The process's main run loop.
    static RunLoop& Main();

    // The host clock's seconds since start-up, the time base of delays and timers.
    static double Now();

    // Runs the block after the current callback returns, after the blocks scheduled before it.
    void Schedule(RunLoopBlock block);

    // Runs the block once delaySeconds have passed on the host clock (0 or less: as soon as the
    // loop runs, after the blocks already due). owner may be null; it is never dereferenced.
    void PerformAfterDelay(const void* owner, double delaySeconds, RunLoopBlock block);
    // Drops every delayed call of the owner that has not started yet; returns how many.
    int CancelPerformRequests(const void* owner);
    // The number of delayed calls of the owner still waiting.
    int PendingPerformRequests(const void* owner) const;

    // A timer first due at fireTime (host-clock seconds) and, when interval > 0, every interval
    // after it; a repeating timer that falls behind fires once and is set to its next slot after
    // now. A one-shot timer is removed once it has fired.
    RunLoopTimerId AddTimer(double fireTime, double interval, RunLoopBlock block);
    // Moves a timer's next fire time; false when the timer does not exist.
    bool SetTimerFireTime(RunLoopTimerId timer, double fireTime);
    // Removes a timer, also from inside its own block; false when it did not exist.
    bool RemoveTimer(RunLoopTimerId timer);

    // Runs one pass: the input source's input, the blocks scheduled, then the delayed calls and
    // timers that are due. When none was run, waits for the next due item, a new block or input,
    // at most maxWaitSeconds (real clock: a sleep, or the input source's wait; virtual clock: the
    // clock moves on), and runs what became due. Returns whether anything ran.
    bool AcceptInputOnce(double maxWaitSeconds);
    // Runs passes until done() holds (checked before each pass) or, when timeoutSeconds >= 0,
    // the host clock has moved timeoutSeconds on; with nothing left to run at all and no
    // timeout, returns at once. Returns whether done() held.
    bool RunUntil(const std::function<bool()>& done, double timeoutSeconds = -1.0);

    // Runs until Stop is called (from a callback or another thread) or nothing is left to run.
    void Run();
    // Makes every running Run return after its current pass.
    void Stop();
    bool IsStopped() const;

    // Whether any block, delayed call or timer is waiting.
    bool HasWork() const;
    // Drops everything waiting and clears the stop (tests start from an empty loop); the input
    // source stays.
    void Reset();

    // Installs the input source (null: none); it must outlive its installation. Main thread,
    // between passes.
    void SetInputSource(RunLoopInputSource* source);
    RunLoopInputSource* GetInputSource() const;

private:
    RunLoop() = default;
    struct State;
    State& GetState() const;
};

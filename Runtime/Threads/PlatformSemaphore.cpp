#include "Runtime/Threads/PlatformSemaphore.h"
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "Runtime/Threads/CacheLine.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/Thread.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the futex word is the low half of the state");

namespace
{
// Sleeps while *word is 0, until woken or the absolute monotonic deadline (null: none) passes.
// False when the deadline passed.
bool FutexWait(uint32_t* word, const timespec* deadline)
{
    const long result = syscall(SYS_futex, word, FUTEX_WAIT_BITSET_PRIVATE, 0u, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    return !(result != 0 && errno == ETIMEDOUT);
}

void FutexWake(uint32_t* word, uint32_t count)
{
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, std::min<uint32_t>(count, 0x7FFFFFFFu), nullptr, nullptr, 0);
}
}

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    m_State.store(0, std::memory_order_relaxed);
    m_Created = true;
}

void PlatformSemaphore::Destroy()
{
    m_Created = false;
}

void PlatformSemaphore::SetSpinRange(uint32_t least, uint32_t most)
{
    m_LeastSpinNanoseconds = least;
    m_MostSpinNanoseconds = std::max(least, most);
    m_SpinNanoseconds.store(least, std::memory_order_relaxed);
}

bool PlatformSemaphore::TryTake(uint64_t role, uint64_t kept)
{
    uint64_t state = m_State.load(std::memory_order_relaxed);
    while (UnitsOf(state) > 0)
    {
        if (m_State.compare_exchange_weak(state, state - 1 - role + kept, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void PlatformSemaphore::StopSearching()
{
    // While other spinners are left, the next of them to take a unit wakes the sleepers for the
    // units beyond; only the last one to stop wakes them itself.
    const uint64_t state = m_State.fetch_sub(kSpinner, std::memory_order_relaxed) - kSpinner;
    if (SpinnersOf(state) == 0)
        WakeSleepersIfNeeded(kAllSleepers, 0);
}

bool PlatformSemaphore::Wait(int timeoutMilliseconds, bool spinSparingly, uint64_t held, uint64_t kept)
{
    if (TryTake(held, kept))
        return true;
    if (timeoutMilliseconds == 0)
        return false;

    // The deadline is taken first: the spin is part of the timeout, not added to it.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const uint64_t budget = GetSpinNanoseconds();
    const uint64_t timeout = timeoutMilliseconds < 0 ? budget : uint64_t(timeoutMilliseconds) * 1000000u;
    uint64_t spin = std::min(budget, timeout);
    if (timeoutMilliseconds > 0)
    {
        deadline.tv_sec += timeoutMilliseconds / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }

    // Spin as a registered spinner: signals leave their units to spinners first. The pause
    // between two looks at the word doubles up to a limit: each look pulls the line back from the
    // signalling thread, so with several spinners frequent looks slow its next signal down.
    // A searcher is a spinner already: the others are the spinners but itself.
    const uint32_t others =
        held != 0 ? SpinnersOf(m_State.load(std::memory_order_relaxed)) - 1 : SpinnersOf(m_State.fetch_add(kSpinner, std::memory_order_relaxed));
    if (others >= kSparingSpinners && spinSparingly)
        spin = 0;
    // Only a wait that spun the whole budget tells whether the budget was long enough.
    const bool adaptsSpin = spin == budget;
    const uint64_t start = GetHighResolutionTicks();
    uint32_t pauses = 1;
    for (;;)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (UnitsOf(m_State.load(std::memory_order_relaxed)) > 0 && TryTake(kSpinner, kept))
            {
                WakeSleepersIfNeeded(kAllSleepers, SpinnersOf(kept));
                return true;
            }
            for (uint32_t p = 0; p < pauses; ++p)
                Thread::YieldProcessor();
            pauses = std::min(pauses * 2, kMaxSpinPauses);
        }
        if (GetHighResolutionTicks() - start >= spin)
            break;
        // Once the pauses are at their longest, the spinner offers its processor to other ready
        // threads between two rounds: the signalling thread (or the thread that runs the work the
        // unit is for) may be waiting for this very processor. It stays registered meanwhile: the
        // yield returns at once when nobody else is ready, and leaving and joining again would be
        // two more writes to the word every signal needs.
        if (pauses == kMaxSpinPauses)
            Thread::Yield();
    }

    // From spinner to sleeper, unless a unit came meanwhile.
    uint64_t state = m_State.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint64_t next = UnitsOf(state) > 0 ? state - 1 - kSpinner + kept : state - kSpinner + kSleeper;
        if (m_State.compare_exchange_weak(state, next, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (UnitsOf(state) == 0)
                break;
            WakeSleepersIfNeeded(kAllSleepers, SpinnersOf(kept));
            return true;
        }
    }

    const timespec* until = timeoutMilliseconds < 0 ? nullptr : &deadline;
    for (;;)
    {
        // Returns at once when a unit arrived before the call: the word is no longer 0.
        const bool inTime = FutexWait(FutexWord(), until);
        if (TryTake(kSleeper, kept))
        {
            WakeSleepersIfNeeded(kAllSleepers, SpinnersOf(kept));
            if (adaptsSpin)
                AdaptSpin(start);
            return true;
        }
        if (!inTime)
        {
            state = m_State.load(std::memory_order_relaxed);
            for (;;)
            {
                const uint64_t next = UnitsOf(state) > 0 ? state - 1 - kSleeper + kept : state - kSleeper;
                if (!m_State.compare_exchange_weak(state, next, std::memory_order_acquire, std::memory_order_relaxed))
                    continue;
                if (UnitsOf(state) == 0)
                    return false;
                WakeSleepersIfNeeded(kAllSleepers, SpinnersOf(kept));
                return true;
            }
        }
    }
}

void PlatformSemaphore::Signal(int32_t count)
{
    if (count <= 0)
        return;
    // The word is read to compute the swap that follows: its line is asked for owned at once, so
    // that it comes over once from the spinning waiters, not shared and then again for the swap.
    PrefetchForWrite(&m_State);
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        const uint64_t units = std::min<uint64_t>(UnitsOf(state) + uint64_t(count), kMaxUnits);
        next = (state & ~kUnitMask) | units;
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_release, std::memory_order_relaxed));
    WakeAfterSignal(next);
}

int32_t PlatformSemaphore::SignalBounded(int32_t count, int32_t maximum)
{
    if (count <= 0)
        return 0;
    PrefetchForWrite(&m_State);
    uint64_t state = m_State.load(std::memory_order_relaxed);
    uint64_t next;
    uint32_t added;
    do
    {
        const uint64_t waiters = SpinnersOf(state) + SleepersOf(state);
        const uint64_t room = uint64_t(std::max(maximum, 0)) + waiters;
        const uint64_t units = UnitsOf(state);
        if (units >= room)
            return 0;
        added = uint32_t(std::min<uint64_t>(uint64_t(count), room - units));
        next = (state & ~kUnitMask) | std::min<uint64_t>(units + added, kMaxUnits);
    } while (!m_State.compare_exchange_weak(state, next, std::memory_order_release, std::memory_order_relaxed));
    WakeAfterSignal(next);
    return int32_t(added);
}

uint32_t PlatformSemaphore::NextSpinNanoseconds(uint32_t spin, uint64_t waited, uint32_t least, uint32_t most)
{
    if (waited >= most)
        return std::max(least, spin / 2);
    return std::max(spin, uint32_t(std::min<uint64_t>(most, waited + waited / 4)));
}

void PlatformSemaphore::AdaptSpin(uint64_t start)
{
    const uint32_t spin = GetSpinNanoseconds();
    const uint32_t next = NextSpinNanoseconds(spin, GetHighResolutionTicks() - start, m_LeastSpinNanoseconds, m_MostSpinNanoseconds);
    if (next != spin)
        m_SpinNanoseconds.store(next, std::memory_order_relaxed);
}

int32_t PlatformSemaphore::GetCount() const
{
    const uint64_t state = m_State.load(std::memory_order_relaxed);
    return int32_t(int64_t(UnitsOf(state)) - int64_t(SpinnersOf(state)) - int64_t(SleepersOf(state)));
}

void PlatformSemaphore::WakeAfterSignal(uint64_t next)
{
    // Waking a sleeping thread costs the waker a few microseconds each, so the signalling thread
    // wakes one sleeper, and none when a spinning waiter will take a unit within moments: the
    // first waiter to get a unit wakes the rest.
    if (SpinnersOf(next) == 0)
        WakeSleepersIfNeeded(1, 0);
}

void PlatformSemaphore::WakeSleepersIfNeeded(uint32_t most, uint32_t searchers)
{
    // Sleepers are woken for the units beyond the spinners, all in one call: a chain of single
    // wake-ups would add a wake-up latency per sleeper. A sleeper woken but not yet running still
    // counts as sleeping, so a later call may wake one that then finds no unit and sleeps again.
    const uint64_t state = m_State.load(std::memory_order_relaxed);
    const uint32_t units = UnitsOf(state);
    const uint32_t spinners = SpinnersOf(state) - searchers;
    const uint32_t sleepers = SleepersOf(state);
    if (sleepers != 0 && units > spinners)
        FutexWake(FutexWord(), std::min({most, sleepers, units - spinners}));
}

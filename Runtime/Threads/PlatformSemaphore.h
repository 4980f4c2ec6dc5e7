#pragma once
// A counting semaphore over one futex word. Created with count 0; a wait takes one unit, a
// signal adds units and wakes waiters for them.
// A waiter first spins for a while before it sleeps in the kernel, and a signal hands its units
// to spinning waiters before it wakes sleeping ones: a signal that follows soon after the wait (a
// worker handed its next job, a waiter whose group is about to complete) then costs neither side
// a system call. How long waiters spin follows how long their waits last: a waiter woken soon
// after it fell asleep would have done better to spin on, so the next ones spin longer; one that
// slept long spun in vain, so the next ones spin less. A spinner offers its processor to other
// ready threads every few microseconds, so that it never keeps the thread it waits for from
// running. The signalling thread wakes at most one sleeper; the first waiter to take a unit wakes
// the other sleepers the units are for, in one call.
#include <atomic>
#include <cstdint>

class PlatformSemaphore
{
public:
    // How long a waiter spins before it sleeps: at first and at least, and at most (the defaults
    // of SetSpinRange).
    static constexpr uint32_t kSpinNanoseconds = 50000;
    static constexpr uint32_t kMaxSpinNanoseconds = 500000;
    // The longest pause between two looks at the word while spinning, in processor spin hints.
    static constexpr uint32_t kMaxSpinPauses = 32;
    // The spinners beyond which a sparing waiter does not spin.
    static constexpr uint32_t kSparingSpinners = 2;

    PlatformSemaphore() = default;
    ~PlatformSemaphore() { Destroy(); }
    PlatformSemaphore(const PlatformSemaphore&) = delete;
    PlatformSemaphore& operator=(const PlatformSemaphore&) = delete;

    void Create();
    void Destroy();
    bool IsCreated() const { return m_Created; }
    // How long this semaphore's waiters spin before they sleep, at first and at least (least),
    // and at most (most). Set before the first wait.
    void SetSpinRange(uint32_t least, uint32_t most);

    // True when signalled, false when the timeout (milliseconds; negative waits for ever) ran out.
    // Timeouts are measured on the monotonic clock, so setting the wall clock does not affect them.
    // With spinSparingly the waiter spins only while fewer than kSparingSpinners others spin, else
    // it sleeps after one short look: for a waiter that is not expected to be needed soon, while
    // the spinners already take the next signals without a system call (two, so that one that has
    // lost its processor for a while does not leave the signals waiting for it).
    bool WaitForSignal(int timeoutMilliseconds = -1, bool spinSparingly = false) { return Wait(timeoutMilliseconds, spinSparingly, 0, 0); }
    // A wait (without timeout) for a thread that, once it has its unit, looks for the work the unit
    // is for and then waits again: it stays counted as a spinner meanwhile ("searching"), so a
    // signal in that window needs neither a system call nor a second thread. searching: the
    // caller is still searching since its last such wait. A searcher calls StopSearching before
    // it does anything but look for work and come back here (runs work, sleeps elsewhere, leaves).
    void WaitAndSearch(bool spinSparingly, bool searching) { Wait(-1, spinSparingly, searching ? kSpinner : 0, kSpinner); }
    // The caller no longer counts as a spinner. The last spinner to stop wakes sleepers for the
    // units left; while other spinners are left, the next of them to take a unit does.
    void StopSearching();
    // Adds count units (at most 2^31 - 1 are held).
    void Signal(int32_t count = 1);
    // Adds up to count units, but no more than leave maximum units beyond the threads waiting now
    // (spinning, searching or sleeping), whom the units are for first; returns the number added. One
    // compare-and-swap, so a bounded count needs no word of its own.
    int32_t SignalBounded(int32_t count, int32_t maximum);
    // Units held minus the threads waiting for one: negative while threads wait.
    int32_t GetCount() const;

    // How long the next waiter spins before it sleeps.
    uint32_t GetSpinNanoseconds() const { return m_SpinNanoseconds.load(std::memory_order_relaxed); }
    // The spin after a wait that slept and ended waited nanoseconds after it began: long enough
    // to have covered that wait (with a quarter to spare) when it was shorter than the longest
    // spin, else half the spin, within least..most.
    static uint32_t NextSpinNanoseconds(uint32_t spin, uint64_t waited, uint32_t least = kSpinNanoseconds, uint32_t most = kMaxSpinNanoseconds);

private:
    // The state word: units in the low 32 bits (the futex word sleepers wait on while it is 0),
    // then the number of spinning waiters and the number of sleeping ones, 16 bits each.
    static constexpr uint64_t kUnitMask = 0xFFFFFFFFu;
    static constexpr uint64_t kSpinner = uint64_t(1) << 32;
    static constexpr uint64_t kSleeper = uint64_t(1) << 48;
    static constexpr uint64_t kMaxUnits = 0x7FFFFFFFu;
    static uint32_t UnitsOf(uint64_t state) { return uint32_t(state & kUnitMask); }
    static uint32_t SpinnersOf(uint64_t state) { return uint32_t((state >> 32) & 0xFFFFu); }
    static uint32_t SleepersOf(uint64_t state) { return uint32_t(state >> 48); }

    // After a signal stored next: wakes the sleepers its units are for.
    void WakeAfterSignal(uint64_t next);
    // held: the caller's role (a spinner or sleeper bit, or 0) when it waits; kept: the role it
    // keeps once it has a unit (kSpinner for a searcher, only without timeout).
    bool Wait(int timeoutMilliseconds, bool spinSparingly, uint64_t held, uint64_t kept);
    // Takes a unit if there is one, also changing the caller's role from role to kept.
    bool TryTake(uint64_t role, uint64_t kept);
    // Wakes as many sleepers (at most most) as there are units that the spinners will not take;
    // searchers: the caller, a searcher that has just taken its unit, is not one of them (the
    // units there were then are for other work).
    static constexpr uint32_t kAllSleepers = 0xFFFFFFFFu;
    void WakeSleepersIfNeeded(uint32_t most, uint32_t searchers);
    uint32_t* FutexWord() { return reinterpret_cast<uint32_t*>(&m_State); }

    // Ends a wait that slept: adapts the spin to how long the wait lasted.
    void AdaptSpin(uint64_t start);

    std::atomic<uint64_t> m_State{0};
    // Beside the state word, whose line every wait reads anyway; written only after sleeps.
    std::atomic<uint32_t> m_SpinNanoseconds{kSpinNanoseconds};
    uint32_t m_LeastSpinNanoseconds = kSpinNanoseconds;
    uint32_t m_MostSpinNanoseconds = kMaxSpinNanoseconds;
    bool m_Created = false;
};

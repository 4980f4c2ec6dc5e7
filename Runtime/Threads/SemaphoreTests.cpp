#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "Runtime/Threads/BoundedSemaphore.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Threads/Thread.h"

TEST(PlatformSemaphore, CountsSignalsAndTimesOut)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    EXPECT_TRUE(semaphore.IsCreated());
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    EXPECT_FALSE(semaphore.WaitForSignal(2));
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.WaitForSignal(0));
    EXPECT_TRUE(semaphore.WaitForSignal(-1));
    EXPECT_FALSE(semaphore.WaitForSignal(0));
    semaphore.Destroy();
    EXPECT_FALSE(semaphore.IsCreated());
}

TEST(PlatformSemaphore, SignalWakesAWaiter)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = semaphore.WaitForSignal(-1); });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(BoundedSemaphore, CountIsCappedAtTheMaximum)
{
    BoundedSemaphore semaphore(3);
    EXPECT_EQ(semaphore.Signal(2), 2);
    EXPECT_EQ(semaphore.Signal(5), 1);
    EXPECT_EQ(semaphore.Signal(), 0);
    EXPECT_EQ(semaphore.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        semaphore.Wait(); // units available: no sleep
    EXPECT_EQ(semaphore.GetCount(), 0);
}

// A waiter makes the count negative; a signal brings it to the maximum and wakes exactly the waiter.
TEST(BoundedSemaphore, SignalWakesSleepingWaiters)
{
    BoundedSemaphore semaphore(2);
    std::atomic<int> woken{0};
    std::thread waiters[2];
    for (std::thread& waiter : waiters)
        waiter = std::thread([&] {
            semaphore.Wait();
            ++woken;
        });
    while (semaphore.GetCount() != -2)
        Thread::Yield();
    EXPECT_EQ(semaphore.Signal(10), 4);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 2);
    EXPECT_EQ(semaphore.GetCount(), 2);
    semaphore.Wait();
    semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);
}

// Waiters that are still spinning, spinners that have started to offer their processor to other
// threads, and waiters that already sleep in the kernel are all woken by the units signalled,
// whether they come in one call or one by one, and no unit is left over. Sparing waiters beyond
// the few that spin sleep at once, so that a signal meets spinners and sleepers together.
TEST(PlatformSemaphore, SignalledUnitsReachSpinningAndSleepingWaiters)
{
    struct Case
    {
        int waiters;
        // 0: signalled while the waiters spin; 20: while they spin and yield; 50,000: long after they sleep
        int delayMicroseconds;
        bool oneCall;
        bool sparing;
    };
    const Case cases[] = {{1, 0, true, false},
                          {6, 0, true, false},
                          {6, 0, false, false},
                          {1, 20, true, false},
                          {6, 20, true, false},
                          {6, 20, false, false},
                          {1, 50000, true, false},
                          {6, 50000, true, false},
                          {6, 50000, false, false},
                          {6, 0, true, true},
                          {6, 0, false, true},
                          {6, 20, false, true}};
    for (const Case& c : cases)
    {
        PlatformSemaphore semaphore;
        semaphore.Create();
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < c.waiters; ++i)
            waiters.emplace_back([&] { woken += semaphore.WaitForSignal(5000, c.sparing) ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::microseconds(c.delayMicroseconds));
        if (c.oneCall)
            semaphore.Signal(c.waiters);
        else
            for (int i = 0; i < c.waiters; ++i)
                semaphore.Signal();
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(c.waiters, woken.load()) << c.waiters << " waiters, delay " << c.delayMicroseconds << " us, one call " << c.oneCall << ", sparing "
                                           << c.sparing;
        EXPECT_FALSE(semaphore.WaitForSignal(0));
    }
}

// A searcher counts as a spinner from its unit until it waits again or stops: a signal meanwhile
// wakes no sleeper and stays for the searcher, and a searcher that stops instead wakes the sleeper
// for it (a lost wake-up would leave the sleeper asleep).
TEST(PlatformSemaphore, ASearcherTakesTheUnitsSignalledMeanwhileOrWakesASleeperForThem)
{
    for (const bool searcherComesBack : {true, false})
    {
        PlatformSemaphore semaphore;
        semaphore.Create();
        semaphore.Signal();
        semaphore.WaitAndSearch(false, false);
        EXPECT_EQ(-1, semaphore.GetCount());
        std::atomic<bool> sleeperWoke{false};
        std::thread sleeper([&] {
            semaphore.WaitForSignal(-1);
            sleeperWoke = true;
        });
        while (semaphore.GetCount() != -2)
            Thread::Yield();
        // Past its spin: asleep in the kernel.
        std::this_thread::sleep_for(std::chrono::nanoseconds(PlatformSemaphore::kMaxSpinNanoseconds) * 4 + std::chrono::milliseconds(200));
        semaphore.Signal();
        EXPECT_EQ(-1, semaphore.GetCount());
        if (searcherComesBack)
        {
            semaphore.WaitAndSearch(false, true);
            EXPECT_EQ(-2, semaphore.GetCount()) << "the searcher took the unit and searches again; the sleeper still waits";
            semaphore.StopSearching();
            semaphore.Signal();
        }
        else
            semaphore.StopSearching();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!sleeperWoke && std::chrono::steady_clock::now() < deadline)
            Thread::Yield();
        EXPECT_TRUE(sleeperWoke) << "searcher comes back " << searcherComesBack;
        if (!sleeperWoke)
            semaphore.Signal();
        sleeper.join();
        EXPECT_EQ(0, semaphore.GetCount());
    }
}

// A timed wait that sleeps past the spin still takes a unit that comes before its deadline.
TEST(PlatformSemaphore, TimedWaitTakesAUnitThatComesBeforeTheDeadline)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = semaphore.WaitForSignal(2000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(semaphore.WaitForSignal(0));
}

// Waiters that come back for more while others are still being woken take units in any order,
// but every unit is taken exactly once.
TEST(PlatformSemaphore, UnitsAreTakenOnceUnderContention)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    constexpr int kWaiters = 4;
    constexpr int kUnitsEach = 2000;
    std::atomic<int> taken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            for (int k = 0; k < kUnitsEach; ++k)
                taken += semaphore.WaitForSignal(5000) ? 1 : 0;
        });
    // Chunks of 1 to 7 units, with pauses now and then so that some waiters fall asleep.
    for (int sent = 0, round = 0; sent < kWaiters * kUnitsEach; ++round)
    {
        const int chunk = std::min(1 + round % 7, kWaiters * kUnitsEach - sent);
        semaphore.Signal(chunk);
        sent += chunk;
        if (round % 16 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(kWaiters * kUnitsEach, taken.load());
    EXPECT_FALSE(semaphore.WaitForSignal(0));
}

// A pool of waiters that come back for more while a signaller keeps adding units: the count never
// passes the maximum, signals beyond it are dropped, and yet no waiter is left asleep while units
// are signalled (a lost wake-up would hang the test).
TEST(BoundedSemaphore, CappedSignalsNeverLoseAWaiter)
{
    constexpr int kMaximum = 3;
    constexpr int kWaiters = 4;
    constexpr int kWaitsEach = 1000;
    BoundedSemaphore semaphore(kMaximum);
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            for (int k = 0; k < kWaitsEach; ++k)
                semaphore.Wait();
            done.fetch_add(1);
        });
    int added = 0;
    bool overMaximum = false;
    for (int round = 0; done.load() < kWaiters; ++round)
    {
        added += semaphore.Signal(1 + round % kMaximum);
        overMaximum |= semaphore.GetCount() > kMaximum;
        if (round % 64 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_FALSE(overMaximum);
    // Every unit added was taken by a wait or is still held.
    EXPECT_EQ(kWaiters * kWaitsEach + semaphore.GetCount(), added);
    EXPECT_LE(semaphore.GetCount(), kMaximum);
}

// The spin grows to cover a short sleep, with a quarter to spare, up to the longest spin; a sleep
// of the longest spin or more halves it, down to the first spin.
TEST(PlatformSemaphore, SpinFollowsHowLongSleepingWaitsLasted)
{
    constexpr uint32_t kFirst = PlatformSemaphore::kSpinNanoseconds, kMost = PlatformSemaphore::kMaxSpinNanoseconds;
    struct Case
    {
        uint32_t spin;
        uint64_t waited;
        uint32_t next;
    };
    const Case cases[] = {
        {kFirst, 80000, 100000},
        {kFirst, kFirst, kFirst + kFirst / 4},
        {200000, 100000, 200000},
        {kFirst, kMost - 1, kMost},
        {kMost, kMost, kMost / 2},
        {kMost, 10000000, kMost / 2},
        {kFirst + 1, kMost, kFirst},
        {kFirst, 100000000000ull, kFirst},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformSemaphore::NextSpinNanoseconds(c.spin, c.waited), c.next) << c.spin << " " << c.waited;
}

// A semaphore given its own spin range starts at its least spin and adapts within the range.
TEST(PlatformSemaphore, ASpinRangeSetsTheFirstSpinAndBoundsTheAdaptation)
{
    constexpr uint32_t kLeast = 5000, kMost = 50000;
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.SetSpinRange(kLeast, kMost);
    EXPECT_EQ(semaphore.GetSpinNanoseconds(), kLeast);
    struct Case
    {
        uint32_t spin;
        uint64_t waited;
        uint32_t next;
    };
    const Case cases[] = {
        {kLeast, 8000, 10000},
        {kLeast, kMost - 1, kMost},
        {kLeast, 400000, kLeast},
        {kMost, kMost, kMost / 2},
        {kLeast + 1, kMost, kLeast},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformSemaphore::NextSpinNanoseconds(c.spin, c.waited, kLeast, kMost), c.next) << c.spin << " " << c.waited;
}

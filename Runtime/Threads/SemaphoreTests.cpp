#include <gtest/gtest.h>
#include <atomic>
#include <thread>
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

/*
 * Exercises the locks both by hammering a shared counter and by staging exact situations between
 * threads. The staged tests poll a lock's state word until another thread is known to be counted
 * there, and only then check or release, so they need no timed sleeps. A final state of zero shows
 * that the counts taken were given back.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Has no time limit: a condition that never comes true hangs the test instead of failing it.
template<typename Predicate>
void SpinUntil(Predicate predicate)
{
    while (!predicate())
        Thread::Yield();
}

// Several threads add under the lock; lost updates would show in the total.
template<typename LockT>
void ExpectMutualExclusion(LockT& lock)
{
    const int kThreads = 4;
    const int kIncrements = 20000;
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                AutoLockT<LockT> scope(lock);
                // A plain read and write on a non-atomic variable, so two threads inside the lock
                // at once could lose an increment; the full total is 80000.
                counter = counter + 1;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, int64_t(kThreads) * kIncrements);
}
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    // Starts as true so that the check below passes only if the other thread's attempt really
    // returned false.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    // One release for each of the two takes; after the first the mutex is still held.
    mutex.Unlock();
    mutex.Unlock();
    mutex.BlockUntilUnlocked();
    ExpectMutualExclusion(mutex);
}

TEST(ReadWriteSpinLock, ReaderWaitsForTheWriterThenIsTheFirstReader)
{
    ReadWriteSpinLock lock;
    lock.WriteLock();
    EXPECT_EQ(lock.GetState(), ReadWriteSpinLock::kWriterMark);
    // Pins the mark to its number, 2^32 - 15, so a change of the constant shows here.
    EXPECT_EQ(lock.GetState(), 4294967281u);

    std::atomic<bool> acquired{false};
    std::atomic<uint64_t> stateWhileReading{0};
    std::thread reader([&] {
        lock.ReadLock();
        acquired = true;
        stateWhileReading = lock.GetState();
        lock.ReadUnlock();
    });
    // Gives the reader time to reach the lock. If it has not started by then, the check below
    // still passes, so this can miss an error but never report a false one.
    for (int i = 0; i < 200; ++i)
        Thread::Yield();
    EXPECT_FALSE(acquired);
    lock.WriteUnlock();
    reader.join();
    // Exactly 1 means that the writer's mark is gone and this reader alone is counted.
    EXPECT_EQ(stateWhileReading, 1u);
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteSpinLock, ReadersShareAndTheWriteSideExcludes)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetState(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    ExpectMutualExclusion(lock);
}

TEST(ReadWriteLock, ReadersShareTheLock)
{
    ReadWriteLock lock;
    lock.ReadLock();
    // Joined while the outer read lock is held, so if readers excluded each other this would hang.
    std::thread([&] {
        lock.ReadLock();
        lock.ReadUnlock();
    }).join();
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 1);
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(ReadWriteLock, WriterWaitsForActiveReaders)
{
    ReadWriteLock lock;
    lock.ReadLock();
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        lock.WriteLock();
        writing = true;
        lock.WriteUnlock();
    });
    // A writer is counted from the moment it queues, so 1 here means it has arrived, not that it
    // has the lock.
    SpinUntil([&] { return ReadWriteLock::Writers(lock.GetState()) == 1; });
    EXPECT_FALSE(writing);
    lock.ReadUnlock();
    writer.join();
    EXPECT_TRUE(writing);
    EXPECT_EQ(lock.GetState(), 0);
}

// When a writer leaves, the readers that waited for it go before the writer queued behind them.
TEST(ReadWriteLock, WaitingReadersGoBeforeTheNextWriter)
{
    ReadWriteLock lock;
    // The two readers may hold the lock together, so the string needs a mutex of its own.
    std::mutex orderMutex;
    std::string order;
    auto note = [&](char c) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order += c;
    };

    lock.WriteLock();
    std::thread reader1([&] {
        ReadWriteLockReadScope scope(lock);
        note('R');
    });
    std::thread reader2([&] {
        ReadWriteLockReadScope scope(lock);
        note('R');
    });
    // Both readers must be waiting before the writer starts, or it could queue ahead of one of
    // them and the expected order would not be certain.
    SpinUntil([&] { return ReadWriteLock::WaitingReaders(lock.GetState()) == 2; });
    std::thread writer([&] {
        ReadWriteLockWriteScope scope(lock);
        note('W');
    });
    // Two writers are this thread, which holds the lock, and the one queued behind it.
    SpinUntil([&] { return ReadWriteLock::Writers(lock.GetState()) == 2; });
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 0);

    lock.WriteUnlock();
    reader1.join();
    reader2.join();
    writer.join();
    EXPECT_EQ(order, "RRW");
    EXPECT_EQ(lock.GetState(), 0);
}

TEST(ReadWriteLock, WritersExcludeEachOtherAndReaders)
{
    ReadWriteLock lock;
    int64_t a = 0;
    int64_t b = 0;
    // Atomic because readers that share the lock may count at the same time.
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // About a third of the steps write, shifted by thread: thread 0 writes at i = 0,
                // 3, 6 and thread 1 at i = 2, 5, 8.
                if ((i + t) % 3 == 0)
                {
                    ReadWriteLockWriteScope scope(lock);
                    a = a + 1;
                    b = b + 1;
                }
                else
                {
                    ReadWriteLockReadScope scope(lock);
                    // The two are equal whenever no writer is inside, so a difference means that a
                    // read overlapped a write.
                    if (a != b)
                        ++torn;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(lock.GetState(), 0);
}

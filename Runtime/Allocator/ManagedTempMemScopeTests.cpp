/*
 * Checks the scope's contract from the outside: nesting, reuse of emptied records, hand-over
 * between threads, and exclusive ownership under contention. The tests recognise a pooled record
 * by the address of its stack allocator, since the record itself is private. They share one
 * process-wide pool, so they compare addresses seen within one test and assume nothing about which
 * record comes first.
 */
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/Allocator/ManagedTempMemScope.h"

// Closing the inner scope must bring back the outer one as current and must not release the outer
// scope's block.
TEST(ManagedTempMemScope, NestedScopesRestoreTheOuterOneAndHaveTheirOwnAllocators)
{
    EXPECT_EQ(nullptr, ManagedTempMemScope::GetCurrent());
    {
        ManagedTempMemScope outer;
        EXPECT_EQ(&outer, ManagedTempMemScope::GetCurrent());
        EXPECT_EQ(nullptr, outer.GetPrevious());
        EXPECT_EQ(ManagedTempMemScope::kStackSize, outer.GetAllocator().GetBlockSize());
        void* kept = outer.GetAllocator().Allocate(64, 16);
        {
            ManagedTempMemScope inner;
            EXPECT_EQ(&inner, ManagedTempMemScope::GetCurrent());
            EXPECT_EQ(&outer, inner.GetPrevious());
            EXPECT_NE(&outer.GetAllocator(), &inner.GetAllocator());
            EXPECT_NE(nullptr, inner.GetAllocator().Allocate(128, 16));
        }
        EXPECT_EQ(&outer, ManagedTempMemScope::GetCurrent());
        EXPECT_EQ(kept, outer.GetAllocator().GetTop()) << "the inner scope leaves the outer one's memory alone";
    }
    EXPECT_EQ(nullptr, ManagedTempMemScope::GetCurrent());
}

// A closed scope's record, emptied, is the next one any scope borrows.
TEST(ManagedTempMemScope, RecordsAreEmptiedAndReused)
{
    // Kept only as an address to compare after the scope has closed.
    const StackAllocator* first = nullptr;
    {
        ManagedTempMemScope scope;
        first = &scope.GetAllocator();
        scope.GetAllocator().Allocate(1000, 16);
        scope.GetAllocator().Allocate(2000, 64);
    }
    ManagedTempMemScope again;
    // The pool is last in, first out, so the record just returned is the one borrowed here.
    EXPECT_EQ(first, &again.GetAllocator());
    EXPECT_EQ(nullptr, again.GetAllocator().GetTop());
    EXPECT_TRUE(again.GetAllocator().Contains(again.GetAllocator().Allocate(16, 16)));
}

// The current scope belongs to a thread, but the records do not: the second thread starts with no
// scope and still receives the first thread's record.
TEST(ManagedTempMemScope, ARecordClosedOnOneThreadServesAnother)
{
    const StackAllocator* returned = nullptr;
    // Joining before the second thread starts guarantees that the record is back in the pool.
    std::thread([&] {
        ManagedTempMemScope scope;
        returned = &scope.GetAllocator();
    }).join();
    const StackAllocator* borrowed = nullptr;
    std::thread([&] {
        EXPECT_EQ(nullptr, ManagedTempMemScope::GetCurrent());
        ManagedTempMemScope scope;
        borrowed = &scope.GetAllocator();
    }).join();
    EXPECT_EQ(returned, borrowed);
}

// Threads open nested scopes at once: no two open scopes ever share a record, and each thread's
// current scope stays its own.
TEST(ManagedTempMemScope, ConcurrentScopesNeverShareARecord)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round)
            {
                ManagedTempMemScope outer;
                // The outer block is stamped with a value unique to thread and round: thread 1 in
                // round 5 writes 2005. Another thread using the same record would overwrite it.
                auto* mark = static_cast<int*>(outer.GetAllocator().Allocate(sizeof(int) * 8, 16));
                for (int i = 0; i < 8; ++i)
                    mark[i] = t * kRounds + round;
                {
                    ManagedTempMemScope inner;
                    inner.GetAllocator().Allocate(256, 16);
                    if (ManagedTempMemScope::GetCurrent() != &inner || inner.GetPrevious() != &outer)
                        failures.fetch_add(1);
                }
                // Yielding while the outer scope is open gives other threads a chance to interfere
                // before the stamp is read again.
                std::this_thread::yield();
                for (int i = 0; i < 8; ++i)
                    if (mark[i] != t * kRounds + round)
                        failures.fetch_add(1);
                if (ManagedTempMemScope::GetCurrent() != &outer)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Workers only count mismatches; the verdict is given once, after all have been joined.
    EXPECT_EQ(0, failures.load());
}

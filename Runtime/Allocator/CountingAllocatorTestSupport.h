#pragma once
// Test helper: an allocator that forwards every call to another one and counts the calls that
// request or free memory (of every thread, or of one), a scope that puts one in front of label
// TempAlloc, and a scope that puts one in front of every allocator that serves a label.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace allocator_test
{
class CountingForwardingAllocator final : public BaseAllocator
{
public:
    // With a thread id only that thread's calls are counted; the default id counts every thread's.
    explicit CountingForwardingAllocator(BaseAllocator& inner, std::thread::id onlyThread = {})
        : BaseAllocator("ALLOC_TEST_COUNTING")
        , m_Inner(inner)
        , m_OnlyThread(onlyThread)
    {
    }

    void* Allocate(size_t size, size_t alignment) override
    {
        Count();
        return m_Inner.Allocate(size, alignment);
    }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override
    {
        Count();
        return m_Inner.Reallocate(ptr, size, alignment);
    }
    void Deallocate(void* ptr) override
    {
        Count();
        m_Inner.Deallocate(ptr);
    }
    bool TryDeallocate(void* ptr) override
    {
        Count();
        return m_Inner.TryDeallocate(ptr);
    }
    bool Contains(const void* ptr) const override { return m_Inner.Contains(ptr); }
    size_t GetPtrSize(const void* ptr) const override { return m_Inner.GetPtrSize(ptr); }
    bool IsAssigned() const override { return m_Inner.IsAssigned(); }
    bool CheckIntegrity() override { return m_Inner.CheckIntegrity(); }
    size_t GetAllocatedMemorySize() const override { return m_Inner.GetAllocatedMemorySize(); }
    size_t GetReservedMemorySize() const override { return m_Inner.GetReservedMemorySize(); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Inner.GetPeakAllocatedMemorySize(); }
    size_t GetBookKeepingMemorySize() const override { return m_Inner.GetBookKeepingMemorySize(); }
    int32_t GetNumberOfAllocations() const override { return m_Inner.GetNumberOfAllocations(); }
    void ThreadInitialize(BaseAllocator* allocator) override { m_Inner.ThreadInitialize(allocator); }
    void ThreadCleanup() override { m_Inner.ThreadCleanup(); }
    void FrameMaintenance(bool cleanup) override { m_Inner.FrameMaintenance(cleanup); }

    int Calls() const { return m_Calls.load(); }

private:
    void Count()
    {
        if (m_OnlyThread == std::thread::id() || m_OnlyThread == std::this_thread::get_id())
            ++m_Calls;
    }

    BaseAllocator& m_Inner;
    const std::thread::id m_OnlyThread;
    std::atomic<int> m_Calls{0};
};

// While it lives, label TempAlloc is served through a counting allocator in front of the
// manager's temporary allocator (which must exist).
class ScopedTempAllocCounter
{
public:
    ScopedTempAllocCounter()
        : m_Counter(*GetMemoryManager().GetThreadTempAllocator())
    {
        m_Previous = GetMemoryManager().ExchangeThreadTempAllocator(&m_Counter);
    }
    ~ScopedTempAllocCounter() { GetMemoryManager().ExchangeThreadTempAllocator(m_Previous); }
    ScopedTempAllocCounter(const ScopedTempAllocCounter&) = delete;
    ScopedTempAllocCounter& operator=(const ScopedTempAllocCounter&) = delete;

    int Calls() const { return m_Counter.Calls(); }

private:
    CountingForwardingAllocator m_Counter;
    BaseAllocator* m_Previous = nullptr;
};

// While it lives, every allocator that serves a named label (and the threads' temporary stacks)
// is served through a counting forwarder, one per distinct allocator; global new and delete pass
// through too. Calls counts the requests and frees of every thread, or with
// kCallingThreadOnly only those of the thread that made the scope (other threads, such as job
// workers freeing what they ran, may then allocate meanwhile).
class ScopedAllocationCounter
{
public:
    enum Threads
    {
        kEveryThread,
        kCallingThreadOnly
    };
    explicit ScopedAllocationCounter(Threads threads = kEveryThread)
        : m_OnlyThread(threads == kCallingThreadOnly ? std::this_thread::get_id() : std::thread::id())
    {
        MemoryManager& manager = GetMemoryManager();
        manager.GetLabelRouting(m_Routing);
        m_Counters.reserve(MemoryManager::kMaxAllocators + 2);
        for (BaseAllocator*& allocator : m_Routing.labels)
            allocator = Forwarder(allocator);
        m_Routing.threadTemp = Forwarder(m_Routing.threadTemp);
        manager.ExchangeLabelRouting(m_Routing);
    }
    ~ScopedAllocationCounter() { GetMemoryManager().ExchangeLabelRouting(m_Routing); }
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    int Calls() const
    {
        int calls = 0;
        for (const Counter& counter : m_Counters)
            calls += counter.forwarder->Calls();
        return calls;
    }
    // The allocators that were called, with their counts ("NAME: n, ..."), for failure messages.
    std::string Describe() const
    {
        std::string text;
        for (const Counter& counter : m_Counters)
            if (counter.forwarder->Calls() != 0)
                text += std::string(text.empty() ? "" : ", ") + counter.inner->GetName() + ": " + std::to_string(counter.forwarder->Calls());
        return text;
    }

private:
    struct Counter
    {
        BaseAllocator* inner;
        std::unique_ptr<CountingForwardingAllocator> forwarder;
    };
    // The one forwarder of an allocator (null stays null).
    BaseAllocator* Forwarder(BaseAllocator* allocator)
    {
        if (allocator == nullptr)
            return nullptr;
        for (const Counter& counter : m_Counters)
            if (counter.inner == allocator)
                return counter.forwarder.get();
        m_Counters.push_back(Counter{allocator, std::make_unique<CountingForwardingAllocator>(*allocator, m_OnlyThread)});
        return m_Counters.back().forwarder.get();
    }

    const std::thread::id m_OnlyThread;
    MemoryManager::LabelRouting m_Routing;
    std::vector<Counter> m_Counters;
};
}

#pragma once
// A growable single-producer, single-consumer ring: a chain of blocks, each a ring of its own
// whose size is a power of two. When the producer finds the tail block full it links a block of
// twice the size (within the maximum total capacity) and goes on there; the consumer frees each
// block it has emptied once a next block exists. Nothing is copied and nothing is locked: each
// block's read and write counters are atomic, on cache lines of their own, and only ever
// advanced by their one side.
//
// Threads: one producer thread calls the write side, one consumer thread the read side.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

template<typename T>
class dynamic_ringbuffer
{
public:
    static constexpr uint32_t kDefaultInitialCapacity = 1024;
    static constexpr uint64_t kDefaultMaxTotalCapacity = 0xFFFFFFFFu;

    explicit dynamic_ringbuffer(MemLabelId label, uint32_t initialCapacity = kDefaultInitialCapacity,
                                uint64_t maxTotalCapacity = kDefaultMaxTotalCapacity)
        : m_MaxTotalCapacity(std::max<uint64_t>(maxTotalCapacity, 1))
        , m_Label(label)
    {
        uint64_t capacity = 1;
        while (capacity < initialCapacity && capacity * 2 <= m_MaxTotalCapacity)
            capacity *= 2;
        m_Head = m_Tail = VZ_NEW(Block, m_Label)(static_cast<uint32_t>(capacity), m_Label);
        m_TotalCapacity.store(capacity, std::memory_order_relaxed);
    }
    ~dynamic_ringbuffer()
    {
        for (Block* block = m_Head; block != nullptr;)
        {
            Block* next = block->next.load(std::memory_order_relaxed);
            VZ_DELETE(block, m_Label);
            block = next;
        }
    }
    dynamic_ringbuffer(const dynamic_ringbuffer&) = delete;
    dynamic_ringbuffer& operator=(const dynamic_ringbuffer&) = delete;

    // ---- Producer ----

    // Up to count free contiguous slots (count is set to the number granted; 0 only when the
    // maximum total capacity is reached). Published by write_commit.
    T* write_ptr(uint32_t& count)
    {
        for (;;)
        {
            Block& tail = *m_Tail;
            const uint64_t write = tail.write.load(std::memory_order_relaxed);
            const uint64_t contiguous = tail.capacity - (write & tail.mask);
            uint64_t free = std::min<uint64_t>(contiguous, tail.capacity + m_ReadSeen - write);
            if (free == 0)
            {
                // The consumer's counter is read again only when the last reading leaves no room.
                m_ReadSeen = tail.read.load(std::memory_order_acquire);
                free = std::min<uint64_t>(contiguous, tail.capacity + m_ReadSeen - write);
            }
            if (free != 0)
            {
                count = static_cast<uint32_t>(std::min<uint64_t>(count, free));
                return tail.storage.data() + (write & tail.mask);
            }
            const uint64_t total = m_TotalCapacity.load(std::memory_order_relaxed);
            if (total >= m_MaxTotalCapacity)
            {
                count = 0;
                return nullptr;
            }
            // Twice the tail, or the largest power of two the maximum still allows.
            uint64_t capacity = uint64_t(tail.capacity) * 2;
            while (capacity > m_MaxTotalCapacity - total)
                capacity /= 2;
            Block* grown = VZ_NEW(Block, m_Label)(static_cast<uint32_t>(capacity), m_Label);
            m_TotalCapacity.fetch_add(capacity, std::memory_order_relaxed);
            // Released: the consumer that sees the link sees every write to the full block.
            tail.next.store(grown, std::memory_order_release);
            m_Tail = grown;
            m_ReadSeen = 0;
        }
    }
    // Each counter has one writer, so its atomic add is a load and a releasing store.
    void write_commit(uint32_t count) { Advance(m_Tail->write, count); }
    // False when the maximum total capacity is reached.
    bool push_back(const T& value)
    {
        uint32_t count = 1;
        T* slot = write_ptr(count);
        if (count == 0)
            return false;
        *slot = value;
        write_commit(1);
        return true;
    }

    // ---- Consumer ----

    // Up to count published contiguous elements in order (count set to the number available;
    // 0 when empty). Consumed by read_commit.
    T* read_ptr(uint32_t& count)
    {
        for (;;)
        {
            Block& head = *m_Head;
            uint64_t available = Available(head);
            if (available == 0)
            {
                // The producer's counter is read again only when the last reading is used up.
                m_WriteSeen = head.write.load(std::memory_order_acquire);
                available = Available(head);
            }
            if (available == 0)
            {
                Block* next = head.next.load(std::memory_order_acquire);
                if (next == nullptr)
                {
                    count = 0;
                    return nullptr;
                }
                // The producer linked the next block after its last write here: look once more.
                m_WriteSeen = head.write.load(std::memory_order_acquire);
                available = Available(head);
                if (available == 0)
                {
                    m_TotalCapacity.fetch_sub(head.capacity, std::memory_order_relaxed);
                    VZ_DELETE(&head, m_Label);
                    m_Head = next;
                    m_WriteSeen = 0;
                    continue;
                }
            }
            count = static_cast<uint32_t>(std::min<uint64_t>(count, available));
            return head.storage.data() + (head.read.load(std::memory_order_relaxed) & head.mask);
        }
    }
    void read_commit(uint32_t count) { Advance(m_Head->read, count); }
    // The oldest element, or null when empty.
    T* front()
    {
        uint32_t count = 1;
        T* element = read_ptr(count);
        return count != 0 ? element : nullptr;
    }
    void pop_front() { read_commit(1); }
    bool empty()
    {
        uint32_t count = 1;
        read_ptr(count);
        return count == 0;
    }

    // The capacity of all blocks in the chain; either side may read it.
    uint64_t capacity() const { return m_TotalCapacity.load(std::memory_order_relaxed); }
    uint64_t max_capacity() const { return m_MaxTotalCapacity; }

private:
    struct alignas(64) Block
    {
        Block(uint32_t blockCapacity, MemLabelId label)
            : capacity(blockCapacity)
            , mask(blockCapacity - 1)
            , storage(blockCapacity, label)
        {
        }

        alignas(64) std::atomic<uint64_t> read{0};
        alignas(64) std::atomic<uint64_t> write{0};
        // A power of two: positions are counters masked.
        alignas(64) uint32_t capacity;
        uint64_t mask;
        dynamic_array<T> storage;
        std::atomic<Block*> next{nullptr};
    };

    uint64_t Available(const Block& block) const
    {
        const uint64_t read = block.read.load(std::memory_order_relaxed);
        return std::min<uint64_t>(block.capacity - (read & block.mask), m_WriteSeen - read);
    }
    static void Advance(std::atomic<uint64_t>& counter, uint32_t count)
    {
        counter.store(counter.load(std::memory_order_relaxed) + count, std::memory_order_release);
    }

    // The consumer's: its block and the head's write counter as last read.
    alignas(64) Block* m_Head;
    uint64_t m_WriteSeen = 0;
    // The producer's: its block and the tail's read counter as last read.
    alignas(64) Block* m_Tail;
    uint64_t m_ReadSeen = 0;
    alignas(64) std::atomic<uint64_t> m_TotalCapacity{0};
    uint64_t m_MaxTotalCapacity;
    MemLabelId m_Label;
};

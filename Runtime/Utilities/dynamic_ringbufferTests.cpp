/*
 * Drives the ring through its public calls and compares what comes out with what went in. Except
 * in the last test, one thread plays both producer and consumer, so the block sizes reached are
 * exact and can be asserted. Drain empties a ring as a consumer would, and Sequence builds the
 * expected list, so a lost, repeated or reordered element shows as a difference.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <thread>
#include <vector>
#include "Runtime/Utilities/dynamic_ringbuffer.h"

namespace
{
typedef dynamic_ringbuffer<int32_t> IntRing;

std::vector<int32_t> Drain(IntRing& ring)
{
    std::vector<int32_t> out;
    while (int32_t* value = ring.front())
    {
        // Copied before pop_front, since from then on the producer may reuse the slot.
        out.push_back(*value);
        ring.pop_front();
    }
    return out;
}

std::vector<int32_t> Sequence(int32_t count)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i)
        values.push_back(i);
    return values;
}
}

TEST(DynamicRingbuffer, StartsEmptyWithItsInitialCapacity)
{
    IntRing ring(kMemSerialization);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(nullptr, ring.front());
    EXPECT_EQ(1024u, ring.capacity());
    EXPECT_EQ(0xFFFFFFFFu, ring.max_capacity());
}

// Everything pushed before the consumer reads: each full block links one of twice its size.
TEST(DynamicRingbuffer, GrowsByDoublingBlocksAndKeepsTheOrder)
{
    struct Case
    {
        int32_t pushed;
        uint64_t capacity;
    };
    // The push that finds the tail full links the next block, not the one that fills it: 3072
    // elements fit 1024 + 2048 exactly, and one more adds 4096.
    const Case cases[] = {{1024, 1024}, {1025, 1024 + 2048}, {3072, 3072}, {3073, 3072 + 4096}, {7169, 7168 + 8192}};
    for (const Case& c : cases)
    {
        IntRing ring(kMemSerialization);
        for (int32_t i = 0; i < c.pushed; ++i)
            ASSERT_TRUE(ring.push_back(i));
        EXPECT_EQ(c.capacity, ring.capacity()) << c.pushed;
        EXPECT_EQ(Sequence(c.pushed), Drain(ring)) << c.pushed;
        // Emptied blocks are freed once a later one exists; the last one stays.
        EXPECT_LE(ring.capacity(), c.capacity);
        EXPECT_TRUE(ring.empty());
    }
}

TEST(DynamicRingbuffer, ReusesABlockThatIsReadWhileWritten)
{
    IntRing ring(kMemSerialization, 4);
    std::vector<int32_t> read;
    for (int32_t i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(ring.push_back(i));
        // Draining after every third push leaves at most three elements in four slots, so no
        // second block is needed. Element 99 comes after the last of these drains and is left for
        // the one below.
        if (i % 3 == 2)
            for (int32_t value : Drain(ring))
                read.push_back(value);
    }
    for (int32_t value : Drain(ring))
        read.push_back(value);
    EXPECT_EQ(Sequence(100), read);
    EXPECT_EQ(4u, ring.capacity());
}

TEST(DynamicRingbuffer, GrantsContiguousRunsAndWrapsAround)
{
    IntRing ring(kMemSerialization, 4);
    uint32_t count = 3;
    int32_t* slots = ring.write_ptr(count);
    ASSERT_EQ(3u, count);
    slots[0] = 1, slots[1] = 2, slots[2] = 3;
    ring.write_commit(3);
    count = 8;
    ring.read_ptr(count);
    ASSERT_EQ(3u, count);
    ring.read_commit(2);
    // One slot up to the wrap, then the two freed at the start.
    count = 8;
    ring.write_ptr(count);
    EXPECT_EQ(1u, count);
    // Committing nothing leaves the counter in place, so push_back gets the same slot again.
    ring.write_commit(0);
    ASSERT_TRUE(ring.push_back(4));
    count = 8;
    slots = ring.write_ptr(count);
    // The write counter is 4 and the read counter 2, so 4 + 2 - 4 = 2 slots are free.
    EXPECT_EQ(2u, count);
    slots[0] = 5;
    ring.write_commit(1);
    EXPECT_EQ((std::vector<int32_t>{3, 4, 5}), Drain(ring));
    EXPECT_EQ(4u, ring.capacity());
}

TEST(DynamicRingbuffer, StopsAtTheMaximumTotalCapacity)
{
    // The blocks come out as 4, 4 and 2: a doubled 8 is halved until it fits the 6, then the 2,
    // that the maximum still allows.
    IntRing ring(kMemSerialization, 4, 10);
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(ring.push_back(i));
    EXPECT_FALSE(ring.push_back(10));
    EXPECT_EQ(10u, ring.capacity());
    EXPECT_EQ(Sequence(10), Drain(ring));
}

TEST(DynamicRingbuffer, EntriesOfSeveralFieldsArriveWhole)
{
    struct Entry
    {
        void* handle;
        uint64_t ticket;
        int32_t id;
    };
    dynamic_ringbuffer<Entry> ring(kMemSerialization, 2);
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(ring.push_back(Entry{&ring, uint64_t(i) << 40, -i}));
    for (int32_t i = 0; i < 5; ++i)
    {
        Entry* entry = ring.front();
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(&ring, entry->handle);
        EXPECT_EQ(uint64_t(i) << 40, entry->ticket);
        EXPECT_EQ(-i, entry->id);
        ring.pop_front();
    }
    EXPECT_TRUE(ring.empty());
}

// One producer thread, one consumer thread, more than fits before the consumer catches up:
// nothing is lost or read twice (also run under ThreadSanitizer).
TEST(DynamicRingbuffer, HammerOfOneProducerAndOneConsumer)
{
    constexpr int32_t kCount = 200000;
    IntRing ring(kMemSerialization, 16);
    std::thread producer([&] {
        int32_t next = 0;
        while (next < kCount)
        {
            uint32_t count = 64;
            int32_t* slots = ring.write_ptr(count);
            for (uint32_t i = 0; i < count && next + int32_t(i) < kCount; ++i)
                slots[i] = next + int32_t(i);
            // The last grant may exceed what is left, and only slots filled above may be
            // published.
            count = std::min<uint32_t>(count, uint32_t(kCount - next));
            ring.write_commit(count);
            next += int32_t(count);
        }
    });
    std::vector<int32_t> read;
    read.reserve(kCount);
    while (int32_t(read.size()) < kCount)
    {
        // Differs from the producer's 64 so that runs begin and end at shifting places. An empty
        // ring gives 0, and the loop tries again.
        uint32_t count = 37;
        const int32_t* values = ring.read_ptr(count);
        for (uint32_t i = 0; i < count; ++i)
            read.push_back(values[i]);
        ring.read_commit(count);
    }
    producer.join();
    EXPECT_EQ(Sequence(kCount), read);
    EXPECT_TRUE(ring.empty());
}

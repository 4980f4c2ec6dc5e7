/*
 * Exercises the ring's reserve, commit and read steps through its public calls, first on one
 * thread with 64-byte rings whose offsets can be worked out by hand, then across threads. The
 * threaded tests check the two ordering promises: a commit stays hidden until earlier reservations
 * are committed, and one writer's messages arrive in sequence. Each message read back is compared
 * with what was written.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"

TEST(MultiWriterSingleReaderAtomicCircularBuffer, MessagesFitOnlyBeforeTheReadOffset)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    uint8_t first[20], second[24], third[20];
    memset(first, 1, sizeof(first));
    memset(second, 2, sizeof(second));
    memset(third, 3, sizeof(third));

    void* a = buffer.ReserveSpaceForData(20);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(24, buffer.GetReservedWriteOffset());
    buffer.CommitWrite(a, first, 0, 20);
    void* b = buffer.ReserveSpaceForData(24);
    ASSERT_NE(nullptr, b);
    buffer.CommitWrite(b, second, 0, 24);
    EXPECT_EQ(52, buffer.GetCommittedWriteOffset());

    // The two messages took 24 + 28 = 52 bytes, leaving 12 before the reader at 0; this one needs
    // 24. A refused reservation must leave the reserved offset alone.
    EXPECT_EQ(nullptr, buffer.ReserveSpaceForData(20));
    EXPECT_EQ(52, buffer.GetReservedWriteOffset());

    uint8_t out[24] = {};
    ASSERT_TRUE(buffer.ReadNextMessage(out));
    EXPECT_EQ(0, memcmp(out, first, 20));

    // Now it fits, its data wrapping from the buffer end to the start.
    void* c = buffer.ReserveSpaceForData(20);
    ASSERT_NE(nullptr, c);
    buffer.CommitWrite(c, third, 0, 20);
    // 52 + 24 = 76 wraps to 12: the length word sits at 52, 8 data bytes at 56 to 63 and the other
    // 12 at the start.
    EXPECT_EQ(12, buffer.GetCommittedWriteOffset());

    ASSERT_TRUE(buffer.ReadNextMessage(out));
    EXPECT_EQ(0, memcmp(out, second, 24));
    memset(out, 0, sizeof(out));
    ASSERT_TRUE(buffer.ReadNextMessage(out));
    EXPECT_EQ(0, memcmp(out, third, 20));
    EXPECT_FALSE(buffer.ReadNextMessage(out));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, RefusesMessagesLongerThanTheRing)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    void* a = buffer.ReserveSpaceForData(32);
    // Without a source nothing is copied; the 36 bytes are just published so that the read can
    // move the reader on.
    buffer.CommitWrite(a);
    uint8_t out[64];
    ASSERT_TRUE(buffer.ReadNextMessage(out));
    // Reader and writer at 36: a message of 100 bytes would lap the reader.
    EXPECT_EQ(nullptr, buffer.ReserveSpaceForData(100));
    // 60 + 4 is exactly the ring, yet it is refused: the wrapped write offset would land on the
    // read offset, which also means empty.
    EXPECT_EQ(nullptr, buffer.ReserveSpaceForData(60));
}

TEST(MultiWriterSingleReaderAtomicCircularBuffer, CopiesOnlyTheMessageBytesIntoTheDestination)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    const char text[] = "abcde";
    void* message = buffer.ReserveSpaceForData(5);
    buffer.CopyToReservedSpace(message, text, 0, 2);
    buffer.CommitWrite(message, text + 2, 2, 3);
    char out[8];
    memset(out, 'x', sizeof(out));
    ASSERT_TRUE(buffer.ReadNextMessage(out));
    // The message occupies 8 data bytes after rounding, but only its 5 real ones may reach the
    // destination.
    EXPECT_EQ(0, memcmp(out, "abcdexxx", 8));
}

// Writers X and Y reserve in that order; Y finishes copying first and must wait for X.
TEST(MultiWriterSingleReaderAtomicCircularBuffer, CommitsBecomeVisibleInReservationOrder)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(64);
    const uint32_t x = 0x11111111, y = 0x22222222;
    void* messageX = buffer.ReserveSpaceForData(4);
    void* messageY = buffer.ReserveSpaceForData(4);
    std::atomic<bool> yCommitted{false};
    std::thread writerY([&] {
        buffer.CommitWrite(messageY, &y, 0, 4);
        yCommitted.store(true);
    });
    // Gives Y time to reach its wait; if Y is slower than this, the two expectations below still
    // hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    uint32_t out = 0;
    EXPECT_FALSE(buffer.ReadNextMessage(&out));
    EXPECT_FALSE(yCommitted.load());
    // Must come before the join, since Y cannot return from its commit until X is published.
    buffer.CommitWrite(messageX, &x, 0, 4);
    writerY.join();
    ASSERT_TRUE(buffer.ReadNextMessage(&out));
    EXPECT_EQ(x, out);
    ASSERT_TRUE(buffer.ReadNextMessage(&out));
    EXPECT_EQ(y, out);
}

// Writers on every core post numbered messages while one reader drains them: every message
// arrives once and intact, each writer's messages in order.
TEST(MultiWriterSingleReaderAtomicCircularBuffer, ManyWritersOneReader)
{
    MultiWriterSingleReaderAtomicCircularBuffer buffer(1024);
    // Leaves one core to the reader; hardware_concurrency may return 0, which still gives one
    // writer.
    const int writers = std::max(2u, std::thread::hardware_concurrency()) - 1;
    const uint32_t kPerWriter = 500;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (uint32_t i = 1; i <= kPerWriter; ++i)
            {
                // The third word ties the other two together, so a mixed-up record shows: writer
                // 2, message 3 gives 15838 + 3 = 15841.
                const uint32_t record[3] = {uint32_t(w), i, uint32_t(w) * 7919u + i};
                void* message;
                while ((message = buffer.ReserveSpaceForData(sizeof(record))) == nullptr)
                    std::this_thread::yield();
                buffer.CommitWrite(message, record, 0, sizeof(record));
            }
        });
    std::vector<uint32_t> last(writers, 0);
    uint32_t received = 0, broken = 0;
    while (received < kPerWriter * writers)
    {
        uint32_t record[3];
        if (!buffer.ReadNextMessage(record))
            continue;
        // The range test comes first because it guards the index into last. Numbers start at 1, so
        // the initial 0 makes 1 the first one expected.
        if (record[0] >= uint32_t(writers) || record[1] != last[record[0]] + 1 || record[2] != record[0] * 7919u + record[1])
            ++broken;
        else
            last[record[0]] = record[1];
        ++received;
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0u, broken);
}

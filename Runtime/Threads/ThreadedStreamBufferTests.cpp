/*
 * Exercises the stream buffer in its three modes: rings with a second thread or with both sides on
 * one thread, growable recording, and fixed views. Tests that need a blocked side use an idle
 * callback as the sign that it has stopped spinning and is about to sleep, then check the state
 * before releasing it. The idle counters are shared, so a test zeroes the one it uses before
 * starting its thread.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
std::atomic<int> s_WriterIdle{0};
std::atomic<int> s_ReaderIdle{0};
// Counts only the true calls, so the total is the number of sleeps entered, not the wake-ups.
void OnWriterIdle(bool idle)
{
    s_WriterIdle.fetch_add(idle ? 1 : 0);
}
void OnReaderIdle(bool idle)
{
    s_ReaderIdle.fetch_add(idle ? 1 : 0);
}

// Gives up after 10 seconds without failing; the expectations that follow then report the wrong
// count instead of the test spinning for ever.
void WaitFor(const std::atomic<int>& counter, int value)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (counter.load() < value && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

// Sends log output to stderr, where the death test looks for its message.
int StderrHook(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}

uint32_t OffsetOf(const ThreadedStreamBuffer& buffer, const void* pointer)
{
    return uint32_t(static_cast<const uint8_t*>(pointer) - buffer.GetReadBuffer());
}
}

TEST(ThreadedStreamBuffer, WriterBlocksWhenTheRingIsFullAndWrapsToTheStart)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024, kMemThread);
    EXPECT_EQ(512u, buffer.GetLargestSinglePiece());
    s_WriterIdle.store(0);
    buffer.SetWriterIdleCallback(OnWriterIdle);

    std::atomic<int> written{0};
    uint32_t eleventhOffset = ~0u;
    std::thread writer([&] {
        for (int i = 0; i < 11; ++i)
        {
            void* record = buffer.GetWriteDataPointer(100);
            memset(record, i, 100);
            if (i == 10)
                eleventhOffset = OffsetOf(buffer, record);
            buffer.WriteSubmitData();
            written.fetch_add(1);
        }
    });
    // Ten records of 100 bytes fill 1000 of 1024. The eleventh would end at 1100, so it wraps and
    // needs bytes 0 to 100, which the unread first record still holds. The callback runs just
    // before the sleep, so written is stable at 10.
    WaitFor(s_WriterIdle, 1);
    EXPECT_EQ(1, s_WriterIdle.load()) << "the writer sleeps on the eleventh record";
    EXPECT_EQ(10, written.load());
    EXPECT_EQ(1000u, buffer.GetWriterPosition());

    for (int i = 0; i < 11; ++i)
    {
        const uint8_t* record = static_cast<const uint8_t*>(buffer.GetReadDataPointer(100));
        EXPECT_EQ(i, record[0]);
        EXPECT_EQ(i, record[99]);
        if (i == 10)
        {
            EXPECT_EQ(0u, OffsetOf(buffer, record));
        }
        buffer.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(0u, eleventhOffset);
    // The eleventh record starts a lap at 1024, so the 24 skipped bytes are included: 1024 + 100.
    EXPECT_EQ(1124u, buffer.GetWriterPosition());
    EXPECT_EQ(1124u, buffer.GetReaderPosition());
}

TEST(ThreadedStreamBuffer, WriterPublishesWhatItWroteBeforeItWaitsForSpace)
{
    // The writer never submits: before it blocks on a full ring it must show the reader what it
    // wrote, or neither side could move.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024, kMemThread);
    s_WriterIdle.store(0);
    buffer.SetWriterIdleCallback(OnWriterIdle);
    std::thread writer([&] {
        for (uint32_t i = 0; i < 11; ++i)
        {
            buffer.WriteValueType<uint32_t>(i);
            buffer.GetWriteDataPointer(96);
        }
        buffer.WriteSubmitData();
    });
    WaitFor(s_WriterIdle, 1);
    const uint32_t published = buffer.GetWriterPosition();
    // The 4-byte id still fits at 1000; the 96 bytes after it would end at 1100, so that is the
    // request that blocks.
    EXPECT_EQ(1004u, published); // ten records and the id of the eleventh
    if (published == 0)
        buffer.WriteSubmitData(); // lets the blocked writer go so the test can fail cleanly
    for (uint32_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(i, buffer.ReadValueType<uint32_t>());
        buffer.GetReadDataPointer(96);
        buffer.ReadReleaseData();
    }
    writer.join();
}

TEST(ThreadedStreamBuffer, BothSidesMoveARecordThatCrossesTheEndToTheStart)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024, kMemThread);
    // One thread can play both sides because the ring is drained before the second write: 1000 +
    // 40 passes 1024, and the released 1000 bytes leave room for 40 at the start.
    buffer.GetWriteDataPointer(1000);
    buffer.WriteSubmitData();
    buffer.GetReadDataPointer(1000);
    buffer.ReadReleaseData();
    EXPECT_EQ(1000u, buffer.GetWriteOffset());

    void* record = buffer.GetWriteDataPointer(40);
    memcpy(record, "forty", 6);
    buffer.WriteSubmitData();
    EXPECT_EQ(0u, OffsetOf(buffer, record));
    const void* read = buffer.GetReadDataPointer(40);
    EXPECT_EQ(0u, OffsetOf(buffer, read));
    EXPECT_STREQ("forty", static_cast<const char*>(read));
}

TEST(ThreadedStreamBuffer, SleepingReaderIsWokenByTheNextPublication)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256, kMemThread);
    s_ReaderIdle.store(0);
    buffer.SetReaderIdleCallback(OnReaderIdle);
    uint32_t value = 0;
    std::thread reader([&] {
        value = buffer.ReadValueType<uint32_t>();
        buffer.ReadReleaseData();
    });
    // By now the reader has used up its spins, so the submit below has to reach it through the
    // flag and semaphore rather than by polling.
    WaitFor(s_ReaderIdle, 1);
    EXPECT_EQ(1, s_ReaderIdle.load());
    buffer.WriteValueType<uint32_t>(0xC0FFEEu);
    buffer.WriteSubmitData();
    reader.join();
    EXPECT_EQ(0xC0FFEEu, value);
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsToPagesAndDoubles)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    EXPECT_EQ(0u, buffer.GetBufferSize());
    memcpy(buffer.GetWriteDataPointer(10), "0123456789", 10);
    EXPECT_EQ(4096u, buffer.GetBufferSize());
    // The first record took 12 bytes after rounding and this one takes 4092. Their end, 4104,
    // exceeds 4096, so the capacity doubles.
    buffer.GetWriteDataPointer(4090);
    EXPECT_EQ(8192u, buffer.GetBufferSize());
    EXPECT_EQ(12u + 4092u, buffer.GetUsedSize());
    // The reader's limit comes from the published position, so without this the read below would
    // be fatal.
    buffer.WriteSubmitData();

    // Contents survive the growth; the same thread reads them back.
    EXPECT_EQ(0, memcmp(buffer.GetReadDataPointer(10), "0123456789", 10));
    buffer.ResetWriteCursor();
    EXPECT_EQ(0u, buffer.GetUsedSize());
}

TEST(ThreadedStreamBuffer, StreamedDataIsALengthAndAlignedChunks)
{
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31);

    ThreadedStreamBuffer recorded(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    recorded.WriteStreamingData(data.data(), 10000, true, 4, 4096);
    EXPECT_EQ(4u + 4096u + 4096u + 1808u, recorded.GetUsedSize());
    EXPECT_EQ(10004u, recorded.GetWriterPosition());
    uint32_t length;
    memcpy(&length, recorded.GetReadBuffer(), 4);
    EXPECT_EQ(10000u, length);

    // With 16-byte chunk alignment the first chunk moves to offset 16 and the last is padded.
    ThreadedStreamBuffer aligned(ThreadedStreamBuffer::kModeGrowable, 0, kMemThread);
    aligned.WriteStreamingData(data.data(), 10000, false, 16, 4096);
    EXPECT_EQ(16u + 4096u + 4096u + 1808u, aligned.GetUsedSize());
    std::vector<uint8_t> out(10000);
    // No submit is needed: with wake false the writer still publishes its position.
    aligned.ReadStreamingData(out.data(), 10000, false, 16, 4096);
    EXPECT_EQ(data, out);
}

// The ring holds less than the stream, so the stream only gets through because every chunk is
// published as soon as it is copied and every consumed chunk releases its space.
TEST(ThreadedStreamBuffer, StreamLargerThanTheRingPassesChunkByChunk)
{
    // The default 4096-byte chunk is half this ring. The first ends at 4100 after the length; the
    // second would end at 8196, so it wraps and can be written once the reader has released the
    // first.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 8192, kMemThread);
    std::vector<uint8_t> data(30000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> out(data.size());
    std::thread reader([&] { buffer.ReadStreamingData(out.data(), uint32_t(out.size())); });
    buffer.WriteStreamingData(data.data(), uint32_t(data.size()));
    reader.join();
    EXPECT_EQ(data, out);
}

// More than 4 GiB pass through the ring: the position counters wrap and both sides go on.
TEST(ThreadedStreamBuffer, PositionsWrapSafelyAfterGigabytesOfTraffic)
{
    const uint32_t kRecord = 512 * 1024;
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 2 * kRecord, kMemThread);
    // 2^32 / 2^19 is 8192 records up to the wrap; 64 more show that traffic continues after it.
    const uint64_t laps = (uint64_t(1) << 32) / kRecord + 64;
    bool wrapped = false;
    for (uint64_t i = 0; i < laps; ++i)
    {
        const uint32_t before = buffer.GetWriterPosition();
        uint32_t* record = static_cast<uint32_t*>(buffer.GetWriteDataPointer(kRecord));
        record[0] = uint32_t(i);
        buffer.WriteSubmitData();
        // The position falls from 0xFFF80000 to 0 on the record that completes 4 GiB.
        wrapped |= buffer.GetWriterPosition() < before;
        const uint32_t* read = static_cast<const uint32_t*>(buffer.GetReadDataPointer(kRecord));
        ASSERT_EQ(uint32_t(i), read[0]) << i;
        buffer.ReadReleaseData();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(buffer.GetWriterPosition(), buffer.GetReaderPosition());
}

TEST(ThreadedStreamBuffer, ReadOnlyViewReadsExistingData)
{
    uint32_t words[4] = {1, 2, 3, 4};
    ThreadedStreamBuffer view(words, sizeof(words), kMemThread);
    EXPECT_EQ(ThreadedStreamBuffer::kModeReadOnly, view.GetMode());
    EXPECT_EQ(sizeof(words), view.GetUsedSize());
    for (uint32_t expected = 1; expected <= 4; ++expected)
        EXPECT_EQ(expected, view.ReadValueType<uint32_t>());
}

TEST(ThreadedStreamBufferDeathTest, ReadingPastTheEndOfAViewIsFatal)
{
    uint32_t word = 1;
    ThreadedStreamBuffer view(&word, sizeof(word), kMemThread);
    // Uses up the 4 bytes, so the next read would end at 8 against a limit of 4.
    view.ReadValueType<uint32_t>();
    // The statement runs in a child process, so the hook and the trap do not touch the other
    // tests.
    EXPECT_EXIT(
        {
            SetConsoleMessageHook(StderrHook);
            view.ReadValueType<uint32_t>();
        },
        testing::KilledBySignal(SIGTRAP),
        "reading past the end");
}

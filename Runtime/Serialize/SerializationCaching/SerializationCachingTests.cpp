/*
 * Checks the block-wise serialization readers and writers against bytes whose values follow from
 * their positions, so a wrong offset shows up as a wrong value. The reader tests drive a
 * CachedReader over a source that counts the blocks it lends and takes back. The writer tests send
 * data through a CachedWriter into 256-byte memory blocks, close the writer, and mostly read the
 * same blocks back through MemoryCacherReadBlocks. That source borrows the sink's block pointers,
 * so the sink has to outlive the reader. The file tests share a fixture that writes a 10000-byte
 * file and keeps an async read manager alive around each test body.
 */
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The message contains the path given by the source, so this text matches reports from readers
// over CountingSource, whose GetPath returns "bytes". The file test further down searches for a
// shorter part instead.
const char* const kCorrupted = "The file 'bytes' is corrupted! Remove it and launch vuzad again!\n[Position out of bounds!]";

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A block source over a byte vector that counts what the cursor asks of it.
class CountingSource : public CacheReaderBase
{
public:
    CountingSource(size_t length, size_t blockSize)
        : bytes(length)
        , m_BlockSize(blockSize)
    {
        // Byte i holds i modulo 256. The sources in these tests have at most 100 bytes, so each
        // byte's value is its own position.
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(i);
    }
    // Does no bounds check of its own: position + size must stay within the vector, so the cursor
    // has to reject a bad range before it gets here.
    void ReadUncached(void* dst, size_t position, size_t size) override
    {
        ++uncachedReads;
        memcpy(dst, bytes.data() + position, size);
    }
    void AcquireBlock(size_t index, const char*& begin, const char*& end) override
    {
        ++acquired;
        // Clamping the start makes a block past the data an empty range at the vector's end. With
        // 20 bytes in blocks of 8, block 2 is [16, 20) and block 3 starts at min(24, 20) = 20 with
        // no bytes.
        const size_t start = std::min(index * m_BlockSize, bytes.size());
        begin = reinterpret_cast<const char*>(bytes.data()) + start;
        end = begin + std::min(m_BlockSize, bytes.size() - start);
    }
    // Tests compare this count with the acquired one after Close; equal counts mean that no lent
    // block is still held.
    void ReleaseBlock(size_t) override { ++released; }
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("bytes"); }
    size_t GetLength() const override { return bytes.size(); }

    std::vector<uint8_t> bytes;
    int acquired = 0;
    int released = 0;
    int uncachedReads = 0;

private:
    size_t m_BlockSize;
};

// Gives the little-endian value of four consecutive source bytes, the first one lowest: Word(4) is
// 0x07060504.
uint32_t Word(uint8_t first)
{
    return first | (uint32_t(first + 1) << 8) | (uint32_t(first + 2) << 16) | (uint32_t(first + 3) << 24);
}
}

TEST(SerializeCachedReader, ReadsInsideABlockUseNoSourceAndStraddlingValuesJoinBothBlocks)
{
    CountingSource source(64, 8);
    CachedReader reader;
    reader.Open(&source, 0, 64);
    uint32_t a = 0, b = 0, c = 0;
    reader.Read(a);
    reader.Read(b); // ends exactly at the block's end
    // The two reads use up bytes 0 to 7, and the count is still 1: reaching a block's end does not
    // fetch the next block until something needs it.
    EXPECT_EQ(1, source.acquired);
    EXPECT_EQ(Word(0), a);
    EXPECT_EQ(Word(4), b);

    reader.SetPosition(14);
    reader.Read(c); // bytes 14, 15 | 16, 17
    EXPECT_EQ(Word(14), c);
    EXPECT_EQ(18u, reader.GetPosition());

    uint16_t at = 0;
    // ReadAt moves the cursor as well: it goes to 40 and reads two bytes, which is why Close
    // returns 42 and not a position following the earlier 18.
    reader.ReadAt(at, 40);
    EXPECT_EQ(uint16_t(40 | (41 << 8)), at);
    EXPECT_EQ(42u, reader.Close());
    EXPECT_EQ(source.acquired, source.released);
}

TEST(SerializeCachedReader, OneOutOfRangeReadIsReportedOnceAndEveryLaterReadGivesZeros)
{
    CountingSource source(64, 8);
    CachedReader reader;
    TestConsoleCapture capture;
    // The arguments are an absolute start and a size, and the positions used later are absolute as
    // well, not relative to the window.
    reader.Open(&source, 8, 10); // window [8, 18)
    uint64_t first = 0;
    reader.Read(first);
    EXPECT_EQ(uint64_t(Word(8)) | (uint64_t(Word(12)) << 32), first);
    EXPECT_EQ("", capture.GetText());

    uint32_t past = 7;
    // Bytes 16 and 17 still lie in the window, but the value needs four, so all of it becomes zero
    // instead of being filled in part.
    reader.Read(past); // 16 .. 20 leaves the window
    EXPECT_EQ(0u, past);
    EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted));
    // The path is searched without an extension, so a report raised from either the header or the
    // source file of that name matches.
    EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/Serialize/SerializationCaching/CachedReader"));
    EXPECT_TRUE(reader.IsOutOfBounds());

    // Even bytes inside the window and the current block now read as zeros, silently.
    uint8_t inside = 9;
    reader.Read(inside);
    char bulk[20];
    // The buffer starts as ones, so zeros afterwards prove that ReadBytes cleared all 20 bytes and
    // did not just return early.
    memset(bulk, 1, sizeof(bulk));
    reader.ReadBytes(bulk, sizeof(bulk));
    uint16_t at = 5;
    // Position 9 is inside [8, 18), so this shows that naming a valid position does not lift the
    // out-of-bounds state.
    reader.ReadAt(at, 9);
    EXPECT_EQ(0, inside);
    EXPECT_EQ(0, at);
    EXPECT_EQ(std::string(20, '\0'), std::string(bulk, sizeof(bulk)));
    EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted));
}

TEST(SerializeCachedReader, MovingTheWindowKeepsTheHeldBlockOnlyWhenItHoldsTheNewStart)
{
    // Each row: the first window, then the next one; the value the next window starts with, its
    // end, and how many blocks the source lent in all.
    struct Row
    {
        size_t firstPosition, firstSize, nextPosition, nextSize;
        int acquired;
    };
    // Blocks are 8 bytes long. In the last row the first window covers 20 to 27, hence blocks 2
    // and 3; 30 lies in block 3, so the move adds nothing to the count of 2.
    const Row rows[] = {
        {0, 4, 4, 4, 1},   // the next window starts in the held block
        {2, 4, 6, 6, 2},   // it starts there and ends in the following block
        {0, 4, 8, 4, 2},   // it starts at the following block's first byte
        {16, 4, 4, 4, 2},  // it starts before the held block
        {20, 8, 30, 2, 2}, // the first window's read went on to the next block, which holds the start
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.nextPosition);
        CountingSource source(64, 8);
        CachedReader reader;
        reader.Open(&source, row.firstPosition, row.firstSize);
        std::vector<char> first(row.firstSize);
        reader.ReadBytes(first.data(), first.size());
        // EndWindow returns the absolute position reached and leaves the reader open, so
        // MoveWindow can follow without another Open.
        EXPECT_EQ(row.firstPosition + row.firstSize, reader.EndWindow());

        reader.MoveWindow(row.nextPosition, row.nextSize);
        EXPECT_EQ(row.nextPosition, reader.GetPosition());
        uint16_t value = 0;
        reader.Read(value);
        EXPECT_EQ(uint16_t(row.nextPosition | ((row.nextPosition + 1) << 8)), value);
        // Consumes the rest of the window so that Close returns its end. In the second row the
        // value takes bytes 6 and 7, and the skip from 8 to 12 enters block 1, which brings the
        // count to 2.
        reader.Skip(row.nextSize - sizeof(value));
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(row.nextPosition + row.nextSize, reader.Close());
        EXPECT_EQ(row.acquired, source.acquired);
        EXPECT_EQ(source.acquired, source.released);
    }
}

TEST(SerializeCachedReader, AMovedWindowBoundsItsReadsAndStartsInBoundsAfterAWindowThatWentOut)
{
    // With 16-byte blocks, both windows and every read here lie in block 0, so the failures come
    // from the window's bounds and not from the end of a block.
    CountingSource source(64, 16);
    CachedReader reader;
    TestConsoleCapture capture;
    reader.Open(&source, 0, 4);
    uint64_t past = 7;
    reader.Read(past); // leaves the window [0, 4)
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted));

    // Moving the window clears the error state, and it may be done directly after a failed read,
    // without EndWindow in between.
    reader.MoveWindow(4, 4); // same block: in bounds again
    EXPECT_FALSE(reader.IsOutOfBounds());
    uint32_t inside = 0;
    reader.Read(inside);
    EXPECT_EQ(Word(4), inside);
    EXPECT_EQ(8u, reader.EndWindow());
    uint8_t beyond = 3;
    // EndWindow does not lift the bound: position 8 is still checked against the window's end.
    // Because the move had cleared the error state, this failure is reported anew and the total
    // becomes 2.
    reader.Read(beyond); // the moved window ends at 8, inside the held block
    EXPECT_EQ(0, beyond);
    EXPECT_EQ(2u, CountOf(capture.GetText(), kCorrupted));
    EXPECT_EQ(1, source.acquired);
    reader.Close();
}

TEST(SerializeCachedReader, ReadsBeforeTheWindowOrPastTheSourceAreCorruption)
{
    CountingSource source(20, 8);
    TestConsoleCapture capture;
    {
        CachedReader reader;
        reader.Open(&source, 4, 8);
        uint16_t before = 3;
        // Block 0 is the block of the window's start, so bytes 2 and 3 are within reach in memory;
        // the lower bound has to be checked apart from the block's range.
        reader.ReadAt(before, 2); // inside the first block, but before the window
        EXPECT_EQ(0, before);
        EXPECT_TRUE(reader.IsOutOfBounds());
    }
    // Windows [16, 32) and [16, 22) over a 20-byte source: 8 bytes at 16 pass the source's end,
    // and in the second window the window's end too; either way it is one report.
    for (const size_t windowSize : {16, 6})
    {
        CachedReader reader;
        // Clearing the captured text makes the count below belong to this window alone.
        capture.Clear();
        reader.Open(&source, 16, windowSize);
        uint64_t value = 1;
        reader.Read(value);
        EXPECT_EQ(0u, value);
        EXPECT_EQ(1u, CountOf(capture.GetText(), kCorrupted)) << windowSize;
    }
}

TEST(SerializeCachedReader, BulkReadsBypassTheBlocksAndCloseGivesThePositionAfterThem)
{
    CountingSource source(100, 8);
    CachedReader reader;
    reader.Open(&source, 0, 100);
    reader.Skip(3);
    std::vector<uint8_t> bulk(50);
    reader.ReadBytes(bulk.data(), bulk.size());
    // Bytes 3 to 52 touch blocks 0 to 6, yet the source sees a single uncached read instead of one
    // request per block.
    EXPECT_EQ(1, source.uncachedReads);
    EXPECT_TRUE(std::equal(bulk.begin(), bulk.end(), source.bytes.begin() + 3));
    EXPECT_EQ(53u, reader.GetPosition());
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(53, next);
    // The one-byte read left the position at 54, and Align takes it to the next multiple of 4,
    // which is 56.
    reader.Align();
    EXPECT_EQ(56u, reader.Close());
}

TEST(SerializeCachedReader, ZeroByteBulkReadsTouchNoBufferAnywhereInTheWindow)
{
    // Empty containers hand over null buffers.
    CountingSource source(16, 8);
    CachedReader reader;
    reader.Open(&source, 0, 8);
    reader.ReadBytes(nullptr, 0);
    EXPECT_EQ(0u, reader.GetPosition());
    // The window's end is also the end of block 0. Standing there is legal; it takes a read of at
    // least one byte to go out of bounds.
    reader.Skip(8); // the window's end
    reader.ReadBytes(nullptr, 0);
    EXPECT_EQ(8u, reader.GetPosition());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(8u, reader.Close());
}

TEST(SerializeCachedWriter, ZeroByteBulkWritesTouchNoBufferAndWriteNothing)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedWriter writer;
    writer.Open(&sink);
    writer.WriteBytes(nullptr, 0);
    EXPECT_EQ(0u, writer.GetPosition());
    std::vector<char> block(256, 'x');
    // Filling the block puts the cursor at the start of the next one, so the following empty write
    // is tested at a block edge as well as at position 0.
    writer.WriteBytes(block.data(), block.size()); // the first block is full
    writer.WriteBytes(nullptr, 0);
    EXPECT_EQ(256u, writer.GetPosition());
    EXPECT_TRUE(writer.Close());
    // The length counts written bytes, not blocks, so the block entered after the full one adds
    // nothing.
    EXPECT_EQ(256u, sink.GetLength());
}

TEST(SerializeCachedWriter, AWriteThatFillsABlockMovesOnToTheNextBlock)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedWriter writer;
    writer.Open(&sink);
    // 252 bytes leave exactly four free in the 256-byte block, just enough for the next value.
    std::vector<char> head(252, 'x');
    writer.WriteBytes(head.data(), head.size());
    EXPECT_EQ(1u, sink.GetBlockCount());
    writer.Write(uint32_t(0x04030201)); // ends exactly at the block's end
    // Unlike the reader, the writer takes the next block as soon as the current one is full,
    // before there is a byte to put in it.
    EXPECT_EQ(2u, sink.GetBlockCount());
    EXPECT_EQ(256u, writer.GetPosition());
    writer.Write(uint8_t(9));
    // The single byte left the position at 257, so three padding bytes are written to reach 260.
    writer.Align();
    EXPECT_EQ(260u, writer.GetPosition());
    writer.Write(uint32_t(0xAABBCCDD));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(264u, sink.GetLength());
    EXPECT_EQ(0, sink.GetHeldBlockCount());

    // The source gets the written length of 264, so its second block lends 264 - 256 = 8 bytes
    // rather than a full 256.
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    CachedReader reader;
    reader.Open(&source, 0, sink.GetLength());
    reader.Skip(252);
    uint32_t word = 0, padded = 0, last = 0;
    reader.Read(word);
    reader.Read(padded);
    reader.Read(last);
    EXPECT_EQ(0x04030201u, word);
    EXPECT_EQ(9u, padded); // the padding bytes are zeros
    EXPECT_EQ(0xAABBCCDDu, last);
    EXPECT_EQ(264u, reader.Close());
}

TEST(SerializeCachedWriter, ValuesStraddlingBlocksAreSplitAndReadBack)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    CachedWriter writer;
    writer.Open(&sink);
    std::vector<uint8_t> data(1000);
    std::iota(data.begin(), data.end(), 0);
    writer.Write(uint8_t(0xEE)); // every later block edge falls inside a value
    writer.WriteBytes(data.data(), data.size());
    // The product wraps modulo 2^32, which is well defined for unsigned values, so the read loop
    // can recompute it. The values start at position 1001; the one for i = 5 covers 1021 to 1024
    // and is split three bytes to one across the edge at 1024.
    for (uint32_t i = 0; i < 100; ++i)
        writer.Write(i * 2654435761u);
    writer.Close();

    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
    CachedReader reader;
    reader.Open(&source, 0, sink.GetLength());
    uint8_t lead = 0;
    reader.Read(lead);
    std::vector<uint8_t> back(1000);
    reader.ReadBytes(back.data(), back.size());
    EXPECT_EQ(0xEE, lead);
    EXPECT_EQ(data, back);
    for (uint32_t i = 0; i < 100; ++i)
    {
        uint32_t value = 0;
        reader.Read(value);
        // An assertion that stops the test, since one shifted value would make the ones after it
        // fail too.
        ASSERT_EQ(i * 2654435761u, value) << i;
    }
    EXPECT_EQ(sink.GetLength(), reader.Close());
}

TEST(SerializeCachedWriter, BulkWritesHandOverEveryBlockTheyFill)
{
    // The leads start the bulk write on a block edge, just after one, and one byte before one. The
    // sizes lie around one and two blocks, with 1000 spanning several. A lead of 0 also makes the
    // first write an empty one.
    for (size_t lead : {size_t(0), size_t(1), size_t(255)})
        for (size_t size : {size_t(255), size_t(256), size_t(257), size_t(511), size_t(512), size_t(1000)})
        {
            BlockMemoryCacheWriter sink(kMemTempAlloc);
            CachedWriter writer;
            writer.Open(&sink);
            std::vector<uint8_t> head(lead, 0xEE);
            writer.WriteBytes(head.data(), head.size());
            std::vector<uint8_t> data(size);
            // Starting at the lead makes each byte equal its absolute position modulo 256: with a
            // lead of 255 the first byte is 255 and the next is 0.
            std::iota(data.begin(), data.end(), uint8_t(lead));
            writer.WriteBytes(data.data(), data.size());
            // A write that ends exactly at a block's end has moved on to the next block.
            EXPECT_EQ(lead + size, writer.GetPosition()) << lead << " " << size;
            // For a lead of 255 and a size of 257 the end is 512, giving 512 / 256 + 1 = 3 blocks,
            // the third still empty.
            EXPECT_EQ((lead + size) / 256 + 1, sink.GetBlockCount()) << lead << " " << size;
            // Blocks filled on the way have been given back already; just the one under the cursor
            // is held until Close.
            EXPECT_EQ(1, sink.GetHeldBlockCount()) << lead << " " << size;
            EXPECT_TRUE(writer.Close());
            EXPECT_EQ(0, sink.GetHeldBlockCount());

            MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), sink.GetBlockSize());
            CachedReader reader;
            reader.Open(&source, 0, sink.GetLength());
            std::vector<uint8_t> back(lead + size);
            reader.ReadBytes(back.data(), back.size());
            EXPECT_TRUE(std::equal(head.begin(), head.end(), back.begin())) << lead << " " << size;
            EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + lead)) << lead << " " << size;
        }
}

TEST(SerializeCachedWriter, AlignWritesZerosAndPaddingThatFillsABlockMovesOn)
{
    for (size_t position : {size_t(0), size_t(1), size_t(3), size_t(250), size_t(253), size_t(254), size_t(255), size_t(256), size_t(258)})
    {
        // Rounds up to a multiple of 4: 253 gives 256 / 4 * 4 = 256, while 256 gives 259 / 4 * 4 =
        // 256 and needs no padding.
        const size_t aligned = (position + 3) / 4 * 4;
        BlockMemoryCacheWriter fresh(kMemTempAlloc);
        CachedWriter writer;
        writer.Open(&fresh);
        std::vector<uint8_t> head(position, 0xAB);
        writer.WriteBytes(head.data(), head.size());
        writer.Align();
        EXPECT_EQ(aligned, writer.GetPosition()) << position;
        EXPECT_EQ(aligned / 256 + 1, fresh.GetBlockCount()) << position;
        writer.Close();

        // Over bytes written before, the padding is zeros and nothing after it changes.
        BlockMemoryCacheWriter used(kMemTempAlloc);
        // The same writer is opened again on a second sink, which is possible because it was
        // closed on the first.
        writer.Open(&used);
        std::vector<uint8_t> ones(600, 0xFF);
        writer.WriteBytes(ones.data(), ones.size());
        writer.SetPosition(position);
        writer.Align();
        // The cursor returns to the end before Close, so that all 600 bytes count as written and
        // not just those up to the padding.
        writer.SetPosition(ones.size());
        writer.Close();
        MemoryCacherReadBlocks source(used.GetBlocks(), used.GetLength(), used.GetBlockSize());
        CachedReader reader;
        reader.Open(&source, 0, used.GetLength());
        std::vector<uint8_t> back(ones.size());
        reader.ReadBytes(back.data(), back.size());
        // For position 253, bytes 253 to 255 must be zero and the others 0xFF. For an aligned
        // position the zero range is empty, so nothing may have changed.
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(i >= position && i < aligned ? 0 : 0xFF, back[i]) << position << " " << i;
    }
}

TEST(SerializeBlockMemoryCacheWriter, BlocksAreAlignedApartAndFreedWhenTheListShrinks)
{
    BaseAllocator& allocator = *GetMemoryManager().GetAllocator(kMemSerializationCache);
    // The allocator may already hold other memory, so the checks below compare differences from
    // this figure.
    const size_t bytesBefore = allocator.GetAllocatedMemorySize();
    {
        BlockMemoryCacheWriter writer(kMemSerializationCache);
        char* begin = nullptr;
        char* end = nullptr;
        // Asking for block 999 makes the list grow to 1000 blocks at once, including the ones
        // before it that were never requested.
        writer.AcquireBlock(999, begin, end);
        writer.ReleaseBlock(999);
        ASSERT_EQ(1000u, writer.GetBlockCount());
        // All blocks are filled before any is checked; otherwise a later fill that overwrites an
        // earlier block would go unnoticed.
        for (size_t i = 0; i < writer.GetBlockCount(); ++i)
            memset(writer.GetBlocks()[i], int(i & 0xFF), 256);
        // Copies the pointers while all blocks exist, so the addresses can be compared after the
        // list has shrunk.
        std::vector<char*> blocks(writer.GetBlocks(), writer.GetBlocks() + writer.GetBlockCount());
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % 16) << i;
            // Every block still holds its own bytes: no two blocks overlap.
            EXPECT_EQ(std::string(256, char(i & 0xFF)), std::string(blocks[i], 256)) << i;
        }
        const size_t bytesAtPeak = allocator.GetAllocatedMemorySize() - bytesBefore;
        EXPECT_GE(bytesAtPeak, 1000u * 256);

        // Down to 2 blocks: the memory of the others goes, and the kept blocks stay where they were.
        writer.FinishWriting(300);
        ASSERT_EQ(2u, writer.GetBlockCount());
        EXPECT_LT(allocator.GetAllocatedMemorySize() - bytesBefore, bytesAtPeak / 10);
        EXPECT_EQ(blocks[0], writer.GetBlocks()[0]);
        EXPECT_EQ(blocks[1], writer.GetBlocks()[1]);
        EXPECT_EQ(std::string(256, char(1)), std::string(writer.GetBlocks()[1], 256));

        // Growing again gives usable, aligned blocks that do not overlap.
        writer.AcquireBlock(599, begin, end);
        writer.ReleaseBlock(599);
        ASSERT_EQ(600u, writer.GetBlockCount());
        // Multiplying by 7 gives nearly every block a different fill than in the first round, so
        // bytes left over from then would not pass.
        for (size_t i = 0; i < writer.GetBlockCount(); ++i)
            memset(writer.GetBlocks()[i], int((i * 7) & 0xFF), 256);
        for (size_t i = 0; i < writer.GetBlockCount(); ++i)
        {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(writer.GetBlocks()[i]) % 16) << i;
            EXPECT_EQ(std::string(256, char((i * 7) & 0xFF)), std::string(writer.GetBlocks()[i], 256)) << i;
        }
    }
    // The writer was destroyed at the end of the inner scope, so the figure must be back at its
    // starting value, with nothing left allocated.
    EXPECT_EQ(bytesBefore, allocator.GetAllocatedMemorySize());
}

TEST(SerializeMemoryCacherReadBlocks, TheLastBlockEndsWithTheWrittenBytes)
{
    for (size_t length : {size_t(256), size_t(257)})
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        CachedWriter writer;
        writer.Open(&sink);
        std::vector<char> bytes(length, 'b');
        writer.WriteBytes(bytes.data(), bytes.size());
        writer.Close();

        MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetLength(), 256);
        const char* begin = nullptr;
        const char* end = nullptr;
        source.AcquireBlock(0, begin, end);
        EXPECT_EQ(256, end - begin) << length;
        // No ReleaseBlock is needed between the requests, since this source's version does
        // nothing. For 256 bytes, block 1 starts at the length and is empty; for 257 it holds
        // min(256, 1) = 1 byte.
        source.AcquireBlock(1, begin, end);
        EXPECT_EQ(length == 256 ? 0 : 1, end - begin) << length;
        EXPECT_EQ(source.GetAddressOfMemory(), sink.GetBlocks()[0]);
    }
}

TEST(SerializeCacheProviders, ProvidersWithoutContiguousMemoryReportIt)
{
    TestConsoleCapture capture;
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    // The unsupported call reports an error and returns null, so a caller has to handle null and
    // cannot count on the call stopping the program.
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    EXPECT_NE(std::string::npos, capture.GetText().find("GetAddressOfMemory called on CacheWriterBase which does not support it"));
    EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/Serialize/SerializationCaching/CacheWriterBase"));
    EXPECT_EQ("MemoryStream", std::string(sink.GetPath().c_str()));
}

// ---------------------------------------------------------------------------------------------
// Files

namespace
{
class SerializeFileCacherRead : public testing::Test
{
protected:
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        CreateAsyncReadManager();
        bytes.resize(10000);
        // The i / 256 term keeps the pattern from repeating every 256 bytes. Without it each
        // 1024-byte block would look the same; with it byte 0 is 0 and byte 1024 is 4, so a
        // wrongly lent block is noticed.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
        path = dir / "data.bin";
        ASSERT_TRUE(vfs_test::WriteWholeFile(path, bytes));
    }
    // The cachers are locals of the test bodies, so they are gone before the manager is destroyed
    // here.
    void TearDown() override { DestroyAsyncReadManager(); }

    vfs_test::TempDirectory dir;
    std::string path;
    std::vector<uint8_t> bytes;
};
}

TEST_F(SerializeFileCacherRead, ReadsTheWholeFileWithAndWithoutReadAhead)
{
    for (bool readAhead : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, path.c_str(), 1024, readAhead);
        EXPECT_EQ(bytes.size(), cacher.GetLength());
        CachedReader reader;
        reader.Open(&cacher, 0, cacher.GetLength());
        std::vector<uint8_t> back(bytes.size());
        // Steps of 100 do not divide the 1024-byte block, so some reads straddle an edge, such as
        // the one from 1000 to 1099. They do divide the 10000 bytes, so the last read ends exactly
        // at the file's end.
        for (size_t i = 0; i < back.size(); i += 100)
            reader.Read(back.data() + i, 100);
        EXPECT_EQ(bytes, back) << readAhead;
        // Goes back after the whole file was read, so the block needed next is not the one that
        // follows the last.
        reader.SetPosition(1500);
        std::vector<uint8_t> bulk(5000);
        reader.ReadBytes(bulk.data(), bulk.size());
        EXPECT_TRUE(std::equal(bulk.begin(), bulk.end(), bytes.begin() + 1500)) << readAhead;
        EXPECT_EQ(6500u, reader.Close());
    }
}

// A block asked for again right after it was lent, and blocks asked for in any order, short last
// block included, lend the file's bytes of that block, with and without read-ahead.
TEST_F(SerializeFileCacherRead, EveryRequestLendsTheBytesOfItsBlockInAnyOrder)
{
    constexpr size_t kBlock = 1024;
    // The order mixes repeats, steps forward, steps back and long jumps. Index 9 is the short last
    // block, with 10000 - 9 * 1024 = 784 bytes.
    const std::vector<size_t> order = {0, 0, 1, 1, 0, 9, 9, 2, 9, 3, 3, 4, 2, 2, 9, 8, 9, 9};
    for (bool readAhead : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, path.c_str(), kBlock, readAhead);
        for (size_t step = 0; step < order.size(); ++step)
        {
            const size_t index = order[step];
            const char* begin = nullptr;
            const char* end = nullptr;
            cacher.AcquireBlock(index, begin, end);
            const size_t expected = std::min(kBlock, bytes.size() - index * kBlock);
            ASSERT_EQ(expected, static_cast<size_t>(end - begin)) << readAhead << " step " << step;
            EXPECT_TRUE(std::equal(begin, end, reinterpret_cast<const char*>(bytes.data()) + index * kBlock)) << readAhead << " step " << step;
            // Each block is given back before the next request, so no two are lent at the same
            // time.
            cacher.ReleaseBlock(index);
        }
    }
}

TEST_F(SerializeFileCacherRead, BlocksAtOrPastTheEndAreEmptyAndUncachedReadsPastTheEndAreZeroFilled)
{
    FileCacherRead cacher(kMemTempAlloc, path.c_str(), 4096, false);
    const char* begin = nullptr;
    const char* end = nullptr;
    // With 4096-byte blocks, block 2 starts at 8192 and holds the last 1808 bytes, while block 3
    // would start at 12288, past the end.
    cacher.AcquireBlock(2, begin, end);
    EXPECT_EQ(10000 - 8192, end - begin);
    cacher.ReleaseBlock(2);
    cacher.AcquireBlock(3, begin, end);
    EXPECT_EQ(begin, end);
    cacher.ReleaseBlock(3);

    TestConsoleCapture capture;
    std::vector<uint8_t> tail(300, 0xFF);
    // The range runs to 10200, so 100 bytes exist and 200 do not. The buffer starts as 0xFF, which
    // makes the zero fill visible.
    cacher.ReadUncached(tail.data(), 9900, tail.size());
    EXPECT_NE(std::string::npos, capture.GetText().find("m_FileSize - position < size"));
    EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/Serialize/SerializationCaching/FileCacherRead"));
    EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 100, bytes.begin() + 9900));
    EXPECT_EQ(std::vector<uint8_t>(200, 0), std::vector<uint8_t>(tail.begin() + 100, tail.end()));
}

TEST_F(SerializeFileCacherRead, ABlockThatCannotBeLoadedIsCorruptionNeverStaleBytes)
{
    FileCacherRead cacher(kMemTempAlloc, path.c_str(), 1024, false);
    CachedReader reader;
    TestConsoleCapture capture;
    reader.Open(&cacher, 0, cacher.GetLength());
    uint32_t first = 0;
    // Loads block 0 while the file is still whole, so valid bytes are in memory that a later
    // failed load could wrongly hand out.
    reader.Read(first);
    EXPECT_EQ(bytes[0], first & 0xFF);
    // The file shrinks after the cacher measured it: block 3 can no longer be read.
    ASSERT_EQ(0, truncate(path.c_str(), 2000));
    ForceCloseFile(cacher.GetPath());
    // Position 3080 is past the new end of 2000 but within the 10000 bytes measured at the start.
    // The window therefore admits it, and the failed block load is what has to turn the read into
    // zeros and a report.
    reader.SetPosition(3 * 1024 + 8);
    uint32_t lost = 1;
    reader.Read(lost);
    EXPECT_EQ(0u, lost);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_NE(std::string::npos, capture.GetText().find("is corrupted!"));
    reader.Close();
}

TEST_F(SerializeFileCacherRead, AResourceImageHoldsTheWholeFile)
{
    ResourceImage image(path.c_str());
    // A wrong size stops the test here, before memcmp could read past the image's buffer.
    ASSERT_EQ(bytes.size(), image.GetSize());
    EXPECT_EQ(0, memcmp(bytes.data(), image.GetData(), bytes.size()));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetData()) % 16);
}

/*
 * Checks the command stream from both ends: round trips, padding, the form of bulk data,
 * publishing and unknown ids. SampleArguments plugs into GfxCommandWalker as a third side, so its
 * arguments come from the same field lists that the writer and reader follow. Most tests write
 * into a local stream and then look at raw offsets or decode with a GfxCommandReader on the same
 * thread. Nothing runs concurrently, so what a ring test writes has to fit without waiting for a
 * reader.
 */
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Sample arguments for any command: every number is 2 (so counts are 2 and conditions on a
// non-zero value hold), every byte field points at a pattern. Commands whose data takes the size
// of a buffer get the sample buffer as their first 64-bit value.
class SampleArguments
{
public:
    // Walking the fields yields the arguments in the order Write takes them, repeated groups
    // included. The pattern is filled before the walk because Bytes stores its address.
    SampleArguments(const GfxCommandInfo& info, const GfxBuffer* buffer)
        : m_Buffer(buffer)
    {
        // The buffer's pointer comes earlier in the list than the data sized by it, so the whole
        // list is searched for the flag before the walk begins.
        for (const GfxFieldSpec* field = info.fields; field->kind != GfxField::kEnd; ++field)
            m_BufferFirst |= (field->flags & kGfxFieldSizeOfBuffer) != 0;
        // The bytes run 1, 2 up to 255, then 0 and 1 again. A byte field must not ask for more
        // than these 4096, since the comparison reads that many from the start.
        m_Pattern.resize(4096);
        std::iota(m_Pattern.begin(), m_Pattern.end(), uint8_t(1));
        GfxCommandWalker<SampleArguments> walker(*this);
        walker.Walk(info.fields);
    }

    std::vector<GfxArg> m_Args;
    // Per argument: the byte count of a byte field (-1 for numbers, -2 for absent fields).
    std::vector<int64_t> m_ByteCounts;
    // Arguments point into this vector's heap block, which stays where it is when a
    // SampleArguments is moved by the growing vector of samples.
    std::vector<uint8_t> m_Pattern;

    // With 2, bit 0 is clear: fields conditional on bit 0 come out absent, and bulk data is not
    // sent by pointer on account of a flag value.
    uint64_t Word32() { return Number(2); }
    uint64_t Word64(uint32_t) { return Number(TakeBufferFirst() ? reinterpret_cast<uintptr_t>(m_Buffer) : 2); }
    // The walker adds member offsets to this address, but Member ignores it, so nothing is stored
    // in the scratch bytes.
    uint8_t* Block(uint32_t, uint32_t) { return m_Scratch; }
    uint64_t Member(uint8_t*, uint32_t size, bool raw)
    {
        if (raw)
            return Bytes(size, 4);
        // The buffer pointer may sit in a block as an 8-byte member instead of standing as a field
        // of its own, so both places can take it.
        return Number(size == 8 && TakeBufferFirst() ? reinterpret_cast<uintptr_t>(m_Buffer) : 2);
    }
    uint64_t Bytes(uint64_t size, uint32_t)
    {
        m_Args.push_back(GfxArg(m_Pattern.data()));
        m_ByteCounts.push_back(int64_t(size));
        return 0;
    }
    uint64_t Absent()
    {
        m_Args.push_back(GfxArg());
        m_ByteCounts.push_back(-2);
        return 0;
    }
    uint64_t Data(uint64_t size, bool) { return Bytes(size, 4); }
    uint64_t Streamed(uint64_t size) { return Bytes(size, 4); }
    // Gives the size for data that follows a buffer: 12 with the sample description below.
    uint64_t BufferSize(uint64_t) const { return m_Buffer->GetSize(); }

private:
    uint64_t Number(uint64_t value)
    {
        m_Args.push_back(GfxArg(value));
        m_ByteCounts.push_back(-1);
        return value;
    }
    bool TakeBufferFirst()
    {
        const bool first = m_BufferFirst;
        m_BufferFirst = false;
        return first;
    }

    const GfxBuffer* m_Buffer;
    bool m_BufferFirst = false;
    uint8_t m_Scratch[256] = {};
};

GfxBufferDesc SampleBufferDesc()
{
    GfxBufferDesc desc;
    desc.size = 12;
    return desc;
}

std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}
}

TEST(GfxCommandStream, EveryAssignedCommandRoundTripsEveryField)
{
    size_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(count);
    ASSERT_EQ(count, 201u); // 10001-10219 without the 18 unassigned ids
    GfxBuffer buffer(SampleBufferDesc(), 1);
    // Growable, because the whole table is written before anything is read; a ring would have to
    // wait for a reader.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter writer(&stream);
    std::vector<SampleArguments> samples;
    for (size_t i = 0; i < count; ++i)
    {
        samples.emplace_back(table[i], &buffer);
        writer.Write(GfxCommandId(table[i].id), samples.back().m_Args.data(), samples.back().m_Args.size());
    }

    // A second stream over the same bytes has its own read position and ends where the written
    // bytes end.
    ThreadedStreamBuffer view(const_cast<uint8_t*>(stream.GetReadBuffer()), stream.GetUsedSize(), kMemGfxDevice);
    GfxCommandReader reader(view);
    GfxDecodedCommand command;
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(table[i].name);
        ASSERT_TRUE(reader.Read(command));
        ASSERT_EQ(command.id, table[i].id);
        const SampleArguments& sample = samples[i];
        ASSERT_EQ(command.values.size(), sample.m_Args.size());
        for (size_t v = 0; v < sample.m_Args.size(); ++v)
        {
            const int64_t bytes = sample.m_ByteCounts[v];
            if (bytes == -2)
            {
                EXPECT_FALSE(command.values[v].present) << "field " << v;
            }
            else if (bytes == -1)
            {
                EXPECT_EQ(command.values[v].value, sample.m_Args[v].value) << "field " << v;
            }
            else
            {
                EXPECT_EQ(command.values[v].bytes, std::vector<uint8_t>(sample.m_Pattern.begin(), sample.m_Pattern.begin() + bytes)) << "field " << v;
            }
        }
    }
    // Landing exactly on the end shows that both sides agreed on the padding as well as on the
    // values.
    EXPECT_EQ(view.GetReadOffset(), stream.GetUsedSize());
}

TEST(GfxCommandStream, SixtyFourBitArgumentIsPaddedOnlyAfterAnIdAtEightK)
{
    struct Case
    {
        uint32_t idOffset;
        uint32_t padding;
    };
    // An id at 0 ends at 4, so the pointer needs 4 bytes of padding to reach 8; an id at 4 ends at
    // 8 and needs none.
    for (const Case& c : {Case{0, 4}, Case{4, 0}, Case{8, 4}, Case{12, 0}})
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
        GfxCommandWriter writer(&stream);
        // This command has no fields, so each one moves the offset on by the 4 bytes of its id.
        while (stream.GetWriteOffset() < c.idOffset)
            writer.Write(kGfxCmd_InvalidateState, {});
        writer.Write(kGfxCmd_SetBlendState, {reinterpret_cast<void*>(uintptr_t(0x1122334455667788ull))});
        const uint32_t pointerOffset = c.idOffset + 4 + c.padding;
        EXPECT_EQ(stream.GetWriteOffset(), pointerOffset + 8) << "id at " << c.idOffset;
        uint64_t stored;
        std::memcpy(&stored, stream.GetReadBuffer() + pointerOffset, 8);
        EXPECT_EQ(stored, 0x1122334455667788ull);
    }
}

TEST(GfxCommandStream, ZeroLengthTextCarriesItsZeroPaddedToFour)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    GfxCommandWriter writer(&stream);
    // The length 1 counts just the terminator. Id, texture and length take 12 bytes, so the text
    // starts at byte 12 and its single byte fills 4.
    writer.Write(kGfxCmd_SetTextureName, {7, 1, ""});
    EXPECT_EQ(stream.GetWriteOffset(), 4u + 4 + 4 + 4);
    EXPECT_EQ(stream.GetReadBuffer()[12], 0);
}

TEST(GfxCommandStream, BulkDataGoesByPointerInlineOrStreamedByTheSameTests)
{
    constexpr uint32_t kRing = 64 * 1024;
    struct Case
    {
        uint32_t size;
        uint32_t flags;
        GfxDataForm form;
        uint32_t bytesAfterHeader; // stream bytes taken by the data
    };
    // The largest inline piece is half the ring, 32768 bytes. One byte more is streamed: 32769
    // rounds up to 32772, plus 4 further bytes.
    const Case cases[] = {
        {kRing / 2, 0, kGfxDataInline, kRing / 2},
        {kRing / 2 + 1, 0, kGfxDataStreamed, 4 + (kRing / 2 + 4)},
        {1000, 1, kGfxDataByPointer, 8}, // the block ends at 40, a multiple of 8: no padding
    };
    std::vector<uint8_t> data(kRing);
    std::iota(data.begin(), data.end(), uint8_t(3));
    for (const Case& c : cases)
    {
        // A fresh ring per case: the command starts at offset 0 and fits without waiting.
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRing, kMemGfxDevice);
        GfxCommandWriter writer(&stream);
        // The data is argument 9, its size argument 2, and bit 0 of the flags in argument 7
        // selects the pointer form.
        writer.Write(kGfxCmd_UploadTexture2D, {5, 2, c.size, 4, 4, 1, 1, c.flags, 0, data.data()});
        EXPECT_EQ(stream.GetWriteOffset(), 4u + 36 + c.bytesAfterHeader) << c.size;
        EXPECT_EQ(stream.GetWriterPosition(), stream.GetWriteOffset()) << "the data rule submits";
        GfxCommandReader reader(stream);
        GfxDecodedCommand command;
        ASSERT_TRUE(reader.Read(command));
        EXPECT_EQ(command.values[9].form, c.form) << c.size;
        EXPECT_EQ(command.values[9].bytes, std::vector<uint8_t>(data.begin(), data.begin() + c.size));
    }
}

TEST(GfxCommandStream, SettersPublishNothingUntilASubmittingCommand)
{
    // A quarter of this ring is 1024 bytes. The two setters stay below that, so only a rule in the
    // command table could publish them.
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 4096, kMemGfxDevice);
    GfxCommandWriter writer(&stream);
    writer.Write(kGfxCmd_SetInvertCulling, {1});
    writer.Write(kGfxCmd_SetViewport, {0, 0, 8, 8});
    EXPECT_EQ(stream.GetWriterPosition(), 0u);
    writer.Write(kGfxCmd_Clear, {1u, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0});
    EXPECT_EQ(stream.GetWriterPosition(), stream.GetWriteOffset());
}

TEST(GfxCommandStream, UnknownIdIsReportedAndStopsTheReader)
{
    // The last two ids lie just outside the range; the others are gaps inside it.
    for (uint32_t id : {10050u, 10130u, 10138u, 10159u, 10191u, 10000u, 10220u})
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
        GfxCommandWriter writer(&stream);
        writer.Write(kGfxCmd_FlushCommands, {});
        stream.WriteValueType<uint32_t>(id);
        // A good command after the bad id: if the reader carried on, its second Read would succeed
        // here.
        writer.Write(kGfxCmd_FlushCommands, {});
        ThreadedStreamBuffer view(const_cast<uint8_t*>(stream.GetReadBuffer()), stream.GetUsedSize(), kMemGfxDevice);
        GfxCommandReader reader(view);
        GfxDecodedCommand command;
        ASSERT_TRUE(reader.Read(command));
        ScopedLogCapture log;
        EXPECT_FALSE(reader.Read(command));
        EXPECT_FALSE(reader.Read(command)) << "the reader does not go on after a desynchronisation";
        // Two failed reads leave one message, because a stopped reader returns before it logs.
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Gfx command not handled: " + std::to_string(id) + " (Last command: 10101)"});
    }
}

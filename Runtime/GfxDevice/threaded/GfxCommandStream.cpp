/*
 * Encodes and decodes the commands that cross a ThreadedStreamBuffer. A constexpr table maps
 * command ids to field lists, and Write and Read both hand such a list to a GfxCommandWalker,
 * which calls back into the writer or the reader field by field in the same order. The callbacks
 * return the values they handled, so the walker can work out later counts and conditions alike on
 * both sides. The writer also decides when its bytes become visible to the reader; the reader
 * gives the bytes back once a whole command is decoded.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include <algorithm>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using namespace GfxFields;

// The default GfxFieldSpec at the end is the terminator that the walker's search for kEnd stops
// at. It also gives a command without fields a one-element array, and __VA_OPT__ drops the comma
// in that case.
#define GFX_COMMAND_FIELDS(id, name, when, after, ...) constexpr GfxFieldSpec kFields_##name[] = {__VA_OPT__(__VA_ARGS__, ) GfxFieldSpec{}};
GFX_COMMAND_TABLE(GFX_COMMAND_FIELDS)
#undef GFX_COMMAND_FIELDS

#define GFX_COMMAND_INFO(id, name, when, after, ...) GfxCommandInfo{id, #name, when, after, kFields_##name},
constexpr GfxCommandInfo kCommands[] = {GFX_COMMAND_TABLE(GFX_COMMAND_INFO)};
#undef GFX_COMMAND_INFO

constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);

// Id -> table index + 1 (0: unassigned).
struct CommandIndex
{
    // Zeroed first, so an id missing from the table keeps 0. Table row 0 is stored as 1, row 1 as
    // 2 and so on.
    uint8_t entries[kGfxLastCommandId - kGfxFirstCommandId + 1] = {};
    constexpr CommandIndex()
    {
        for (size_t i = 0; i < kCommandCount; ++i)
            entries[kCommands[i].id - kGfxFirstCommandId] = static_cast<uint8_t>(i + 1);
    }
};
// Entries hold index + 1 in a byte: the largest count let through, 254, stores 254 for its last
// row.
static_assert(kCommandCount < 255, "the index holds a byte per id");
constexpr CommandIndex kIndex;
}

const GfxCommandInfo* GetGfxCommandInfo(uint32_t id)
{
    // Ids read from a stream arrive here unchecked. Testing the range before subtracting keeps a
    // small id from wrapping into a huge index.
    if (id < kGfxFirstCommandId || id > kGfxLastCommandId)
        return nullptr;
    const uint8_t entry = kIndex.entries[id - kGfxFirstCommandId];
    return entry != 0 ? &kCommands[entry - 1] : nullptr;
}

const GfxCommandInfo* GetGfxCommandTable(size_t& count)
{
    count = kCommandCount;
    return kCommands;
}

// Writer.

namespace
{
// The value is the bits of a GfxBuffer pointer taken from an earlier field. Writer and reader ask
// the same object, so the data size needs no word in the stream; the buffer must still exist, with
// the same size, when the reader gets there. Null gives 0.
uint64_t SizeOfBuffer(uint64_t buffer)
{
    const GfxBuffer* object = reinterpret_cast<const GfxBuffer*>(static_cast<uintptr_t>(buffer));
    return object != nullptr ? object->GetSize() : 0;
}
}

uint64_t GfxCommandWriter::BufferSize(uint64_t buffer)
{
    return SizeOfBuffer(buffer);
}

uint64_t GfxCommandReader::BufferSize(uint64_t buffer)
{
    return SizeOfBuffer(buffer);
}

void GfxCommandWriter::Write(GfxCommandId id, const GfxArg* args, size_t count)
{
    // The id has to be one the table knows, as the info is used below without a test.
    const GfxCommandInfo* info = GetGfxCommandInfo(id);
    m_Arg = args;
    m_ArgEnd = args + count;
    m_Stream->WriteValueType<uint32_t>(id);
    GfxCommandWalker<GfxCommandWriter> walker(*this);
    walker.Walk(info->fields);
    // By now the record is complete, so surplus arguments are reported but change nothing in the
    // stream.
    if (m_Arg != m_ArgEnd)
        ErrorString(Format("Gfx command %s written with %d arguments too many", info->name, int(m_ArgEnd - m_Arg)).c_str());
    // A waiting command is submitted here too, but the wait itself is left to the caller. Other
    // commands are published once the unpublished bytes pass a quarter of the ring, for example
    // above 16 KB in a 64 KB ring.
    if (info->after == kGfxAfterSubmit || info->after == kGfxAfterWait)
        Submit();
    else if (m_Stream->GetMode() == ThreadedStreamBuffer::kModeThreaded && Unpublished() > UnpublishedLimit())
        Submit();
}

uint32_t GfxCommandWriter::Unpublished() const
{
    const uint32_t offset = m_Stream->GetWriteOffset();
    // The second form covers a write offset that has wrapped: in a 4096-byte ring with 4000
    // submitted and the offset now at 100, 100 + 4096 - 4000 gives 196.
    return offset >= m_SubmittedOffset ? offset - m_SubmittedOffset : offset + m_Stream->GetBufferSize() - m_SubmittedOffset;
}

const GfxArg& GfxCommandWriter::Next()
{
    // A zero argument takes the place of a missing one, so the walk still finishes and the record
    // keeps a shape the reader can follow.
    static const GfxArg kMissing;
    if (m_Arg == m_ArgEnd)
    {
        ErrorString("Gfx command written with too few arguments");
        return kMissing;
    }
    return *m_Arg++;
}

uint64_t GfxCommandWriter::Word32()
{
    // The truncated value is returned, not the argument, because the reader sees just these 32
    // bits: -1 comes back as 4294967295 on both sides.
    const uint32_t value = static_cast<uint32_t>(Next().value);
    m_Stream->WriteValueType<uint32_t>(value);
    return value;
}

uint64_t GfxCommandWriter::Word64(uint32_t alignment)
{
    const uint64_t value = Next().value;
    m_Stream->WriteValueType<uint64_t>(value, alignment);
    return value;
}

uint8_t* GfxCommandWriter::Block(uint32_t size, uint32_t alignment)
{
    uint8_t* block = static_cast<uint8_t*>(m_Stream->GetWriteDataPointer(size, alignment));
    // Gaps between members, and raw members given no data, reach the reader as zeros. The size is
    // rounded up to 4, so 10 bytes clear 12.
    std::memset(block, 0, (size + 3) & ~3u);
    return block;
}

uint64_t GfxCommandWriter::Member(uint8_t* at, uint32_t size, bool raw)
{
    const GfxArg& arg = Next();
    if (raw)
    {
        if (arg.data != nullptr)
            std::memcpy(at, arg.data, size);
        return 0;
    }
    // Reading the member back into a zeroed word yields the value as the reader will decode it,
    // cut to the member's size.
    std::memcpy(at, &arg.value, size);
    uint64_t stored = 0;
    std::memcpy(&stored, at, size);
    return stored;
}

uint64_t GfxCommandWriter::Bytes(uint64_t size, uint32_t alignment)
{
    const GfxArg& arg = Next();
    // Reserving a large array may have to wait for room, and the reader can free only what was
    // published. The id and earlier fields of this very command may therefore be visible before
    // its array is.
    if (m_Stream->GetMode() == ThreadedStreamBuffer::kModeThreaded && size > UnpublishedLimit())
        Submit();
    void* destination = m_Stream->GetWriteDataPointer(static_cast<uint32_t>(size), alignment);
    if (size != 0 && arg.data != nullptr)
        std::memcpy(destination, arg.data, size);
    return 0;
}

uint64_t GfxCommandWriter::Absent()
{
    // An absent field still uses up its argument, which keeps the later ones in step, but writes
    // no bytes.
    Next();
    return 0;
}

uint64_t GfxCommandWriter::Data(uint64_t size, bool byPointer)
{
    const GfxArg& arg = Next();
    if (byPointer)
    {
        // Just the address travels, so the memory must stay valid until the reader has copied from
        // it.
        m_Stream->WriteValueType<uint64_t>(arg.value, 8);
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(size);
    // The form is not stored in the stream: the reader repeats this comparison with the same
    // length and must come to the same answer.
    if (length > m_Stream->GetLargestSinglePiece())
    {
        m_Stream->WriteStreamingData(arg.data, length);
        m_SubmittedOffset = m_Stream->GetWriteOffset();
        return 0;
    }
    // Publishes the header before asking for a big piece, so the reader can consume it and make
    // room. The second submit below publishes the data without waiting for a later command.
    Submit();
    void* destination = m_Stream->GetWriteDataPointer(length);
    if (length != 0)
        std::memcpy(destination, arg.data, length);
    Submit();
    return 0;
}

uint64_t GfxCommandWriter::Streamed(uint64_t size)
{
    const GfxArg& arg = Next();
    m_Stream->WriteStreamingData(arg.data, static_cast<uint32_t>(size));
    m_SubmittedOffset = m_Stream->GetWriteOffset();
    return 0;
}

// Reader.

bool GfxCommandReader::Read(GfxDecodedCommand& out)
{
    if (m_Broken)
        return false;
    // Lets the caller reuse one GfxDecodedCommand; values of the previous command are gone after
    // this.
    out.values.clear();
    out.id = m_Stream.ReadValueType<uint32_t>();
    const GfxCommandInfo* info = GetGfxCommandInfo(out.id);
    if (info == nullptr)
    {
        ErrorString(Format("Gfx command not handled: %d (Last command: %d)", int(out.id), int(m_LastCommand)).c_str());
        m_Broken = true;
        return false;
    }
    m_Out = &out;
    GfxCommandWalker<GfxCommandReader> walker(*this);
    walker.Walk(info->fields);
    m_Out = nullptr;
    // Set after a full walk, so the error message for a bad id names the last command that
    // decoded.
    m_LastCommand = out.id;
    if (m_Stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
        m_Stream.ReadReleaseData();
    return true;
}

// The reference lasts until the next Add, since growing the vector may move its elements. The
// callbacks finish with it before the walker asks for another field.
GfxDecodedValue& GfxCommandReader::Add()
{
    m_Out->values.emplace_back();
    return m_Out->values.back();
}

uint64_t GfxCommandReader::Word32()
{
    return Add().value = m_Stream.ReadValueType<uint32_t>();
}

uint64_t GfxCommandReader::Word64(uint32_t alignment)
{
    return Add().value = m_Stream.ReadValueType<uint64_t>(alignment);
}

uint8_t* GfxCommandReader::Block(uint32_t size, uint32_t alignment)
{
    // The walker shares one pointer type between both sides; on this side Member only reads
    // through it.
    return static_cast<uint8_t*>(const_cast<void*>(m_Stream.GetReadDataPointer(size, alignment)));
}

uint64_t GfxCommandReader::Member(uint8_t* at, uint32_t size, bool raw)
{
    GfxDecodedValue& value = Add();
    if (raw)
        value.bytes.assign(at, at + size);
    else
        std::memcpy(&value.value, at, size);
    return value.value;
}

uint64_t GfxCommandReader::Bytes(uint64_t size, uint32_t alignment)
{
    GfxDecodedValue& value = Add();
    const uint8_t* source = static_cast<const uint8_t*>(m_Stream.GetReadDataPointer(static_cast<uint32_t>(size), alignment));
    value.bytes.assign(source, source + size);
    return 0;
}

uint64_t GfxCommandReader::Absent()
{
    // The entry is added even though nothing was read, so a field keeps its index in values
    // whether or not optional fields before it are present.
    Add().present = false;
    return 0;
}

uint64_t GfxCommandReader::Data(uint64_t size, bool byPointer)
{
    GfxDecodedValue& value = Add();
    const uint32_t length = static_cast<uint32_t>(size);
    if (byPointer)
    {
        value.form = kGfxDataByPointer;
        value.value = m_Stream.ReadValueType<uint64_t>(8);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value.value));
        // A null address leaves bytes empty, whatever the length says.
        if (source != nullptr)
            value.bytes.assign(source, source + length);
        return 0;
    }
    value.bytes.resize(length);
    if (length > m_Stream.GetLargestSinglePiece())
    {
        value.form = kGfxDataStreamed;
        m_Stream.ReadStreamingData(value.bytes.data(), length);
        return 0;
    }
    value.form = kGfxDataInline;
    const void* source = m_Stream.GetReadDataPointer(length);
    if (length != 0)
        std::memcpy(value.bytes.data(), source, length);
    return 0;
}

uint64_t GfxCommandReader::Streamed(uint64_t size)
{
    GfxDecodedValue& value = Add();
    value.form = kGfxDataStreamed;
    value.bytes.resize(size);
    m_Stream.ReadStreamingData(value.bytes.data(), static_cast<uint32_t>(size));
    return 0;
}

#pragma once
// Writing and reading commands of the threaded device's stream. Both sides run the one walker
// below over a command's fields (GfxCommandSchema.h): it decides alignment, counts, conditions and
// the form of bulk data, and the side only moves bytes.
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxCommandSchema.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

// One argument of a command: a number (pointers and floats as their bits) or the address of the
// bytes of a raw member, an array or bulk data.
struct GfxArg
{
    uint64_t value = 0;
    const void* data = nullptr;

    GfxArg() = default;
    template<typename T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) GfxArg(T number)
        : value(static_cast<uint64_t>(number))
    {
    }
    GfxArg(float number)
    {
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof(bits));
        value = bits;
    }
    GfxArg(std::nullptr_t) {}
    template<typename T>
    GfxArg(T* pointer)
        : value(reinterpret_cast<uintptr_t>(pointer))
        , data(pointer)
    {
    }
};

// How bulk data travelled.
enum GfxDataForm : uint8_t
{
    kGfxDataNone,
    kGfxDataByPointer,
    kGfxDataInline,
    kGfxDataStreamed,
};

// Walks a command's fields for one side. Side offers: Word32(), Word64(align), Block(size, align),
// Member(at, size, raw), Bytes(size, align), Absent(), Data(size, byPointer), Streamed(size),
// each returning the value it produced (0 for bytes), and BufferSize(pointer value).
template<class Side>
class GfxCommandWalker
{
public:
    explicit GfxCommandWalker(Side& side)
        : m_Side(side)
    {
    }

    void Walk(const GfxFieldSpec* fields)
    {
        size_t count = 0;
        while (fields[count].kind != GfxField::kEnd)
            ++count;
        WalkRange(fields, count);
    }

private:
    static constexpr uint32_t kHistory = 64;

    uint64_t Back(uint8_t n) const { return n == 0 ? 0 : m_Values[(m_Count - n) % kHistory]; }
    void Push(uint64_t value) { m_Values[m_Count++ % kHistory] = value; }

    bool IsPresent(const GfxFieldSpec& field) const
    {
        if (field.flags & kGfxFieldIfNonZero)
            return Back(field.cond) != 0;
        if (field.flags & kGfxFieldIfBit0)
            return (Back(field.cond) & 1) != 0;
        if (field.flags & kGfxFieldIfNotBit0)
            return (Back(field.cond) & 1) == 0;
        return true;
    }

    uint64_t CountOf(const GfxFieldSpec& field) const
    {
        uint64_t count = Back(field.ref) * field.size;
        if (field.ref2 != 0)
            count *= Back(field.ref2);
        return count;
    }

    static uint32_t AlignOf(uint8_t flags, bool wide)
    {
        if (flags & kGfxFieldUnaligned)
            return 4;
        return (wide || (flags & kGfxFieldAlign8)) ? 8 : 4;
    }

    void WalkRange(const GfxFieldSpec* fields, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const GfxFieldSpec& field = fields[i];
            switch (field.kind)
            {
                case GfxField::kBlock:
                {
                    uint8_t* base = m_Side.Block(field.size, AlignOf(field.flags, false));
                    while (i + 1 < count && IsMember(fields[i + 1].kind))
                    {
                        const GfxFieldSpec& member = fields[++i];
                        Push(m_Side.Member(base + member.offset, member.size, member.kind == GfxField::kMemberRaw));
                    }
                    break;
                }
                case GfxField::kRepeat:
                {
                    const uint64_t times = Back(field.ref);
                    for (uint64_t t = 0; t < times; ++t)
                        WalkRange(fields + i + 1, field.size);
                    i += field.size;
                    break;
                }
                default: Push(WalkValue(field)); break;
            }
        }
    }

    static bool IsMember(GfxField kind) { return kind >= GfxField::kMember32 && kind <= GfxField::kMemberRaw; }

    uint64_t WalkValue(const GfxFieldSpec& field)
    {
        if (!IsPresent(field))
            return m_Side.Absent();
        switch (field.kind)
        {
            case GfxField::kInt32:
            case GfxField::kBool: return m_Side.Word32();
            case GfxField::kInt64:
            case GfxField::kPointer: return m_Side.Word64(AlignOf(field.flags, true));
            case GfxField::kArray: return m_Side.Bytes(CountOf(field), AlignOf(field.flags, false));
            case GfxField::kData:
            {
                uint64_t size = CountOf(field);
                if (field.flags & kGfxFieldSizeOfBuffer)
                {
                    size = m_Side.BufferSize(Back(field.ref));
                }
                bool byPointer = field.byPointer != 0 && (Back(field.byPointer) & 1) != 0;
                if ((field.flags & kGfxFieldPointerIfZero) && size == 0)
                    byPointer = true;
                return m_Side.Data(size, byPointer);
            }
            case GfxField::kStreamed: return m_Side.Streamed(CountOf(field));
            default: return 0;
        }
    }

    Side& m_Side;
    uint64_t m_Values[kHistory] = {};
    uint32_t m_Count = 0;
};

// The writer: one per stream owner. Write puts the id and the fields into the current stream and
// submits when the table asks for it; waiting for the reader is the caller's.
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer* stream = nullptr) { SetStream(stream); }
    void SetStream(ThreadedStreamBuffer* stream)
    {
        m_Stream = stream;
        m_SubmittedOffset = stream != nullptr ? stream->GetWriteOffset() : 0;
    }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }

    // Every field of the command takes one argument (an absent optional field too); a repeated
    // group takes its arguments once per repetition.
    void Write(GfxCommandId id, std::initializer_list<GfxArg> args) { Write(id, args.begin(), args.size()); }
    void Write(GfxCommandId id, const GfxArg* args, size_t count);
    void Submit()
    {
        m_Stream->WriteSubmitData();
        m_SubmittedOffset = m_Stream->GetWriteOffset();
    }

private:
    friend class GfxCommandWalker<GfxCommandWriter>;
    static uint64_t BufferSize(uint64_t buffer);
    const GfxArg& Next();
    uint64_t Word32();
    uint64_t Word64(uint32_t alignment);
    uint8_t* Block(uint32_t size, uint32_t alignment);
    uint64_t Member(uint8_t* at, uint32_t size, bool raw);
    uint64_t Bytes(uint64_t size, uint32_t alignment);
    uint64_t Absent();
    uint64_t Data(uint64_t size, bool byPointer);
    uint64_t Streamed(uint64_t size);

    // A ring holding more unpublished bytes than this publishes them: the reader can free only
    // space it was shown, so a writer waiting for room behind unpublished commands would wait for
    // ever.
    uint32_t UnpublishedLimit() const { return m_Stream->GetBufferSize() / 4; }
    uint32_t Unpublished() const;

    ThreadedStreamBuffer* m_Stream;
    uint32_t m_SubmittedOffset = 0;
    const GfxArg* m_Arg = nullptr;
    const GfxArg* m_ArgEnd = nullptr;
};

// One decoded field: its number, the bytes of a raw member, an array or bulk data, and how bulk
// data travelled.
struct GfxDecodedValue
{
    uint64_t value = 0;
    std::vector<uint8_t> bytes;
    bool present = true;
    GfxDataForm form = kGfxDataNone;
};

struct GfxDecodedCommand
{
    uint32_t id = 0;
    std::vector<GfxDecodedValue> values;
};

// The reader: decodes commands into values, releasing the consumed bytes after each one. An id
// the table does not know means the two sides disagree about the stream: it is reported and the
// reader stops, since every following byte would be misread.
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream)
        : m_Stream(stream)
    {
    }
    // False at an unknown id (logged, and every later call fails too).
    bool Read(GfxDecodedCommand& out);
    uint32_t GetLastCommand() const { return m_LastCommand; }

private:
    friend class GfxCommandWalker<GfxCommandReader>;
    static uint64_t BufferSize(uint64_t buffer);
    GfxDecodedValue& Add();
    uint64_t Word32();
    uint64_t Word64(uint32_t alignment);
    uint8_t* Block(uint32_t size, uint32_t alignment);
    uint64_t Member(uint8_t* at, uint32_t size, bool raw);
    uint64_t Bytes(uint64_t size, uint32_t alignment);
    uint64_t Absent();
    uint64_t Data(uint64_t size, bool byPointer);
    uint64_t Streamed(uint64_t size);

    ThreadedStreamBuffer& m_Stream;
    GfxDecodedCommand* m_Out = nullptr;
    uint32_t m_LastCommand = 0;
    bool m_Broken = false;
};

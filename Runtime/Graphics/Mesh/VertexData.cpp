/*
 * Keeps vertex attributes in one memory block split into up to four streams, and rewrites that
 * block when channels, formats or the vertex count change. The channel table is the source of
 * truth: BuildLayout fills it from an order and a format table, and UpdateLayout derives strides,
 * stream offsets, masks and the data size from it. Layout and memory are separate steps, so a
 * layout change has to be followed by work on the block, as Resize and the copy methods do. Data
 * passes between differing layouts channel by channel through CopyChannels and ConvertChannel.
 */
#include "Runtime/Graphics/Mesh/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalf.h"

namespace
{
constexpr uint8_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

constexpr ChannelOrder MakeOrder(bool split)
{
    ChannelOrder order{};
    // An entry packs the stream in the high nibble and the channel in the low one. With split set,
    // position, normal and tangent stay in stream 0 and later channels go to stream 1, so colour,
    // channel 3, becomes 0x13.
    for (int c = 0; c < kVertexAttrCount; ++c)
        order.entries[c] = static_cast<uint8_t>(((split && c >= kVertexAttrColor) ? 0x10 : 0) | c);
    return order;
}

bool IsIntegerFormat(uint8_t format)
{
    return format >= kChannelFormatUInt8 && format <= kChannelFormatSInt32;
}
// Float, Float16, UNorm8 and SNorm8: the formats converted through a float value.
bool IsFloatLikeFormat(uint8_t format)
{
    return format <= kChannelFormatSNorm8;
}

bool IsConversionSupported(uint8_t from, uint8_t to)
{
    // Integers convert among themselves and float-like formats among themselves; a pair that
    // crosses the groups is refused. CopyChannels asks only when the formats differ, so an equal
    // pair never gets here.
    if (IsIntegerFormat(from) && IsIntegerFormat(to))
        return true;
    if (!IsFloatLikeFormat(from) || !IsFloatLikeFormat(to))
        return false;
    // The normalised byte formats do not convert into each other.
    return !((from == kChannelFormatUNorm8 && to == kChannelFormatSNorm8) || (from == kChannelFormatSNorm8 && to == kChannelFormatUNorm8));
}

float ReadFloatLike(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            float value;
            std::memcpy(&value, p, 4);
            return value;
        }
        case kChannelFormatFloat16:
        {
            uint16_t half;
            std::memcpy(&half, p, 2);
            return HalfToFloat(half);
        }
        case kChannelFormatUNorm8: return p[0] / 255.0f;
        default: return static_cast<int8_t>(p[0]) * (1.0f / 127.0f);
    }
}

void WriteFloatLike(uint8_t format, float value, uint8_t* p)
{
    switch (format)
    {
        case kChannelFormatFloat: std::memcpy(p, &value, 4); break;
        case kChannelFormatFloat16:
        {
            const uint16_t half = FloatToHalf(value);
            std::memcpy(p, &half, 2);
            break;
        }
        case kChannelFormatUNorm8: p[0] = static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); break;
        // floor is needed for negative values because a cast truncates towards zero: -0.25 gives
        // -31.75 + 0.5 = -31.25, which floors to -32 but would truncate to -31.
        default: p[0] = static_cast<uint8_t>(static_cast<int8_t>(std::floor(std::clamp(value, -1.0f, 1.0f) * 127.0f + 0.5f))); break;
    }
}

// 64 bits hold the whole range of both signed and unsigned 32-bit values, and signed sources are
// sign-extended, so one type serves each integer pair.
int64_t ReadInteger(uint8_t format, const uint8_t* p)
{
    switch (format)
    {
        case kChannelFormatUInt8: return p[0];
        case kChannelFormatSInt8: return static_cast<int8_t>(p[0]);
        case kChannelFormatUInt16:
        {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case kChannelFormatSInt16:
        {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case kChannelFormatUInt32:
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void WriteInteger(uint8_t format, int64_t value, uint8_t* p)
{
    // Little-endian low bits: narrowing keeps them.
    const uint64_t bits = static_cast<uint64_t>(value);
    // Out-of-range values wrap rather than clamp: 300 written as UInt8 becomes 44, and -1 written
    // as UInt16 becomes 65535.
    std::memcpy(p, &bits, kFormatSizes[format]);
}

// Rewrites one channel for each vertex; src and dst point at the channel's first component in
// vertex 0. Surplus source components are dropped and missing ones filled. The caller has already
// ruled out unsupported pairs, which matters because the choice between the integer and float path
// looks only at the destination format.
void ConvertChannel(uint32_t vertexCount, int32_t channel, const uint8_t* src, uint8_t srcStride, const ChannelInfo& from, uint8_t* dst,
                    uint8_t dstStride, const ChannelInfo& to)
{
    const uint8_t sd = from.GetDimension(), dd = to.GetDimension();
    const uint8_t common = std::min(sd, dd);
    const uint8_t srcSize = kFormatSizes[from.format], dstSize = kFormatSizes[to.format];
    if (from.format == to.format)
    {
        const uint32_t copied = common * srcSize, zeroed = (dd - common) * dstSize;
        if (zeroed == 0 && srcStride == copied && dstStride == copied)
        {
            std::memcpy(dst, src, size_t(vertexCount) * copied);
            return;
        }
        // Fixed-size copies of the common channel sizes compile to plain moves.
        const auto copyEach = [&](auto size) {
            for (uint32_t v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
            {
                std::memcpy(dst, src, size.value);
                std::memset(dst + size.value, 0, zeroed);
            }
        };
        switch (copied)
        {
            case 4: copyEach(std::integral_constant<uint32_t, 4>()); break;
            case 8: copyEach(std::integral_constant<uint32_t, 8>()); break;
            case 12: copyEach(std::integral_constant<uint32_t, 12>()); break;
            case 16: copyEach(std::integral_constant<uint32_t, 16>()); break;
            default:
                for (uint32_t v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
                {
                    std::memcpy(dst, src, copied);
                    std::memset(dst + copied, 0, zeroed);
                }
        }
        return;
    }
    const bool integer = IsIntegerFormat(to.format);
    // Missing components: component 3 of a float-like destination takes the fill value (1 for
    // positions), every other one 0.
    uint8_t fill[4] = {};
    if (!integer)
        WriteFloatLike(to.format, channel == kVertexAttrPosition ? 1.0f : 0.0f, fill);
    for (uint32_t v = 0; v < vertexCount; ++v, src += srcStride, dst += dstStride)
    {
        for (uint8_t i = 0; i < common; ++i)
        {
            if (integer)
                WriteInteger(to.format, ReadInteger(from.format, src + i * srcSize), dst + i * dstSize);
            else
                WriteFloatLike(to.format, ReadFloatLike(from.format, src + i * srcSize), dst + i * dstSize);
        }
        for (uint8_t i = common; i < dd; ++i)
        {
            // Float x 3 positions widened to Float16 x 4 get w = 1; an added y or z gets 0.
            if (i == 3 && !integer)
                std::memcpy(dst + i * dstSize, fill, dstSize);
            else
                std::memset(dst + i * dstSize, 0, dstSize);
        }
    }
}

bool ChannelTablesEqual(const ChannelInfo* a, const ChannelInfo* b)
{
    return std::equal(a, a + kVertexAttrCount, b);
}
bool StreamTablesEqual(const VertexStreamDesc* a, const VertexStreamDesc* b)
{
    return std::equal(a, a + kMaxVertexStreams, b);
}
} // namespace

const ChannelOrder kSingleStreamOrder = MakeOrder(false);
const ChannelOrder kSplitStreamOrder = MakeOrder(true);
// Indexed by channel number. The offsets that BuildSingleStreamChannels and
// BuildChannelsFromMaskV1 compute depend on these sizes, so changing an entry can move the
// channels behind it.
const ChannelFormatTable kDefaultChannelFormats = {{
    {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 4},
    {kChannelFormatUNorm8, 4},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 4},
    {kChannelFormatUInt32, 4},
}};

uint8_t GetChannelFormatSize(uint8_t format)
{
    return format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

// Tells whether position, normal and tangent, where present, are floats with 3, 3 and 4 components
// packed from offset 0 of stream 0, and whether colour and texture coordinates adjoin one another
// in stream 0. Channels after the last texture coordinate are not looked at. An empty table
// passes, which agrees with the value ClearLayout sets.
bool IsPackedStandardLayout(const ChannelInfo* channels)
{
    static constexpr uint8_t kStandardDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int c = kVertexAttrPosition; c <= kVertexAttrTangent; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (!info.IsValid())
            continue;
        if (info.stream != 0 || info.format != kChannelFormatFloat || info.GetDimension() != kStandardDimensions[c] || info.offset != offset)
            return false;
        offset += info.GetSize();
    }
    bool first = true;
    uint32_t end = 0, total = 0;
    for (int c = kVertexAttrColor; c <= kVertexAttrTexCoord7; ++c)
    {
        const ChannelInfo& info = channels[c];
        if (!info.IsValid())
            continue;
        if (info.stream != 0 || (!first && info.offset != end))
            return false;
        first = false;
        end = info.offset + info.GetSize();
        total += info.GetSize();
    }
    return total % 4 == 0;
}

VertexData::~VertexData()
{
    FreeBuffer();
}

bool VertexData::HasAnyChannel() const
{
    for (const ChannelInfo& channel : m_Channels)
        if (channel.IsValid())
            return true;
    return false;
}

uint8_t* VertexData::GetChannelPointer(int32_t channel, uint32_t vertex) const
{
    const ChannelInfo& info = m_Channels[channel];
    // Null means there is no block or the channel is absent. The vertex index is not
    // range-checked; widening it before the product keeps the byte offset from wrapping at 32
    // bits.
    if (m_Data == nullptr || !info.IsValid())
        return nullptr;
    const VertexStreamDesc& stream = m_Streams[info.stream];
    return m_Data + stream.offset + static_cast<size_t>(vertex) * stream.stride + info.offset;
}

void VertexData::SetDataLabel(MemLabelId label)
{
    // The block is freed with m_DataLabel, so the label has to stay the one it was allocated with.
    if (m_Data != nullptr)
    {
        AssertString("The label of an allocated vertex data block cannot change");
        return;
    }
    m_DataLabel = label;
}

// Derives everything but the channel table itself: strides are sums of channel sizes, while
// channel offsets are taken as they stand. It has to run after a change to m_Channels or
// m_VertexCount, or the stream table and m_DataSize go stale. No memory is touched, so the block
// may not match until the caller reallocates.
void VertexData::UpdateLayout()
{
    for (VertexStreamDesc& stream : m_Streams)
        stream = VertexStreamDesc();
    m_VertexSize = 0;
    m_ChannelMask = 0;
    for (int c = 0; c < kChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (!info.IsValid())
            continue;
        const uint8_t size = info.GetSize();
        m_VertexSize += size;
        m_ChannelMask |= 1u << c;
        VertexStreamDesc& stream = m_Streams[info.stream & 3];
        stream.channelMask |= 1u << c;
        stream.stride += size;
    }
    uint64_t position = 0;
    for (VertexStreamDesc& stream : m_Streams)
    {
        if (stream.stride == 0)
            continue;
        // Each used stream starts on a 16-byte boundary, and the last is not padded. Three
        // vertices with strides 12 and 4 put stream 1 at 48, since 36 rounds up to 48, and make
        // the data 60 bytes.
        position = (position + 15) & ~uint64_t(15);
        stream.offset = static_cast<uint32_t>(position);
        position += static_cast<uint64_t>(stream.stride) * m_VertexCount;
    }
    m_DataSize = position;
    m_PackedStandardLayout = ::IsPackedStandardLayout(m_Channels) ? 1 : 0;
}

// Keeps channels outside removeMask, adds those in addMask and packs them in the sequence of
// order. A channel in both masks ends up present with the format from the table. Kept channels
// retain their format but may get a new stream and offset.
void VertexData::BuildLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order,
                             const ChannelFormatTable& formats)
{
    const uint32_t newMask = addMask | (m_ChannelMask & ~removeMask);
    m_ChannelMask = newMask;
    m_VertexCount = vertexCount;
    for (int c = 0; c < kChannelCount; ++c)
        if ((removeMask & (1u << c)) != 0)
            m_Channels[c] = ChannelInfo();
    uint32_t counters[kMaxVertexStreams] = {};
    uint32_t placed = 0;
    // Stops once each wanted channel is placed. The order has to list every channel of the new
    // mask, since one left out is given neither a position nor a format.
    for (int i = 0; i < kChannelCount && placed != newMask; ++i)
    {
        const int c = order.entries[i] & 15;
        const int s = (order.entries[i] >> 4) & 3;
        if (c >= kChannelCount || (newMask & (1u << c)) == 0)
            continue;
        ChannelInfo& info = m_Channels[c];
        info.stream = static_cast<uint8_t>(s);
        info.offset = static_cast<uint8_t>(counters[s]);
        if ((addMask & (1u << c)) != 0)
        {
            info.format = formats.entries[c].format;
            // The high nibble is carried over; AdjustFormatsForDevice reads it as the component
            // count to use when it falls back to Float.
            info.dimension = static_cast<uint8_t>((info.dimension & 0xF0) | (formats.entries[c].dimension & 15));
        }
        counters[s] += info.GetSize();
        placed |= 1u << c;
    }
    UpdateLayout();
}

void VertexData::InitSingleChannel(uint32_t vertexCount, int32_t channel, ChannelFormatDimension formatAndDimension)
{
    for (ChannelInfo& info : m_Channels)
        info = ChannelInfo();
    m_Channels[channel].format = formatAndDimension.format;
    m_Channels[channel].dimension = formatAndDimension.dimension;
    m_VertexCount = vertexCount;
    UpdateLayout();
}

bool VertexData::HasSortedOffsets() const
{
    int32_t lastOffset[kMaxVertexStreams] = {-1, -1, -1, -1};
    for (const ChannelInfo& info : m_Channels)
    {
        if (!info.IsValid())
            continue;
        int32_t& last = lastOffset[info.stream & 3];
        if (info.offset < last)
            return false;
        last = info.offset;
    }
    return true;
}

ChannelOrder VertexData::GetChannelOrder() const
{
    ChannelOrder order{};
    if (HasSortedOffsets())
    {
        for (int c = 0; c < kChannelCount; ++c)
            order.entries[c] = static_cast<uint8_t>((m_Channels[c].stream << 4) | c);
        return order;
    }
    int present[kChannelCount];
    int count = 0;
    for (int c = 0; c < kChannelCount; ++c)
        if (m_Channels[c].IsValid())
            present[count++] = c;
    // By (stream, offset, channel): an insertion sort of at most 14 entries.
    const auto key = [this](int c) { return (m_Channels[c].stream << 16) | (m_Channels[c].offset << 8) | c; };
    // The key holds the stream from bit 16 up, the offset in bits 8 to 15 and the channel below:
    // stream 1, offset 12, channel 4 gives 68612 and later the order entry 0x14.
    for (int a = 1; a < count; ++a)
        for (int b = a; b > 0 && key(present[b]) < key(present[b - 1]); --b)
            std::swap(present[b], present[b - 1]);
    int i = 0;
    for (; i < count; ++i)
        order.entries[i] = static_cast<uint8_t>((m_Channels[present[i]].stream << 4) | present[i]);
    for (int c = 0; c < kChannelCount; ++c)
        if (!m_Channels[c].IsValid())
            order.entries[i++] = static_cast<uint8_t>(c);
    return order;
}

ChannelFormatTable VertexData::GetChannelFormats() const
{
    ChannelFormatTable formats{};
    for (int c = 0; c < kChannelCount; ++c)
        formats.entries[c] = {m_Channels[c].format, m_Channels[c].GetDimension()};
    return formats;
}

void VertexData::AllocateBuffer()
{
    FreeBuffer();
    if (m_DataSize == 0)
        return;
    // 16 zeroed bytes follow the data and are not counted in m_DataSize. ReallocateBuffer adds the
    // same tail.
    const size_t bytes = static_cast<size_t>(m_DataSize) + 16;
    m_Data = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_DataLabel, bytes, 32));
    if (m_Data != nullptr)
        std::memset(m_Data, 0, bytes);
}

void VertexData::ReallocateBuffer(uint64_t oldSize, uint64_t newSize)
{
    if (oldSize == newSize)
        return;
    uint8_t* data = static_cast<uint8_t*>(VZ_REALLOC_ALIGNED(m_DataLabel, m_Data, static_cast<size_t>(newSize) + 16, 32));
    if (data == nullptr)
        return;
    m_Data = data;
    // Growth clears both the new vertices and the new tail. The old tail starts at oldSize, so it
    // is covered as well.
    if (newSize > oldSize)
        std::memset(m_Data + oldSize, 0, static_cast<size_t>(newSize - oldSize) + 16);
}

void VertexData::FreeBuffer()
{
    if (m_Data != nullptr)
        VZ_FREE(m_DataLabel, m_Data);
    m_Data = nullptr;
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats)
{
    // BuildLayout overwrites the tables in place, so the old ones are saved first; without them
    // the old block could no longer be read.
    ChannelInfo oldChannels[kChannelCount];
    VertexStreamDesc oldStreams[kMaxVertexStreams];
    std::copy(m_Channels, m_Channels + kChannelCount, oldChannels);
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, oldStreams);
    const uint32_t oldMask = m_ChannelMask, oldCount = m_VertexCount;
    const uint64_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;

    BuildLayout(vertexCount, addMask, removeMask, order, formats);
    if (vertexCount == 0)
    {
        FreeBuffer();
        return;
    }
    // With equal tables each channel keeps its place and only the vertex count differs, so the
    // block can be resized as a whole. A second stream usually moves with the count, which leads
    // to the copy below.
    if (oldData != nullptr && ChannelTablesEqual(oldChannels, m_Channels) && StreamTablesEqual(oldStreams, m_Streams))
    {
        ReallocateBuffer(oldSize, m_DataSize);
        return;
    }
    // AllocateBuffer frees m_Data, so the pointer is dropped first to keep the old block alive as
    // the source of the copy.
    m_Data = nullptr;
    AllocateBuffer();
    if (oldData != nullptr)
    {
        // Copies only the vertices and channels both layouts share. New vertices and added
        // channels keep the zeros from AllocateBuffer.
        if (m_Data != nullptr)
            CopyChannels(std::min(oldCount, vertexCount), oldMask & m_ChannelMask, oldStreams, oldChannels, oldData, m_Streams, m_Channels, m_Data);
        VZ_FREE(m_DataLabel, oldData);
    }
}

void VertexData::CopyWithLayout(uint32_t tag, const VertexData& source, uint32_t mask, const ChannelOrder& order, const ChannelFormatTable& formats)
{
    FreeBuffer();
    // Clearing the table first matters because BuildLayout keeps channels already in
    // m_ChannelMask; from an empty table the result has just the channels of mask. The source must
    // be another object, since its own block and layout would be gone by now.
    ClearLayout();
    m_Tag = tag;
    BuildLayout(source.m_VertexCount, mask, 0, order, formats);
    AllocateBuffer();
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize && mask == source.m_ChannelMask && ChannelTablesEqual(m_Channels, source.m_Channels) &&
        StreamTablesEqual(m_Streams, source.m_Streams))
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        CopyChannels(m_VertexCount, mask, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels, m_Data);
}

void VertexData::CopyWithChannels(uint32_t tag, const VertexData& source, uint32_t mask)
{
    FreeBuffer();
    ClearLayout();
    m_Tag = tag;
    BuildLayout(source.m_VertexCount, mask, 0, source.GetChannelOrder(), source.GetChannelFormats());
    AllocateBuffer();
    if (m_Data == nullptr || source.m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        CopyChannels(m_VertexCount, mask, source.m_Streams, source.m_Channels, source.m_Data, m_Streams, m_Channels, m_Data);
}

// Sets whole channels to one byte value: 0xFF for colour, which reads as 1.0 in UNorm8, and 0 for
// the others. firstVertex + count must stay within the vertex count, as nothing checks it here.
void VertexData::FillDefault(uint32_t firstVertex, uint32_t count, uint32_t mask)
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0 || !m_Channels[c].IsValid() || m_Data == nullptr)
            continue;
        const uint32_t stride = m_Streams[m_Channels[c].stream].stride;
        uint8_t* p = GetChannelPointer(c, firstVertex);
        for (uint32_t v = 0; v < count; ++v, p += stride)
            std::memset(p, c == kVertexAttrColor ? 0xFF : 0, m_Channels[c].GetSize());
    }
}

void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (const VertexStreamDesc& stream : m_Streams)
    {
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + static_cast<size_t>(v) * stream.stride;
            uint32_t offset = 0;
            for (int c = 0; c < kChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const uint8_t size = kFormatSizes[info.format];
                if (info.format == kChannelFormatFloat || info.format == kChannelFormatFloat16)
                    for (uint8_t i = 0; i < info.GetDimension(); ++i)
                        std::reverse(vertex + offset + i * size, vertex + offset + (i + 1) * size);
                offset += info.GetSize();
            }
        }
    }
}

void VertexData::Swap(VertexData& other)
{
    std::swap_ranges(m_Channels, m_Channels + kChannelCount, other.m_Channels);
    std::swap_ranges(m_Streams, m_Streams + kMaxVertexStreams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_ChannelMask, other.m_ChannelMask);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_Flag, other.m_Flag);
    std::swap(m_PackedStandardLayout, other.m_PackedStandardLayout);
    std::swap(m_Tag, other.m_Tag);
    // The label travels with the block, so each object later frees its memory with the label it
    // was allocated under.
    std::swap(m_DataLabel, other.m_DataLabel);
    std::swap(m_Data, other.m_Data);
}

// Leaves m_Data, the label and the tag alone; the copy methods free the block first, since
// m_DataSize no longer describes it afterwards.
void VertexData::ClearLayout()
{
    std::fill(m_Channels, m_Channels + kChannelCount, ChannelInfo());
    std::fill(m_Streams, m_Streams + kMaxVertexStreams, VertexStreamDesc());
    m_VertexSize = m_ChannelMask = m_VertexCount = 0;
    m_DataSize = 0;
    m_Flag = 0;
    m_PackedStandardLayout = 1;
}

// Copies the description only: the block, label and tag of dest stay, so dest needs a matching
// block before its channels are accessed.
void VertexData::CopyLayout(VertexData& dest) const
{
    std::copy(m_Channels, m_Channels + kChannelCount, dest.m_Channels);
    std::copy(m_Streams, m_Streams + kMaxVertexStreams, dest.m_Streams);
    dest.m_VertexSize = m_VertexSize;
    dest.m_ChannelMask = m_ChannelMask;
    dest.m_VertexCount = m_VertexCount;
    dest.m_DataSize = m_DataSize;
    dest.m_Flag = m_Flag;
    dest.m_PackedStandardLayout = m_PackedStandardLayout;
}

// Takes a stored channel table, clears channels past count and derives the rest with UpdateLayout.
// Offsets are kept as stored; VertexDataFitsItsBlock can test them against the strides.
void VertexData::SetStoredChannels(const ChannelInfo* channels, int32_t count, int32_t version, uint32_t vertexCount)
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        m_Channels[c] = c < count ? channels[c] : ChannelInfo();
        if (version <= 2 && m_Channels[c].format > kChannelFormatUNorm8)
            --m_Channels[c].format;
    }
    m_VertexCount = vertexCount;
    UpdateLayout();
}

bool LayoutEquals(const VertexData& a, const VertexData& b)
{
    return ChannelTablesEqual(a.GetChannels(), b.GetChannels()) && StreamTablesEqual(a.GetStreams(), b.GetStreams());
}

bool VertexDataFitsItsBlock(const VertexData& data)
{
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        const ChannelInfo& info = data.GetChannel(c);
        if (!info.IsValid())
            continue;
        const uint8_t dimension = info.GetDimension();
        // The order of the tests matters: the stream index is checked before GetStream uses it.
        if (info.format >= kChannelFormatCount || dimension == 0 || dimension > 4 || info.stream >= kMaxVertexStreams ||
            uint32_t(info.offset) + info.GetSize() > data.GetStream(info.stream).stride)
            return false;
    }
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamDesc& stream = data.GetStream(s);
        // 64-bit arithmetic keeps the end from wrapping. A stream at offset 48 with stride 4 and
        // three vertices ends at 60, which the data size must reach.
        if (stream.stride != 0 && uint64_t(stream.offset) + uint64_t(stream.stride) * data.GetVertexCount() > data.GetDataSize())
            return false;
    }
    // Vertices need channels and a block to live in.
    return data.GetVertexCount() == 0 || (data.GetChannelMask() != 0 && data.GetDataPtr() != nullptr);
}

void CopyChannels(uint32_t vertexCount, uint32_t mask, const VertexStreamDesc* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const VertexStreamDesc* destStreams, const ChannelInfo* destChannels, uint8_t* destData)
{
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destChannels[c];
        // A refused channel is reported and skipped; its destination bytes stay as they were,
        // which is zero after AllocateBuffer.
        if (from.format != to.format && !IsConversionSupported(from.format, to.format))
        {
            VZ_REPORT(kModeError,
                      "Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)",
                      from.format,
                      to.format,
                      from.GetDimension(),
                      to.GetDimension());
            continue;
        }
        const VertexStreamDesc& srcStream = sourceStreams[from.stream & 3];
        const VertexStreamDesc& dstStream = destStreams[to.stream & 3];
        ConvertChannel(vertexCount,
                       c,
                       sourceData + srcStream.offset + from.offset,
                       static_cast<uint8_t>(srcStream.stride),
                       from,
                       destData + dstStream.offset + to.offset,
                       static_cast<uint8_t>(dstStream.stride),
                       to);
    }
}

void AdjustFormatsForDevice(const VertexFormatCaps& caps, const VertexData& layout, ChannelFormatTable& formats, uint32_t& changedMask)
{
    formats = layout.GetChannelFormats();
    changedMask = 0;
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        const ChannelInfo& info = layout.GetChannel(c);
        if (!info.IsValid() || info.format == kChannelFormatFloat)
            continue;
        uint8_t f = info.format, n = info.GetDimension();
        for (;;)
        {
            // Bit n - 1 of supportedDimensions stands for n components. Float ends the search
            // without asking the caps, so the float-like chain terminates.
            if (f == kChannelFormatFloat || (n >= 1 && n <= 4 && (caps.supportedDimensions[f] & (1u << (n - 1))) != 0))
                break;
            // One more component is tried before a wider format. UInt8 x 3 on a device with only
            // bit 3 set for UInt8 becomes UInt8 x 4; UInt8 x 2 finds neither bit 1 nor bit 2 and
            // moves on to UInt16.
            if (n <= 3 && (caps.supportedDimensions[f] & (1u << n)) != 0)
            {
                ++n;
                continue;
            }
            // There is no wider integer format to try, so the channel keeps this one even if
            // unsupported.
            if (f == kChannelFormatUInt32 || f == kChannelFormatSInt32)
                break;
            switch (f)
            {
                case kChannelFormatUInt8: f = kChannelFormatUInt16; break;
                case kChannelFormatSInt8: f = kChannelFormatSInt16; break;
                case kChannelFormatUInt16: f = kChannelFormatUInt32; break;
                case kChannelFormatSInt16: f = kChannelFormatSInt32; break;
                case kChannelFormatUNorm8:
                case kChannelFormatSNorm8: f = kChannelFormatFloat16; break;
                default:
                    f = kChannelFormatFloat;
                    // Falling back to Float uses the component count in the high nibble when one
                    // is stored there, instead of the count reached so far.
                    if ((info.dimension >> 4) != 0)
                        n = info.dimension >> 4;
                    break;
            }
        }
        if (f != info.format || n != info.GetDimension())
        {
            formats.entries[c] = {f, n};
            changedMask |= 1u << c;
        }
    }
    // Without compact skinning, position, normal and tangent of a layout with blend indices have
    // to be Float with 3, 3 and 4 components. This overrides what the search chose: a Float16 x 4
    // position becomes Float x 3.
    if (layout.GetChannel(kVertexAttrBlendIndices).IsValid() && !caps.compactSkinning)
    {
        for (int c = kVertexAttrPosition; c <= kVertexAttrTangent; ++c)
        {
            const ChannelInfo& info = layout.GetChannel(c);
            const uint8_t wanted = c == kVertexAttrTangent ? 4 : 3;
            if (info.IsValid() && (info.format != kChannelFormatFloat || info.GetDimension() != wanted))
            {
                formats.entries[c] = {kChannelFormatFloat, wanted};
                changedMask |= 1u << c;
            }
        }
    }
}

// Packs the channels of both masks into stream 0 in index order and returns the stride. A channel
// present only in aliasMask takes no bytes and points at the channel placed last: with Float x 3
// position and normal, an aliased tangent reads from offset 12 and the stride stays 24. Before any
// channel is placed it gets an empty entry.
uint32_t BuildSingleStreamChannels(ChannelInfo* outChannels, const ChannelFormatTable& formats, uint32_t firstMask, uint32_t secondMask,
                                   uint32_t aliasMask)
{
    uint32_t total = 0;
    ChannelInfo last;
    const uint32_t mask = firstMask | secondMask;
    for (int c = 0; c < kVertexAttrCount; ++c)
    {
        const uint32_t bit = 1u << c;
        if ((mask & bit) != 0)
        {
            // Channels in firstMask use the given formats and those only in secondMask the
            // defaults; firstMask wins where both have the bit.
            const ChannelFormatDimension& entry = (firstMask & bit) != 0 ? formats.entries[c] : kDefaultChannelFormats.entries[c];
            ChannelInfo info;
            info.stream = 0;
            info.offset = static_cast<uint8_t>(total);
            info.format = entry.format;
            info.dimension = entry.dimension;
            outChannels[c] = info;
            last = info;
            total += info.GetSize();
        }
        else if ((aliasMask & bit) != 0)
            outChannels[c] = last;
        else
            outChannels[c] = ChannelInfo();
    }
    return total;
}

uint32_t BuildSingleStreamChannels(ChannelInfo* outChannels, const ChannelFormatTable& formats, uint32_t mask, uint32_t aliasMask)
{
    return BuildSingleStreamChannels(outChannels, formats, mask, 0, aliasMask);
}

// Slots follow kOldOrder, not the channel numbers, and bit i of mask stands for slot i. Mask 0x25
// gives position at 0, colour at 12 and tangent at 16. UpgradeChannelOrderV1 turns this order into
// channel numbers.
void BuildChannelsFromMaskV1(uint32_t mask, ChannelInfo (&channels)[6])
{
    static const int32_t kOldOrder[6] = {
        kVertexAttrPosition, kVertexAttrNormal, kVertexAttrColor, kVertexAttrTexCoord0, kVertexAttrTexCoord0 + 1, kVertexAttrTangent};
    uint32_t offset = 0;
    for (int i = 0; i < 6; ++i)
    {
        channels[i] = ChannelInfo();
        if ((mask & (1u << i)) == 0)
            continue;
        const ChannelFormatDimension& entry = kDefaultChannelFormats.entries[kOldOrder[i]];
        channels[i].offset = static_cast<uint8_t>(offset);
        channels[i].format = entry.format;
        channels[i].dimension = entry.dimension;
        offset += channels[i].GetSize();
    }
}

// Reorders a table that has the tangent last into channel numbers. The output is cleared first, so
// stored must not lie in it; fewer than six entries leave it empty.
void UpgradeChannelOrderV1(const ChannelInfo* stored, int32_t count, ChannelInfo (&channels)[kVertexAttrCount])
{
    for (ChannelInfo& channel : channels)
        channel = ChannelInfo();
    if (count < 6)
        return;
    channels[kVertexAttrPosition] = stored[0];
    channels[kVertexAttrNormal] = stored[1];
    channels[kVertexAttrTangent] = stored[count - 1];
    // Entries from 2 on move up by one to make room for the tangent at 2. With count 6, slots 2, 3
    // and 4 go to channels 3, 4 and 5, and slot 5 is the tangent.
    for (int32_t i = 2; i < count - 1 && i + 1 < kVertexAttrCount; ++i)
        channels[i + 1] = stored[i];
    ChannelInfo& color = channels[kVertexAttrColor];
    if (color.format == kChannelFormatUNorm8)
        color.dimension = static_cast<uint8_t>((color.dimension & 0xF0) | 4);
}

#pragma once
// The CPU-side store of a mesh's vertices: a table of 14 channels placed in up to four
// interleaved streams of one owned data block, and the copier that converts channel data between
// layouts and component formats.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

// Vertex channels; bit n of a channel mask is channel n.
enum VertexAttribute : int32_t
{
    kVertexAttrPosition = 0,
    kVertexAttrNormal = 1,
    kVertexAttrTangent = 2,
    kVertexAttrColor = 3,
    kVertexAttrTexCoord0 = 4,
    kVertexAttrTexCoord7 = 11,
    kVertexAttrBlendWeights = 12,
    kVertexAttrBlendIndices = 13,
    kVertexAttrCount = 14
};
constexpr uint32_t kAllChannelsMask = 0x3FFF;
constexpr uint32_t kSkinningChannelsMask = 0x3000;
constexpr uint32_t kTexCoordChannelsMask = 0xFF0;

// Component formats, stored as one byte.
enum ChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatUNorm16 = 4,
    kChannelFormatSNorm16 = 5,
    kChannelFormatUInt8 = 6,
    kChannelFormatSInt8 = 7,
    kChannelFormatUInt16 = 8,
    kChannelFormatSInt16 = 9,
    kChannelFormatUInt32 = 10,
    kChannelFormatSInt32 = 11,
    kChannelFormatCount = 12
};
uint8_t GetChannelFormatSize(uint8_t format);

// Where one vertex channel lives; all four zero means the channel is absent.
struct ChannelInfo
{
    static constexpr const char* kSerializedTypeName = "ChannelInfo";

    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // low 4 bits: component count; high 4 bits: count of a Float replacement

    bool IsValid() const { return (stream | offset | format | dimension) != 0; }
    uint8_t GetDimension() const { return dimension & 15; }
    // Bytes of the channel in one vertex, in 8 bits as all layout arithmetic.
    uint8_t GetSize() const { return static_cast<uint8_t>(GetDimension() * GetChannelFormatSize(format)); }
    bool operator==(const ChannelInfo&) const = default;

    // Four bytes in field order; the dimension byte whole.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};
static_assert(sizeof(ChannelInfo) == 4, "a channel is 4 bytes");

struct VertexStreamDesc
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
    bool operator==(const VertexStreamDesc&) const = default;
};

constexpr int32_t kMaxVertexStreams = 4;
typedef ChannelInfo VertexChannelTable[kVertexAttrCount];
typedef VertexStreamDesc VertexStreamTable[kMaxVertexStreams];

// Entry i is (stream << 4) | channel: the order channels are placed in and their streams.
struct ChannelOrder
{
    uint8_t entries[kVertexAttrCount];
};
extern const ChannelOrder kSingleStreamOrder;
extern const ChannelOrder kSplitStreamOrder;

struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
};
struct ChannelFormatTable
{
    ChannelFormatDimension entries[kVertexAttrCount];
};
extern const ChannelFormatTable kDefaultChannelFormats;

// What a device reads: per format, bit n-1 for n supported components, and whether skinned
// vertices may keep compact position, normal and tangent formats.
struct VertexFormatCaps
{
    uint8_t supportedDimensions[kChannelFormatCount] = {};
    bool compactSkinning = false;
};

class VertexData
{
public:
    static constexpr int32_t kChannelCount = kVertexAttrCount;
    static constexpr const char* kSerializedTypeName = "VertexData";

    // No vertices, no channels, no data block; the block will be allocated under dataLabel.
    explicit VertexData(MemLabelId dataLabel = kMemVertexData)
        : m_DataLabel(dataLabel)
    {
    }
    // Frees the data block with the label it was allocated under.
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint32_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const ChannelInfo& GetChannel(int32_t channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const VertexStreamDesc& GetStream(int32_t stream) const { return m_Streams[stream]; }
    const VertexStreamDesc* GetStreams() const { return m_Streams; }
    bool IsPackedStandardLayout() const { return m_PackedStandardLayout != 0; }
    uint32_t GetTag() const { return m_Tag; }
    bool HasAnyChannel() const;
    uint8_t* GetDataPtr() const { return m_Data; }
    // Channel c of vertex v, or null without the channel or block.
    uint8_t* GetChannelPointer(int32_t channel, uint32_t vertex) const;
    MemLabelId GetDataLabel() const { return m_DataLabel; }
    // Only while no block is allocated: the block is freed with the label it was allocated under.
    void SetDataLabel(MemLabelId label);

    // Recomputes streams, sizes and the packed-standard flag from the channels and vertex count.
    void UpdateLayout();
    void BuildLayout(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats);
    // One channel in stream 0 at offset 0: describes a caller's plain array.
    void InitSingleChannel(uint32_t vertexCount, int32_t channel, ChannelFormatDimension formatAndDimension);
    ChannelOrder GetChannelOrder() const;
    ChannelFormatTable GetChannelFormats() const;
    bool HasSortedOffsets() const;
    // Changes the count and channels keeping the data of the channels that stay.
    void Resize(uint32_t vertexCount, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats);
    void CopyWithLayout(uint32_t tag, const VertexData& source, uint32_t mask, const ChannelOrder& order, const ChannelFormatTable& formats);
    void CopyWithChannels(uint32_t tag, const VertexData& source, uint32_t mask);
    // Colour bytes become 0xFF, every other channel's 0.
    void FillDefault(uint32_t firstVertex, uint32_t count, uint32_t mask);
    // Byte-swaps Float and Float16 components (data written in the other byte order).
    void SwapEndianness();
    void Swap(VertexData& other);
    void CopyLayout(VertexData& dest) const;

    // The block: dataSize + 16 zero bytes, 32-byte aligned; size 0 gives none.
    void AllocateBuffer();
    void ReallocateBuffer(uint64_t oldSize, uint64_t newSize);
    void FreeBuffer();
    // Takes a stored data size in place of the computed one (reading stored vertex data).
    void SetDataSize(uint64_t size) { m_DataSize = size; }
    // Takes a stored channel table (at most 14 entries, the rest absent) of the given transfer
    // version and recomputes the layout; tables of version 2 or older numbered every format
    // above UNorm8 one higher.
    void SetStoredChannels(const ChannelInfo* channels, int32_t count, int32_t version, uint32_t vertexCount);

    // The stored form (version 3: vertex count, the 14 channels, the data block); the tolerant
    // reader also upgrades versions 1 and 2. Defined in VertexDataTransfer.h.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ClearLayout();

    ChannelInfo m_Channels[kChannelCount];
    VertexStreamDesc m_Streams[kMaxVertexStreams];
    uint32_t m_VertexSize = 0;
    uint32_t m_ChannelMask = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    uint8_t m_Flag = 0;
    uint8_t m_PackedStandardLayout = 1;
    uint32_t m_Tag = 0;
    MemLabelId m_DataLabel;
    uint8_t* m_Data = nullptr;
};

bool LayoutEquals(const VertexData& a, const VertexData& b);

// Whether every channel of read vertex data lies inside its stream, every stream inside the data
// block, and a vertex count has channels and a block to describe it.
bool VertexDataFitsItsBlock(const VertexData& data);

// Copies and converts the channels of mask for vertexCount vertices between two layouts.
void CopyChannels(uint32_t vertexCount, uint32_t mask, const VertexStreamDesc* sourceStreams, const ChannelInfo* sourceChannels,
                  const uint8_t* sourceData, const VertexStreamDesc* destStreams, const ChannelInfo* destChannels, uint8_t* destData);

// The formats a device can read for the layout, and the channels that change.
void AdjustFormatsForDevice(const VertexFormatCaps& caps, const VertexData& layout, ChannelFormatTable& formats, uint32_t& changedMask);

// A single-stream layout of the channels of mask; a channel only in aliasMask shares the bytes of
// the channel written before it. Returns the stride.
uint32_t BuildSingleStreamChannels(ChannelInfo* outChannels, const ChannelFormatTable& formats, uint32_t mask, uint32_t aliasMask);
// Channels of firstMask take formats, those of secondMask the default formats.
uint32_t BuildSingleStreamChannels(ChannelInfo* outChannels, const ChannelFormatTable& formats, uint32_t firstMask, uint32_t secondMask,
                                   uint32_t aliasMask);

// The channel list of version-1 data from its channel mask: 6 entries in the old order position,
// normal, colour, texture coordinates 0 and 1, tangent; each present one in stream 0 with its
// default format, packed in that order.
void BuildChannelsFromMaskV1(uint32_t mask, ChannelInfo (&channels)[6]);
// Moves a version-1 channel list (at least 6 entries) into the current channel order.
void UpgradeChannelOrderV1(const ChannelInfo* stored, int32_t count, ChannelInfo (&channels)[kVertexAttrCount]);

// Position, normal and tangent as Float x 3, 3, 4 in stream 0 from offset 0, and the channels
// 3-11 packed after one another in stream 0 to a multiple of 4 bytes.
bool IsPackedStandardLayout(const ChannelInfo* channels);

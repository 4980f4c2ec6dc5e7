#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Copies the shared default table and replaces one entry, so the other channels keep their
// defaults and the global table stays untouched.
ChannelFormatTable FormatsWith(int channel, uint8_t format, uint8_t dimension)
{
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.entries[channel] = {format, dimension};
    return formats;
}

// One vertex of one channel in each layout: writes the source bytes, converts, returns the
// destination bytes.
struct Conversion
{
    // Each side owns its block, and the results are read from dest after the constructor has
    // returned, so the object must outlive the checks.
    VertexData source, dest;
    // size counts bytes, not components, and must not exceed fromDim times the component size of
    // fromFormat, because it is copied straight into the one-vertex source block.
    Conversion(int channel, uint8_t fromFormat, uint8_t fromDim, uint8_t toFormat, uint8_t toDim, const void* bytes, size_t size)
    {
        source.Resize(1, 1u << channel, 0, kSingleStreamOrder, FormatsWith(channel, fromFormat, fromDim));
        std::memcpy(source.GetChannelPointer(channel, 0), bytes, size);
        // The new block starts zeroed, so a component the conversion does not write reads back as
        // 0.
        dest.Resize(1, 1u << channel, 0, kSingleStreamOrder, FormatsWith(channel, toFormat, toDim));
        CopyChannels(1,
                     1u << channel,
                     source.GetStreams(),
                     source.GetChannels(),
                     source.GetDataPtr(),
                     dest.GetStreams(),
                     dest.GetChannels(),
                     dest.GetDataPtr());
    }
    // T must have the width of the destination format's component, since the byte position is
    // component * sizeof(T). Copying the bytes out avoids any alignment demand on the channel
    // pointer.
    template<typename T>
    T Get(int channel, int component) const
    {
        T value;
        std::memcpy(&value, dest.GetChannelPointer(channel, 0) + component * sizeof(T), sizeof(T));
        return value;
    }
};
} // namespace

TEST(VertexData, StreamsStartOn16ByteBoundariesAndEmptyLayoutsHaveNoBlock)
{
    VertexData data;
    // Position (12 bytes) in stream 0, colour (4 bytes) in stream 1.
    data.Resize(3, 0x9, 0, kSplitStreamOrder, kDefaultChannelFormats);
    EXPECT_EQ(0u, data.GetStream(0).offset);
    EXPECT_EQ(12u, data.GetStream(0).stride);
    // Three positions take 3 * 12 = 36 bytes, and the next stream starts at the next multiple of
    // 16, which is 48.
    EXPECT_EQ(48u, data.GetStream(1).offset);
    EXPECT_EQ(4u, data.GetStream(1).stride);
    // 48 + 3 * 4 = 60: the end of the last stream is not rounded up to 16.
    EXPECT_EQ(60u, data.GetDataSize());
    ASSERT_NE(nullptr, data.GetDataPtr());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32);

    // Dropping both channels along with the count takes the size to 0, the case in which no block
    // is kept.
    data.Resize(0, 0, 0x9, kSingleStreamOrder, kDefaultChannelFormats);
    EXPECT_EQ(0u, data.GetDataSize());
    EXPECT_EQ(nullptr, data.GetDataPtr());
    EXPECT_FALSE(data.HasAnyChannel());
}

TEST(VertexData, AddingAChannelKeepsDataAndFillDefaultWritesOpaqueColour)
{
    VertexData data;
    data.Resize(2, 0x1, 0, kSingleStreamOrder, kDefaultChannelFormats);
    const float positions[6] = {1, 2, 3, 4, 5, 6};
    // With position as the sole channel the stride is 12, so two vertices can be copied as one run
    // of six floats.
    std::memcpy(data.GetDataPtr(), positions, sizeof(positions));
    EXPECT_TRUE(data.IsPackedStandardLayout());

    // The add mask names just colour; position stays because it is not in the remove mask. Its
    // data has to be moved, not merely kept: vertex 1 goes from byte 12 to byte 16 as the stride
    // grows.
    data.Resize(2, 0x8, 0, kSingleStreamOrder, kDefaultChannelFormats);
    EXPECT_EQ(16u, data.GetStream(0).stride);
    EXPECT_EQ(12, data.GetChannel(kVertexAttrColor).offset);
    float back[3];
    std::memcpy(back, data.GetChannelPointer(kVertexAttrPosition, 1), 12);
    EXPECT_EQ(4.0f, back[0]);
    EXPECT_EQ(6.0f, back[2]);
    uint32_t color;
    std::memcpy(&color, data.GetChannelPointer(kVertexAttrColor, 1), 4);
    // A channel added by Resize holds zeros, which for colour is transparent black, until
    // FillDefault is called for it.
    EXPECT_EQ(0u, color);
    data.FillDefault(0, 2, 0x8);
    std::memcpy(&color, data.GetChannelPointer(kVertexAttrColor, 1), 4);
    EXPECT_EQ(0xFFFFFFFFu, color);
}

TEST(VertexData, OrderEntriesOutsideTheMaskAreSkipped)
{
    VertexData data;
    ChannelOrder order = kSingleStreamOrder;
    // UV0 first, then position: the normal entry (not in the mask) takes no room.
    order.entries[0] = kVertexAttrTexCoord0;
    order.entries[1] = kVertexAttrNormal;
    order.entries[2] = kVertexAttrPosition;
    // Mask 0x11 is bits 0 and 4, position and the first texture coordinate. Just the layout is
    // built here, with no data block needed for the checks.
    data.BuildLayout(1, 0x11, 0, order, kDefaultChannelFormats);
    EXPECT_EQ(0, data.GetChannel(kVertexAttrTexCoord0).offset);
    // Position follows the 8 bytes of the texture coordinate; any room taken by the normal would
    // push it further.
    EXPECT_EQ(8, data.GetChannel(kVertexAttrPosition).offset);
    EXPECT_FALSE(data.GetChannel(kVertexAttrNormal).IsValid());
    // Channel 0 lies at offset 8 and channel 4 at offset 0, so offsets do not rise with the
    // channel number.
    EXPECT_FALSE(data.HasSortedOffsets());
    // The order is recovered from the layout itself. Both channels are in stream 0, so the high
    // four bits of their entries are 0 and the entries equal plain channel numbers.
    const ChannelOrder back = data.GetChannelOrder();
    EXPECT_EQ(kVertexAttrTexCoord0, back.entries[0]);
    EXPECT_EQ(kVertexAttrPosition, back.entries[1]);
}

TEST(VertexData, FloatLikeConversionsFillMissingComponents)
{
    InitializeFloatToHalfTable();
    // These values are exactly representable as halves, which is why the results can be compared
    // for equality.
    const uint16_t half3[3] = {FloatToHalf(0.5f), FloatToHalf(-2.0f), FloatToHalf(3.0f)};
    Conversion position(kVertexAttrPosition, kChannelFormatFloat16, 3, kChannelFormatFloat, 4, half3, sizeof(half3));
    EXPECT_EQ(0.5f, position.Get<float>(kVertexAttrPosition, 0));
    EXPECT_EQ(-2.0f, position.Get<float>(kVertexAttrPosition, 1));
    // A position widened from three to four components across formats gets 1 in the fourth, while
    // the normal below gets 0.
    EXPECT_EQ(1.0f, position.Get<float>(kVertexAttrPosition, 3));
    Conversion normal(kVertexAttrNormal, kChannelFormatFloat16, 3, kChannelFormatFloat, 4, half3, sizeof(half3));
    EXPECT_EQ(0.0f, normal.Get<float>(kVertexAttrNormal, 3));
    // The same format zeroes the extra component, even for positions.
    const float float3[3] = {1, 2, 3};
    Conversion same(kVertexAttrPosition, kChannelFormatFloat, 3, kChannelFormatFloat, 4, float3, sizeof(float3));
    EXPECT_EQ(0.0f, same.Get<float>(kVertexAttrPosition, 3));

    // -128 / 127 is about -1.0079: the lowest signed byte is not clamped to -1 on the way to
    // Float.
    const int8_t snorm = -128;
    Conversion fromSNorm(kVertexAttrNormal, kChannelFormatSNorm8, 1, kChannelFormatFloat, 1, &snorm, 1);
    EXPECT_NEAR(-1.0079f, fromSNorm.Get<float>(kVertexAttrNormal, 0), 1e-4f);
    // 2.0 is outside both normalized ranges and is clamped to 1 before scaling, giving 255
    // unsigned and 127 signed instead of wrapping.
    const float two = 2.0f;
    Conversion toUNorm(kVertexAttrColor, kChannelFormatFloat, 1, kChannelFormatUNorm8, 1, &two, 4);
    EXPECT_EQ(255, toUNorm.Get<uint8_t>(kVertexAttrColor, 0));
    Conversion toSNorm(kVertexAttrNormal, kChannelFormatFloat, 1, kChannelFormatSNorm8, 1, &two, 4);
    EXPECT_EQ(127, toSNorm.Get<int8_t>(kVertexAttrNormal, 0));
}

TEST(VertexData, IntegerConversionsExtendBySourceSignAndNarrowToLowBits)
{
    // The source format decides the extension: 0xFFFF read as SInt16 becomes 0xFFFFFFFF even in an
    // unsigned destination, while as UInt16 it stays 65535 in a signed one.
    const int16_t minusOne = -1;
    Conversion widened(kVertexAttrBlendIndices, kChannelFormatSInt16, 1, kChannelFormatUInt32, 1, &minusOne, 2);
    EXPECT_EQ(0xFFFFFFFFu, widened.Get<uint32_t>(kVertexAttrBlendIndices, 0));
    const uint16_t max16 = 65535;
    Conversion unsignedWidened(kVertexAttrBlendIndices, kChannelFormatUInt16, 1, kChannelFormatSInt32, 1, &max16, 2);
    EXPECT_EQ(65535, unsignedWidened.Get<int32_t>(kVertexAttrBlendIndices, 0));
    // Narrowing keeps the low byte, 0x1234 to 0x34, and does not saturate to 255.
    const uint32_t value = 0x1234;
    Conversion narrowed(kVertexAttrBlendIndices, kChannelFormatUInt32, 1, kChannelFormatUInt8, 1, &value, 4);
    EXPECT_EQ(0x34, narrowed.Get<uint8_t>(kVertexAttrBlendIndices, 0));
}

TEST(VertexData, UnsupportedConversionIsLoggedAndLeavesTheChannel)
{
    // The capture has to exist before the conversion, because the message is logged while the
    // Conversion constructor runs.
    TestConsoleCapture capture;
    const float values[3] = {0.25f, 0.5f, 0.75f};
    Conversion conversion(kVertexAttrNormal, kChannelFormatFloat, 3, kChannelFormatUNorm16, 3, values, sizeof(values));
    EXPECT_NE(std::string::npos, capture.GetText().find("Unsupported conversion of vertex data (format 0 to 4, dimensions 3 to 3)"));
    // The destination still holds the zeros of its fresh block, which shows that nothing was
    // written for the refused format pair.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, conversion.Get<uint16_t>(kVertexAttrNormal, i));
}

TEST(VertexData, StoredVersion2FormatsAreRenumbered)
{
    // Position and colour; the colour's format byte was stored as 3 before version 3.
    ChannelInfo stored[4];
    stored[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    stored[kVertexAttrColor] = {0, 12, 3, 4};
    VertexData data;
    // Version 2 numbers formats above 2 one higher, so 3 becomes 2, UNorm8. The same table passed
    // as version 3 below keeps 3, which is SNorm8. Entries 1 and 2 are all zero and stay absent.
    data.SetStoredChannels(stored, 4, 2, 1);
    EXPECT_EQ(kChannelFormatUNorm8, data.GetChannel(kVertexAttrColor).format);
    EXPECT_EQ(16u, data.GetStream(0).stride);
    VertexData current;
    current.SetStoredChannels(stored, 4, 3, 1);
    EXPECT_EQ(kChannelFormatSNorm8, current.GetChannel(kVertexAttrColor).format);
}

TEST(VertexData, AdjustFormatsForDeviceWidensAndReplacesFormats)
{
    VertexData data;
    ChannelFormatTable formats = kDefaultChannelFormats;
    formats.entries[kVertexAttrNormal] = {kChannelFormatSNorm8, 3};
    formats.entries[kVertexAttrBlendIndices] = {kChannelFormatUInt8, 4};
    // Mask 0x2003 is position, normal and blend indices.
    data.Resize(1, 0x2003, 0, kSingleStreamOrder, formats);
    VertexFormatCaps caps;
    caps.supportedDimensions[kChannelFormatSNorm8] = 0x8; // 4 components only
    // UInt8 has no supported count while UInt16 has all of 1 to 4, so the indices must change
    // format, whereas the normal keeps SNorm8 and just grows from 3 to 4 components.
    caps.supportedDimensions[kChannelFormatUInt16] = 0xF;
    // The layout has blend indices, and this flag is what lets its normal keep a compact format.
    caps.compactSkinning = true;
    ChannelFormatTable adjusted;
    uint32_t changed = 0;
    AdjustFormatsForDevice(caps, data, adjusted, changed);
    // Bits 1 and 13. Position is not reported as changed, although no bits were set for Float in
    // the caps.
    EXPECT_EQ(0x2002u, changed);
    EXPECT_EQ(kChannelFormatSNorm8, adjusted.entries[kVertexAttrNormal].format);
    EXPECT_EQ(4, adjusted.entries[kVertexAttrNormal].dimension);
    EXPECT_EQ(kChannelFormatUInt16, adjusted.entries[kVertexAttrBlendIndices].format);
}

namespace
{
// The version-1 stored form: a channel mask in the old order and the vertex bytes packed in it.
struct VertexDataV1
{
    // Shares the type name of VertexData, so the stored form presents itself as that type at an
    // older version.
    static constexpr const char* kSerializedTypeName = "VertexData";
    uint32_t currentChannels = 0;
    uint32_t vertexCount = 0;
    std::vector<uint8_t> bytes;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(vertexCount, "m_VertexCount");
        // The byte count is transferred ahead of the bytes, and the returned size drives the
        // second call.
        const int32_t size = transfer.TransferTypelessData(static_cast<int32_t>(bytes.size()), "m_DataSize");
        transfer.TransferTypelessDataData(size, bytes.data());
    }
};

// The version-2 form: the current fields with the older format numbering.
struct VertexDataV2
{
    static constexpr const char* kSerializedTypeName = "VertexData";
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> channels;
    std::vector<uint8_t> bytes;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(vertexCount, "m_VertexCount");
        transfer.Transfer(channels, "m_Channels");
        const int32_t size = transfer.TransferTypelessData(static_cast<int32_t>(bytes.size()), "m_DataSize");
        transfer.TransferTypelessDataData(size, bytes.data());
    }
};
}

TEST(VertexDataTransfer, TheStoredFormReadsBackInBothReaders)
{
    VertexData source;
    source.Resize(3, (1u << kVertexAttrPosition) | (1u << kVertexAttrColor), 0, kSplitStreamOrder, kDefaultChannelFormats);
    // Multiplying by 7 gives every one of the 60 bytes a different value, so shifted or swapped
    // data would show. The gap between the two streams is filled as well and takes part in the
    // comparison.
    for (uint64_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = uint8_t(i * 7 + 1);
    const std::vector<uint8_t> bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(source, "Base"); });
    const serialize_test::StoredForm form = serialize_test::Store(source);
    // Writers store all 14 channels: the count after the vertex count.
    EXPECT_STREQ(serialize_test::Find(form.tree, {"m_Channels"}).Type(), "vector");
    int32_t channelCount = 0;
    // The vertex count occupies the first 4 bytes, so the channel count starts at byte 4.
    std::memcpy(&channelCount, bytes.data() + 4, 4);
    EXPECT_EQ(channelCount, 14);
    VertexData binary, tolerant;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    serialize_test::ReadTolerantly(form, tolerant);
    for (const VertexData* copy : {&binary, &tolerant})
    {
        EXPECT_TRUE(LayoutEquals(source, *copy));
        EXPECT_EQ(copy->GetVertexCount(), 3u);
        // Stops the test on a mismatch, since the comparison below reads source.GetDataSize()
        // bytes from both blocks.
        ASSERT_EQ(copy->GetDataSize(), source.GetDataSize());
        EXPECT_EQ(std::memcmp(copy->GetDataPtr(), source.GetDataPtr(), size_t(source.GetDataSize())), 0);
    }
}

TEST(VertexDataTransfer, VersionTwoColourFormatByteThreeReadsAsUNorm8)
{
    VertexDataV2 stored;
    stored.vertexCount = 1;
    // Four entries reach just far enough to include colour, channel 3; the channels past the
    // stored list must read as absent.
    stored.channels.resize(4);
    stored.channels[kVertexAttrColor] = ChannelInfo{0, 0, 3, 4};
    stored.bytes = {1, 2, 3, 4};
    VertexData read;
    serialize_test::ReadTolerantly(serialize_test::Store(stored), read);
    EXPECT_EQ(read.GetChannel(kVertexAttrColor).format, kChannelFormatUNorm8);
    EXPECT_EQ(read.GetChannelMask(), 1u << kVertexAttrColor);
    EXPECT_EQ(read.GetDataSize(), 4u);
}

TEST(VertexDataTransfer, VersionOneMasksTakeTheCurrentChannelOrder)
{
    // Position, colour and tangent in the old order: 12 + 4 + 16 bytes per vertex.
    VertexDataV1 stored;
    // In the old order, bit 2 is colour and bit 5 is tangent; in the current one they are channels
    // 3 and 2. The bytes keep their old places, so only the channel numbers change.
    stored.currentChannels = 0x01 | 0x04 | 0x20;
    stored.vertexCount = 2;
    for (int v = 0; v < 2; ++v)
    {
        const float position[3] = {float(v), 2, 3};
        const uint8_t color[4] = {10, 20, 30, uint8_t(40 + v)};
        // The last component differs per vertex, -1 and -2, so a wrong stride is noticed. With 32
        // bytes per vertex, the second one is read from byte 32 + 16 + 12 = 60.
        const float tangent[4] = {0, 1, 0, float(-1 - v)};
        const uint8_t* parts[3] = {reinterpret_cast<const uint8_t*>(position), color, reinterpret_cast<const uint8_t*>(tangent)};
        const size_t sizes[3] = {12, 4, 16};
        for (int p = 0; p < 3; ++p)
            stored.bytes.insert(stored.bytes.end(), parts[p], parts[p] + sizes[p]);
    }
    VertexData read;
    serialize_test::ReadTolerantly(serialize_test::Store(stored), read);
    EXPECT_EQ(read.GetChannelMask(), (1u << kVertexAttrPosition) | (1u << kVertexAttrColor) | (1u << kVertexAttrTangent));
    EXPECT_EQ(read.GetChannel(kVertexAttrColor).GetDimension(), 4);
    EXPECT_EQ(read.GetChannel(kVertexAttrTangent).GetDimension(), 4);
    for (uint32_t v = 0; v < 2; ++v)
    {
        float position[3], tangent[4];
        std::memcpy(position, read.GetChannelPointer(kVertexAttrPosition, v), sizeof(position));
        std::memcpy(tangent, read.GetChannelPointer(kVertexAttrTangent, v), sizeof(tangent));
        EXPECT_EQ(position[0], float(v));
        EXPECT_EQ(tangent[3], float(-1 - int(v)));
        EXPECT_EQ(read.GetChannelPointer(kVertexAttrColor, v)[3], 40 + v);
    }
}

TEST(VertexDataTransfer, TheOldChannelOrderMovesTheLastEntryToTheTangent)
{
    ChannelInfo stored[6];
    for (int i = 0; i < 6; ++i)
        stored[i] = ChannelInfo{0, uint8_t(4 * i), kChannelFormatFloat, 1};
    stored[2] = ChannelInfo{0, 8, kChannelFormatUNorm8, 1};
    ChannelInfo channels[kVertexAttrCount];
    UpgradeChannelOrderV1(stored, 6, channels);
    EXPECT_EQ(channels[kVertexAttrTangent].offset, 20);
    EXPECT_EQ(channels[kVertexAttrColor].offset, 8);
    // The colour entry was stored with a component count of 1 and comes back with 4, so the
    // upgrade changes the dimension as well as the position in the table.
    EXPECT_EQ(channels[kVertexAttrColor].GetDimension(), 4);
    EXPECT_EQ(channels[kVertexAttrTexCoord0].offset, 12);
    EXPECT_EQ(channels[kVertexAttrTexCoord0 + 1].offset, 16);
    EXPECT_FALSE(channels[kVertexAttrTexCoord0 + 2].IsValid());
}

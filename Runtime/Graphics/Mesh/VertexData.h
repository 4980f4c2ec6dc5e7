#pragma once
// The CPU-side store of a mesh's vertices: the channel table and one owned data block. Only the
// empty block and its release exist so far; the layout operations belong to the mesh code.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

// Where one vertex channel lives; all four zero means the channel is absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0; // low 4 bits: component count

    bool IsValid() const { return (stream | offset | format | dimension) != 0; }
};

class VertexData
{
public:
    static constexpr int32_t kChannelCount = 14;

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
    const ChannelInfo& GetChannel(int32_t channel) const { return m_Channels[channel]; }
    bool HasAnyChannel() const;
    uint8_t* GetDataPtr() const { return m_Data; }
    MemLabelId GetDataLabel() const { return m_DataLabel; }
    // Only while no block is allocated: the block is freed with the label it was allocated under.
    void SetDataLabel(MemLabelId label);

private:
    ChannelInfo m_Channels[kChannelCount];
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    MemLabelId m_DataLabel;
    uint8_t* m_Data = nullptr;
};

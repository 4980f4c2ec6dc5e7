#pragma once
// The stored form of VertexData over every transfer kind (version 3), with the tolerant reader's
// upgrades of version-1 and version-2 data.
#include <vector>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<typename TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(vertexCount, "m_VertexCount");

    bool oldChannelOrder = false;
    uint32_t currentChannels = 0;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        if (transfer.IsVersionAtMost(1))
        {
            transfer.Transfer(currentChannels, "m_CurrentChannels");
            oldChannelOrder = transfer.LastFieldWasRead();
        }

    std::vector<ChannelInfo> channels;
    if constexpr (!TransferFunction::IsReading())
        channels.assign(m_Channels, m_Channels + kChannelCount);
    transfer.Transfer(channels, "m_Channels");

    if constexpr (TransferFunction::IsReading())
    {
        int32_t version = 3;
        if constexpr (requires { transfer.IsVersionAtMost(1); })
            version = transfer.IsVersionAtMost(1) ? 1 : transfer.IsVersionAtMost(2) ? 2 : 3;
        if (oldChannelOrder)
        {
            ChannelInfo fromMask[6];
            BuildChannelsFromMaskV1(currentChannels, fromMask);
            channels.assign(fromMask, fromMask + 6);
        }
        if (version <= 1 && channels.size() >= 6)
        {
            ChannelInfo upgraded[kChannelCount];
            UpgradeChannelOrderV1(channels.data(), static_cast<int32_t>(channels.size()), upgraded);
            channels.assign(upgraded, upgraded + kChannelCount);
        }
        FreeBuffer();
        SetStoredChannels(
            channels.data(), static_cast<int32_t>(channels.size() < size_t(kChannelCount) ? channels.size() : kChannelCount), version, vertexCount);
        const int32_t stored = transfer.TransferTypelessData(0, "m_DataSize");
        m_DataSize = stored > 0 ? static_cast<uint64_t>(stored) : 0;
        AllocateBuffer();
        if (m_Data != nullptr || stored <= 0)
            transfer.TransferTypelessDataData(m_Data != nullptr ? stored : 0, m_Data);
        else
        {
            // No block could be had: the bytes are passed over so the fields after them still read.
            std::vector<uint8_t> skipped(static_cast<size_t>(stored));
            transfer.TransferTypelessDataData(stored, skipped.data());
            m_DataSize = 0;
        }
        if constexpr (requires { transfer.ConvertEndianess(); })
            if (transfer.ConvertEndianess())
                SwapEndianness();
        if (version <= 1 && m_Channels[kVertexAttrTangent].IsValid() && m_Data != nullptr)
        {
            VertexData rebuilt(m_DataLabel);
            rebuilt.CopyWithLayout(m_Tag, *this, m_ChannelMask, GetChannelOrder(), GetChannelFormats());
            Swap(rebuilt);
        }
    }
    else
    {
        const int32_t size = transfer.TransferTypelessData(static_cast<int32_t>(m_DataSize), "m_DataSize");
        transfer.TransferTypelessDataData(size, m_Data);
    }
}

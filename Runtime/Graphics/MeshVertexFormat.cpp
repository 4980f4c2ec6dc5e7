#include "Runtime/Graphics/MeshVertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t channelMask) const
{
    VertexChannelsInfo wanted;
    for (int channel = 0; channel < VertexChannelsInfo::kChannelCount; ++channel)
        if ((channelMask & (1u << channel)) != 0)
            wanted.channels[channel] = m_Layout.channels[channel];
    return device.GetVertexDeclaration(wanted);
}

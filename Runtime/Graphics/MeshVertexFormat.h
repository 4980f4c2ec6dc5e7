#pragma once
// A vertex layout as meshes and dynamic geometry describe their vertices, and the device
// declarations drawn from it: a shader sees only the channels it wants.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexDeclaration;

class MeshVertexFormat
{
public:
    explicit MeshVertexFormat(const VertexChannelsInfo& layout)
        : m_Layout(layout)
    {
    }
    const VertexChannelsInfo& GetLayout() const { return m_Layout; }
    // The device's declaration of the layout's channels whose bit (1 << channel) is in the mask.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t channelMask) const;

private:
    VertexChannelsInfo m_Layout;
};

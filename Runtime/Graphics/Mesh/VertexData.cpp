#include "Runtime/Graphics/Mesh/VertexData.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

VertexData::~VertexData()
{
    VZ_FREE(m_DataLabel, m_Data);
}

bool VertexData::HasAnyChannel() const
{
    for (const ChannelInfo& channel : m_Channels)
        if (channel.IsValid())
            return true;
    return false;
}

void VertexData::SetDataLabel(MemLabelId label)
{
    if (m_Data != nullptr)
    {
        AssertString("The label of an allocated vertex data block cannot change");
        return;
    }
    m_DataLabel = label;
}

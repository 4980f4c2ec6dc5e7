#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
int32_t NameID(const char* name)
{
    return FastPropertyName(name).index;
}
}

MetalConstantBuffers::MetalConstantBuffers()
    : m_Entries(kMemGfxDevice)
{
}

void MetalConstantBuffers::BeginRegistration()
{
    m_Entries.clear();
    for (Block& block : m_Blocks)
        block.state = kBlockUnused;
    m_DrawCallInfo = m_StereoGlobals = m_StereoEyeIndex = -1;
}

int32_t MetalConstantBuffers::Find(int64_t nameID) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].nameID == nameID)
            return int32_t(i);
    return -1;
}

void MetalConstantBuffers::Register(int32_t nameID, uint32_t size, uint32_t flags, int32_t stage, int32_t bindingIndex)
{
    const int32_t existing = Find(nameID);
    if (existing >= 0)
    {
        if (stage >= 0 && stage < kStageCount)
            m_Entries[existing].bindings[stage] = bindingIndex;
        return;
    }
    static const int32_t s_DrawCallInfo = NameID("VuzadDrawCallInfo");
    static const int32_t s_StereoGlobals = NameID("VuzadStereoGlobals");
    static const int32_t s_StereoEyeIndex = NameID("VuzadStereoEyeIndex");
    Entry entry;
    entry.nameID = nameID;
    entry.size = size;
    for (int32_t& binding : entry.bindings)
        binding = -1;
    if (stage >= 0 && stage < kStageCount)
        entry.bindings[stage] = bindingIndex;
    const int32_t position = int32_t(m_Entries.size());
    if ((flags & 1) != 0)
        entry.block = 1;
    else if (nameID == s_DrawCallInfo || nameID == s_StereoEyeIndex)
    {
        entry.block = 4;
        (nameID == s_DrawCallInfo ? m_DrawCallInfo : m_StereoEyeIndex) = position;
    }
    else
    {
        entry.block = 0;
        if (nameID == s_StereoGlobals)
            m_StereoGlobals = position;
    }
    m_Blocks[entry.block].state = kBlockNeedsLayout;
    m_Entries.push_back(entry);
}

void MetalConstantBuffers::CloseSlice(Block& block)
{
    block.used += block.sliceSize;
    block.sliceSize = 0;
}

void MetalConstantBuffers::AllocateRegion(Block& block, uint32_t needed)
{
    const uint32_t size = (needed + kRegionGranularity - 1) / kRegionGranularity * kRegionGranularity;
    block.allocation.Reset();
    block.capacity = 0;
    block.used = 0;
    // A refused region leaves the block without room: its next layout asks again.
    if (m_Upload != nullptr && m_Upload->Allocate(size, &block.allocation, 64) != nullptr && block.allocation.buffer != nullptr)
        block.capacity = size;
}

void MetalConstantBuffers::ResetForFrame()
{
    CloseSlice(m_Blocks[0]);
    AllocateRegion(m_Blocks[0], kFrameRegionRequest);
    CloseSlice(m_Blocks[1]);
    CloseSlice(m_Blocks[4]);
    for (int32_t direct : {2, 3})
    {
        Block& block = m_Blocks[direct];
        block.allocation.Reset();
        block.capacity = block.used = block.sliceSize = 0;
    }
    BeginRegistration();
}

void MetalConstantBuffers::ResetBindings()
{
    for (int32_t stage = 0; stage < kBindingStages; ++stage)
    {
        for (BindingSlot& slot : m_Bindings[stage])
            slot = BindingSlot();
        m_Changed[stage] = DirtyRange();
        m_OffsetChanged[stage] = DirtyRange();
    }
}

/*
 * Constants travel from a caller's Write into the current slice of a block, from there as buffer
 * and offset into a per-stage table, and from the table to an encoder in Flush. The block state
 * steers this: registration asks for a layout, a Write that finds it pending performs it, BindAll
 * or FlushPerDrawBlock marks the block bound, and a later change to a bound block goes to a fresh
 * slice. Entries are addressed by their place in the registered list, so positions hold only until
 * the next BeginRegistration.
 */
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include <cstring>
#include "Platform/Metal/Metal.h"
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

// The blocks' used, capacity and sliceSize stay as they are, so the next LayOut closes the old
// slice and places the new one behind it, not over bytes that encoded draws may still read.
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

void MetalConstantBuffers::Register(int64_t nameID, uint32_t size, uint32_t flags, int32_t stage, int32_t bindingIndex)
{
    const int32_t existing = Find(nameID);
    // A repeated key only sets the binding index of one stage; the size and flags of the first
    // registration stay in force.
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
    // The casts keep the low 32 bits, the name: a key of (16 << 32) | 7 gives 7, so the size in
    // the high word does not disturb the comparisons below.
    const int32_t name = int32_t(uint32_t(uint64_t(nameID)));
    if ((flags & 1) != 0)
        entry.block = 1;
    else if (name == s_DrawCallInfo || name == s_StereoEyeIndex)
    {
        entry.block = 4;
        (name == s_DrawCallInfo ? m_DrawCallInfo : m_StereoEyeIndex) = position;
    }
    else
    {
        entry.block = 0;
        if (name == s_StereoGlobals)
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
    // Rounds up to whole steps: 512 bytes become 262144, and 262145 become 524288.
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
    // Closed before the new region is taken: AllocateRegion leaves sliceSize alone, and a leftover
    // value would make the next LayOut skip that many bytes at the region's start.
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

// SetBinding records only differences from the table. Clearing it to null makes a buffer set on an
// earlier encoder count as changed again, which a new encoder needs because it starts without
// bindings. Changes still waiting to be flushed are dropped too.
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

// Entries are packed in registration order, each rounded up to 64 bytes: sizes 100 and 20 give
// offsets 0 and 128 and a slice of 192. Old contents are not carried over, so values written
// before a new layout have to be written again.
void MetalConstantBuffers::LayOut(int32_t index)
{
    Block& block = m_Blocks[index];
    CloseSlice(block);
    for (const Entry& entry : m_Entries)
        if (entry.block == index)
        {
            const_cast<Entry&>(entry).offset = block.sliceSize;
            block.sliceSize = (entry.size + block.sliceSize + 63) / 64 * 64;
        }
    if (block.allocation.buffer == nullptr || block.capacity < block.used + block.sliceSize)
        AllocateRegion(block, block.sliceSize);
    block.state = kBlockWritten;
}

// The range check adds in 64 bits, so a large offset or length cannot wrap past it. It measures
// against the whole slice, not the entry, so the caller has to keep offset plus length within the
// entry's size.
bool MetalConstantBuffers::Write(int32_t position, uint32_t offset, const void* data, uint32_t length)
{
    if (position < 0 || size_t(position) >= m_Entries.size())
        return false;
    const Entry& entry = m_Entries[position];
    Block& block = m_Blocks[entry.block];
    if (block.state == kBlockUnused)
        return false;
    if (block.state == kBlockNeedsLayout)
        LayOut(entry.block);
    // Nothing is written outside the slice, nor without CPU-visible memory.
    if (block.allocation.contents == nullptr || uint64_t(entry.offset) + offset + length > block.sliceSize)
        return false;
    uint8_t* slice = block.allocation.contents + block.allocation.offset + block.used;
    // A block in the written state skips this branch and is overwritten in place. For a bound
    // 128-byte slice at used 0, changing 4 bytes copies all 128 to used 128 and edits the copy.
    if (block.state == kBlockBound || block.state == kBlockBindingLost)
    {
        // The slice may be read by draws already encoded: same small contents change nothing,
        // anything else goes to a copy of the slice.
        if (length <= 64 && std::memcmp(slice + entry.offset + offset, data, length) == 0)
            return false;
        const uint8_t* old = slice;
        block.used += block.sliceSize;
        if (block.capacity < block.used + block.sliceSize)
        {
            // A new region: keep the old bytes alive through the copy.
            MetalBufferAllocation previous;
            MTLAssign(previous.buffer, block.allocation.buffer);
            const uint32_t size = block.sliceSize;
            AllocateRegion(block, size);
            if (block.allocation.contents == nullptr)
                return false;
            block.sliceSize = size;
            std::memcpy(block.allocation.contents + block.allocation.offset, old, size);
        }
        else
            std::memmove(block.allocation.contents + block.allocation.offset + block.used, old, block.sliceSize);
        slice = block.allocation.contents + block.allocation.offset + block.used;
        // Back to written: further writes before the next bind share this copy, and BindAll sees
        // that the new offset has to go into the table.
        block.state = kBlockWritten;
    }
    if (length == 8)
        std::memcpy(slice + entry.offset + offset, data, 8);
    else if (length == 4)
        std::memcpy(slice + entry.offset + offset, data, 4);
    else
        std::memcpy(slice + entry.offset + offset, data, length);
    return true;
}

// A new size can shift every later entry of the block, so the next layout recomputes all its
// offsets.
void MetalConstantBuffers::SetSize(int64_t nameID, uint32_t size)
{
    const int32_t position = Find(nameID);
    if (position < 0)
        return;
    m_Entries[position].size = size;
    m_Blocks[m_Entries[position].block].state = kBlockNeedsLayout;
}

void MetalConstantBuffers::BindEntry(const Entry& entry, int32_t firstStage, int32_t lastStage)
{
    const Block& block = m_Blocks[entry.block];
    for (int32_t stage = firstStage; stage <= lastStage; ++stage)
        if (entry.bindings[stage] >= 0 && entry.bindings[stage] < kBindingSlots)
            SetBinding(stage, entry.bindings[stage], block.allocation.buffer, block.allocation.offset + block.used + entry.offset, false);
}

void MetalConstantBuffers::BindAll()
{
    for (const Entry& entry : m_Entries)
    {
        const int32_t state = m_Blocks[entry.block].state;
        if (state == kBlockWritten || state == kBlockBindingLost)
            BindEntry(entry, 0, kBindingStages - 1);
    }
    // States change only after every entry was visited: several entries can share a block, and
    // marking it bound at the first would skip the others.
    for (Block& block : m_Blocks)
        if (block.state == kBlockNeedsLayout || block.state == kBlockWritten || block.state == kBlockBindingLost)
            block.state = kBlockBound;
}

void MetalConstantBuffers::FlushPerDrawBlock()
{
    Block& block = m_Blocks[4];
    if (block.state == kBlockUnused || block.state == kBlockBound)
        return;
    if (block.state == kBlockNeedsLayout)
        LayOut(4);
    for (const int32_t position : {m_DrawCallInfo, m_StereoEyeIndex})
        if (position >= 0)
            BindEntry(m_Entries[position], 0, kBindingStages - 1);
    block.state = kBlockBound;
}

void MetalConstantBuffers::OnBindingsLost()
{
    for (Block& block : m_Blocks)
        if (block.state == kBlockWritten || block.state == kBlockBound)
            block.state = kBlockBindingLost;
}

// The allocation, used and sliceSize stay, because Write still copies the old slice from there.
// With capacity 0, the next layout or copy of a non-empty slice fails its room test and takes a
// new region.
void MetalConstantBuffers::OnCommit()
{
    for (Block& block : m_Blocks)
        block.capacity = 0;
}

void MetalConstantBuffers::UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly, const void* stereoBlock)
{
    if (m_StereoEyeIndex >= 0)
    {
        const int32_t index = eye == 2 ? 0 : eye;
        Write(m_StereoEyeIndex, 0, &index, 4);
    }
    if (eyeConstantsOnly)
    {
        FlushPerDrawBlock();
        return;
    }
    if (m_StereoGlobals >= 0 && stereoBlock != nullptr)
    {
        // Per eye (the second 64 bytes further): eight matrices and two vectors.
        const uint8_t* block = static_cast<const uint8_t*>(stereoBlock);
        // The pieces tile the block exactly: matrices at 0 and 64, 128 and 192, up to 960, which
        // ends at 1024, then vectors at 1024, 1040, 1056 and 1072, ending at 1088. None exceeds
        // the 64 bytes that Write compares, so unchanged stereo data opens no new slice.
        static const uint32_t kMatrices[] = {0, 128, 256, 384, 512, 640, 768, 896};
        for (uint32_t second = 0; second < 2; ++second)
        {
            for (const uint32_t offset : kMatrices)
                Write(m_StereoGlobals, offset + 64 * second, block + offset + 64 * second, 64);
            for (const uint32_t offset : {1024u, 1056u})
                Write(m_StereoGlobals, offset + 16 * second, block + offset + 16 * second, 16);
        }
    }
    BindAll();
}

void MetalConstantBuffers::BindForCompute(int32_t stage)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    for (const Entry& entry : m_Entries)
    {
        const Block& block = m_Blocks[entry.block];
        if (block.state == kBlockNeedsLayout || entry.bindings[stage] < 0)
            continue;
        // The target is the table's compute stage whichever stage supplied the index, which is how
        // the indices of stages 3 to 5 reach an encoder. The block's state is left alone, so a
        // later BindAll still binds written blocks for rendering.
        SetBinding(0, entry.bindings[stage], block.allocation.buffer, block.allocation.offset + block.used + entry.offset, false);
    }
}

// All entries of a block share its one allocation. Buffers placed in the same block must therefore
// come from the same region, since the last call's region applies to each of them.
void MetalConstantBuffers::BindDirect(int32_t stage, int32_t bindingIndex, int32_t block, uint32_t size, const MetalBufferAllocation& region,
                                      uint32_t offset)
{
    if (stage < 0 || stage >= kStageCount || block < 1 || block > 3)
        return;
    int32_t position = -1;
    // The scan does not stop at the first match, so that one entry at most keeps the index for
    // this stage; a second holder would compete for the same slot in BindAll.
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.bindings[stage] != bindingIndex)
            continue;
        if (entry.block == block && position < 0)
            position = int32_t(i);
        else
            entry.bindings[stage] = -1;
    }
    if (position < 0)
    {
        Entry entry;
        entry.nameID = int64_t(uint64_t(size) << 32);
        entry.block = block;
        entry.size = size;
        for (int32_t& binding : entry.bindings)
            binding = -1;
        entry.bindings[stage] = bindingIndex;
        position = int32_t(m_Entries.size());
        m_Entries.push_back(entry);
    }
    Block& target = m_Blocks[block];
    target.allocation.Reset();
    MTLAssign(target.allocation.buffer, region.buffer);
    target.allocation.storageMode = region.storageMode;
    target.allocation.contents = region.contents;
    target.allocation.offset = region.offset;
    target.allocation.size = region.size;
    target.allocation.frame = region.frame;
    target.capacity = region.size;
    target.used = 0;
    target.state = kBlockWritten;
    m_Entries[position].offset = offset;
}

// Only addresses are saved, with no copy and no hold on the buffers, so the memory must stay alive
// and unchanged until RestoreSlices.
MetalConstantBuffers::SavedSlices MetalConstantBuffers::SaveSlices() const
{
    SavedSlices saved;
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        const Block& block = m_Blocks[i];
        // Relies on the enum order: unused and needing layout come before written.
        if (block.state < kBlockWritten || block.allocation.contents == nullptr)
            continue;
        saved.address[i] = block.allocation.contents + block.allocation.offset + block.used;
        saved.size[i] = block.sliceSize;
    }
    return saved;
}

// A pending layout runs first, since it fixes the slice's address and size. Size is the only match
// tested: 192 saved bytes go back into a 192-byte slice of the same block, whichever entries it
// now holds.
void MetalConstantBuffers::RestoreSlices(const SavedSlices& saved)
{
    for (int32_t i = 0; i < kBlockCount; ++i)
    {
        if (saved.address[i] == nullptr)
            continue;
        Block& block = m_Blocks[i];
        if (block.state == kBlockNeedsLayout)
            LayOut(i);
        if (block.sliceSize != saved.size[i] || block.allocation.contents == nullptr)
            continue;
        uint8_t* slice = block.allocation.contents + block.allocation.offset + block.used;
        if (slice != saved.address[i])
            std::memmove(slice, saved.address[i], saved.size[i]);
    }
}

// The range can cover slots that did not change: adding 5 to 3..3 gives 3..5, slot 4 included.
void MetalConstantBuffers::Extend(DirtyRange& range, int32_t slot)
{
    if (range.lowest < 0)
        range.lowest = range.highest = slot;
    else
    {
        range.lowest = slot < range.lowest ? slot : range.lowest;
        range.highest = slot > range.highest ? slot : range.highest;
    }
}

void MetalConstantBuffers::SetBinding(int32_t stage, int32_t slot, MTLBuffer* buffer, uint32_t offset, bool flushNow)
{
    if (stage < 0 || stage >= kBindingStages || slot < 0 || slot >= kBindingSlots)
        return;
    BindingSlot& binding = m_Bindings[stage][slot];
    if (binding.buffer == buffer)
    {
        if (binding.offset != offset)
        {
            binding.offset = offset;
            Extend(m_OffsetChanged[stage], slot);
        }
        // While a buffer change waits, the new offset waits with it and both go out in one Flush.
        if (flushNow || m_Changed[stage].lowest < 0)
            Flush(stage, stage);
        return;
    }
    binding.buffer = buffer;
    binding.offset = offset;
    Extend(m_Changed[stage], slot);
    // Extending both ranges keeps the offset range a superset of the buffer range; Flush relies on
    // that and takes its slots from the offset range alone.
    Extend(m_OffsetChanged[stage], slot);
    if (flushNow)
        Flush(stage, stage);
}

void MetalConstantBuffers::Flush(int32_t firstStage, int32_t lastStage)
{
    for (int32_t stage = firstStage < 0 ? 0 : firstStage; stage <= lastStage && stage < kBindingStages; ++stage)
    {
        // The buffer-or-offset range covers every changed slot; a single slot whose buffer stayed
        // needs only its offset.
        const DirtyRange range = m_OffsetChanged[stage];
        if (range.lowest < 0)
            continue;
        if ((stage == 0 && m_ComputeEncoder == nullptr) || (stage != 0 && m_RenderEncoder == nullptr))
            continue;
        const bool onlyOffsets = m_Changed[stage].lowest < 0;
        const BindingSlot* slots = m_Bindings[stage];
        const int32_t low = range.lowest, high = range.highest;
        if (low == high)
        {
            const BindingSlot& slot = slots[low];
            if (onlyOffsets)
            {
                if (stage == 0)
                    m_ComputeEncoder->setBufferOffset(slot.offset, uint32_t(low));
                else if (stage == 1)
                    m_RenderEncoder->setVertexBufferOffset(slot.offset, uint32_t(low));
                else
                    m_RenderEncoder->setFragmentBufferOffset(slot.offset, uint32_t(low));
            }
            else if (stage == 0)
                m_ComputeEncoder->setBuffer(slot.buffer, slot.offset, uint32_t(low));
            else if (stage == 1)
                m_RenderEncoder->setVertexBuffer(slot.buffer, slot.offset, uint32_t(low));
            else
                m_RenderEncoder->setFragmentBuffer(slot.buffer, slot.offset, uint32_t(low));
        }
        else
        {
            // The count is at most 31, the size of the arrays, as SetBinding rejects other slots.
            // Unchanged slots inside the range are sent again with the table's values, null ones
            // included.
            MTLBuffer* buffers[kBindingSlots];
            size_t offsets[kBindingSlots];
            const uint32_t count = uint32_t(high - low + 1);
            for (uint32_t i = 0; i < count; ++i)
            {
                buffers[i] = slots[low + int32_t(i)].buffer;
                offsets[i] = slots[low + int32_t(i)].offset;
            }
            if (stage == 0)
                m_ComputeEncoder->setBuffers(buffers, offsets, uint32_t(low), count);
            else if (stage == 1)
                m_RenderEncoder->setVertexBuffers(buffers, offsets, uint32_t(low), count);
            else
                m_RenderEncoder->setFragmentBuffers(buffers, offsets, uint32_t(low), count);
        }
        m_Changed[stage] = DirtyRange();
        m_OffsetChanged[stage] = DirtyRange();
    }
}

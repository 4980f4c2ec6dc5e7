#pragma once
// The Metal device's constant-buffer state: five blocks of constants living in regions of the
// frame's upload scratch memory, the constant buffers the bound programs declared, and the table
// of buffer bindings per shader stage. Here: registration and the resets at frame boundaries, at
// construction, at invalidation and at destruction; the layout, writing and binding of constants
// come with the programs.
#include <cstdint>
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Utilities/dynamic_array.h"

class MetalConstantBuffers
{
public:
    static constexpr int kBlockCount = 5;
    static constexpr int kStageCount = 6;
    static constexpr int kBindingStages = 3;
    static constexpr int kBindingSlots = 31;
    // Block regions are taken from the upload scratch memory in steps of 256 KiB.
    static constexpr uint32_t kRegionGranularity = 0x40000;
    // Block 0 gets at least this much at the start of each frame.
    static constexpr uint32_t kFrameRegionRequest = 512;

    enum BlockState : int32_t
    {
        kBlockUnused = 0,
        kBlockNeedsLayout = 1,
        kBlockWritten = 2,
        kBlockBound = 3,
        kBlockBindingLost = 4,
    };

    struct Block
    {
        MetalBufferAllocation allocation;
        uint32_t capacity = 0;
        // Bytes of the allocation used by earlier slices, and the size of the current slice.
        uint32_t used = 0;
        uint32_t sliceSize = 0;
        int32_t state = kBlockUnused;
    };

    struct Entry
    {
        int64_t nameID = 0;
        int32_t block = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        // Binding index per shader stage (0 compute, 1 vertex, 2 fragment, ...); -1 when unused.
        int32_t bindings[kStageCount];
    };

    struct BindingSlot
    {
        MTLBuffer* buffer = nullptr; // not owned: the blocks' and callers' allocations hold it
        uint32_t offset = 0;
    };

    // Per stage: the lowest and highest slot whose buffer changed, and whose buffer or offset
    // changed; empty while the lowest is -1.
    struct DirtyRange
    {
        int32_t lowest = -1;
        int32_t highest = -1;
    };

    MetalConstantBuffers();
    MetalConstantBuffers(const MetalConstantBuffers&) = delete;
    MetalConstantBuffers& operator=(const MetalConstantBuffers&) = delete;

    // The scratch buffer block regions come from (not owned).
    void SetUploadScratch(MetalScratchBuffer* upload) { m_Upload = upload; }

    // Empties the list before the programs' buffers register: blocks unused, no special buffer.
    void BeginRegistration();
    // A program stage's constant buffer: the stage's binding index when the name is registered
    // already, else a new entry in block 1 (flags bit 0), block 4 (the per-draw buffers) or block
    // 0, whose block then needs a layout.
    void Register(int32_t nameID, uint32_t size, uint32_t flags, int32_t stage, int32_t bindingIndex);
    // The entry's position, or -1.
    int32_t Find(int64_t nameID) const;

    // The reset at construction and frame submission: block 0 moves to a new region for the frame,
    // blocks 1 and 4 close their slices, blocks 2 and 3 drop the caller regions they pointed at,
    // and the registered list is emptied.
    void ResetForFrame();
    // Forgets every binding of every stage.
    void ResetBindings();

    const Block& GetBlock(int32_t block) const { return m_Blocks[block]; }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    const BindingSlot& GetBinding(int32_t stage, int32_t slot) const { return m_Bindings[stage][slot]; }
    const DirtyRange& GetChangedRange(int32_t stage) const { return m_Changed[stage]; }
    const DirtyRange& GetOffsetRange(int32_t stage) const { return m_OffsetChanged[stage]; }
    // Positions of "VuzadDrawCallInfo", "VuzadStereoGlobals" and "VuzadStereoEyeIndex", or -1.
    int32_t GetDrawCallInfoPosition() const { return m_DrawCallInfo; }
    int32_t GetStereoGlobalsPosition() const { return m_StereoGlobals; }
    int32_t GetStereoEyeIndexPosition() const { return m_StereoEyeIndex; }

private:
    static void CloseSlice(Block& block);
    // A region for at least needed bytes past nothing used: the used count restarts at 0.
    void AllocateRegion(Block& block, uint32_t needed);

    MetalScratchBuffer* m_Upload = nullptr;
    Block m_Blocks[kBlockCount];
    dynamic_array<Entry> m_Entries;
    int32_t m_DrawCallInfo = -1;
    int32_t m_StereoGlobals = -1;
    int32_t m_StereoEyeIndex = -1;
    BindingSlot m_Bindings[kBindingStages][kBindingSlots];
    DirtyRange m_Changed[kBindingStages];
    DirtyRange m_OffsetChanged[kBindingStages];
};

#pragma once
// The Metal device's constant-buffer state: five blocks of constants living in regions of the
// frame's upload scratch memory, the constant buffers the bound programs declared, and the table
// of buffer bindings per shader stage: registration, layout into 64-byte aligned slices, writes
// that copy a bound slice before changing it (so encoded draws keep their data), binding into the
// table, and the flush of the table in as few encoder calls as possible.
#include <cstdint>
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Utilities/dynamic_array.h"

class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;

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
    // 0, whose block then needs a layout. Programs register by the 64-bit key (size in the high
    // word, name in the low); the special buffers are told by the name.
    void Register(int64_t nameID, uint32_t size, uint32_t flags, int32_t stage, int32_t bindingIndex);
    // The entry's position, or -1.
    int32_t Find(int64_t nameID) const;

    // Writes length bytes at the byte offset of the entry at position; false when nothing changed
    // (the block is not in use, or a bound slice already holds the same bytes, compared up to 64).
    bool Write(int32_t position, uint32_t offset, const void* data, uint32_t length);
    // Changes a registered buffer's size; its block needs a layout.
    void SetSize(int64_t nameID, uint32_t size);
    // After the constants of a draw were written: every entry of a written (or unbound) block gets
    // its slot in the table for each of the first three stages, and the blocks become bound.
    void BindAll();
    // Before each draw: the per-draw block, when it is neither unused nor bound, is laid out when
    // needed and its two buffers bound.
    void FlushPerDrawBlock();
    // An encoder ended or the device state was invalidated: written and bound blocks lose their
    // binding and are bound again for the next encoder.
    void OnBindingsLost();
    // The command buffer was committed: every block allocates a new region on its next layout.
    void OnCommit();
    // The eye-index constant (0 for both eyes, 2) and, unless eyeConstantsOnly, the stereo
    // globals from the stereo support's 1088-byte per-eye matrix block (null: none) and the
    // binding of all written blocks.
    void UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly, const void* stereoBlock = nullptr);

    // A compute encoder (or the tessellation kernels, with the vertex stage): every entry laid out
    // already is bound on the compute stage at its binding index for the stage given.
    void BindForCompute(int32_t stage);
    // Batch data bound straight from the caller's scratch region: block 1, 2 or 3, the entry at
    // that stage's binding index reused when it lies in the block, else a new one (the size in the
    // name's high word) that takes the index from any other entry.
    void BindDirect(int32_t stage, int32_t bindingIndex, int32_t block, uint32_t size, const MetalBufferAllocation& region, uint32_t offset);

    // The slices of written or bound blocks, kept across a drawn clear and put back afterwards
    // into the blocks whose slice size is the same again.
    struct SavedSlices
    {
        const uint8_t* address[kBlockCount] = {};
        uint32_t size[kBlockCount] = {};
    };
    SavedSlices SaveSlices() const;
    void RestoreSlices(const SavedSlices& saved);

    // The binding table: slot of stage holds buffer at offset. Flushes at once when flushNow, or
    // when only the offset changed and no buffer change of the stage waits.
    void SetBinding(int32_t stage, int32_t slot, MTLBuffer* buffer, uint32_t offset, bool flushNow);
    // Sends the changed ranges of stages first to last (at most 2): stage 0 on the compute
    // encoder, 1 and 2 on the render encoder; a stage without its encoder keeps its ranges.
    void Flush(int32_t firstStage, int32_t lastStage);
    void SetEncoders(MTLRenderCommandEncoder* render, MTLComputeCommandEncoder* compute)
    {
        m_RenderEncoder = render;
        m_ComputeEncoder = compute;
    }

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
    void LayOut(int32_t block);
    void BindEntry(const Entry& entry, int32_t firstStage, int32_t lastStage);
    static void Extend(DirtyRange& range, int32_t slot);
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
    MTLRenderCommandEncoder* m_RenderEncoder = nullptr;
    MTLComputeCommandEncoder* m_ComputeEncoder = nullptr;
};

#pragma once
// The one place the Metal device records commands: the queue in use, the current command buffer
// and the tessellation stage's compute command buffer, the open render (or parallel render),
// compute and blit encoders, the open pass's descriptor, the fences that order encoders while
// render targets live in heaps, the current targets, the pending clear and the debug groups that
// every new encoder re-opens. Other code asks it for encoders and ends them through it.
#include <cstdint>
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/Utilities/dynamic_array.h"

class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLFence;
class MTLRenderCommandEncoder;
class MTLParallelRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLBlitCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
struct RenderSurfaceMetal;

// The depth attachment index of a pass without depth. The attachment remap word holds the input
// map in its low 32 bits and the output map in the high 32, a nibble per element;
// 0x0123456701234567 while no pass remaps.
constexpr uint32_t kMetalNoDepthAttachment = 0xFFFFFFFFu;
// The remap word of a subpass of a pass whose depth attachment is depthIndex: colour outputs and
// inputs numbered without the depth attachment, an input naming the depth attachment as 7 before
// that; elements past a list's end map to themselves.
uint64_t ComputeMetalAttachmentRemap(const GfxRenderPassSubPass& subPass, uint32_t depthIndex);

// The debug groups open on the device (names, bottom first); process-wide, main device thread.
dynamic_array<const char*>& GetMetalDebugGroupStack();

// Fills the table of Metal classes by name from the kit; the device factory calls it first.
// False when a class is missing.
bool LoadMetalClasses();
// The class of a table entry (0-20, in the table's order), or null before LoadMetalClasses.
const struct MTLClass* GetMetalClass(int index);
constexpr int kMetalClassCount = 21;

// What the context needs of its device and of the shell.
struct MetalCommandContextServices
{
    MTLDevice* device = nullptr;
    // The main display surface's command queue and its second queue (VR back-buffer rendering).
    MTLCommandQueue* (*mainQueue)() = nullptr;
    MTLCommandQueue* (*secondQueue)() = nullptr;
    // A VR device that wants back-buffer rendering on the second queue; null without one.
    bool (*vrUsesSecondQueue)() = nullptr;
    // The OS-10 switch: heaps and fences.
    bool hasHeapsAndFences = false;
    // The second FS7 switch: store actions stay open until an encoder ends.
    bool defersStoreActions = false;
    // The player setting enableFrameTimingStats.
    bool (*frameTimingStatsEnabled)() = nullptr;
    // Stores a command buffer's GPU time (seconds) as the frame's first (0) or second (1) GPU
    // time value; runs on the GPU's thread.
    void (*storeGPUTime)(int slot, double seconds) = nullptr;
};

class MetalCommandContext
{
public:
    typedef void (*EndOfPassCallback)(void* userData);
    enum WaitKind
    {
        kWaitNone = 0,
        kWaitUntilScheduled = 1,
        kWaitUntilCompleted = 2,
    };

    MetalCommandContext();
    ~MetalCommandContext();
    MetalCommandContext(const MetalCommandContext&) = delete;
    MetalCommandContext& operator=(const MetalCommandContext&) = delete;

    void SetDevice(const MetalCommandContextServices& services);
    void SetEndOfPassCallback(EndOfPassCallback callback, void* userData);

    // The command buffer, made (on the queue in use) when there is none and create is set; nil
    // when there is none, or no queue.
    MTLCommandBuffer* GetCommandBuffer(bool create);
    void Commit(WaitKind wait);
    // Commits now, or right after the open render encoder ends.
    void RequestCommit();

    void BeginRenderEncoder(MTLRenderPassDescriptor* descriptor, bool parallel);
    void EndRenderPass();
    MTLComputeCommandEncoder* GetComputeEncoder(MTLCommandBuffer* commandBuffer);
    MTLComputeCommandEncoder* GetMainComputeEncoder() { return GetComputeEncoder(GetCommandBuffer(true)); }
    MTLComputeCommandEncoder* GetTessellationComputeEncoder();
    void EndComputeEncoder();
    MTLBlitCommandEncoder* GetBlitEncoder();
    void EndBlitEncoder();

    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    void SetAttachmentFlag(const RenderSurfaceMetal* surface, uint8_t flag);
    MTLTexture* GetResolveTexture(const RenderSurfaceMetal* surface) const;
    void SetPendingClear(uint32_t flags, const float color[4], float depth, int32_t stencil);

    // Tessellated draws make pair C's newer fence.
    void MakeTessellationFence();

    MTLCommandQueue* GetQueue() const { return m_Queue; }
    MTLCommandBuffer* GetCurrentCommandBuffer() const { return m_CommandBuffer; }
    MTLCommandBuffer* GetComputeCommandBuffer() const { return m_ComputeCommandBuffer; }
    MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder; }
    MTLParallelRenderCommandEncoder* GetParallelEncoder() const { return m_ParallelEncoder; }
    MTLComputeCommandEncoder* GetOpenComputeEncoder() const { return m_ComputeEncoder; }
    MTLBlitCommandEncoder* GetOpenBlitEncoder() const { return m_BlitEncoder; }
    MTLRenderPassDescriptor* GetRenderPassDescriptor() const { return m_RenderPassDescriptor; }
    bool HasHeapTargets() const { return m_HeapFlag; }
    bool IsCommitAfterEncoderRequested() const { return m_CommitAfterEncoder; }
    uint16_t GetFormatSetIndex() const { return m_FormatSetIndex; }
    // The render-pass format index of the current targets, which pipeline keys carry.
    void SetFormatSetIndex(uint16_t index) { m_FormatSetIndex = index; }
    uint64_t GetAttachmentRemap() const { return m_AttachmentRemap; }
    void SetAttachmentRemap(uint64_t remap) { m_AttachmentRemap = remap; }
    // The current render pass's depth attachment among its attachments (kMetalNoDepthAttachment:
    // none, and before the first pass).
    uint32_t GetDepthAttachmentIndex() const { return m_DepthAttachmentIndex; }
    void SetDepthAttachmentIndex(uint32_t index) { m_DepthAttachmentIndex = index; }

    struct PendingClear
    {
        uint32_t flags = 0;
        float color[4] = {0, 0, 0, 0};
        float depth = 1.0f;
        int32_t stencil = 0;
        bool pending = false;
    };
    const PendingClear& GetPendingClear() const { return m_PendingClear; }
    // A render pass took the recorded clear.
    void ResetPendingClear();

private:
    struct FencePair
    {
        MTLFence* newer = nullptr;
        MTLFence* older = nullptr;
    };

    MTLCommandQueue* ChooseQueue() const;
    bool FencesInUse() const { return m_Services.hasHeapsAndFences && m_HeapFlag; }
    void MakeFence(FencePair& pair);
    void DropFences(FencePair& pair);
    void OpenDebugGroups(class MTLCommandEncoder* encoder);
    void CloseDebugGroups(class MTLCommandEncoder* encoder);
    void AddGPUTimeHandler(MTLCommandBuffer* commandBuffer, int slot);
    void SettleStoreActions();

    MetalCommandContextServices m_Services;
    MTLCommandQueue* m_Queue = nullptr;
    MTLCommandBuffer* m_CommandBuffer = nullptr;
    MTLCommandBuffer* m_ComputeCommandBuffer = nullptr;
    FencePair m_FencesA, m_FencesB, m_FencesC;
    bool m_HeapFlag = false;
    MTLParallelRenderCommandEncoder* m_ParallelEncoder = nullptr;
    MTLRenderCommandEncoder* m_RenderEncoder = nullptr;
    MTLComputeCommandEncoder* m_ComputeEncoder = nullptr;
    MTLBlitCommandEncoder* m_BlitEncoder = nullptr;
    bool m_Parallel = false;
    bool m_CommitAfterEncoder = false;
    uint8_t m_AttachmentFlags[GfxRenderTargetSetup::kMaxColorTargets] = {};
    PendingClear m_PendingClear;
    MTLRenderPassDescriptor* m_RenderPassDescriptor = nullptr;
    GfxRenderTargetSetup m_Targets;
    uint16_t m_FormatSetIndex = 0xFFFF;
    uint64_t m_AttachmentRemap = 0x0123456701234567ull;
    uint32_t m_DepthAttachmentIndex = kMetalNoDepthAttachment;
    EndOfPassCallback m_EndOfPass = nullptr;
    void* m_EndOfPassUserData = nullptr;
};

// The store action of a colour attachment whose choice waited for the end of its encoder: from
// the target's store setting, the texture's storage mode and whether the attachment resolves.
uint32_t ChooseDeferredColorStoreAction(uint8_t storeSetting, uint32_t storageMode, bool hasResolve);

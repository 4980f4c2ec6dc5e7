#pragma once
// The Metal graphics device over the recording Metal kit: capabilities from the device's feature
// sets, one command buffer per frame committed at its end with at most four frames in flight,
// per-frame scratch memory recycled once the GPU is done, buffers, frame timing. Only tests select
// it: the kit has no device unless one is installed.
//
// Two classes: GfxDeviceMetalBase holds every Metal behaviour but refuses to create, initialise
// and delete buffers; GfxDeviceMetal, the one that is made, creates the device's members (scratch
// memory, state caches, frame timing) and does the buffer work.
//
// Render targets open render passes with load, store and resolve actions; render surfaces are
// backed by Metal textures; textures are uploaded with format fallback. Compute buffers are read
// and written with waits for the GPU work that touched them; compute programs dispatch in a
// compute encoder each; asynchronous readbacks blit into shared memory. Pixels are read back
// synchronously; textures are copied on the GPU; render passes remap their attachments per
// subpass; draws take their pipelines from the bound programs' caches.
#include <cstddef>
#include <cstdint>
#include <set>
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/extensions/StereoSupportExt.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/DrawsMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalCompute.h"
#include "Runtime/GfxDevice/metal/MetalConstantBuffers.h"
#include "Runtime/GfxDevice/metal/MetalHeapAllocator.h"
#include "Runtime/GfxDevice/metal/MetalFrameSubmission.h"
#include "Runtime/GfxDevice/metal/MetalRandomWriteTargets.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/metal/MetalTextureBindings.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/RenderTargetsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

class FrameTimingManagerMetal;
class MemoryPool;
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLTexture;
class MTLRenderPassDescriptor;
class GpuProgramMetal;

// What the Metal device asks of the application shell (its display manager, the main display's
// surface and queues, the present callback) and of the player settings; installed by the shell.
struct MetalDeviceServices
{
    // The main display: rendering starts (once, at creation), a frame starts (once per frame
    // index), a frame ends (presents the drawable).
    void (*initRendering)() = nullptr;
    void (*startFrameRendering)() = nullptr;
    void (*endFrameRendering)() = nullptr;
    MTLCommandQueue* (*commandQueue)() = nullptr;
    MTLCommandQueue* (*secondCommandQueue)() = nullptr;
    // The texture of the frame's drawable, or nil when no drawable could be had.
    MTLTexture* (*drawableTexture)() = nullptr;
    // The same for the display record a render surface is linked to.
    MTLTexture* (*displayDrawableTexture)(void* displaySurface) = nullptr;
    // The frame's statistics, before the frame is submitted.
    void (*callbackPresent)(const GfxDeviceStats& stats) = nullptr;
    // Native plug-ins' device events: (device or null, renderer type, event).
    void (*sendDeviceEvent)(void* device, int32_t rendererType, int32_t event) = nullptr;
    bool (*frameTimingStatsEnabled)() = nullptr;
    int32_t (*maximumFramesPerSecond)() = nullptr;
    bool (*hasWideColor)() = nullptr;
    // The player's colour gamuts (count written) and the active colour space.
    const int32_t* (*colorGamuts)(size_t* count) = nullptr;
    bool (*linearColorSpace)() = nullptr;
    // The bundle the shell loaded the Metal framework from.
    void* (*metalBundle)() = nullptr;
    // The player settings preserveFramebufferAlpha and framebufferDepthMemorylessMode, and the
    // render-texture module's permission for automatic memoryless depth, which a grab from a
    // framebuffer with memoryless depth takes back.
    bool (*preserveFramebufferAlpha)() = nullptr;
    int32_t (*framebufferDepthMemorylessMode)() = nullptr;
    void (*clearAutomaticMemorylessDepth)() = nullptr;
};
void SetMetalDeviceServices(const MetalDeviceServices* services);
// The shell's Metal framework bundle, or null.
void* GetMetalBundle();

// The command buffer the Metal device records the current frame into: nil without a device or
// outside a frame's recording. The shell presents the drawable on it.
MTLCommandBuffer* VuzadCurrentMTLCommandBuffer();

// Installs the Metal device's constructor as the device layer's Metal factory.
void RegisterMetalDeviceFactories();
// The constructor: fills the capabilities and makes the device on the shell's MTLDevice.
GfxDevice* CreateGfxDeviceMetal(void* mtlDevice);

class GfxDeviceMetalBase : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    ~GfxDeviceMetalBase() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    // Render state (DrawsMetal.cpp): recorded here, sent to the encoder by the next draw; the
    // raster and depth-stencil settings only when they changed.
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool mirrored) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetInvertProjectionMatrix(bool invert) override;

    // Draws (DrawsMetal.cpp). Each looks its pipeline up first and is skipped without one.
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                             int32_t streamCount, VertexDeclaration* declaration, uint32_t topology, int32_t argumentBufferID,
                             uint32_t argumentOffset) override;
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset) override;
    void DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount) override;
    void DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset) override;
    void DrawSRPBatch(const GfxSRPBatch& batch) override;
    // Draws take their pipeline states from the current vertex program's render pipeline cache;
    // a lookup set here answers instead (tests, tools), until set back to null.
    void SetPipelineLookup(MetalPipelineLookup lookup, void* userData)
    {
        m_PipelineLookup = lookup;
        m_PipelineLookupData = userData;
    }
    bool IsRasterDirty() const { return m_RasterDirty; }
    const DeviceBlendState* GetCurrentBlendState() const { return m_BlendState; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_DepthState; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    // A new render encoder has no pipeline, depth-stencil or raster state yet.
    void RenderEncoderOpened();
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) override;
    // Programs and their parameters per stage (six slots, 1 vertex, 2 fragment): the constant
    // buffers of both stages are registered, then each program writes its packed values.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* packedBuffers) override;
    bool IsShaderActive(int32_t stage) const override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    GpuProgram* GetCurrentProgram(int32_t stage) const { return stage >= 0 && stage < kProgramStages ? m_CurrentPrograms[stage] : nullptr; }

    // Buffers are made, given storage and deleted only by GfxDeviceMetal: these three refuse.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    // Transient buffers are views into the frame's upload scratch memory; each resize takes a
    // fresh region.
    void CreateTransientBuffer(GfxBuffer*& outBuffer, uint32_t size, uint32_t stride, uint32_t mode) override;
    void ResizeTransientBuffer(GfxBuffer* buffer, uint32_t size, uint32_t stride) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override;

    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override { return m_Targets.colorCount; }
    size_t GetRenderSurfaceRecordSize(bool isColor) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceScale(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, uint32_t format,
                         int32_t mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip, const RectInt& rect, uint32_t format) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format, int32_t mipCount,
                           uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth, uint32_t format,
                         int32_t mipCount, uint32_t flags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height, int32_t elementCount,
                              uint32_t format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount, uint32_t format,
                                int32_t mipCount, uint32_t flags) override;
    // Grabs the active colour target's rectangle (the source handle is not read): on the GPU for
    // equal formats and for a same-size renderable destination at the origin, through the CPU
    // as four half floats per pixel otherwise.
    void GrabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;

    // Texture copies (TextureCopiesMetal.cpp): whole textures, one element of one level, one
    // region; mipmaps of a render surface; buffer-to-buffer copies.
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID destination, TextureID source) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                            int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    // A native plug-in fills a texture: told its format, size and bits per pixel, it may hand
    // pixels for level 0, uploaded between its two events.
    void IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params) override;
    // Every element and level two native textures share.
    void CopyNativeTexture(MTLTexture* source, MTLTexture* destination);
    // What the player settings say (through the shell's services).
    bool PreservesFramebufferAlpha() const;
    int32_t FramebufferDepthMemorylessMode() const;
    void ClearAutomaticMemorylessDepth() const;

    // Render passes (RenderPassesMetal.cpp): one set of targets per pass, an attachment remap
    // word per subpass; texture labels and debug groups.
    void BeginRenderPassImpl(const GfxRenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    // Commits the command buffer at a pass boundary (after the open render encoder) when
    // splitting is on.
    void SplitCommandBuffer();
    void SetTextureName(TextureID texture, const char* name) override;
    void PushDebugGroup(const ProfilerMarker& marker) override;
    void PopDebugGroup() override;

    // Frames are presented in the "PostLateUpdate/PresentAfterDraw" step.
    bool PresentsAfterDraw() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void FinishFrameCommands() override;
    void PresentFrameImpl() override;
    void FlushCommands() override;
    void FinishRendering() override { FlushCommands(); }
    // Ends the open pass, commits and waits until the GPU completed everything committed.
    void CommitAndWait();
    // Read the active colour target's rectangle (bottom row first) into the destination, in its
    // format; the GPU work so far is submitted and waited for. False, with the destination's
    // rectangle zeroed, when the pixels could not be read (a write-only drawable); false for a
    // rectangle outside the target (logged) and a memoryless target.
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination) override;
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format) override;
    // Opens the render pass on the current targets when none is open.
    void BeforeDrawCall() override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    void* GetNativeGfxDevice() override;
    // The buffer's Metal buffer (stamped as in use this frame), or nil.
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // Asynchronous readback records come from the device's pool; a request copies through a
    // temporary shared buffer and completes on the GPU's thread.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;

    // Random-write targets, kept until cleared or overwritten.
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override { return m_RandomWrite.HasActive(); }
    const MetalRandomWriteTargets& GetRandomWriteTargets() const { return m_RandomWrite; }

    // Makes the program current in a new compute encoder on the current command buffer; the
    // encoder starts without bindings.
    void SetComputeProgram(GfxComputeProgram* program) override;
    MetalComputePipelines& GetComputePipelines() { return m_ComputePipelines; }

    // A colour surface still linked to a drawable takes the drawable's texture now (the shell
    // acquires it on the first request); nothing without one.
    void ResolveDrawableTexture(RenderSurfaceMetal& surface);
    // GPU work that writes the buffer is being encoded into the current command buffer.
    void MarkBufferWrittenByGPU(BufferMetal& buffer);
    // Binds the random-write targets to the fragment stage for the next draw.
    void BindRandomWriteTargets();
    // A clear inside the open pass (MetalClearDraw.cpp): a full-screen quad in the colour with the
    // clear programs, which write only the parts asked for; the state around it is put back.
    void DrawClear(uint32_t clearFlags, const ColorRGBAf& color);
    bool MakeClearPrograms();
    void ReleaseClearPrograms();
    // The constant buffers of the current programs, registered again with the buffer set.
    void RegisterProgramConstantBuffers();
    // Before CPU access: the command buffers that last wrote the buffer, or used its counter, are
    // committed and complete.
    void WaitForLastGPUWrite(BufferMetal& buffer);
    void WaitForLastCounterUse(BufferMetal& buffer);

    // The frame index a GPU sample begun now waits for, and whether that frame completed.
    int32_t BeginGPUSampleFrame() const { return MetalFrameSubmission::BeginGPUSampleFrame(); }
    bool HasGPUFrameCompleted(uint64_t frameIndex) override;
    void WaitForGPUFrame(uint64_t) override {}
    void RestartFrameTiming() override;

    MetalCommandContext& GetCommandContext() { return m_Context; }
    MetalStateCaches& GetStateCaches() { return *m_StateCaches; }
    MetalScratchBuffer& GetUploadScratch() { return *m_UploadScratch; }
    MetalBuffers& GetBuffers() { return m_Buffers; }
    MetalRetiredChunks& GetRetiredChunks() { return m_Retired; }
    RenderSurfaceMetal& GetBackBufferColor() { return m_BackBufferColorSurface; }
    RenderSurfaceMetal& GetBackBufferDepth() { return m_BackBufferDepthSurface; }
    TexturesMetal& GetTextures() { return m_Textures; }
    MetalTextureBindings& GetTextureBindings() { return m_TextureBindings; }
    const MetalRenderPassFormats& GetRenderPassFormats() const { return m_PassFormats; }
    // The viewport and scissor rectangle applied to render encoders (flipped for the target).
    RectInt GetDeviceViewport() const { return m_DeviceViewport; }
    RectInt GetDeviceScissorRect() const { return m_DeviceScissor; }
    // Ends the open render pass; without keepTargets the back buffer becomes the target again.
    void EndRenderPass(bool keepTargets);
    uint32_t GetBackBufferBindCount() const { return m_BackBufferBinds; }
    FrameTimingManagerMetal* GetMetalFrameTiming() const { return m_Timing; }
    MetalConstantBuffers& GetConstantBuffers() { return m_ConstantBuffers; }
    MetalHeapAllocator& GetHeapAllocator() { return *m_Heaps; }
    // The pool the asynchronous read-back records come from.
    MemoryPool& GetAsyncDataPool() { return *m_AsyncDataPool; }

    // Single-pass stereo: the per-eye viewport and scissor rectangles of the stereo support.
    void ApplyEyeViewport(const RectInt& rect) override;
    void EnableEyeScissor() override { m_ScissorEnabled = true; }
    void ApplyEyeScissorRect(const RectInt& rect) override;
    void UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly) override;
    // The stereo blocks reach Metal programs as their own constant buffers: nothing to create,
    // upload or set here.
    void CreateEyeConstantBuffer(int32_t, int32_t, uint32_t, const void*) override {}
    void UploadEyeConstantBuffer(int32_t, const void*) override {}
    void SetEyeMatrixConstant(int32_t, uint32_t, const Matrix4x4f&) override {}
    void SetEyeVectorConstant(int32_t, uint32_t, const Vector4f&) override {}
    void DrawBuffersInstanced(const StereoDrawArgs& args, bool instanced) override;

protected:
    explicit GfxDeviceMetalBase(MTLDevice* device);
    // The per-frame recycling: scratch bookkeeping, idle heaps, retired chunks, the constant-buffer
    // reset.
    static void RecycleFrameMemory(void* device);

private:
    // Read-back (TextureReadbackMetal.cpp): the active colour and depth targets load when the next
    // pass opens; a surface's rectangle read into a new[] buffer the caller frees (read: the
    // pixels were read, else the buffer is zeros); that read flipped into a destination.
    void LoadActiveTargetsNextTime();
    ImageReference ReadbackSurfaceRegion(RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width, int32_t height, bool& read);
    bool ReadbackSurfaceImage(ImageReference& destination, RenderSurfaceMetal& surface, int32_t x, int32_t y, int32_t width, int32_t height);
    bool ReadActiveSurface(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination);
    // Recycling, then the frame's transient heap resources become aliasable: before its commit.
    static void BeforeFrameCommit(void* device);
    static void EndOfPass(void* device);
    static void EndPassKeepingTargets(void* device);
    void SubmitFrame();
    void BindBackBuffer();
    // The shell's drawable texture of the frame (taken on the first request), or nil.
    static MTLTexture* TakeDrawableTexture();
    static MTLTexture* TakeDisplayDrawableTexture(void* displaySurface);
    void SwitchTargets(const GfxRenderTargetSetup& setup);
    void RecordTargets(const GfxRenderTargetSetup& setup);
    void OpenRenderPass();
    void AttachRenderEncoderBindings();
    MTLRenderPassDescriptor* BuildRenderPassDescriptor();
    void ApplyViewport();
    void ApplyScissor();
    void InitializeNeverRendered(RenderSurfaceMetal& surface);

protected:
    MTLDevice* m_Device;
    MetalCommandContext m_Context;
    MetalStateCaches* m_StateCaches = nullptr;
    MetalDepthStencilCache m_DepthStencilCache;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    MetalRetiredChunks m_Retired;
    MetalBuffers m_Buffers;
    MetalScratchBuffer* m_UploadScratch = nullptr;
    MetalScratchBuffer* m_SecondScratch = nullptr;
    MetalFrameSubmission m_Frames;
    FrameTimingManagerMetal* m_Timing = nullptr;
    int32_t m_LastBegunFrame = 0;
    uint32_t m_BackBufferBinds = 0;
    RenderSurfaceMetal m_BackBufferColorSurface;
    RenderSurfaceMetal m_BackBufferDepthSurface;
    GfxRenderTargetSetup m_Targets;
    TexturesMetal m_Textures;
    MetalTextureBindings m_TextureBindings;
    MetalRenderPassFormats m_PassFormats;
    // The clear values given with the last switch of targets.
    float m_TargetClearColors[GfxRenderTargetSetup::kMaxColorTargets][4] = {};
    float m_TargetClearDepth = 0.0f;
    int32_t m_TargetClearStencil = 0;
    RectInt m_DeviceViewport{0, 0, 0, 0};
    RectInt m_DeviceScissor{0, 0, 0, 0};

    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int32_t m_StencilRef = -1;
    bool m_SRGBWrite = false, m_Wireframe = false, m_OddNegativeScale = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    MetalConstantBuffers m_ConstantBuffers;
    static constexpr int kProgramStages = 6;
    GpuProgram* m_CurrentPrograms[kProgramStages] = {};
    const GpuProgramParameters* m_CurrentParameters[kProgramStages] = {};
    // The vertex and fragment programs of clears drawn inside a pass, made on first use.
    GpuProgramMetal* m_ClearPrograms[2] = {};
    GpuProgramParameters* m_ClearParameters[2] = {};
    MemoryPool* m_AsyncDataPool = nullptr;
    MetalHeapAllocator* m_Heaps = nullptr;
    MetalRandomWriteTargets m_RandomWrite;
    std::set<MetalStageInputLayout> m_TessellationLayouts;
    bool m_RasterDirty = true, m_DepthStencilDirty = true;
    // The pipeline state set last on the open render encoder (compared by pointer).
    MTLRenderPipelineState* m_LastPipeline = nullptr;
    MetalPipelineLookup m_PipelineLookup = nullptr;
    void* m_PipelineLookupData = nullptr;
    MetalComputePipelines m_ComputePipelines;
    // The program made current last, and the pipeline set last on a compute encoder.
    MetalComputeProgram* m_CurrentCompute = nullptr;
    MTLComputePipelineState* m_LastComputePipeline = nullptr;
    // The open compute encoder, or one opened on the context's separate compute command buffer.
    MTLComputeCommandEncoder* ComputeEncoder();
    // Ends the compute encoder after a dispatch.
    void EndComputeDispatch();

private:
    // The current programs' pipeline for the draw's state, nil without a vertex program.
    MetalPipelineAnswer LookUpPipeline(const MetalPipelineRequest& request, const uint32_t* strides, int32_t streamCount);
    // The steps every draw starts with; false when the draw is skipped.
    bool PrepareDraw(VertexDeclaration* declaration, GfxBuffer* const* buffers, const uint32_t* strides, int32_t streamCount, bool beforeDraw,
                     MetalPipelineAnswer& answer);
    void BindVertexStreams(const MetalPipelineAnswer& answer, GfxBuffer* const* buffers, const uint32_t* strides, int32_t streamCount,
                           uint32_t baseVertex, bool offsets);
    void DrawRanges(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer);
    // A draw of a vertex program with a tessellation stage: the patches once, and with wireframe
    // mode 2 a second time as lines blended additively over them with depth compare always.
    void DrawTessellated(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer);
    // The patch kernel turns each range's control points into patch data and factors on the
    // tessellation compute encoder; the render encoder then draws the patches.
    void DrawTessellatedPatches(const StereoDrawArgs& args, uint32_t instanceShift, const MetalPipelineAnswer& answer);
    // A procedural draw of a tessellation program: one range over the index buffer (or none).
    void DrawTessellatedProcedural(GfxBuffer* indexBuffer, uint32_t topology, uint32_t count, uint32_t instanceCount,
                                   const MetalPipelineAnswer& answer);
    // The stage input of the current vertex program over the declaration (interned; nil without).
    const MetalStageInputLayout* GetTessellationLayout(const VertexDeclaration* declaration, const GpuProgramMetal& program);
    // Issues once, or in multi-pass stereo once per active eye (switching the eye between).
    template<typename Issue>
    void ForEachEyePass(Issue&& issue);
    void IssueIndirect(GfxBuffer* indexBuffer, uint32_t topology, BufferMetal& arguments, uint32_t offset);
    // The programs' "VuzadDrawCallInfo" block, when they declare one: first instance, instance
    // count, two zero words.
    void WriteDrawCallInfo(uint32_t firstInstance, uint32_t instanceCount);
    void CountDraw(uint32_t topology, uint32_t count, uint32_t vertices, uint32_t instances, bool batch);
    void WaitForCommandBuffer(BufferMetal& buffer, MTLCommandBuffer* commandBuffer);
};

// Made aligned to 64 bytes under the GfxDevice label.
class alignas(64) GfxDeviceMetal final : public GfxDeviceMetalBase
{
public:
    explicit GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;

    // Asynchronous creation of 2D textures: the creation and the level upload may run on upload
    // job threads into an ID without an entry; the descriptor's release registers the texture on
    // the device's thread.
    bool CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t width, int32_t height, uint32_t format, bool* outHasEntry,
                               bool* outOther) override;
    GfxAsyncTextureDesc* CreateAsyncTextureDesc(const GfxAsyncTextureParams& params) override;
    bool CreateTextureAsync(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*& outHandle) override;
    void ApplyAsyncTexture(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle* handle) override;
    void DestroyAsyncTextureHandle(GfxAsyncTextureHandle* handle) override;
    void DestroyAsyncTextureDesc(GfxAsyncTextureDesc* desc) override;

    // Names, data transfer and counters of buffers; reads and writes wait only for the command
    // buffers that touched the buffer.
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset) override;

    // Compute programs from kernel source with its thread-group trailer; null without compute
    // support or when the library, its "computeMain" or the pipeline cannot be had.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* name) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    // Compute constant buffers live in the device's constant-buffer state: bind value -1 skips an
    // entry, 0 or more uploads it as constant buffer i at that index, bit 31 binds the buffer of
    // the handle at the low 31 bits.
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override;
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    // Each dispatch ends the compute encoder. Without native indirect work the arguments are read
    // on the CPU, and three zero counts dispatch nothing.
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset) override;
};

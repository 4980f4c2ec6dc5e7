#pragma once
// The device the main thread talks to when rendering is threaded (threading modes 1 to 4). Each
// operation either calls the real backend device at once (pass-through) or writes a command into
// the command stream that the render thread replays on the real device. In mode 1 everything
// passes through except what a display list records. The client hands out its own objects for
// GPU resources (ClientResources.h) and answers getters from its own copies, so the main thread
// meets the render thread only where an answer or a hand-over needs it.
#include <map>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/ClientResources.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

// The client's recording state for one stream: context 0 is the main ring, context 1 records a
// display list.
struct GfxRecordingContext
{
    ThreadedStreamBuffer* stream = nullptr;
    bool touchesResources = false;
    bool stageInfoSet = false;
    uint8_t stages[6] = {};
    int32_t contextValue = 0;
    // The places of shader values a display list takes at call time, per DisplayListPatchKind,
    // and the elements all patches of each table want.
    dynamic_array<DisplayListPatch> patches[kPatchKindCount];
    uint64_t totals[kPatchKindCount] = {};

    void Reset();
    void AddPatch(int32_t kind, const DisplayListPatch& patch)
    {
        patches[kind].push_back(patch);
        totals[kind] += patch.wantedCount;
    }
    // The textures one stage's packing marked, as patches of the recorded bytes: values are the
    // packed bytes, which the stream holds from valuesOffset on.
    void AddTexturePatches(const dynamic_array<GpuProgramParameterPatch>& marked, uint64_t valuesOffset, const uint8_t* values);
};

class GfxDeviceClient : public GfxDevice
{
public:
    static constexpr uint32_t kMainStreamSize = 0x800000;
    // Bit 0 of the flags: the worker belongs to someone else.
    static constexpr uint32_t kFlagExternalWorker = 1;

    GfxDeviceClient(MemLabelId label, uint32_t flags, uint32_t streamSize, GfxDeviceWorker* worker = nullptr);
    ~GfxDeviceClient() override;

    void AttachRealDevice(GfxDevice* real);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsRecording() const { return m_Recording; }
    ThreadedStreamBuffer* GetMainStream() const { return m_Contexts[0].stream; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_Writer.GetStream(); }
    uint32_t GetPresentCounter() const { return m_PresentCounter; }
    // Where the main thread waits for the previous present: 0 at BeginFrame, 1 at EndFrame.
    void SetPresentWaitPoint(int32_t point) { m_PresentWaitPoint = point; }
    // Blocks until every present written so far has finished on the render thread.
    void WaitForWrittenPresents();
    // At shutdown: the render thread stops and the main thread keeps the real device.
    void StopWorkerAndTakeDevice();
    // The last CPU fence handed out; any thread.
    uint32_t GetLastFence() const { return m_LastFence.load(std::memory_order_acquire); }
    // While a render thread runs, replaced GfxDoubleCache tables wait for its frame fences.
    void InstallDoubleCacheFences();
    void RemoveDoubleCacheFences();

    // Display lists: commands between the two go to a growable stream. EndRecording plays the
    // new list once with the given sheet; a list whose commands touched resources is then
    // refused (false, null list).
    bool BeginRecording();
    bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* params);
    void SetStageInfo(const uint8_t* stages);
    // The context commands are recorded into now (a display list's while one is recorded).
    GfxRecordingContext& GetRecordingContext() { return *m_CurrentContext; }
    // Writes a call of the list into the current stream, the block of patch values of each kind
    // that has patches after it, then submits.
    void WriteDisplayListCall(ThreadedDisplayList* list, const ShaderPropertySheet& sheet);

    // Lifetime and global switches.
    void InvalidateState() override;
    void SetDeviceIntSetting(int32_t value) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;

    // Fixed-function state.
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    // Kept by the client and its recording context only: no command, no real call.
    void SetGlobalStencilRefBits(int32_t bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() const override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }

    // Transforms.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetStereoActiveEyes(int32_t eyeMask) override;
    // The client keeps its own stereo state, then records or passes the change through.
    void UpdateStereoViewProjection(int32_t eye) override;
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix) override;
    void SetStereoEyeViewport(int32_t eye, const RectInt& rect) override;
    void SetStereoEyeScissorRects(const RectInt& left, const RectInt& right) override;
    void PushStereoMatrices() override;
    void PopStereoMatrices() override;

    // Viewport and scissor.
    void SetOddNegativeScale(bool mirrored) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    // Textures, shaders and constant buffers.
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetSamplers(int32_t stage, int32_t count, const GfxSamplerBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    // Recorded with a reference the render thread drops after use.
    void SetShaderPropertiesShared(const ShaderPropertySheet* sheet) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output) override;
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) override;
    bool IsShaderActive(int32_t stage) const override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size) override;
    void SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount) override;
    // Recorded, the blocks come from the job allocator: the render thread uploads and frees them
    // once the fence's job has finished, so the main thread never waits for it.
    void AllocateConstantBufferData(void** outBlocks, const uint32_t* sizes, int32_t count) override;
    void UpdateConstantBuffers(JobFence& fence, void** blocks, const uint64_t* keys, const uint32_t* sizes, int32_t count) override;

    // Buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t rangeCount, uint32_t firstByte, uint32_t endByte) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;

    // Geometry jobs: recorded, the render thread schedules and ends them on the real device. A
    // dynamic job whose memory is all CPU-writable already is scheduled here at once.
    void ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count) override;
    int32_t ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data) override;
    void PutGeometryJobFence(GeometryJobFence& fence) override;
    void WaitForGeometryJobs(uint32_t jobCount) override;
    // Released by the render thread after the commands before it, which may still read the data.
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(const SharedTextureData* data) override;
    // Recorded: the render thread reserves in its own ring; the record names the ring, no buffer.
    GfxBufferRecord AllocateTransientBufferSpace(uint32_t ringKind, uint32_t count, uint32_t stride) override;
    // Recorded whole: the render thread ends the job and rebases onto its own transient rings.
    void DrawBuffersTransient(const GfxBufferRecord& vertexSource, uint32_t vertexStride, const GfxBufferRecord& indexSource, uint32_t indexStride,
                              GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;

    // Draws.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override;
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount) override;
    void DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset) override;
    void SetStereoTarget(int32_t eye) override;
    void BindDefaultFrameBuffer() override;
    void ExecuteAsyncUploads(int32_t timeSliceMilliseconds, void* frameData) override;
    void WaitForAsyncUpload(const AsyncUploadHandle& handle, void* frameData) override;
    void SetSinglePassStereo(int32_t mode) override;

    // Compute buffers.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset) override;
    // The pose data travels with its reference; the real device drops it after the upload.
    void UpdateSkinPoseBuffer(GfxBuffer* buffer, GfxSkinPoseData* poseData) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;

    // Render surfaces and targets.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetCurrentTargetWidth() const override;
    int32_t GetCurrentTargetHeight() const override;
    bool IsRenderingToBackBuffer() const override;
    RenderSurfaceHandle GetBackBufferColorSurface() const override { return {m_BackBufferColor}; }
    RenderSurfaceHandle GetBackBufferDepthSurface() const override { return {m_BackBufferDepth}; }
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(ClientRenderSurface); }
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;

    // Textures.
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
    void CopyTexture(TextureID destination, TextureID source) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                            int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;

    // Frames, presents, fences and thread ownership.
    bool PresentsAfterDraw() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void ExecuteOnRenderThread(GfxRenderThreadCallback callback) override;
    void PresentFrameImpl() override;
    // Without recording the callbacks run on this device: the real one carries it out.
    void ApplyBackBufferDrawsDropped(bool dropped) override;
    void PresentFrame() override;
    bool IsValidState() override;
    // After a device loss: the frame's geometry jobs and callbacks are flushed, the open frame is
    // ended, the real device recovers while the main thread owns it, and a recovered frame begins
    // again.
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishRendering() override;
    void RestartFrameTiming() override;
    // Answered by the real device at once: it reads only its texture map, which any thread may.
    bool CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t width, int32_t height, uint32_t format, bool* outHasEntry,
                               bool* outOther) override;
    uint32_t InsertCPUFence() override;
    bool HasCPUFencePassed(uint32_t fence) const override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // Immediate mode.
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(uint32_t primitiveType, uint32_t mode) override;
    void ImmediateEnd() override;

    // Readback and draws.
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination) override;
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void BeforeDrawCall() override;
    void ActivateGraphicsContext(uintptr_t context) override;
    // Recorded: the answer is false (the real device's comes only once the render thread ran it).
    bool SetActiveDisplay(int32_t display) override;
    void CopyStateFrom(const GfxDevice& other) override;
    // Recorded: each callback runs with the client and phase 0 at once, with the real device and
    // phase 1 on the render thread.
    void ExecuteFrameCallbacks() override;
    // Recorded, the client keeps the value too; passed through, only the real device does.
    void SetDeviceUserData(const uintptr_t* value) override;
    // Native plug-ins render on the thread that owns the real device: recorded, their callbacks run
    // there. Inline event data (a size above 0) is copied; a custom event's 32-byte block reaches
    // the real device as a copy whose second field (a render surface) is the real surface (a null
    // block is recorded as zeros).
    void IssuePluginEvent(int32_t eventID) override;
    void IssuePluginEventCallback(GfxPluginEventCallback callback, int32_t eventID) override;
    void IssuePluginEventAndData(GfxPluginEventAndDataCallback callback, int32_t eventID, void* data, uint32_t dataSize) override;
    void IssuePluginCustomEvent(GfxPluginEventAndDataCallback callback, void* data) override;
    void IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // Statistics: the client's own copy, then the command.
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;

    // Asynchronous readback and random-write targets.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override { return m_HasRandomWriteTargets; }

    // Compute programs: client handles whose real program the worker fills in.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* kernelName) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    // The argument buffer travels by its buffer ID.
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset) override;
    // Waits for the render thread's reflection of the program.
    void ResolveComputeProgramResources(GfxComputeProgram* program, GfxComputeKernelDesc& kernel, std::vector<GfxComputeSharedConstantBuffer>& shared,
                                        std::vector<GfxComputeUniformEntry>& uniforms, bool update) override;
    // Compute constant buffers: the client's IDs stand for handles whose real buffer the worker
    // creates (all 0 without compute support); at most 16 per call.
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outHandles) override;
    void DestroyComputeConstantBuffers(int32_t count, int32_t* handles) override;
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override;
    // Buffers travel by ID; the uniform's values are copied into the stream.
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    void SetComputeUniform(GfxComputeProgram* program, const GfxComputeUniform& uniform, uint32_t byteSize, const void* values) override;
    // Waits for the render thread's tile size, which sizes the later tile uploads.
    GfxSparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data) override;

private:
    // What a sparse texture's tile uploads need to know of it.
    struct ClientSparseTexture
    {
        int32_t width, height;
        uint32_t format;
        GfxSparseTileSize tile;
    };

    friend class ThreadedDynamicVBO;
    typedef ClientStateRecord<BlendStateDesc, DeviceBlendState> BlendRecord;
    typedef ClientStateRecord<DepthStateDesc, DeviceDepthState> DepthRecord;
    typedef ClientStateRecord<StencilStateDesc, DeviceStencilState> StencilRecord;
    typedef ClientStateRecord<RasterStateDesc, DeviceRasterState> RasterRecord;

    // Writes a command into the current stream; waits for the worker after a waited command of
    // the main stream.
    void Record(GfxCommandId id, std::initializer_list<GfxArg> args);
    void Record(GfxCommandId id, const GfxArg* args, size_t count);
    void SubmitAndWait();
    void MarkTouchesResources() { m_CurrentContext->touchesResources = true; }
    void SelectContext(int32_t index);
    static RenderSurfaceBase* RealSurface(const RenderSurfaceBase* surface);
    static RenderSurfaceHandle RealHandle(RenderSurfaceHandle handle) { return {RealSurface(handle.object)}; }
    void LinkBackBuffers();
    // Blocks until the render thread has finished the first present written since the last wait
    // (nothing when none is pending).
    void WaitForPendingPresent();
    void UpdateSurfaceLoadStates(const GfxRenderTargetSetup& setup);
    void CheckTargetDimensions() const;
    void MarkActiveSurfacesRendered();
    int32_t TargetSize(bool width) const;
    // Packs each stage from the last copied sheet; while a display list is recorded it also marks
    // the textures to patch (m_StagePatches) and answers whether one asks for a resolve.
    bool PackStages(GpuProgram* const* programs, const GpuProgramParameters* const* parameters);

    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Recording;
    bool m_ExternalWorker;
    GfxCommandWriter m_Writer;
    GfxRecordingContext* m_CurrentContext = nullptr;
    GfxRecordingContext m_Contexts[2];
    int32_t m_RecordingDepth = 0;
    std::map<BlendStateDesc, BlendRecord, ClientDescLess<BlendStateDesc>> m_BlendStates;
    std::map<DepthStateDesc, DepthRecord, ClientDescLess<DepthStateDesc>> m_DepthStates;
    std::map<StencilStateDesc, StencilRecord, ClientDescLess<StencilStateDesc>> m_StencilStates;
    std::map<RasterStateDesc, RasterRecord, ClientDescLess<RasterStateDesc>> m_RasterStates;
    ClientRenderSurface* m_ActiveColor[8] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorEnabled = -1;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_HasRandomWriteTargets = false;
    std::unordered_map<int32_t, ClientComputeConstantBuffer*> m_ComputeConstantBuffers;
    std::unordered_map<uint32_t, ClientSparseTexture> m_SparseTextures;
    bool m_PresentPending = false;
    int32_t m_PresentWaitPoint = 0;
    uint32_t m_PresentCounter = 0;
    // The counter of the last present that asks the worker for a signal.
    uint32_t m_SignalledPresent = 0;
    int32_t m_OwnershipDepth = 0;
    std::atomic<uint32_t> m_LastFence{0};
    GfxDeviceWorker* m_Worker = nullptr;
    ClientRenderSurface* m_BackBufferColor = nullptr;
    ClientRenderSurface* m_BackBufferDepth = nullptr;
    std::unordered_map<const GfxBuffer*, ClientBufferStaging> m_Staging;
    // The last copied property sheet: shader parameters are packed from it.
    ShaderPropertySheet m_Properties{kMemGfxDevice};
    dynamic_array<uint8_t> m_Scratch{kMemGfxDevice};
    dynamic_array<uint8_t> m_Packed[6];
    dynamic_array<GpuProgramParameterPatch> m_StagePatches[6];
};

// Time the main thread spent waiting for room in a client's ring since the last
// BeginFrameStats, in high-resolution ticks.
uint64_t GetGfxClientWaitTicks();

// The fence value after previous: 0 is never handed out, so -1 is followed by 1.
uint32_t NextCPUFence(uint32_t previous);

// The device the engine will use for the renderer: the real device in the direct modes (0 and 5),
// else a client over it. Null when the real device cannot be created.
GfxDevice* CreateGfxDeviceClientOrDirect(int32_t renderer, uint32_t flags);

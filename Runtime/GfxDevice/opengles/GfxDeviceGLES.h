#pragma once
// The OpenGL ES device: the engine's graphics device interface over one GL call layer, for the
// OpenGL ES 2 (8), OpenGL ES 3 (11) and desktop OpenGL (17) renderers. It owns the call layer,
// the cached device state with its state objects, one record per GL context, the pooled buffers,
// the program constant buffers and the vertex-declaration cache. It runs on one thread at a time;
// the GL context moves between threads through AcquireThreadOwnership and
// ReleaseThreadOwnership.
#include <memory>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferSetGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/ContextHooksGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

class GlslGpuProgramGLES;
struct GLESTexture;

class GfxDeviceGLES : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Starts the device at a context level on the shell's master context; false when the
    // context cannot be used.
    bool Init(int32_t level);

    // Lifetime, plug-ins and global switches.
    void InvalidateState() override;
    void BeginPluginRendering() override;
    void EndPluginRendering() override;
    int32_t GetDeviceLevel() const override;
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
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() const override;
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int32_t cullMode) override;
    // GL ES has no fill mode: ignored.
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;

    // Viewport, scissor and face orientation.
    void SetOddNegativeScale(bool mirrored) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
    // The single-pass stereo support's variants: straight to the framebuffer state, and the
    // scissor flag without a GL call.
    void SetViewportStereo(const RectInt& rect);
    void MarkScissorEnabled();
    void SetScissorRectStereo(const RectInt& rect);

    // Clears the bound framebuffer through variants of the current states that write every
    // colour channel, depth and stencil; the variants stay current until the next set.
    void ClearWithTemporaryStates(bool clearColor, bool clearDepth, bool clearStencil, const ColorRGBAf& color, float depth, int32_t stencil,
                                  int32_t colorTargetCount);

    // Buffers and constant buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    // Links the buffer into the device's list and gives it storage, uploading the data when given.
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    // Replaces the whole contents.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    int32_t CreateConstantBuffer(uint64_t key, const void* data, uint32_t length);
    void RekeyConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t bindingValue);
    // A key's CPU copy takes the data (the entry is made when absent); the instanced-buffer switch
    // re-keys the buffers and draws the following draws with the instance count's program variant.
    void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size) override;
    void SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount) override;
    void SetStereoConstantBuffers(uint32_t leftID, uint32_t rightID, uint32_t combinedID, uint32_t size);
    void SetupStereoConstantBuffer(const int32_t* nameIDs, uint32_t size) override;
    void UploadConstantBuffers(int32_t eye, bool skipShared);
    void CreateStereoConstantBuffer(int32_t slot, uint32_t nameID, uint32_t size, const void* data);
    // 1088 bytes at offset 0, or 64 or 16 bytes at the offset.
    void UpdateStereoConstantBuffer(int32_t slot, uint32_t offset, const void* data, uint32_t length);
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout) override;

    // Frames, validity and thread ownership.
    bool PresentsAfterDraw() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    void ApplyBackBufferDrawsDropped(bool dropped) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FlushCommands() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ActivateGraphicsContext(uintptr_t context) override;
    // True for a frame the GPU finished, and for a frame not issued yet.
    bool HasGPUFrameCompleted(uint64_t frameIndex) override;

    // Programs and draws. The vertex stage's program (index 1) is the whole GLSL program; the
    // values packed for it are staged at once, and reach GL just before the next draw.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* packedBuffers) override;
    // Applies the sheet's values to the current program.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(int32_t stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount) override;
    void DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset) override;
    void DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount) override;
    void DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset) override;
    // The ranges of one draw, instanced twice over with the stereo instancing flag.
    void DrawBuffersCommon(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                           int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                           bool stereoInstancing);
    // The items of a batch in order: per-draw constants copied once into one transient buffer and
    // bound by range, instance data split into chunks the uniform blocks can hold.
    void DrawSRPBatch(const GfxSRPBatch& batch) override;
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }

    // Binds the pending random-write targets and issues the pending barriers; the stereo support
    // prepares the draw for the current eye.
    void BeforeDrawCall() override;
    void AfterDrawCall() override;

    // The single-pass stereo implementation: each operation forwards to the device's own.
    void ApplyEyeViewport(const RectInt& rect) override { SetViewportStereo(rect); }
    void EnableEyeScissor() override { MarkScissorEnabled(); }
    void ApplyEyeScissorRect(const RectInt& rect) override { SetScissorRectStereo(rect); }
    void UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly) override { UploadConstantBuffers(eye, eyeConstantsOnly); }
    void CreateEyeConstantBuffer(int32_t block, int32_t nameID, uint32_t size, const void* data) override
    {
        CreateStereoConstantBuffer(block, uint32_t(nameID), size, data);
    }
    void UploadEyeConstantBuffer(int32_t block, const void* data) override
    {
        UpdateStereoConstantBuffer(block, 0, data, StereoSupportExt::kBlockSize);
    }
    void SetEyeMatrixConstant(int32_t block, uint32_t offset, const Matrix4x4f& matrix) override
    {
        UpdateStereoConstantBuffer(block, offset, &matrix, sizeof(matrix));
    }
    void SetEyeVectorConstant(int32_t block, uint32_t offset, const Vector4f& vector) override
    {
        UpdateStereoConstantBuffer(block, offset, &vector, sizeof(vector));
    }
    void DrawBuffersInstanced(const StereoDrawArgs& args, bool instanced) override
    {
        DrawBuffersCommon(args.indexBuffer,
                          args.indexStride,
                          args.vertexBuffers,
                          args.strides,
                          args.streamCount,
                          args.ranges,
                          args.rangeCount,
                          args.declaration,
                          instanced);
    }
    void DestroySubProgram(ShaderSubProgram* subProgram) override;

    // Textures. Uploads take the first format of the source format's fallback chain that the
    // device samples and convert the pixels into it; a chain without one prints "No supported
    // upload format found for format %s (%d)" and leaves the texture as it was. Uploads give all
    // levels of every face or layer; a cube records depth 6. Copies need the same block size in
    // both formats and image copies in the caps.
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, uint32_t format,
                         int32_t mipCount, uint32_t flags) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip, const RectInt& rect, uint32_t format) override;
    // dataSize covers the six faces, each with its mip chain.
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format, int32_t mipCount,
                           uint32_t flags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth, uint32_t format,
                         int32_t mipCount, uint32_t flags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height, int32_t elementCount,
                              uint32_t format, int32_t mipCount, uint32_t flags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount, uint32_t format,
                                int32_t mipCount, uint32_t flags) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    GfxSparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data) override;
    void CopyTexture(TextureID destination, TextureID source) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                            int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    // The native texture is a GL name of a 2D texture; the plug-in keeps owning it.
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // Events 7 and 8 (first layout) or 9 and 10 around the plug-in's fill of level 0.
    void IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params) override;

    // Compute and random-write targets (compute needs the caps' compute flag: without it programs
    // are null and constant-buffer IDs 0).
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override;
    // code is GLSL source of a compute shader.
    static GLuint GetComputeProgramName(GfxComputeProgram* program);
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* kernelName) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, GfxComputeKernelDesc& kernel, std::vector<GfxComputeSharedConstantBuffer>& shared,
                                        std::vector<GfxComputeUniformEntry>& uniforms, bool update) override;
    void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outHandles) override;
    void DestroyComputeConstantBuffers(int32_t count, int32_t* handles) override;
    void SetComputeUniform(GfxComputeProgram* program, const GfxComputeUniform& uniform, uint32_t byteSize, const void* values) override;
    void UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindings) override;
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset) override;
    // Only between buffers of equal size.
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    const MemoryBarriersGLES& GetBarriers() const { return m_Barriers; }

    // Render surfaces and targets.
    size_t GetRenderSurfaceRecordSize(bool isColor) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat) override;
    // Drops the surface's framebuffers in every context, then its storage.
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The current context's back-buffer records (they carry the GL storage).
    RenderSurfaceHandle GetBackBufferColorSurface() const override;
    RenderSurfaceHandle GetBackBufferDepthSurface() const override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    // A copy of a multisampled surface of the current setup into a single-sample one.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // Pixels of the current target; only RGBA8 (format 8) is read, other formats answer false.
    bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format) override;
    // The rectangle into the image's rows at (0, 0); only 4-byte RGBA images (texture format 4)
    // are read until images can be converted, others answer false.
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination) override;
    // The rectangle of the current target into the surface's texture; nothing for a null or
    // back-buffer surface.
    void GrabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                               int32_t height) override;
    void DeleteTexture(TextureID texture) override;
    // An ID made for a shell texture: its record goes with the device (the GL texture stays the
    // shell's).
    void RememberExternalTextureID(uint32_t textureID) { m_ExternalTextureIDs.push_back(textureID); }
    // The surface's texture leaves every texture unit.
    void UnbindSurfaceTexture(const RenderSurfaceGLES& surface);
    FrameBufferGLES* GetFrameBuffer() const { return CurrentFrameBuffer(); }

    ApiGLES& GetApi() { return m_Api; }
    // A number no other device of this process has had; objects made by a device keep it to tell
    // whether that device (and so the names in its contexts) still lives when they go.
    uint64_t GetSerial() const { return m_Serial; }
    static bool IsLive(uint64_t serial);
    DeviceStateGLES& GetDeviceState() { return m_DeviceState; }
    ContextMapGLES* GetContextMap() const { return m_ContextMap.get(); }
    ConstantBufferSetGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    static constexpr int32_t kNoBufferBinding = 0x7FFFFFFF;
    // Binds a compute buffer by its identifier for a program: as storage buffer at the binding, as
    // texel buffer (bit 31 sampled, bit 30 image), or not at all (0x7FFFFFFF), with its append
    // counter when the counter binding and offset are given; marks the barriers it needs.
    void BindBufferForRandomWrite(int32_t bufferID, int32_t binding, int32_t counterBinding, int32_t counterOffset, bool read, bool write);
    const DeviceBlendState* GetNoColorWriteBlendState() const { return m_NoColorWriteBlendState; }
    // The buffer uploads counted since the last present.
    const GLESFrameStats& GetUploadStats() const { return m_UploadStats; }
    int32_t GetConstantBufferBindingValue() const { return m_ConstantBufferBindingValue; }

private:
    FrameBufferGLES* CurrentFrameBuffer() const;
    GLObjectPair CurrentDefaultFramebuffer() const;
    // Resets the device state's bindings and GL's state on the current context.
    void ResetDeviceState();
    void ApplyFrontFace();
    void EvaluateSRGBWrite();
    void ApplyBlendState(const DeviceBlendState* state);
    void CountUpload(const GfxBuffer& buffer, uint64_t bytes);
    void ApplyCurrentParameters(const uint8_t* packed, bool bindConstantBuffers);
    void UploadBuiltinMatrices();
    void CheckGeometryTopology(uint32_t topology);
    void BindDrawVertexInput(GfxBuffer* const* vertexBuffers, const uint32_t* strides, int32_t streamCount, VertexDeclaration* declaration,
                             int32_t baseVertex);
    void CountDraw(uint32_t topology, uint32_t count, uint32_t instances, bool firstRange);
    // The GPU reads an indirect draw's counts: it counts as one draw of one vertex.
    void CountIndirectDraw();
    void DrainPluginErrors(const char* file, int32_t line);

    GLESTexture* PrepareTextureUpload(TextureID texture, GLenum target);
    uint32_t FindUploadFormat(uint32_t format) const;
    void ReplaceTextureOfOtherShape(TextureID texture, GLenum target, uint32_t format, int32_t width, int32_t height, int32_t depth, int32_t levels);
    // Uploads every layer's levels from data, layerBytes apart, reading none past its dataBytes.
    void UploadTextureLevels(TextureID texture, GLenum target, TextureLevelLayout layout, const uint8_t* data, uint64_t dataBytes,
                             uint64_t layerBytes, int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount);
    bool FindCopyTextures(TextureID source, TextureID destination, const GLESTexture*& outSource, const GLESTexture*& outDestination);

    void SetRandomWriteTarget(int32_t index, uint32_t textureID, int32_t bufferID);
    void BindRandomWriteTargets();
    void BindTextureAsImage(uint32_t textureID, int32_t unit, int32_t level);
    BufferGLES* FindComputeBuffer(int32_t bufferID) const;
    void BindTexelBuffer(BufferGLES& buffer, int32_t binding);
    void BindAppendCounter(BufferGLES& buffer, int32_t counterBinding, int32_t counterOffset);
    void ForgetComputeBuffer(BufferGLES& buffer);
    bool BeginDispatch(GfxComputeProgram* program);
    void PrepareIndirectArguments(BufferGLES& arguments);
    void ReleaseComputeResources();
    // The shared counter buffer is gone with the context: counts stay in the buffers' own words.
    void ForgetCounterBuffer();

    ApiGLES m_Api;
    uint64_t m_Serial = 0;
    DeviceStateGLES m_DeviceState;
    std::unique_ptr<ContextMapGLES> m_ContextMap;
    ConstantBufferSetGLES m_ConstantBuffers;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    const DeviceBlendState* m_NoColorWriteBlendState = nullptr;
    // The raster state the engine set last, before the global bias and the forced cull mode.
    const DeviceRasterState* m_RequestedRasterState = nullptr;
    int32_t m_ColorTargetCount = 1;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_OddNegativeScale = false;
    bool m_SRGBWriteRequested = false;
    // -1 unknown, else whether GL converts colour writes to sRGB.
    int32_t m_SRGBWriteApplied = -1;
    // Whether the current render targets take sRGB writes (all do until the first target change).
    bool m_TargetsAllowSRGBWrite = true;
    bool m_TransformDirty = true;
    int32_t m_ConstantBufferBindingValue = 0;
    dynamic_array<int32_t> m_StereoConstantBuffers{kMemGfxDevice};
    dynamic_array<uint32_t> m_ExternalTextureIDs{kMemGfxDevice};
    GLESFrameStats m_UploadStats;
    // Whether this frame's glFinish before the first texture upload was issued.
    bool m_UploadFinishIssued = false;
    // The program and parameters set for drawing, and the stamp of parameter applications.
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    const GpuProgramParameters* m_CurrentParameters = nullptr;
    uint64_t m_ApplyStamp = 1;
    dynamic_array<uint8_t> m_PackedScratch{kMemGfxDevice};
    // The inverse of the world matrix, and the world matrix it was computed from.
    Matrix4x4f m_WorldToObject = kMatrix4x4Identity;
    Matrix4x4f m_WorldToObjectSource = kMatrix4x4Identity;
    bool m_TopologyMismatchLogged = false;

    // Compute: the barrier state, the random-write targets of draws (a texture or a buffer ID per
    // index, the highest index used), the compute buffers by buffer ID, the shared append-counter
    // buffer (256 four-byte slots) with the buffer whose count each slot holds, and the compute
    // constant buffers by ID.
    static constexpr int32_t kMaxRandomWriteTargets = 8;
    MemoryBarriersGLES m_Barriers;
    uint32_t m_RandomWriteTextures[kMaxRandomWriteTargets] = {};
    int32_t m_RandomWriteBuffers[kMaxRandomWriteTargets] = {};
    int32_t m_RandomWriteHighest = -1;
    std::unordered_map<int32_t, BufferGLES*> m_ComputeBuffers;
    GLuint m_CounterBuffer = 0;
    BufferGLES* m_CounterOwners[256] = {};
    std::unordered_map<int32_t, DataBufferGLES*> m_ComputeConstantBuffers;
};

// Creates and starts the device for a renderer (8, 11 or 17) at the level the shell's rendering
// API asks for; null when it cannot start (the device is destroyed).
GfxDevice* GfxDeviceCreateGLES(int32_t renderer);
// Registers the factory for the three renderers with the device set-up.
void RegisterGLESDeviceFactories();

#pragma once
// The one interface every renderer talks to the GPU through, and the state every device shares
// (matrices, default buffers, statistics, vertex-layout caches, the texture-ID pool, frame
// callbacks, dynamic batching). Operations keep a fixed order: the threaded client records one
// command per operation and backends override them position by position. Backends derive
// through GfxThreadableDevice.
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RecentVertexDeclarations.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/extensions/StereoSupportExt.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AsyncUploadHandle;
class DrawImmediate;
class FrameTimingManager;
class GfxDevice;
class SharedTextureData;
struct GfxBufferUpdateHandle;
struct GpuProgramCreateOutput;

// The frame statistics the device counts.
struct GfxDeviceStats
{
    struct Counters
    {
        uint32_t drawCalls = 0;
        uint32_t batches = 0;
        uint32_t batchedMeshes = 0;
        uint64_t triangles = 0;
        uint64_t vertices = 0;
        uint32_t setPassCalls = 0;
        uint32_t renderTargetChanges = 0;
        uint32_t dynamicBatches = 0;
        uint32_t dynamicBatchedMeshes = 0;
        uint64_t dynamicBatchedPrimitives = 0;
        uint64_t dynamicBatchedVertices = 0;
        double batchingTime = 0.0;
    };
    Counters counters;
    bool running = false;
    double startTime = 0.0;
    double accumulatedTime = 0.0;
    // Set once at construction.
    int32_t configuration[7] = {64, 64, 4, 4, 4, 0xC000, 0};
};

// The state a device saves, restores and copies: the matrices and the flags from the
// inside-frame flag through the state-dirty flag.
struct GfxDeviceState
{
    static constexpr int kBuiltinMatrixCount = 21;
    static constexpr int kBuiltinEntryCount = 26;
    // Three words: 0, 1, and -1 in the upper half of the last.
    struct BuiltinEntry
    {
        uint64_t words[3] = {0, 1, 0xFFFFFFFF00000000ull};
    };

    // The built-in state block: its first byte is the built-ins-changed flag.
    bool builtinsChanged = false;
    float projectionYSign = 1.0f;
    float builtinRows[16][4] = {};
    Matrix4x4f builtinMatrices[kBuiltinMatrixCount];
    BuiltinEntry builtinEntries[kBuiltinEntryCount];
    Matrix4x4f worldMatrix;
    Matrix4x4f givenProjection;
    Matrix4x4f worldViewMatrix;
    bool worldChanged = false;
    bool insideFrame = false;
    int32_t valueMinusOne = -1;
    int32_t valueZero = 0;
    int32_t stereoMode = 0;
    int32_t activeEyes = 3;
    bool invertProjection = false;
    bool invertCulling = false;
    int32_t forceCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool stateDirty = true;
    uint8_t extra = 0;

    // Construction defaults: identities, and 1.0 in the second component of rows 8 to 15.
    GfxDeviceState();
};

// Built-in matrices the device keeps first.
enum GfxBuiltinMatrix
{
    kBuiltinDeviceProjection = 0,
    kBuiltinView = 1,
    kBuiltinInverseView = 2,
    kBuiltinViewProjection = 3,
    kBuiltinGUIClipTextureMatrix = 14,
};

// A unit of work handed to ExecuteAsync.
class GfxDeviceAsyncCommand
{
public:
    virtual ~GfxDeviceAsyncCommand() = default;
    void SetDevice(GfxDevice* device) { m_Device = device; }
    GfxDevice* GetDevice() const { return m_Device; }
    // Called after the work callback ran on the item.
    virtual void OnComplete() {}

private:
    GfxDevice* m_Device = nullptr;
};

// The texture an asynchronous creation makes (CreateAsyncTextureDesc): a 2D texture's ID, data,
// size, format, mip count and upload flags.
struct GfxAsyncTextureParams
{
    TextureID texture;
    int32_t dimension = 2;
    const uint8_t* data = nullptr;
    // The bytes at data, the bound of every level the upload reads.
    uint64_t dataSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t format = 0;
    int32_t mipCount = 1;
    uint32_t flags = 0;
};

// The handle CreateTextureAsync hands out: two zero words for the caller's job bookkeeping (the
// fence of the job that uploads the levels).
struct GfxAsyncTextureHandle
{
    JobFence fence;
};

// Pose matrices for GPU skinning, filled by a job; reference-counted, freed under its label on the
// last release.
struct GfxSkinPoseData
{
    std::atomic<int32_t> refCount{1};
    MemLabelId label = kMemDefault;
    JobFence fence;
    const Matrix4x4f* matrices = nullptr;
    uint32_t matrixCount = 0;
    void (*destroy)(GfxSkinPoseData*) = nullptr;
};

// A reference-counted object released through the device.
class GfxSharedObject
{
public:
    virtual ~GfxSharedObject() = default;
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId m_Label = kMemDefault;
    std::atomic<int32_t> m_RefCount{1};
};

typedef void (*GfxPluginEventAndDataCallback)(int32_t eventID, void* data);
typedef void (*GfxPluginEventCallback)(int32_t eventID);
typedef void (*GfxPluginTextureUpdateCallback)(int32_t eventID, void* data);
typedef void (*GfxRenderThreadCallback)(GfxDevice* device, int32_t flag);
typedef void (*GfxRenderThreadTask)(void* userData);
typedef void (*GfxFrameCallback)(GfxDevice* device, int32_t phase);
typedef void (*GfxAsyncCallback)(GfxDeviceAsyncCommand* item, void* userData);

// The native plug-ins' render-event callbacks, which the plug-in registry installs.
typedef void (*GfxPluginRenderEventVisitor)(void (*visit)(GfxPluginEventCallback callback, void* context), void* context);
void SetPluginRenderEventSource(GfxPluginRenderEventVisitor source);

// The device's callback lists. The recreate list runs after the device lost its context and
// re-created it, with the flags of what must be made again (1 textures, 2 render textures;
// shaders, flag 4, cannot be reloaded here: "Cannot reload shaders on this platform" is logged
// and the flag is not passed on). The clean-up list runs before the device releases its
// resources.
CallbackArray<uint32_t>& GetGfxDeviceRecreateCallbacks();
CallbackArray<>& GetGfxDeviceCleanupCallbacks();
void RecreateGpuResources(uint32_t flags);

class GfxDevice
{
public:
    static constexpr uint32_t kTextureIDBase = 11;
    static constexpr uint32_t kMaxSharedQuads16 = 16384;
    static constexpr uint32_t kMaxStaticBatchIndices = 393216;

    explicit GfxDevice(MemLabelId label = kMemGfxDevice);
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lifetime, plug-ins and global switches.
    virtual ~GfxDevice();
    virtual void Destroy();
    virtual void InvalidateState();
    virtual void BeginPluginRendering();
    virtual void EndPluginRendering();
    virtual int32_t GetDeviceLevel() const;
    virtual void SetActiveGraphicsTier(int32_t tier);
    virtual void SetDeviceIntSetting(int32_t value);
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier();
    virtual int32_t GetParallelRenderJobCount(int32_t nodeCount) const;
    virtual int32_t GetMinRenderNodesPerJob() const;

    // Fixed-function state.
    virtual DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) = 0;
    virtual DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) = 0;
    virtual DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) = 0;
    virtual DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    virtual void SetGlobalStencilRefBits(int32_t bits);
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() const = 0;
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetForceCullMode(int32_t cullMode) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);

    // Transforms and stereo.
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual void UpdateStereoViewProjection(int32_t eye);
    virtual Matrix4x4f GetStereoViewProjectionMatrix(int32_t eye) const;
    virtual void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    virtual void GetStereoMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const;
    virtual void SetStereoEyeViewport(int32_t eye, const RectInt& rect);
    virtual void SetStereoEyeScissorRects(const RectInt& left, const RectInt& right);
    // Makes the target constant buffer (name IDs: left, right, target) switch between the two
    // per-eye buffers; only OpenGL ES does.
    virtual void SetupStereoConstantBuffer(const int32_t* nameIDs, uint32_t size);
    virtual void SetStereoActiveEyes(int32_t eyeMask);
    virtual void PushStereoMatrices();
    virtual void PopStereoMatrices();
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() const;
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool alreadyInDeviceRange, bool invertY) const;

    // Viewport and scissor.
    virtual void SetOddNegativeScale(bool mirrored) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual RectInt GetActiveViewport() const;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // Textures, shaders and constant buffers.
    virtual void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings) = 0;
    virtual void SetSamplers(int32_t stage, int32_t count, const GfxSamplerBinding* bindings);
    virtual void SetTextureParams(TextureID texture, const GfxTextureParams& params) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet* sheet);
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output);
    virtual void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* parameters) = 0;
    virtual bool IsShaderActive(int32_t stage) const = 0;
    virtual void DestroySubProgram(ShaderSubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    // Constant buffers are keyed by their size (upper 32 bits) and name id (lower 32 bits).
    virtual void UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size);
    // The following draws use newKeys[i] in place of oldKeys[i] and draw instanceCount instances
    // with the instanced buffers (0: ordinary draws again).
    virtual void SetConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, int32_t instanceCount);
    virtual void AllocateConstantBufferData(void** outBlocks, const uint32_t* sizes, int32_t count);
    virtual void UpdateConstantBuffers(JobFence& fence, void** blocks, const uint64_t* keys, const uint32_t* sizes, int32_t count);
    // The bodies of the two above for blocks of a given label: each block 16-byte aligned; the
    // upload completes the fence, then uploads every block and frees it. Size is uint32_t, or
    // uint64_t as the command stream carries it.
    static void AllocateConstantBufferBlocks(void** outBlocks, const uint32_t* sizes, int32_t count, MemLabelId label);
    template<typename Size>
    void UploadConstantBufferBlocks(JobFence& fence, void* const* blocks, const uint64_t* keys, const Size* sizes, int32_t count, MemLabelId label);

    // Buffers.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) = 0;
    virtual void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void CreateTransientBuffer(GfxBuffer*& outBuffer, uint32_t size, uint32_t stride, uint32_t mode);
    virtual void ResizeTransientBuffer(GfxBuffer* buffer, uint32_t size, uint32_t stride);
    virtual void* BeginTransientBufferWrite(GfxBuffer* buffer);
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t rangeCount, uint32_t firstByte, uint32_t endByte);
    // size 0 maps the whole buffer.
    virtual void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    // Update handles: a device whose dynamic buffers the CPU writes in place gives one per buffer,
    // and an update through it maps the buffer's first bytes. The base device gives none.
    virtual GfxBufferUpdateHandle* CreateBufferUpdateHandle(GfxBuffer* buffer);
    virtual void* BeginBufferUpdate(GfxBufferUpdateHandle* handle, uint32_t bytes);
    virtual void DestroyBufferUpdateHandle(GfxBufferUpdateHandle* handle);

    // Draws and geometry jobs.
    virtual void DrawSRPBatch(const GfxSRPBatch& batch);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& layout);
    virtual GfxBuffer* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount);
    virtual void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                        int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration);
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                     int32_t streamCount, VertexDeclaration* declaration, uint32_t topology, int32_t argumentBufferID,
                                     uint32_t argumentOffset);
    virtual GfxBufferRecord AllocateTransientBufferSpace(uint32_t ringKind, uint32_t count, uint32_t stride);
    virtual void DrawBuffersTransient(const GfxBufferRecord& vertexSource, uint32_t vertexStride, const GfxBufferRecord& indexSource,
                                      uint32_t indexStride, GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount,
                                      VertexDeclaration* declaration);
    // Geometry jobs through the one scheduler, always as jobs (GeometryJobTasks.h); ending a job
    // index (-1: none) leaves -1 behind.
    virtual void ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count);
    virtual int32_t ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data);
    virtual void PutGeometryJobFence(GeometryJobFence& fence);
    virtual void EndGraphicsJobs();
    virtual void WaitForGeometryJobs(uint32_t jobCount);

    // Dynamic batching, statistics, shared data.
    virtual void BeginDynamicBatching(uint32_t shaderChannels, uint32_t channelMask, uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                      uint32_t topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t firstVertex, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, uint32_t flags);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void AddSetPassCallStat();
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    // Drops the reference to a texture pixel store handed over with an upload; a threaded device
    // drops it once the render thread has consumed the uploads recorded before.
    virtual void ReleaseSharedTextureData(const SharedTextureData* data);
    virtual void ReleaseSharedObject(GfxSharedObject* object);

    // GPU fences.
    virtual uint64_t CreateGPUFence();
    virtual void InsertGPUFence(uint64_t handle);
    virtual uint64_t CreateAndInsertGPUFence();
    virtual void ReleaseGPUFence(uint64_t handle);
    // Whether the device has passed the fence; a backend without fences has nothing to wait for.
    virtual bool HasGPUFencePassed(uint64_t handle);
    virtual void WaitOnGPUFence(uint64_t handle, int32_t stage);
    virtual void SubmitAsyncWork(const uint64_t* handles, int32_t count, void* first, void* second, int32_t a, int32_t b);

    // GPU skinning through the built-in compute shaders (GpuSkinning.h): flags bit 0 asks for it,
    // bits 1 and 2 pick the vertex variant, any other bit cancels the call. Bones per vertex are
    // 1, 2, 4 or 255 (variable).
    virtual void SkinOnGPU(const GfxSkinningDesc& skin, GfxBuffer* poseMatrices, GfxBuffer* output, uint32_t vertexCount, int32_t bonesPerVertex,
                           uint32_t flags);
    virtual void ApplyBlendShapeOnGPU(GfxBuffer* vertexBuffer, GfxBuffer* blendShapeBuffer, uint32_t firstVertex, uint32_t vertexCount,
                                      uint32_t flags, float weight);
    virtual void UpdateSkinPoseBuffer(GfxBuffer* buffer, GfxSkinPoseData* poseData);

    // Render surfaces and render targets.
    virtual RenderSurfaceHandle CreateRenderColorSurfaceSimple(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                               int32_t dimension, uint32_t format, uint32_t flags);
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                         int32_t mipLimit, int32_t dimension, uint32_t format, uint32_t flags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                         int32_t dimension, uint32_t depthFormat, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceHandle& handle);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual void DiscardContents(RenderSurfaceHandle& handle) = 0;
    virtual void HintActiveRenderTarget();
    virtual void HintDepthSurface(RenderSurfaceHandle depth);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    virtual int32_t GetActiveRenderTargets(RenderSurfaceHandle* outColors, RenderSurfaceHandle& outDepth) const;
    virtual int32_t GetCurrentTargetWidth() const;
    virtual int32_t GetCurrentTargetHeight() const;
    virtual bool IsRenderingToBackBuffer() const;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() const;
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() const;
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual void UpdateDynamicResolutionScale(const GfxDynamicResolutionEntry& entry);
    virtual size_t GetRenderSurfaceRecordSize(bool isColor) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool isColor);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t depthFormat) = 0;
    virtual void ReleaseTempColorSurface(RenderSurfaceBase* surface, int32_t value);
    virtual void ReleaseTempDepthSurface(RenderSurfaceBase* surface, int32_t value);
    virtual void AcquireTempColorSurface(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor);
    virtual void AcquireTempDepthSurface(RenderSurfaceBase* surface, bool stencil, uint32_t flags, float clearDepth);
    virtual void SetRenderSurfaceScale(RenderSurfaceBase* surface, float widthScale, float heightScale);
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasRenderSurfaceTexture(RenderSurfaceBase* surface, TextureID source);
    virtual void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags);

    // Texture IDs, native and asynchronously created textures.
    virtual TextureID CreateTextureID();
    virtual void CreateRenderSurfaceTextureID(RenderSurfaceBase* surface);
    virtual void FreeTextureID(TextureID texture);
    // dimension: the texture's dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array).
    virtual void RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void ReplaceTextureResource(TextureID destination, TextureID source);
    // Asynchronous creation: whether the device creates this texture off its thread (outHasEntry:
    // the ID has an entry already, outOther: the second answer byte); a descriptor for it; the
    // creation (may run on a job thread) with a handle for the caller; the level upload (may run on
    // a job thread); the handle's and the descriptor's release, which registers the texture under
    // its ID (on the device's thread).
    virtual bool CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t width, int32_t height, uint32_t format, bool* outHasEntry,
                                       bool* outOther);
    virtual GfxAsyncTextureDesc* CreateAsyncTextureDesc(const GfxAsyncTextureParams& params);
    virtual bool CreateTextureAsync(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*& outHandle);
    virtual void ApplyAsyncTexture(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle* handle);
    virtual void DestroyAsyncTextureHandle(GfxAsyncTextureHandle* handle);
    virtual void DestroyAsyncTextureDesc(GfxAsyncTextureDesc* desc);

    // Texture uploads and copies.
    virtual void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                 uint32_t format, int32_t mipCount, uint32_t flags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mip, const RectInt& rect,
                                        uint32_t format) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format, int32_t mipCount,
                                   uint32_t flags) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth,
                                 uint32_t format, int32_t mipCount, uint32_t flags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height, int32_t elementCount,
                                      uint32_t format, int32_t mipCount, uint32_t flags);
    virtual void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount,
                                        uint32_t format, int32_t mipCount, uint32_t flags);
    virtual void GenerateMips(RenderSurfaceBase* surface);
    // Sparse textures: storage committed tile by tile; a tile given no pixels is decommitted.
    virtual GfxSparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount);
    virtual void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data);
    virtual void CopyTexture(TextureID destination, TextureID source);
    virtual void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                                    int32_t destinationMip);
    virtual void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                                   int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY);
    virtual uint64_t CreateExternalTextureFromNative(TextureID texture, void* nativeTexture, const void* description);
    virtual void UpdateExternalTextureFromNative(TextureID texture, void* nativeTexture);

    // Frame, presentation and thread ownership.
    virtual bool PresentsAfterDraw() const = 0;
    virtual void FinishFrameCommands();
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void ExecuteOnRenderThread(GfxRenderThreadCallback callback);
    // task(userData) runs on the rendering thread in command order (at once without one), with
    // the device's context current there. It travels as a plug-in event whose data is the
    // pointer itself, so every device and the command stream carry it unchanged.
    void RunOnRenderThread(GfxRenderThreadTask task, void* userData);
    virtual void PresentFrameImpl() = 0;
    virtual void PresentFrame();
    // The frame's draws, clears and blits into the back buffer, from now until its present, are
    // dropped (true: nothing shows or reads the frame, so it need not be rasterised) or reach the
    // GPU (false, as they do again after every present). Everything else the frame does still
    // runs. Carried out in command order, on the rendering thread when there is one.
    void SetBackBufferDrawsDropped(bool dropped);
    // Where the device that draws carries it out; a device that cannot drop them draws them.
    virtual void ApplyBackBufferDrawsDropped(bool dropped);
    virtual bool IsValidState();
    virtual bool HandleInvalidState();
    virtual void FlushCommands();
    virtual void FinishRendering() = 0;
    // The frame-timing history starts again at the current time (the first scene's load);
    // devices without frame timing do nothing.
    virtual void RestartFrameTiming();
    virtual uint32_t InsertCPUFence();
    virtual bool HasCPUFencePassed(uint32_t fence) const;
    virtual void WaitOnCPUFence(uint32_t fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();

    // Immediate mode.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    virtual void ImmediateBegin(uint32_t primitiveType, uint32_t mode);
    virtual void ImmediateEnd();

    // Readback and draw hooks.
    virtual bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageReference& destination) = 0;
    virtual bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination, uint32_t format) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall();
    virtual void ActivateGraphicsContext(uintptr_t context);

    // Statistics, depth bias, debug groups and names.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;
    virtual void PushDebugGroup(const ProfilerMarker& marker);
    virtual void PopDebugGroup();
    virtual void ReservedHookA();
    virtual void ReservedHookB();
    virtual int32_t ReservedHookC();
    virtual void ReservedHookD();
    virtual void ReservedHookE();
    virtual void ReservedHookF();
    virtual int32_t ReservedHookG();
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);

    // Native objects and plug-in events.
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    virtual void* GetNativeBufferPointer(GfxBuffer* buffer);
    virtual void IssuePluginEventAndData(GfxPluginEventAndDataCallback callback, int32_t eventID, void* data, uint32_t dataSize);
    virtual void IssuePluginCustomEvent(GfxPluginEventAndDataCallback callback, void* data);
    virtual void IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params);
    virtual void IssuePluginEvent(int32_t eventID);
    virtual void IssuePluginEventCallback(GfxPluginEventCallback callback, int32_t eventID);

    // Buffer IDs, compute buffers and asynchronous readback.
    virtual int32_t CreateBufferID();
    virtual void FreeBufferID(int32_t id);
    virtual void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t destinationOffset);
    virtual void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint32_t size, uint32_t sourceOffset);
    virtual void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value);
    virtual void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset);
    virtual void CopyBuffer(GfxBuffer* source, GfxBuffer* destination);
    virtual GfxAsyncReadbackData* CreateAsyncReadbackData();
    virtual void DeleteAsyncReadbackData(GfxAsyncReadbackData* data);
    virtual void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest& request);
    virtual void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait);

    // Random-write targets and compute.
    virtual void SetRandomWriteTargetTexture(int32_t index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int32_t index, GfxBuffer* buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasActiveRandomWriteTargets() const;
    virtual GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size, const char* kernelName);
    virtual void DestroyComputeProgram(GfxComputeProgram*& program);
    // Fills the kernel's resource lists (updated by name when update is set), the shared constant
    // buffers and the uniform list from the program's reflection.
    virtual void ResolveComputeProgramResources(GfxComputeProgram* program, GfxComputeKernelDesc& kernel,
                                                std::vector<GfxComputeSharedConstantBuffer>& shared, std::vector<GfxComputeUniformEntry>& uniforms,
                                                bool update);
    virtual void CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, int32_t* outHandles);
    virtual void DestroyComputeConstantBuffers(int32_t count, int32_t* handles);
    virtual void SetComputeUniform(GfxComputeProgram* program, const GfxComputeUniform& uniform, uint32_t byteSize, const void* values);
    // Buffer i takes sizes[i] bytes from data + offsets[i] when bit i of the dirty mask is set, and
    // is bound at bindings[i].
    virtual void UpdateComputeConstantBuffers(int32_t count, const int32_t* handles, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int32_t* bindings);
    virtual void UpdateComputeResources(const GfxComputeResources& resources);
    virtual void SetComputeProgram(GfxComputeProgram* program);
    virtual void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z);
    virtual void DispatchComputeProgramIndirect(GfxComputeProgram* program, GfxBuffer* arguments, uint32_t offset);
    virtual void SetCommandQueueType(int32_t queueType);

    // Procedural draws, stereo and displays.
    virtual void DrawProcedural(uint32_t topology, uint32_t vertexCount, uint32_t instanceCount);
    virtual void DrawProceduralIndirect(uint32_t topology, GfxBuffer* arguments, uint32_t offset);
    virtual void DrawProceduralIndexed(GfxBuffer* indexBuffer, uint32_t topology, uint32_t indexCount, uint32_t instanceCount);
    virtual void DrawProceduralIndexedIndirect(GfxBuffer* indexBuffer, uint32_t topology, GfxBuffer* arguments, uint32_t offset);
    virtual void SetStereoTarget(int32_t eye);
    virtual void BindDefaultFrameBuffer();
    virtual void SetSinglePassStereo(int32_t mode);
    virtual void ForwardVRDeviceEvent(int32_t a, intptr_t b);
    virtual bool ReservedQueryA();
    virtual uint32_t GetDeviceGeneration() const;
    virtual uint32_t ReservedQueryB();
    virtual bool SetActiveDisplay(int32_t display);

    // Asynchronous uploads, state records, threads and jobs.
    virtual void ExecuteAsyncUploads(int32_t timeSliceMilliseconds, void* frameData);
    virtual void WaitForAsyncUpload(const AsyncUploadHandle& handle, void* frameData);
    virtual void SaveState(GfxDeviceState& out) const;
    virtual void RestoreState(const GfxDeviceState& state);
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual void OnOwnerThreadChanged(uint64_t thread);
    virtual void ExecuteAsync(int32_t count, GfxAsyncCallback callback, GfxDeviceAsyncCommand** items, void* userData, const JobFence& dependency);
    virtual uint32_t ReservedQueryC();
    virtual void GetPreparedThreadedDeviceClient();
    virtual int32_t GetDefaultGraphicsJobsSyncPoint() const;
    virtual void SetDeviceUserData(const uintptr_t* value);
    virtual RenderSurfaceBase* AllocExternalRenderSurfaceRecord();
    virtual void WrapExternalRenderSurface(RenderSurfaceHandle& handle, RenderSurfaceBase* surface, intptr_t value);
    virtual void ReleaseExternalRenderSurfaceRecord(RenderSurfaceHandle& handle);
    virtual void BeginGPUSample(GfxGPUSample* sample, intptr_t a, intptr_t b);
    virtual void EndGPUSample(GfxGPUSample* sample, intptr_t value);
    virtual void ExecuteFrameCallbacks();

    // Render targets and render passes.
    virtual void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) = 0;
    virtual bool HasGPUFrameCompleted(uint64_t frameIndex);
    virtual void WaitForGPUFrame(uint64_t frameIndex);
    virtual void BeginRenderPassImpl(const GfxRenderPassSetup& setup);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl();

    // Render targets and emulated render passes: validation faults are logged as errors and leave
    // the previous targets or pass state as they were.
    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    void BeginRenderPassCommon(const GfxRenderPassSetup& setup);
    void NextSubPass();
    void EndRenderPass();
    const GfxRenderPassState& GetRenderPassState() const { return m_RenderPass; }

    // Shared helpers that are not operations of the interface.
    GfxBuffer* GetSharedQuadIndexBuffer(uint32_t quadCount);
    uint32_t GetMaxStaticBatchIndices() const { return kMaxStaticBatchIndices; }
    VertexDeclaration* GetCachedVertexDeclaration(const VertexChannelsInfo& layout, int32_t cacheIndex);
    DynamicVBO* GetDynamicVBO();
    TextureID CreateDeviceOwnedTextureID();
    void RegisterFrameCallback(GfxFrameCallback callback);
    // Takes every registration of callback out of the list.
    void UnregisterFrameCallback(GfxFrameCallback callback);
    bool HasFrameCallback(GfxFrameCallback callback) const;
    void ScheduleComputeBufferGeometryJobs(GeometryJobFunc jobFunc, GeometryJobAfterScheduleFunc afterSchedule,
                                           const ComputeBufferJobInstruction* instructions, uint32_t count);
    // The transient rings report where their latest allocation starts (a byte offset).
    void SetTransientRingAllocationStart(uint32_t ringKind, uint32_t byteOffset)
    {
        if (ringKind == kTransientRingVertex || ringKind == kTransientRingIndex)
            m_TransientRingStarts[ringKind - 1] = byteOffset;
    }
    void AddGraphicsJobFence(const JobFence& fence) { m_GraphicsJobFences.push_back(fence); }
    // When set, view and projection changes are copied to both eyes.
    void SetStereoEnabled(bool enabled) { m_Stereo.SetMirrorToEyes(enabled); }
    RectInt GetStereoEyeViewport(int32_t eye) const { return m_Stereo.GetEyeViewport(eye); }
    bool IsStereoEyeActive(int32_t eye, bool otherEye) const;
    // Backends call this first when they are destroyed: the immediate drawing, the default vertex
    // buffers and the quad index buffers go.
    void ReleaseDefaultBuffers();
    // Links a buffer given initial contents into the device's buffer list; deleting unlinks it.
    void LinkBuffer(GfxBuffer* buffer);
    static void UnlinkBuffer(GfxBuffer* buffer);
    const GfxBuffer* GetBufferListHead() const { return &m_BufferListHead; }

    MemLabelId GetMemoryLabel() const { return m_Label; }
    const GfxDeviceState& GetState() const { return m_State; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // Bytes held by created render textures, and grabs of the current target into them.
    void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void CountRenderTextureGrab() { ++m_RenderTextureGrabs; }
    uint32_t GetRenderTextureGrabCount() const { return m_RenderTextureGrabs; }
    // Null once the backend released it.
    DrawImmediate* GetDrawImmediate() const { return m_Immediate; }
    const StereoSupportExt& GetStereoExtension() const { return m_Stereo; }
    // Shader passes test this before binding: when set they pack each stage's parameter values
    // and hand the device the packed buffers instead of the property sheets.
    bool TakesPreparedShaderParameters() const { return m_TakesPreparedShaderParameters; }
    // The device's frame-timing object; null until the backend provides one.
    FrameTimingManager* GetFrameTimingManager() const { return m_FrameTiming; }
    int32_t GetGlobalStencilRefBits() const { return m_GlobalStencilRefBits; }
    int32_t GetDeviceIntSetting() const { return m_DeviceIntSetting; }
    uintptr_t GetDeviceUserData() const { return m_DeviceUserData; }
    // Bit 0: the view changed, bit 1: the projection changed; cleared once the matrices reached the
    // programs.
    uint32_t GetMatrixChangedBits() const { return m_MatrixChangedBits; }
    void ClearMatrixChangedBits() { m_MatrixChangedBits = 0; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    bool IsInsideFrame() const { return m_State.insideFrame; }
    void SetInsideFrame(bool inside) { m_State.insideFrame = inside; }
    void ClearStateDirty() { m_State.stateDirty = false; }
    int32_t GetFrameBufferInputID(int32_t index) const { return m_FrameBufferInputIDs[index]; }
    // The render-pass emulation's frame-buffer-fetch inputs: input attachment k becomes the global
    // texture "_VuzadFBInput" + k, so shaders read it as a texture; inputs past the eighth are dropped.
    void SetFrameBufferInputs(const RenderSurfaceBase* const* inputs, int32_t count);
    // A new surface of the source's kind that renders into the source's storage under another
    // texture ID; empty when there is no source or the record cannot be allocated.
    RenderSurfaceHandle AliasRenderSurface(TextureID texture, RenderSurfaceHandle source);
    // The point of the frame where graphics jobs are synchronised: 0 end of frame, 1 after script
    // update, 2 after script late update, 3 wait for present.
    int32_t GetGraphicsJobsSyncPoint() const { return m_GraphicsJobsSyncPoint; }
    void SetGraphicsJobsSyncPoint(int32_t point) { m_GraphicsJobsSyncPoint = point; }
    // The frustum planes of the built-in shader values (left, right, bottom, top, near, far);
    // setting them marks the built-ins changed.
    const Plane* GetFrustumPlanes() const { return m_FrustumPlanes; }
    // Stores one built-in shader matrix and marks the built-ins changed.
    void SetBuiltinMatrix(GfxBuiltinMatrix which, const Matrix4x4f& matrix)
    {
        m_State.builtinMatrices[which] = matrix;
        m_State.builtinsChanged = true;
    }
    // After a write of the built-in shader values that the device does not see.
    void MarkBuiltinsChanged() { m_State.builtinsChanged = true; }
    void SetFrustumPlanes(const Plane planes[6])
    {
        for (int i = 0; i < 6; ++i)
            m_FrustumPlanes[i] = planes[i];
        m_State.builtinsChanged = true;
    }

protected:
    // Backends draw through the stereo support and install their implementation at creation.
    StereoSupportExt& GetStereoSupport() { return m_Stereo; }
    // Hands the device a frame-timing object made with its memory label; the device owns it and
    // destroys the previous one.
    void SetFrameTimingManager(FrameTimingManager* manager);
    void SetTakesPreparedShaderParameters(bool takes) { m_TakesPreparedShaderParameters = takes; }
    const dynamic_array<GfxFrameCallback>& GetFrameCallbacks() const { return m_FrameCallbacks; }
    // The threaded client keeps its own copy of the statistics: it takes the render thread's and
    // takes the main thread's waits out of the frame time.
    GfxDeviceStats& MutableFrameStats() { return m_Stats; }
    // A device whose dynamic buffer is its own (the threaded client's) installs it at construction;
    // the device destroys it with its label.
    void SetDynamicVBO(DynamicVBO* vbo) { m_DynamicVBO.store(vbo, std::memory_order_release); }

    GfxDeviceState m_State;

private:
    friend class StereoSupportExt;

    struct DynamicBatch
    {
        bool open = false;
        double startTime = 0.0;
        uint32_t shaderChannels = 0;
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t topology = 0;
        uint32_t verticesWritten = 0;
        uint32_t indicesWritten = 0;
        uint32_t meshCount = 0;
        DynamicVBOChunkHandle chunk;
        DynamicVBODrawParams drawParams;
    };

    Matrix4x4f& Builtin(GfxBuiltinMatrix which) { return m_State.builtinMatrices[which]; }
    const Matrix4x4f& Builtin(GfxBuiltinMatrix which) const { return m_State.builtinMatrices[which]; }
    void RecomputeViewProjection();
    GfxBuffer* BuildQuadIndexBuffer(uint32_t quadCount, bool wide);

    StereoSupportExt m_Stereo;
    FrameTimingManager* m_FrameTiming = nullptr;
    bool m_TakesPreparedShaderParameters = false;
    MemLabelId m_Label;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    GfxBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    uint32_t m_QuadIndexBuffer32Quads = 0;
    int32_t m_GlobalStencilRefBits = 0;
    uint32_t m_MatrixChangedBits = 0;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    int32_t m_DeviceIntSetting = 1;
    RenderSurfaceBase m_BackBufferColor;
    RenderSurfaceBase m_BackBufferDepth;
    DrawImmediate* m_Immediate = nullptr;
    dynamic_array<JobFence> m_GraphicsJobFences;
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    // Byte offsets where the transient vertex and index rings' latest allocations start.
    uint32_t m_TransientRingStarts[2] = {0, 0};
    dynamic_array<GfxFrameCallback> m_FrameCallbacks;
    dynamic_array<uint8_t> m_PackedParameterScratch;
    GfxBuffer m_BufferListHead;
    RecentVertexDeclarations m_RecentVertexDeclarations[4];
    dynamic_array<TextureID> m_OwnedTextureIDs;
    int32_t m_FrameBufferInputIDs[8];
    Plane m_FrustumPlanes[6] = {};
    GfxRenderPassState m_RenderPass;
    int32_t m_GraphicsJobsSyncPoint = 1;
    uintptr_t m_DeviceUserData = 0;
    DynamicBatch m_Batch;
    int64_t m_RenderTextureBytes = 0;
    uint32_t m_RenderTextureGrabs = 0;
};

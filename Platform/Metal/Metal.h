#pragma once
// The Metal kit stand-in: the objects of the phone's GPU interface, shaped as reference-counted
// C++ objects over memory. Buffers and textures are byte arrays; command buffers run in order on
// the device's "GPU" thread (or, for unit tests, at commit); encoders record every call in their
// command buffer's log and do the cheap work for real when the buffer runs: load clears, stores
// and resolves, blits and mipmaps. Draws and dispatches are recorded, not rasterised.
//
// Ownership: every call that makes an object (new…, commandBuffer, the encoder factories,
// nextDrawable) hands the caller one reference to release. Accessors lend theirs.
//
// This machine has no GPU: MTLCreateSystemDefaultDevice answers nil unless a test installs a
// device.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Metal/MetalTypes.h"

class MTLDevice;
class MTLHeap;
class MTLCommandQueue;
class MTLCommandBuffer;
class CAMetalDrawable;

// The base of every Metal object: a reference count standing in for strong references. An
// object starts with one reference, held by whoever created it.
class MTLObject
{
public:
    MTLObject() = default;
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    MTLObject* retain()
    {
        m_RetainCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    // Drops one reference; the last one deletes the object.
    void release()
    {
        if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int retainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

    const std::string& label() const { return m_Label; }
    void setLabel(std::string label) { m_Label = std::move(label); }

protected:
    virtual ~MTLObject() = default;

private:
    std::atomic<int> m_RetainCount{1};
    std::string m_Label;
};

// Retains a possibly nil object and answers it.
template<typename T>
T* MTLRetain(T* object)
{
    if (object != nullptr)
        object->retain();
    return object;
}
// Releases a possibly nil object.
inline void MTLRelease(MTLObject* object)
{
    if (object != nullptr)
        object->release();
}
// Makes slot hold value: value retained, the slot's old object released.
template<typename T>
void MTLAssign(T*& slot, T* value)
{
    MTLRetain(value);
    MTLRelease(slot);
    slot = value;
}

// ---- Descriptors (plain objects; each also made by name, see MTLClassFromName) ----

class MTLTextureDescriptor : public MTLObject
{
public:
    static MTLTextureDescriptor* texture2DDescriptor(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped);
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = MTLTextureUsageShaderRead;
    uint32_t storageMode = MTLStorageModeShared;
    uint64_t resourceOptions = 0;
};

class MTLHeapDescriptor : public MTLObject
{
public:
    uint64_t size = 0;
    uint32_t storageMode = MTLStorageModePrivate;
    uint32_t cpuCacheMode = 0;
};

class MTLCompileOptions : public MTLObject
{
public:
    bool fastMathEnabled = true;
    uint32_t languageVersion = 0;
};

class MTLStencilDescriptor : public MTLObject
{
public:
    uint32_t stencilCompareFunction = 7; // always
    uint32_t stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};

class MTLDepthStencilDescriptor : public MTLObject
{
public:
    MTLDepthStencilDescriptor();
    ~MTLDepthStencilDescriptor() override;
    uint32_t depthCompareFunction = 7; // always
    bool depthWriteEnabled = false;
    // Owned; never nil.
    MTLStencilDescriptor* frontFaceStencil;
    MTLStencilDescriptor* backFaceStencil;
};

class MTLSamplerDescriptor : public MTLObject
{
public:
    // Filters: 0 nearest, 1 linear (mip filter: 0 none, 1 nearest, 2 linear); address modes: 0
    // clamp to edge, 2 repeat, 3 mirror repeat.
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t sAddressMode = 0, tAddressMode = 0, rAddressMode = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t compareFunction = 0;
    float lodMinClamp = 0.0f, lodMaxClamp = 3.40282347e+38f;
};

class MTLVertexAttributeDescriptor : public MTLObject
{
public:
    uint32_t format = 0, offset = 0, bufferIndex = 0;
};
class MTLVertexBufferLayoutDescriptor : public MTLObject
{
public:
    uint32_t stride = 0, stepFunction = 1, stepRate = 1;
};
class MTLVertexDescriptor : public MTLObject
{
public:
    static constexpr int kSlotCount = 31;
    MTLVertexDescriptor();
    ~MTLVertexDescriptor() override;
    MTLVertexAttributeDescriptor* attributes[kSlotCount];
    MTLVertexBufferLayoutDescriptor* layouts[kSlotCount];
};

// The tessellation stage's input layout (the same fields as a vertex layout).
class MTLAttributeDescriptor : public MTLObject
{
public:
    uint32_t format = 0, offset = 0, bufferIndex = 0;
};
class MTLBufferLayoutDescriptor : public MTLObject
{
public:
    uint32_t stride = 0, stepFunction = 1, stepRate = 1;
};
class MTLStageInputOutputDescriptor : public MTLObject
{
public:
    static constexpr int kSlotCount = 31;
    MTLStageInputOutputDescriptor();
    ~MTLStageInputOutputDescriptor() override;
    MTLAttributeDescriptor* attributes[kSlotCount];
    MTLBufferLayoutDescriptor* layouts[kSlotCount];
    uint32_t indexType = 0, indexBufferIndex = 0;
};

class MTLFunction;

class MTLRenderPipelineColorAttachmentDescriptor : public MTLObject
{
public:
    uint32_t pixelFormat = 0;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = 1, destinationRGBBlendFactor = 0, rgbBlendOperation = 0;
    uint32_t sourceAlphaBlendFactor = 1, destinationAlphaBlendFactor = 0, alphaBlendOperation = 0;
    uint32_t writeMask = 0xF;
};

class MTLRenderPipelineDescriptor : public MTLObject
{
public:
    static constexpr int kColorAttachmentCount = 8;
    MTLRenderPipelineDescriptor();
    ~MTLRenderPipelineDescriptor() override;
    void setVertexFunction(MTLFunction* function);
    void setFragmentFunction(MTLFunction* function);
    void setVertexDescriptor(MTLVertexDescriptor* descriptor);
    MTLFunction* vertexFunction() const { return m_VertexFunction; }
    MTLFunction* fragmentFunction() const { return m_FragmentFunction; }
    MTLVertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    MTLRenderPipelineColorAttachmentDescriptor* colorAttachments[kColorAttachmentCount];
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    bool rasterizationEnabled = true;
    // Tessellation: partition mode, maximum factor, factor scale, factor format, control point
    // index type, factor step function (0 constant, 1 per patch), output winding order.
    uint32_t tessellationPartitionMode = 0, maxTessellationFactor = 16;
    bool tessellationFactorScaleEnabled = false;
    uint32_t tessellationFactorFormat = 0, tessellationControlPointIndexType = 0, tessellationFactorStepFunction = 0;
    uint32_t tessellationOutputWindingOrder = 0;

private:
    MTLFunction* m_VertexFunction = nullptr;
    MTLFunction* m_FragmentFunction = nullptr;
    MTLVertexDescriptor* m_VertexDescriptor = nullptr;
};

class MTLComputePipelineDescriptor : public MTLObject
{
public:
    ~MTLComputePipelineDescriptor() override;
    void setComputeFunction(MTLFunction* function);
    MTLFunction* computeFunction() const { return m_ComputeFunction; }
    // The kernel's stage input (a tessellation patch kernel reads its control points through it),
    // made on first access.
    MTLStageInputOutputDescriptor* stageInputDescriptor();
    const MTLStageInputOutputDescriptor* stageInputDescriptorIfSet() const { return m_StageInput; }
    bool threadGroupSizeIsMultipleOfThreadExecutionWidth = false;

private:
    MTLFunction* m_ComputeFunction = nullptr;
    MTLStageInputOutputDescriptor* m_StageInput = nullptr;
};

class MTLTexture;

class MTLRenderPassAttachmentDescriptor : public MTLObject
{
public:
    ~MTLRenderPassAttachmentDescriptor() override;
    void setTexture(MTLTexture* texture);
    void setResolveTexture(MTLTexture* texture);
    MTLTexture* texture() const { return m_Texture; }
    MTLTexture* resolveTexture() const { return m_ResolveTexture; }
    uint32_t level = 0, slice = 0, depthPlane = 0;
    uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
    uint32_t loadAction = MTLLoadActionDontCare;
    uint32_t storeAction = MTLStoreActionDontCare;

private:
    MTLTexture* m_Texture = nullptr;
    MTLTexture* m_ResolveTexture = nullptr;
};
class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLClearColor clearColor;
};
class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    double clearDepth = 1.0;
};
class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
};

class MTLRenderPassDescriptor : public MTLObject
{
public:
    static constexpr int kColorAttachmentCount = 8;
    static MTLRenderPassDescriptor* renderPassDescriptor();
    MTLRenderPassDescriptor();
    ~MTLRenderPassDescriptor() override;
    // Owned; never nil.
    MTLRenderPassColorAttachmentDescriptor* colorAttachments[kColorAttachmentCount];
    MTLRenderPassDepthAttachmentDescriptor* depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor* stencilAttachment;
    uint32_t renderTargetArrayLength = 0;
};

// The frame-capture manager: its captures do nothing here.
class MTLCaptureManager : public MTLObject
{
public:
    static MTLCaptureManager* sharedCaptureManager();
    void startCaptureWithDevice(MTLDevice*) {}
    void stopCapture() {}
    bool isCapturing() const { return false; }
};

// A class of the kit looked up by name, as the framework bundle answers it: makes a new object
// of the class (one reference for the caller).
struct MTLClass
{
    const char* name;
    MTLObject* (*alloc)();
};
// The class of that name among the kit's descriptor classes and the capture manager, or null.
const MTLClass* MTLClassFromName(const char* name);

// ---- Resources ----

class MTLResource : public MTLObject
{
public:
    MTLDevice* device() const { return m_Device; }
    uint32_t storageMode() const { return m_StorageMode; }
    // The heap the resource was made from, or nil.
    MTLHeap* heap() const { return m_Heap; }
    void makeAliasable() { m_Aliasable.store(true, std::memory_order_relaxed); }
    bool isAliasable() const { return m_Aliasable.load(std::memory_order_relaxed); }

protected:
    MTLResource(MTLDevice* device, uint32_t storageMode, MTLHeap* heap);
    ~MTLResource() override;

private:
    MTLDevice* m_Device;
    uint32_t m_StorageMode;
    MTLHeap* m_Heap;
    std::atomic<bool> m_Aliasable{false};
};

class MTLBuffer : public MTLResource
{
public:
    MTLBuffer(MTLDevice* device, size_t length, uint64_t options, MTLHeap* heap = nullptr);
    size_t length() const { return m_Bytes.size(); }
    // The CPU's view of the bytes; nil for private storage.
    void* contents() { return storageMode() == MTLStorageModePrivate ? nullptr : m_Bytes.data(); }
    uint64_t resourceOptions() const { return m_Options; }
    // The kit's own view of the bytes, whatever the storage (for the encoders' work).
    uint8_t* memory() { return m_Bytes.data(); }
    // A linear 2D texture over the buffer's bytes from offset, rows bytesPerRow apart (a multiple
    // of the device's minimum linear alignment); nil for another texture type, a row too short,
    // bytes past the buffer's end or a misaligned row. The kit keeps the texels in the texture.
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor, size_t offset, size_t bytesPerRow);

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Options;
};

class MTLTexture : public MTLResource
{
public:
    // A texture of a heap takes the heap's storage mode.
    // A view that shares its parent's memory (see newTextureViewWithPixelFormat) has none of its own.
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor& descriptor, MTLHeap* heap = nullptr, MTLTexture* parent = nullptr);

    uint32_t textureType() const { return m_Type; }
    uint32_t pixelFormat() const { return m_PixelFormat; }
    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t depth() const { return m_Depth; }
    uint32_t mipmapLevelCount() const { return m_MipCount; }
    uint32_t arrayLength() const { return m_ArrayLength; }
    uint32_t sampleCount() const { return m_SampleCount; }
    uint32_t usage() const { return m_Usage; }
    bool isFramebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool framebufferOnly) { m_FramebufferOnly = framebufferOnly; }

    // Copies rows of the region in from bytes (bytesPerImage apart for depth planes; bytesPerRow 0
    // means rows packed tight, as block formats without row pitch are given). Refused (a
    // validation error) on private or memoryless storage, which the CPU cannot reach.
    void replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage);
    // Copies the region's rows out; refused (false, a validation error on the device) for a
    // framebuffer-only, multisampled, private or memoryless texture and a region outside the
    // level.
    bool getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level, uint32_t slice);
    bool getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level)
    {
        return getBytes(bytes, bytesPerRow, 0, region, level, 0);
    }

    // The kit's view: slices (array layers, six per cube), a level's size and its memory, all
    // samples of a multisampled texture one after the other.
    uint32_t sliceCount() const { return m_SliceCount; }
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;
    size_t levelRowBytes(uint32_t level) const;
    // Bytes of one sample plane of a level (all its depth planes).
    size_t levelPlaneBytes(uint32_t level) const;
    uint8_t* levelMemory(uint32_t level, uint32_t slice);
    bool IsInside(const MTLRegion& region, uint32_t level, uint32_t slice) const;
    // The kit's copies of a region (sample 0) in and out, whatever the texture's CPU access; false
    // for a region outside the level.
    bool WriteRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage);
    bool ReadRegion(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level, uint32_t slice);
    uint32_t parentRelativeLevel() const { return m_ParentLevel; }
    // The buffer a linear texture was made over (lent), or nil.
    MTLBuffer* buffer() const { return m_Buffer; }
    void SetBuffer(MTLBuffer* buffer);

    // A view of levels and slices in a pixel format and type (nil for a range outside the
    // texture): a format of the same bytes per block reads and writes the texture's own memory;
    // another gets storage of its own sized like the first level taken. Either remembers what it
    // views.
    MTLTexture* newTextureViewWithPixelFormat(uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
                                              uint32_t firstSlice, uint32_t sliceCount);
    // The texture a view was made of (lent), or nil.
    MTLTexture* parentTexture() const { return m_Parent; }

protected:
    ~MTLTexture() override;

private:
    uint32_t m_Type, m_PixelFormat, m_Width, m_Height, m_Depth, m_MipCount, m_ArrayLength, m_SampleCount, m_Usage;
    uint32_t m_SliceCount;
    bool m_FramebufferOnly = false;
    MTLBuffer* m_Buffer = nullptr;
    // A view of the same bytes per block reads and writes its parent's memory from these levels
    // and slices on; any other view has storage of its own.
    MTLTexture* m_Parent = nullptr;
    uint32_t m_ParentLevel = 0, m_ParentSlice = 0;
    bool m_Shares = false;
    // One byte array per (slice, level), slice-major; empty in a view that shares.
    std::vector<std::vector<uint8_t>> m_Planes;
};

// A heap: a bump allocator over its size; aliasable resources give nothing back, and the heap is
// empty again once every resource made from it is gone.
class MTLHeap : public MTLObject
{
public:
    MTLHeap(MTLDevice* device, const MTLHeapDescriptor& descriptor);
    MTLDevice* device() const { return m_Device; }
    uint64_t size() const { return m_Size; }
    uint32_t storageMode() const { return m_StorageMode; }
    uint64_t usedSize() const;
    uint64_t maxAvailableSizeWithAlignment(uint64_t alignment) const;
    // Nil when the resource does not fit.
    MTLBuffer* newBufferWithLength(size_t length, uint64_t options);
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor);

    // A resource made from the heap came or went.
    void AddResource();
    void RemoveResource();

private:
    bool Take(uint64_t size, uint64_t alignment);

    MTLDevice* m_Device;
    uint64_t m_Size;
    uint32_t m_StorageMode;
    // Changes of the used size and the resource count hold the lock; the used size is read
    // without it (an allocator asks every heap it passes for its room).
    std::mutex m_Lock;
    std::atomic<uint64_t> m_Used{0};
    uint64_t m_Resources = 0;
};

class MTLFence : public MTLObject
{
public:
    explicit MTLFence(MTLDevice* device)
        : m_Device(device)
    {
    }
    MTLDevice* device() const { return m_Device; }

private:
    MTLDevice* m_Device;
};

// ---- Shaders and state objects ----

class MTLLibrary;

// An input of a vertex function: its attribute index, data type, and for tessellation functions
// whether it is patch data (else per control point).
struct MTLVertexAttribute
{
    uint32_t attributeIndex = 0;
    uint32_t attributeType = 0;
    bool patchData = false;
    bool patchControlPointData = false;
};

class MTLFunction : public MTLObject
{
public:
    MTLFunction(std::string name, uint32_t functionType, uint32_t patchType = 0, int32_t controlPoints = 0)
        : m_Name(std::move(name))
        , m_Type(functionType)
        , m_PatchType(patchType)
        , m_ControlPoints(controlPoints)
    {
    }
    const std::string& name() const { return m_Name; }
    uint32_t functionType() const { return m_Type; }
    // A post-tessellation vertex function ("[[patch(triangle, 3)]]" before its qualifier) has a
    // patch type (1 triangle, 2 quad) and its control point count; others 0 and 0.
    uint32_t patchType() const { return m_PatchType; }
    int32_t patchControlPointCount() const { return m_ControlPoints; }
    // The function's inputs; the kit parses none from the source, tests set them.
    const std::vector<MTLVertexAttribute>& vertexAttributes() const { return m_Attributes; }
    void setVertexAttributes(std::vector<MTLVertexAttribute> attributes) { m_Attributes = std::move(attributes); }

private:
    std::string m_Name;
    uint32_t m_Type;
    uint32_t m_PatchType;
    int32_t m_ControlPoints;
    std::vector<MTLVertexAttribute> m_Attributes;
};

// A library keeps its source: a function exists when its name follows a vertex, fragment or
// kernel qualifier.
class MTLLibrary : public MTLObject
{
public:
    MTLLibrary(MTLDevice* device, std::string source, bool fastMath);
    MTLDevice* device() const { return m_Device; }
    const std::string& source() const { return m_Source; }
    bool fastMathEnabled() const { return m_FastMath; }
    std::vector<std::string> functionNames() const;
    // Nil when the source declares no such function.
    MTLFunction* newFunctionWithName(const std::string& name) const;

private:
    MTLDevice* m_Device;
    std::string m_Source;
    bool m_FastMath;
};

class MTLDepthStencilState : public MTLObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor);
    uint32_t depthCompareFunction, frontCompareFunction, backCompareFunction;
    bool depthWriteEnabled;
};

class MTLSamplerState : public MTLObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor)
        : minFilter(descriptor.minFilter)
        , magFilter(descriptor.magFilter)
        , mipFilter(descriptor.mipFilter)
        , sAddressMode(descriptor.sAddressMode)
        , tAddressMode(descriptor.tAddressMode)
        , rAddressMode(descriptor.rAddressMode)
        , maxAnisotropy(descriptor.maxAnisotropy)
    {
        setLabel(descriptor.label());
    }
    uint32_t minFilter, magFilter, mipFilter;
    uint32_t sAddressMode, tAddressMode, rAddressMode;
    uint32_t maxAnisotropy;
};

// A pipeline keeps what its descriptor said, so that tests read the state a draw would run with.
class MTLRenderPipelineState : public MTLObject
{
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor);
    ~MTLRenderPipelineState() override;
    uint32_t colorPixelFormats[MTLRenderPipelineDescriptor::kColorAttachmentCount];
    bool blendingEnabled[MTLRenderPipelineDescriptor::kColorAttachmentCount];
    uint32_t depthPixelFormat, stencilPixelFormat, sampleCount;
    std::string vertexFunctionName, fragmentFunctionName;
    // Copies of the descriptor's colour attachments and vertex descriptor (nil when none was set).
    MTLRenderPipelineColorAttachmentDescriptor* colorAttachments[MTLRenderPipelineDescriptor::kColorAttachmentCount];
    MTLVertexDescriptor* vertexDescriptor = nullptr;
    bool alphaToCoverageEnabled;
    uint32_t maxTessellationFactor, tessellationFactorStepFunction, tessellationPartitionMode, tessellationOutputWindingOrder;
};

class MTLComputePipelineState : public MTLObject
{
public:
    MTLComputePipelineState(std::string name, uint32_t maxThreads)
        : functionName(std::move(name))
        , maxTotalThreadsPerThreadgroup(maxThreads)
    {
    }
    ~MTLComputePipelineState() override;
    std::string functionName;
    uint32_t maxTotalThreadsPerThreadgroup;
    uint32_t threadExecutionWidth = 32;
    // A copy of the descriptor's stage input (nil when the descriptor had none).
    MTLStageInputOutputDescriptor* stageInputDescriptor = nullptr;
};

// ---- The device ----

struct MTLSizeAndAlign
{
    uint64_t size = 0, align = 0;
};

class MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(std::string name);
    const std::string& name() const { return m_Name; }

    // What a test makes the device answer. Feature sets: none until set.
    bool supportsFeatureSet(uint32_t featureSet) const;
    void setSupportsFeatureSet(uint32_t featureSet, bool supported);
    // The system version the device runs under, major * 10000 + minor * 100 + patch (12.0.0 unless set).
    int32_t osVersion() const { return m_OSVersion; }
    void setOSVersion(int32_t version) { m_OSVersion = version; }
    bool supportsTextureSampleCount(uint32_t count) const;
    // Bit n set: n samples per texel (1, 2 and 4 unless set).
    void setSupportedSampleCounts(uint32_t mask) { m_SampleCountMask = mask; }
    MTLSize maxThreadsPerThreadgroup() const { return m_MaxThreadsPerThreadgroup; }
    void setMaxThreadsPerThreadgroup(MTLSize size) { m_MaxThreadsPerThreadgroup = size; }
    uint32_t minimumLinearTextureAlignmentForPixelFormat(uint32_t) const { return m_LinearTextureAlignment; }
    void setMinimumLinearTextureAlignment(uint32_t alignment) { m_LinearTextureAlignment = alignment; }
    bool supportsHeaps() const { return m_SupportsHeaps; }
    void setSupportsHeaps(bool supported) { m_SupportsHeaps = supported; }

    // Command buffers run on the device's GPU thread unless a test makes them run at commit, on
    // the committing thread.
    void setExecutesAtCommit(bool atCommit) { m_ExecutesAtCommit.store(atCommit, std::memory_order_relaxed); }
    bool executesAtCommit() const { return m_ExecutesAtCommit.load(std::memory_order_relaxed); }

    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(size_t length, uint64_t options);
    MTLBuffer* newBufferWithBytes(const void* bytes, size_t length, uint64_t options);
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor);
    // Textures made over buffers (linear textures) so far.
    uint32_t linearTextureCount() const { return m_LinearTextures.load(std::memory_order_relaxed); }
    void CountLinearTexture() { m_LinearTextures.fetch_add(1, std::memory_order_relaxed); }
    // Nil when the device has no heaps or the size is 0.
    MTLHeap* newHeapWithDescriptor(const MTLHeapDescriptor* descriptor);
    MTLSizeAndAlign heapBufferSizeAndAlignWithLength(size_t length, uint64_t options) const;
    MTLSizeAndAlign heapTextureSizeAndAlignWithDescriptor(const MTLTextureDescriptor* descriptor) const;
    MTLFence* newFence();
    // A source with an "#error" line fails to compile: nil, and error (when given) filled; one
    // with a "#warning" line compiles and fills error with the warning.
    MTLLibrary* newLibraryWithSource(const std::string& source, const MTLCompileOptions* options, MTLError* error);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor);
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor);
    // Nil (and error) without a vertex function, or with a fragment function that is not one.
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor, MTLError* error);
    // Nil (and error) unless the function is a kernel.
    MTLComputePipelineState* newComputePipelineStateWithFunction(MTLFunction* function, MTLError* error);
    // The same for the descriptor's function (options are only recorded: no reflection); the state
    // takes the descriptor's label.
    MTLComputePipelineState* newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor, uint32_t options, MTLError* error);

    // The misuses the kit noticed (a read of a framebuffer-only texture, a second open encoder,
    // ...), in order; any thread.
    std::vector<std::string> validationErrors() const;
    void clearValidationErrors();
    void ReportValidationError(std::string text);

    // The kit's GPU: runs a committed command buffer in order with the others.
    void Execute(MTLCommandBuffer* commandBuffer);

protected:
    ~MTLDevice() override;

private:
    void GPUThreadLoop();

    std::string m_Name;
    uint32_t m_FeatureSets = 0;
    int32_t m_OSVersion = 120000;
    uint32_t m_SampleCountMask = (1u << 1) | (1u << 2) | (1u << 4);
    MTLSize m_MaxThreadsPerThreadgroup{1024, 1024, 1024};
    uint32_t m_LinearTextureAlignment = 16;
    bool m_SupportsHeaps = true;
    std::atomic<bool> m_ExecutesAtCommit{false};
    std::atomic<uint32_t> m_LinearTextures{0};

    mutable std::mutex m_ErrorLock;
    std::vector<std::string> m_ValidationErrors;

    std::mutex m_GPULock;
    std::condition_variable m_GPUWake;
    std::vector<MTLCommandBuffer*> m_GPUQueue;
    bool m_GPUStop = false;
    std::thread m_GPUThread;
};

// The system's default device with one reference for the caller, or nil.
MTLDevice* MTLCreateSystemDefaultDevice();

// Tests: makes device (retained here; nil removes it) the system's default device. The kit
// releases its reference when another device is installed.
void MTLInstallSystemDefaultDevice(MTLDevice* device);

#include "Platform/Metal/MetalCommands.h"

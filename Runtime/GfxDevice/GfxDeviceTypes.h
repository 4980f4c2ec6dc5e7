#pragma once
// The records passed through the graphics device interface: texture IDs, rectangles, buffers and
// their descriptions, draw ranges, render surfaces, vertex layouts and asynchronous readback.
// Records whose layout belongs to a backend or a later subsystem are only declared here.
#include <atomic>
#include <cstddef>
#include <cstdint>

// 32-bit device handle of a texture or render surface; 0 is none.
struct TextureID
{
    uint32_t m_ID = 0;

    constexpr TextureID() = default;
    constexpr explicit TextureID(uint32_t id)
        : m_ID(id)
    {
    }
    constexpr bool IsValid() const { return m_ID != 0; }
    constexpr bool operator==(const TextureID& o) const { return m_ID == o.m_ID; }
    constexpr bool operator!=(const TextureID& o) const { return m_ID != o.m_ID; }
};

// Number of the real device's graphics API.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

class GfxBuffer;

// The skin source of a GPU skinning dispatch: the mesh's vertices and their bone weights.
struct GfxSkinningDesc
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* boneWeightBuffer = nullptr;
};

enum GfxPrimitiveType : uint32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives drawn by indexCount indices of a topology.
uint32_t GetPrimitiveCount(uint32_t indexCount, GfxPrimitiveType topology);

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
};

// Bits of a buffer's usage: what it is bound as, and whether it lives only for the frame.
enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1 << 0,
    kGfxBufferTargetIndex = 1 << 1,
    kGfxBufferTargetTransient = 1 << 8,
};

// How the buffer's contents change: 0 written once, 1 rewritten often.
enum GfxBufferMode : uint32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
};

struct GfxBufferDesc
{
    uint32_t size = 0;
    uint32_t stride = 0;
    uint32_t usage = 0;
    uint32_t mode = kGfxBufferModeImmutable;
    // The real device's compute-buffer ID of a buffer bound for compute (0: none).
    int32_t computeBufferID = 0;
};

// The common part of a backend buffer. Buffers that got initial contents are linked into their
// device's circular buffer list.
class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc, int32_t bufferID)
        : m_Desc(desc)
        , m_BufferID(bufferID)
    {
    }
    virtual ~GfxBuffer() = default;

    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    uint32_t GetSize() const { return m_Desc.size; }
    uint32_t GetStride() const { return m_Desc.stride; }
    int32_t GetBufferID() const { return m_BufferID; }
    // A transient buffer takes a new size for the frame.
    void SetSizes(uint32_t size, uint32_t stride)
    {
        m_Desc.size = size;
        m_Desc.stride = stride;
    }

    bool IsInList() const { return m_ListNext != nullptr; }

private:
    friend class GfxDevice;
    GfxBufferDesc m_Desc;
    int32_t m_BufferID;
    GfxBuffer* m_ListPrev = nullptr;
    GfxBuffer* m_ListNext = nullptr;
};

// One range of a buffer written by UpdateBufferRanges.
struct GfxBufferRange
{
    uint32_t offset = 0;
    uint32_t size = 0;
    const void* source = nullptr;
};

// One draw of a buffer draw: instanceCount 0 draws one instance.
struct DrawBuffersRange
{
    uint32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    uint32_t firstInstance = 0;
};
static_assert(sizeof(DrawBuffersRange) == 32, "a draw range is 32 bytes");

// Where the data of a transient draw lives: a plain buffer, or the transient vertex or index ring
// (explicitPlacement 0 and ringKind not 0), whose data starts at the ring's latest allocation.
enum GfxTransientRingKind : uint32_t
{
    kTransientRingNone = 0,
    kTransientRingVertex = 1,
    kTransientRingIndex = 2,
};

struct GfxBufferRecord
{
    GfxBuffer* buffer = nullptr;
    uint32_t explicitPlacement = 0;
    uint32_t ringKind = kTransientRingNone;
    uint64_t reserved[2] = {0, 0};
    bool IsInTransientRing() const { return explicitPlacement == 0 && ringKind != kTransientRingNone; }
};
static_assert(sizeof(GfxBufferRecord) == 32, "a buffer record is 32 bytes");

// The layout of a vertex: one 4-byte entry per channel (stream, offset, format, dimension; all 0
// when the channel is absent). Compared and hashed as raw bytes.
struct VertexChannelsInfo
{
    static constexpr int kChannelCount = 14;
    struct Channel
    {
        uint8_t stream = 0;
        uint8_t offset = 0;
        uint8_t format = 0;
        uint8_t dimension = 0;
        bool IsValid() const { return stream != 0 || offset != 0 || format != 0 || dimension != 0; }
    };
    Channel channels[kChannelCount];
};
static_assert(sizeof(VertexChannelsInfo) == 56, "a vertex layout is 56 bytes");

// The base of a backend vertex declaration: bit k of the stream mask says some channel is read
// from stream k.
class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsInfo& layout);
    virtual ~VertexDeclaration() = default;
    uint32_t GetStreamMask() const { return m_StreamMask; }

private:
    uint32_t m_StreamMask;
};

// The texture dimension of a volume surface, whose depth is part of its mip chain.
constexpr int32_t kSurfaceDimension3D = 3;

// The common head of a backend render surface.
struct RenderSurfaceBase
{
    TextureID textureID;
    uint16_t width = 0;
    uint16_t height = 0;
    // The size rendered at: width and height until dynamic resolution scales the surface.
    uint16_t currentWidth = 0;
    uint16_t currentHeight = 0;
    uint16_t samples = 1;
    uint16_t depth = 1;
    // Levels of a mipmapped surface's chain (0 for a surface without mipmaps).
    uint8_t mipCount = 0;
    // 770 for a memoryless surface (flag 0x2000) the shell wraps, else 0.
    uint16_t memorylessValue = 0;
    int32_t dimension = 0;
    int32_t mipLimit = -1;
    uint32_t format = 0;
    uint32_t flags = 0;
    bool backBuffer = false;
    bool colorSurface = false;
    // Load action (0 load, 1 clear, 2 don't care), store action (0 store, 1 resolve, 2 store and
    // resolve, 3 don't care), and the single-sample surface a multisampled one resolves into.
    uint8_t loadAction = 0;
    uint8_t storeAction = 0;
    RenderSurfaceBase* resolveTarget = nullptr;
};

// A render-surface handle: a one-pointer box.
struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};

// Status values of an asynchronous readback.
enum GfxAsyncReadbackStatus : int32_t
{
    kAsyncReadbackArrived = 0,
    kAsyncReadbackInFlight = 1,
    kAsyncReadbackNotStartedOrFailed = 2147483647,
};

// One readback request's record; backends that read back derive their own.
class GfxAsyncReadbackData
{
public:
    GfxAsyncReadbackData() = default;
    virtual ~GfxAsyncReadbackData() = default;
    std::atomic<int32_t> m_Status{kAsyncReadbackNotStartedOrFailed};
};

// What a readback copies: a texture region, or for a buffer (kind 0) count bytes at offset x.
struct GfxAsyncReadbackRequest
{
    uint32_t resourceID = 0;
    int32_t resourceKind = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t width = 0, height = 0, depth = 0;
    int32_t firstSlice = 0;
    int32_t mipLevel = 0;
    uint32_t destinationFormat = 0;
    void* destination = nullptr;
    size_t destinationSize = 0;
};

// Records whose layout belongs to the backends and to later subsystems.
// The render-state descriptions; equal bytes are equal states.
struct BlendStateDesc
{
    struct Target
    {
        uint8_t writeMask = 0x0F;
        uint8_t srcColor = 1, dstColor = 0, srcAlpha = 1, dstAlpha = 0;
        uint8_t colorOp = 0, alphaOp = 0;
        uint8_t unused = 0;
    };
    Target targets[8];
    uint8_t separateTargets = 0;
    uint8_t alphaToCoverage = 0;
    uint8_t unused[2] = {0, 0};
};
static_assert(sizeof(BlendStateDesc) == 68, "a blend description is 68 bytes");

struct DepthStateDesc
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2;
};

struct StencilStateDesc
{
    struct Face
    {
        uint8_t func = 8, pass = 0, fail = 0, depthFail = 0;
    };
    uint8_t enabled = 0, readMask = 0xFF, writeMask = 0xFF, pad = 0;
    Face front, back;
};
static_assert(sizeof(StencilStateDesc) == 12, "a stencil description is 12 bytes");

struct RasterStateDesc
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeDepthBias = 0.0f;
    uint8_t depthClip = 1;
    uint8_t conservative = 0;
    uint8_t unused[2] = {0, 0};
};
static_assert(sizeof(RasterStateDesc) == 16, "a raster description is 16 bytes");

// The tile size of a sparse texture; 1 by 1 when no sparse storage was made.
struct GfxSparseTileSize
{
    int32_t width = 1;
    int32_t height = 1;
};

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;
struct GfxTextureBinding;
struct GfxSamplerBinding;
struct GfxTextureParams;
struct GfxRenderTargetSetup;
struct GfxRenderPassSetup;
struct GfxSRPBatch;
struct GfxComputeProgram;
struct GfxComputeKernelDesc;
struct GfxComputeResources;
struct GfxComputeUniform;
struct GfxComputeUniformEntry;
struct GfxComputeSharedConstantBuffer;
struct GfxGPUSample;
struct GfxAsyncTextureDesc;
struct GfxAsyncTextureHandle;
struct GfxDynamicResolutionEntry;
struct GfxTextureUpdateParams;
struct GfxDynamicGeometryJob;
class GpuProgram;
class GpuProgramParameters;
class ShaderSubProgram;
class ShaderPropertySheet;
class ImageReference;
class ProfilerMarker;
class SharedMeshData;

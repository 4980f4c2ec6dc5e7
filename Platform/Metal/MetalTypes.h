#pragma once
// The Metal kit stand-in's plain values: the enumerations with the GPU interface's numbers, regions
// and sizes, and what the kit knows of each pixel format's memory.
#include <cstddef>
#include <cstdint>
#include <string>

// Pixel formats with the interface's numbers (only those the kit lays out in memory).
enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR8Snorm = 12,
    MTLPixelFormatR8Uint = 13,
    MTLPixelFormatR8Sint = 14,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Snorm = 22,
    MTLPixelFormatR16Uint = 23,
    MTLPixelFormatR16Sint = 24,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatRG8Snorm = 32,
    MTLPixelFormatRG8Uint = 33,
    MTLPixelFormatRG8Sint = 34,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatBGR5A1Unorm = 43,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Sint = 54,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Snorm = 62,
    MTLPixelFormatRG16Uint = 63,
    MTLPixelFormatRG16Sint = 64,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatRGBA8Snorm = 72,
    MTLPixelFormatRGBA8Uint = 73,
    MTLPixelFormatRGBA8Sint = 74,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRGB10A2Uint = 91,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatBGR10A2Unorm = 94,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Sint = 104,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Snorm = 112,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Sint = 114,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Sint = 124,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatGBGR422 = 240,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
    MTLPixelFormatX32_Stencil8 = 261,
    MTLPixelFormatBGRA10_XR = 552,
    MTLPixelFormatBGRA10_XR_sRGB = 553,
    MTLPixelFormatBGR10_XR = 554,
    MTLPixelFormatBGR10_XR_sRGB = 555,
};

// How one pixel format sits in memory: bytes per block (a pixel for uncompressed formats) and the
// block's width and height. A format the kit does not lay out has zero bytes.
struct MTLPixelFormatLayout
{
    uint32_t bytesPerBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    // 8-bit channels: the kit's mipmap generation averages these byte by byte.
    uint32_t eightBitChannels = 0;
    bool sRGB = false;
    bool depth = false;
    bool stencil = false;
};
MTLPixelFormatLayout MTLGetPixelFormatLayout(uint32_t pixelFormat);

enum MTLStorageMode : uint32_t
{
    MTLStorageModeShared = 0,
    MTLStorageModeManaged = 1,
    MTLStorageModePrivate = 2,
    MTLStorageModeMemoryless = 3,
};
// Resource options: the storage mode sits above bit 4.
constexpr uint32_t kMTLResourceStorageModeShift = 4;
constexpr uint32_t MTLStorageModeOfOptions(uint64_t options)
{
    return uint32_t(options >> kMTLResourceStorageModeShift) & 0xF;
}

enum MTLTextureType : uint32_t
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

enum MTLTextureUsage : uint32_t
{
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 0x10,
};

enum MTLLoadAction : uint32_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
    MTLStoreActionUnknown = 4,
    MTLStoreActionCustomSampleDepthStore = 5,
};

enum MTLCommandBufferStatus : uint32_t
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

enum MTLFunctionType : uint32_t
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};

// Render stages that fences wait for and update.
enum MTLRenderStages : uint32_t
{
    MTLRenderStageVertex = 1,
    MTLRenderStageFragment = 2,
};

struct MTLOrigin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct MTLSize
{
    uint32_t width = 0, height = 0, depth = 0;
};
struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};
inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

struct MTLClearColor
{
    double red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0;
};

struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct MTLScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// What a failed creation reports: a description and a reason.
struct MTLError
{
    int32_t code = 0;
    std::string description;
    std::string reason;
};

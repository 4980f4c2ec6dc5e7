#pragma once
// The GPU pixel formats: one constant descriptor per GraphicsFormat value (0 "None" to 150), the
// queries on it, image and mip-chain sizes, and display names. Every query that takes a format
// reads a value of 151 or more as format 0 unless its comment says otherwise.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

enum GraphicsFormat : uint32_t
{
    kFormatNone = 0,
    kFormatRGBA8_SRGB = 4,
    kFormatRGBA8_UNorm = 8,
    kGraphicsFormatCount = 151,
};

// The render-texture format number that stands for "no equivalent".
constexpr uint32_t kRenderTextureFormatNone = 29;

// Property bits of GraphicsFormatDesc::flags.
enum GraphicsFormatFlags : uint32_t
{
    kFormatFlagCompressed = 0x1,
    kFormatFlagPacked = 0x2, // the display name is the record's name, not built from channels
    kFormatFlagSRGB = 0x4,
    kFormatFlagNorm = 0x8,
    kFormatFlagUnsigned = 0x10,
    kFormatFlagSigned = 0x20,
    kFormatFlagInteger = 0x40,
    kFormatFlagIEEEFloat = 0x80,
    kFormatFlagDepth = 0x100,
    kFormatFlagStencil = 0x200,
    kFormatFlagMinimumSize = 0x400, // PVRTC, ETC, ETC2, EAC
    kFormatFlagCoarseAlpha = 0x1000,
    kFormatFlagExtendedRange = 0x2000,
};

// Swizzle sources: stored channels 0 to 3, or a constant.
enum FormatSwizzle : uint32_t
{
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

struct GraphicsFormatDesc
{
    uint8_t blockSize; // bytes of one block (bytes per pixel for uncompressed formats)
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t swizzleR;
    uint32_t swizzleG;
    uint32_t swizzleB;
    uint32_t swizzleA;
    uint32_t fallbackFormat; // 0 ends the chain
    uint32_t alphaFormat;
    uint32_t linearFormat;
    uint32_t srgbFormat;
    uint32_t textureFormat;       // 0 when none
    uint32_t renderTextureFormat; // kRenderTextureFormatNone when none
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* name;
    uint32_t flags;
};

// The capabilities of a format the device can report; rendering with 1, 2, 4 and 8 samples.
enum FormatUsage : uint32_t
{
    kFormatUsageRender = 4,
    kFormatUsageMSAA2x = 11,
    kFormatUsageMSAA4x = 12,
    kFormatUsageMSAA8x = 13,
};

const GraphicsFormatDesc& GetGraphicsFormatDesc(uint32_t format);
// True for 0 to 150 (no clamping).
bool IsValidGraphicsFormat(uint32_t format);

bool IsCompressedFormat(uint32_t format);
bool IsSRGBFormat(uint32_t format);
bool IsIEEEFloatFormat(uint32_t format);
bool IsIntegerFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
bool IsStencilFormat(uint32_t format);
bool IsCoarseAlphaFormat(uint32_t format);
bool IsUNormFormat(uint32_t format);
bool IsSNormFormat(uint32_t format);
bool IsUIntFormat(uint32_t format);
bool IsSIntFormat(uint32_t format);
// Uncompressed float formats of 32 (full) or 16 (half) bits per component.
bool IsFullFloatFormat(uint32_t format);
bool IsHalfFloatFormat(uint32_t format);
// Three or more colour components in 2 bytes (formats 66 to 72).
bool IsPacked16BitColorFormat(uint32_t format);
// Value ranges, no clamping: PVRTC 110-117; ASTC 129-140 and 145-150.
bool IsPVRTCFormat(uint32_t format);
bool IsASTCFormat(uint32_t format);

uint32_t GetBlockSize(uint32_t format);
uint32_t GetColorComponentCount(uint32_t format);
uint32_t GetAlphaComponentCount(uint32_t format);
uint32_t GetLinearFormat(uint32_t format);
uint32_t GetSRGBFormat(uint32_t format);
uint32_t GetTextureFormat(uint32_t format);
uint32_t GetRenderTextureFormat(uint32_t format);
// 1, or the largest block dimension of formats with a minimum texture size.
uint32_t GetMinTextureSize(uint32_t format);

// blockSize * width / blockWidth (0 for a block width of 0).
uint32_t ComputeRowBytes(int32_t width, uint32_t format);
// Bytes of one 2D image; 0 when width or height is below 1.
uint64_t ComputeTextureSize(int32_t width, int32_t height, uint32_t format);
uint64_t ComputeTextureSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format);
// Size of mip level `mip` (each dimension shifted right, at least 1).
uint64_t ComputeMipLevelSize(int32_t width, int32_t height, uint32_t format, int32_t mip);
// Sum of the level sizes of mipCount levels; 0 for mipCount below 1.
uint64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount);
uint64_t ComputeMipChainSize(int32_t width, int32_t height, uint32_t format, int32_t mipCount);
// The same walk counting whole blocks only (no minimum size).
uint64_t ComputeBlockMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount);
uint64_t ComputeBlockMipChainSize(int32_t width, int32_t height, uint32_t format, int32_t mipCount);
// Levels of a full chain; 0 when a dimension is 0, at least 1 otherwise.
int32_t ComputeMipCount(int32_t width, int32_t height, int32_t depth, uint32_t format);

// "RGBA8 sRGB", "RGB Compressed DXT1 UNorm", "D24 UNorm S8 UInt", ...
core::string GetFormatString(uint32_t format);
// Prints "WARNING: <name> format is not supported, decompressing texture" to the console.
void ReportDecompressingUnsupportedFormat(uint32_t format);

// The (usage, samples) table (4, 1), (11, 2), (12, 4), (13, 8): the position of a sample count
// (0 when absent) and the usage at a position.
uint32_t GetMSAAUsageIndex(uint32_t sampleCount);
FormatUsage GetMSAAUsage(uint32_t index);

/*
 * Computes how many bytes texture levels and mip chains take, how many levels a size has, and a
 * few related per-format and per-usage values. LevelBytes holds the block arithmetic, and the
 * chain and offset functions sum it level by level while each side halves down to 1. The int32_t
 * size and offset functions narrow 64-bit results, so a chain that may pass 2^31 - 1 bytes has to
 * be asked of CalculateMipChainBytes. Nothing is stored between calls.
 */
#include "Runtime/Graphics/TextureDataSize.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// The square block edge of the ASTC formats above 4 x 4; 0 for every other format.
int32_t LargeASTCBlockEdge(uint32_t format)
{
    static constexpr int32_t kEdges[] = {5, 6, 8, 10, 12};
    // Both ranges run through the edges in the same order, so 49 and 67 give 5, and 53 and 71 give
    // 12.
    if (format >= 49 && format <= 53)
        return kEdges[format - 49];
    if (format >= 67 && format <= 71)
        return kEdges[format - 67];
    return 0;
}

int32_t FloorLog2(uint32_t value)
{
    // __builtin_clz is undefined for 0, so 0 is answered apart; its -1 turns into a count of 0
    // levels once a caller adds 1.
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

// Base-2 logarithm of the value rounded up to a power of two; -1 for 0.
int32_t CeilLog2(int32_t value)
{
    if (value <= 0)
        return -1;
    // Counting the bits of value - 1 keeps exact powers in place: 128 gives 7 and 129 gives 8. For
    // 1 that difference is 0, which __builtin_clz cannot take.
    return value == 1 ? 0 : 32 - __builtin_clz(uint32_t(value - 1));
}

// The sRGB curve below 1 and a plain 2.2 power above it, so intensities over 1 keep growing: 2
// gives about 4.59, the same as kDoubleLDRLinear.
float ToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

constexpr float kRGBMRangeLinear = 34.493244f; // 5^2.2
constexpr float kDoubleLDRLinear = 4.5947938f; // 2^2.2
}

namespace
{
// One level's bytes in 64 bits, so that no side and format overflows them.
uint64_t LevelBytes(int32_t w, int32_t h, uint32_t format)
{
    if (w <= 0 || h <= 0)
        return 0;
    // Partial blocks count as whole ones: 5 texels take (5 + 3) / 4 = 2 blocks, and a 1 x 1 level
    // still takes one.
    const uint64_t bx = (uint64_t(w) + 3) / 4, by = (uint64_t(h) + 3) / 4;
    switch (format)
    {
        case 10:
        case 26:
        case 34:
        case 41:
        case 42:
        case 45:
        case 46: return bx * by * 8;
        case 11:
        case 12:
        case 24:
        case 25:
        case 27:
        case 43:
        case 44:
        case 47:
        case 48:
        case 66: return bx * by * 16;
        case 30:
        // These levels never count as smaller than 16 x 8. A block is 8 texels wide and 8 bytes
        // long, so the rounded width is also the bytes of a block row: 1 x 1 gives 16 * 2 = 32.
        case 31: return ((uint64_t(std::max(w, 16)) + 7) & ~uint64_t(7)) * ((uint64_t(std::max(h, 8)) + 3) / 4);
        case 32:
        // Here the smallest level is 8 x 8, which is 2 * 2 blocks of 8 bytes, again 32.
        case 33: return ((uint64_t(std::max(w, 8)) + 3) / 4) * ((uint64_t(std::max(h, 8)) + 3) / 4) * 8;
        case 21: return uint64_t(w) * uint64_t(h) * 2;
        default: break;
    }
    if (const int32_t n = LargeASTCBlockEdge(format))
        return ((uint64_t(w) + uint64_t(n) - 1) / uint64_t(n)) * ((uint64_t(h) + uint64_t(n) - 1) / uint64_t(n)) * 16;
    return uint64_t(h) * GetRowBytesFromWidthAndFormat(w, format);
}
}

int32_t CalculateImageSize(int32_t w, int32_t h, uint32_t format)
{
    return static_cast<int32_t>(LevelBytes(w, h, format));
}

uint64_t CalculateMipChainBytes(int32_t w, int32_t h, uint32_t format, int32_t levelCount)
{
    if (w == 0 || h == 0)
        return 0;
    // A stored level count may exceed the levels the size has (and shift by 32 or more): none of
    // the levels past the 1 x 1 one exists.
    const int32_t levels = std::min(levelCount, CalculateMipMapCount3D(w, h, 1));
    uint64_t bytes = 0;
    // Each side stops at 1 on its own, so 16 x 4 goes on as 8 x 2, 4 x 1, 2 x 1 and 1 x 1. A level
    // count of 0 or less adds nothing.
    for (int32_t i = 0; i < levels; ++i)
        bytes += LevelBytes(std::max(w >> i, 1), std::max(h >> i, 1), format);
    return bytes;
}

int32_t CalculateMipMapOffset(int32_t w, int32_t h, uint32_t format, int32_t level)
{
    return static_cast<int32_t>(CalculateMipChainBytes(w, h, format, level));
}

int32_t CalculateMipMapOffsetForLevel(int32_t w, int32_t h, uint32_t format, int32_t level)
{
    return CalculateMipMapOffset(w, h, format, level);
}

int32_t CalculateImageMipMapSize(int32_t w, int32_t h, uint32_t format)
{
    // The larger side sets the count: 4 x 4 gives 2 + 1 = 3 levels.
    const int32_t levels = std::max(FloorLog2(uint32_t(std::max(std::max(w, h), 0))) + 1, 1);
    return CalculateMipMapOffset(w, h, format, levels);
}

int32_t CalculateMipMapCount3D(int32_t w, int32_t h, int32_t d)
{
    const uint32_t largest = std::max(std::max(uint32_t(w), uint32_t(h)), uint32_t(d));
    return FloorLog2(largest) + 1;
}

int32_t GetTextureFormatBlockSize(uint32_t format)
{
    const int32_t n = LargeASTCBlockEdge(format);
    return n != 0 ? n : 4;
}

uint32_t GetUncompressedBytesPerPixel(uint32_t f)
{
    // Block-compressed, Crunch and retired numbers have no per-texel size; R8G8 (62) and R8 (63),
    // uncompressed, keep theirs.
    if ((f >= 10 && f <= 12) || (f >= 24 && f <= 34) || (f >= 41 && f <= 53) || f == 61 || (f >= 64 && f <= 67))
        return 0;
    return GetBytesFromTextureFormat(f);
}

int32_t GetMipLevelsToSkipForSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight)
{
    // The side that needs more halvings decides, and the 0 keeps smaller textures from a negative
    // result. For 300 x 40 into 128 x 64 the width needs 9 - 7 = 2 and the height 6 - 6 = 0, so 2
    // levels go.
    return std::max({0, CeilLog2(width) - CeilLog2(maxWidth), CeilLog2(height) - CeilLog2(maxHeight)});
}

bool IsMipMapAllowedForSize(bool nonPowerOfTwo)
{
    return !nonPowerOfTwo || GetGraphicsCaps().npotLevel == 2;
}

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
        case 2:
        case 5:
        case 9: return linear ? Vector4f(kRGBMRangeLinear, 2.2f, 0, 1) : Vector4f(5, 1, 0, 1);
        case 1:
        case 7: return linear ? Vector4f(kDoubleLDRLinear, 1, 0, 0) : Vector4f(2, 1, 0, 0);
        case 4: return Vector4f(2, 1, -1, 0);
        default: return Vector4f(1, 1, 0, 0);
    }
}

Vector4f GetTextureDecodeValuesScaled(int32_t usageMode, bool decodeLinear, int32_t colorSpace, float intensity)
{
    // colorSpace decides whether e is linearised, while decodeLinear separately picks the form of
    // the encoded modes; modes 2, 5 and 9 use e only when decodeLinear is false.
    const float e = colorSpace == 1 ? ToLinear(intensity) : intensity;
    switch (usageMode)
    {
        case 0: return Vector4f(e, 1, 0, 0);
        case 1:
        case 7: return Vector4f(decodeLinear ? ToLinear(2 * intensity) : 2 * intensity, 1, 0, 0);
        case 2:
        case 5:
        case 9: return decodeLinear ? Vector4f(ToLinear(intensity) * kRGBMRangeLinear, 2.2f, 0, 1) : Vector4f(5 * e, 1, 0, 1);
        case 4: return Vector4f(2, 1, -1, 0);
        default: return Vector4f(1, 1, 0, 0);
    }
}

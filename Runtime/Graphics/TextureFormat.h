#pragma once
// The texture-asset format enumeration (values 0 to 71, internal 1000 to 1002): its GraphicsFormat
// equivalents, bytes per pixel and the constant classification queries texture code asks before
// touching pixels.
#include <cstdint>
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Math/ColorSpace.h"

enum TextureFormat : uint32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatRGBA32 = 4,  // "RGBA32" in messages
    kTexFormatBGRA32 = 14, // "BGRA32" in messages
    kTexFormatCount = 72,
    // Internal formats outside the enumeration's range.
    kTexFormatInternal4Bytes = 1000,
    kTexFormatInternal1Byte = 1001,
    kTexFormatInternal2Bytes = 1002,
};

// The GraphicsFormat of a texture format: the sRGB member when sRGB is asked in the linear colour
// space and one exists, else the linear member; None for a value outside 0 to 71. The two-argument
// form asks the installed colour-space query (the player settings'); without one the colour space
// is uninitialised.
uint32_t GetGraphicsFormat(uint32_t textureFormat, bool sRGB, ColorSpace activeColorSpace);
uint32_t GetGraphicsFormat(uint32_t textureFormat, bool sRGB);

// The active colour space, answered by the player settings, which sit above this library.
typedef ColorSpace (*ActiveColorSpaceQuery)();
void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query);
// The installed query's answer; uninitialised without one.
ColorSpace GetQueriedActiveColorSpace();

// Bytes per pixel; 0 for block-compressed and unknown formats.
uint32_t GetBytesFromTextureFormat(uint32_t textureFormat);
uint32_t GetRowBytesFromWidthAndFormat(int32_t width, uint32_t textureFormat);

bool IsValidTextureFormat(uint32_t textureFormat);
// 4 for formats stored in 4 x 4 blocks whose sizes round to whole blocks, else 1.
uint32_t GetTextureFormatSizeAlignment(uint32_t textureFormat);
// The smallest width or height a stored mip level has.
uint32_t GetTextureFormatMinimumSize(uint32_t textureFormat);
bool IsHighRangeTextureFormat(uint32_t textureFormat);
bool IsHalfTextureFormat(uint32_t textureFormat);
bool IsFloatTextureFormat(uint32_t textureFormat);
bool HasAlphaTextureFormat(uint32_t textureFormat);
// The Crunch formats (28, 29, 64, 65).
bool IsCrunchTextureFormat(uint32_t textureFormat);
// The format a Crunch format decompresses to; other values unchanged.
uint32_t GetUncrunchedTextureFormat(uint32_t textureFormat);
// 54 to 59 give 48 to 53; other values unchanged.
uint32_t GetCanonicalASTCTextureFormat(uint32_t textureFormat);
// True for the block-compressed texture formats (10 to 12, 24 to 34, 41 to 53, 64 to 71).
bool IsAnyCompressedTextureFormat(int32_t textureFormat);

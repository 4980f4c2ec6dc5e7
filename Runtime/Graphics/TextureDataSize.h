#pragma once
// Texture data sizes for every TextureFormat: one level, mip offsets and chains, mip counts, the
// block edge of block-aligned regions, bytes per texel of uncompressed formats, the mip levels to
// drop to fit a maximum size, and the decode values shaders use to expand encoded textures.
#include <cstdint>
#include "Runtime/Math/Vector4.h"

int32_t CalculateImageSize(int32_t width, int32_t height, uint32_t format);
int32_t CalculateMipMapOffset(int32_t width, int32_t height, uint32_t format, int32_t level);
// The bytes of an image's first levels (the offset of level levelCount) in 64 bits: what a size,
// format and level count ask an image's pixels to hold, for any side of the texture range.
uint64_t CalculateMipChainBytes(int32_t width, int32_t height, uint32_t format, int32_t levelCount);
// The second entry point of the level offsets: the same as CalculateMipMapOffset.
int32_t CalculateMipMapOffsetForLevel(int32_t width, int32_t height, uint32_t format, int32_t level);
int32_t CalculateImageMipMapSize(int32_t width, int32_t height, uint32_t format);
int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth);
int32_t GetTextureFormatBlockSize(uint32_t format);
uint32_t GetUncompressedBytesPerPixel(uint32_t format);
int32_t GetMipLevelsToSkipForSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight);
bool IsMipMapAllowedForSize(bool nonPowerOfTwo);

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear);
Vector4f GetTextureDecodeValuesScaled(int32_t usageMode, bool decodeLinear, int32_t colorSpace, float intensity);

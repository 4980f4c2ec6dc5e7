#pragma once
// The texture code's upload limits: how many of the largest mip levels to leave out (the quality
// limit and the device's maximum texture size), the bytes those levels occupy, and the
// uncompressed format an unsupported HDR block format decompresses into.
#include <cstdint>

// The number of top mip levels to skip: the request, lowered until the first kept level is at
// least 8 x 8 (and by one more when reduceByOne is set), then raised until that level fits the
// caps' maximum texture size; never more than mipCount - 1.
int32_t ComputeMipsToSkip(int32_t requestedSkip, int32_t mipCount, int32_t width, int32_t height, bool reduceByOne);
// Skips those levels of a texture format's chain: byteOffset grows by their sizes, width and
// height become the first kept level's; true when that level fits the maximum texture size.
bool SkipMipsForUpload(int32_t requestedSkip, uint32_t textureFormat, int32_t mipCount, uint64_t& byteOffset, int32_t& width, int32_t& height,
                       int32_t& outSkipped, bool reduceByOne);
// The texture format an unsupported HDR block-compressed format decompresses into.
uint32_t GetDecompressedTextureFormat(uint32_t textureFormat);

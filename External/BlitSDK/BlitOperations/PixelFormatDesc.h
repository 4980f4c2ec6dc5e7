#pragma once
// The blit library's description of a pixel format: its class (integer, 32-bit float or half
// channels), bytes per pixel, per-channel bit counts and shifts, and the luminance, alpha, red,
// green and blue masks. Formats without a record of their own are described as Alpha8.
#include <cstdint>

struct PixelFormatDesc
{
    // Word 0: bit 0 integer, bit 1 float, bit 2 half, bits 3-7 bytes per pixel, bits 8-12 luminance
    // bits, 13-17 alpha bits, 18-22 red bits, 23-27 green bits. Word 1: bits 0-4 blue bits, then
    // the luminance, alpha, red, green and blue shifts, five bits each from bit 5.
    uint32_t word0;
    uint32_t word1;
    uint32_t luminanceMask;
    uint32_t alphaMask;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;

    bool IsInteger() const { return (word0 & 1u) != 0; }
    bool IsFloat() const { return (word0 & 2u) != 0; }
    bool IsHalf() const { return (word0 & 4u) != 0; }
    uint32_t BytesPerPixel() const { return (word0 >> 3) & 0x1Fu; }
};

const PixelFormatDesc& GetPixelFormatDesc(uint32_t textureFormat);

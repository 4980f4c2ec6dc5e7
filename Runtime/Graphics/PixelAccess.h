#pragma once
// Reading and writing texels of a level's raw bytes (pixel pointer, width, height, TextureFormat):
// one texel at a byte address in 8-bit or float colour, single texels with wrapping, bilinear
// samples, rectangles read and written, block-compressed levels decoded only where read.
#include <cstdint>
#include "Runtime/Math/Color.h"

void SetPixel32ToFormat(uint8_t* destination, const ColorRGBA32& color, uint32_t format);
void SetPixelFloatToFormat(uint8_t* destination, const ColorRGBAf& color, uint32_t format);
ColorRGBA32 GetPixel32FromFormat(const uint8_t* source, uint32_t format);
ColorRGBAf GetPixelFloatFromFormat(const uint8_t* source, uint32_t format);

ColorRGBAf GetImagePixel(const uint8_t* data, int32_t width, int32_t height, uint32_t format, bool clampU, bool clampV, int32_t x, int32_t y);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int32_t width, int32_t height, uint32_t format, bool clampU, bool clampV, float u, float v);
bool GetImagePixels(const uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth,
                    int32_t blockHeight, ColorRGBAf* colors);
bool GetImagePixels32(const uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth,
                      int32_t blockHeight, ColorRGBA32* colors);
bool SetImagePixels(uint8_t* data, int32_t width, int32_t height, uint32_t format, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                    int32_t arraySize, const ColorRGBAf* colors);

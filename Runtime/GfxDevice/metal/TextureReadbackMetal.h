#pragma once
// Reading rendered pixels back from the Metal device: the texture format the CPU gets a Metal
// pixel format's pixels in, and the read of a render surface's rectangle that ends the pass,
// submits the frame and waits for the GPU (GfxDeviceMetalBase's ReadbackImage, ReadPixels and
// GrabIntoRenderTexture are built on it).
#include <cstdint>

// The TextureFormat a Metal pixel format's pixels are read in: 8-bit alpha, red, red-green and
// RGBA formats, 16-bit and float formats keep their layout; any other format is read as BGRA32.
uint32_t GetTextureFormatForMetalPixelFormat(uint32_t metalFormat);

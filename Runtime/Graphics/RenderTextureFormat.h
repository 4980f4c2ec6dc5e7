#pragma once
// Colour and depth-stencil GraphicsFormats for render textures, from the legacy render-texture
// format numbers (0-28) and read/write modes, against the current device's capabilities.
#include <cstdint>
#include "Runtime/Math/ColorSpace.h"

// Read/write modes: 0 follows the active colour space, 1 linear, 2 sRGB.
enum RenderTextureReadWrite : int32_t
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2,
};

// Formats 7 and 9 are the device's default LDR and HDR colour formats; a format above 28 gives 0.
uint32_t RenderTextureFormatToGraphicsFormat(uint32_t renderTextureFormat, bool sRGB);
uint32_t GetRenderTextureGraphicsFormat(uint32_t renderTextureFormat, int32_t readWrite, ColorSpace activeColorSpace);
// The render-texture table's format, its sRGB member only when sRGB is asked in the active linear
// colour space (as for texture formats).
uint32_t GetGraphicsFormatFromRenderTextureFormat(uint32_t renderTextureFormat, bool sRGB);
// Kind 0 is no depth buffer; kind 2 tries 92 then 94, other kinds 90, 92, 94; 0 when the device
// renders to none of them.
uint32_t GetDepthStencilGraphicsFormat(int32_t depthKind);

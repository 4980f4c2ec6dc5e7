#pragma once
// A render surface of the Metal device: the device layer's head, then the Metal textures that
// back it.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLTexture;

// Metal surface flag bit 2: the surface is memoryless.
constexpr uint32_t kMetalSurfaceFlagMemoryless = 1u << 2;

struct RenderSurfaceMetal : RenderSurfaceBase
{
    // Strong references, or nil.
    MTLTexture* texture = nullptr;
    MTLTexture* resolveTexture = nullptr;
    uint8_t neverRendered = 0;
    uint32_t metalFlags = 0;
    // Depth surfaces: their stencil textures (strong), the stencil's never-rendered mark and the
    // depth format; colour surfaces: their colour format.
    MTLTexture* stencilTexture = nullptr;
    MTLTexture* stencilResolveTexture = nullptr;
    uint8_t stencilNeverRendered = 0;
    uint32_t surfaceFormat = 0;
};

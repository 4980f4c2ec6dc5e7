#pragma once
// A render surface of the Metal device: the device layer's head, then the Metal textures that
// back it, and the operations that describe, create, label, re-create (dynamic resolution) and
// release those textures; also the shell's display surfaces as render surfaces.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"

class GfxDevice;
class MTLDevice;
class MTLTexture;

// Metal surface flag bit 2: the surface is memoryless.
constexpr uint32_t kMetalSurfaceFlagMemoryless = 1u << 2;

// Creation flags of a render surface read by the Metal device.
constexpr uint32_t kMetalSurfaceKeepSRGB = 1u << 2;
constexpr uint32_t kMetalSurfaceRandomWrite = 1u << 4;
// The surface has no textures of its own (also set when the platform creation failed).
constexpr uint32_t kMetalSurfaceNoOwnTextures = 1u << 6;
constexpr uint32_t kMetalSurfaceAutoMipmaps = 1u << 7;
constexpr uint32_t kMetalSurfaceDynamicallyScalable = 1u << 8;
constexpr uint32_t kMetalSurfaceSharedWithVR = 1u << 10;
// Memoryless: a multisampled surface's content lives in its resolve texture, so it resolves by
// reference.
constexpr uint32_t kMetalSurfaceMemoryless = 1u << 13;
// No depth resolve; for colour surfaces, the resolve texture is not a resolve target.
constexpr uint32_t kMetalSurfaceNoResolveTarget = 1u << 14;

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
    // Depth surfaces: the Metal pixel format of the depth format.
    uint32_t depthPixelFormat = 0;
    // A colour surface that stands for a display's back buffer: the shell's display record, whose
    // drawable texture replaces the surface's texture when a pass first renders into it in a frame
    // (the link goes once asked); null otherwise.
    void* displaySurface = nullptr;
};

// Clamps the sample count to 1..4 (4 when the device refuses the clamped count), in the surface and
// its redirect target.
void ValidateSurfaceSampleCount(MTLDevice* device, RenderSurfaceMetal& surface);
// The textures of a colour surface of the graphics format (an sRGB format is made linear unless the
// keep-sRGB flag is set) at the size (0: the surface's).
void CreateColorSurfaceTextures(MTLDevice* device, RenderSurfaceMetal& surface, uint32_t format, int32_t width, int32_t height);
// The textures of a depth surface of the depth format (0 none, 1 depth, 2 depth and stencil).
void CreateDepthSurfaceTextures(MTLDevice* device, RenderSurfaceMetal& surface, uint32_t depthFormat, int32_t width, int32_t height);
// A memoryless depth surface's single-sample backing texture, which carries its depth content.
void CreateDepthBackingTexture(MTLDevice* device, RenderSurfaceMetal& surface, uint32_t depthFormat);
void ReleaseSurfaceTextures(RenderSurfaceMetal& surface);
// Also destroys the texture registered under the surface's ID.
void DestroySurfaceTextures(GfxDevice& device, RenderSurfaceMetal& surface);
bool HasNoOwnTextures(const RenderSurfaceBase* surface);
// The main texture's pixel format; 0 for no surface or one without own textures.
uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface);
// Clears the Metal flags of the multisampled targets of current that new does not keep at the same
// place (of all of them when forced).
void ResetMemorylessFlags(const GfxRenderTargetSetup& current, const GfxRenderTargetSetup& next, bool force);
// Labels a texture "name" (" MSAA" appended when multisampled) and its resolve texture with that
// label followed by " resolved".
void LabelSurfaceTexture(MTLTexture* texture, MTLTexture* resolveTexture, const char* name);

// What the shell knows of a display surface.
struct DisplaySurfaceDesc
{
    int32_t width = 0, height = 0, depth = 1, samples = 1;
    bool backBuffer = false;
};
// The shell's drawable-backed texture under the surface's ID (a new ID when it has none); the ID.
TextureID RegisterSurfaceTexture(GfxDevice& device, RenderSurfaceMetal* surface, MTLTexture* texture);
// Makes (when null) or refreshes a render surface for one of the shell's display surfaces.
RenderSurfaceMetal* SetupDisplaySurface(GfxDevice& device, RenderSurfaceMetal* surface, bool isColor, int32_t dimension, TextureID texture,
                                        uint32_t flags, const DisplaySurfaceDesc& desc);

#pragma once
// The Metal rendering surfaces of a display: the layer and its drawable, the drawable proxies the
// engine renders into until it first touches the back buffer, the separate and multisampled
// targets and the depth-stencil texture. The drawable is taken as late as possible: a frame that
// never renders into the back buffer takes none and presents nothing.
#include <cstdint>
#include "PlatformDependent/rEvoveZovize/DisplaySurfaces.h"

class CAMetalLayer;
class CAMetalDrawable;
class MTLDevice;
class MTLCommandQueue;
class MTLCommandBuffer;
class MTLTexture;

struct VuzadDisplaySurfaceMTL : VuzadDisplaySurfaceBase
{
    CAMetalLayer* layer = nullptr;
    MTLDevice* device = nullptr;
    MTLCommandQueue* commandQueue = nullptr;
    MTLCommandQueue* drawableCommandQueue = nullptr;
    MTLCommandBuffer* presentCommandBuffer = nullptr;
    CAMetalDrawable* drawable = nullptr;
    MTLTexture* drawableProxyRT[2] = {nullptr, nullptr};
    int32_t reserved0 = 0, reserved1 = 0;
    // The back buffer now: the first proxy, or the drawable's texture once taken.
    MTLTexture* systemColorRB = nullptr;
    MTLTexture* targetColorRT = nullptr;
    MTLTexture* targetAAColorRT = nullptr;
    MTLTexture* depthRB = nullptr;
    MTLTexture* stencilRB = nullptr;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
    int32_t framebufferOnly = 0;
};

// Graphics start on Metal: multisampled surfaces are available from here on.
void InitRenderingMTL();
bool IsMultisamplingSupportedMTL();
// Tests: back to the state before InitRenderingMTL.
void ResetRenderingMTL();
// Wide colour for the surfaces: the device can show it and the main screen's gamut is P3.
bool ShellDeviceHasWideColorMTL();

// The layer's and the targets' pixel format: the 10-bit extended-range formats with wide gamut on
// a device that shows it, else BGRA8; the sRGB variant with isSRGB.
uint32_t ColorFormatForSurfaceMTL(const VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor);
// The layer set up with the format and two drawable proxies of system size.
void CreateSystemBuffersMTL(VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor);
void DestroySystemBuffersMTL(VuzadDisplaySurfaceMTL& surface);
// The separate target (when the target size differs from the system size) and the multisampled
// target (more than one sample: the device's count, or 4 when it does not support it).
void CreateTargetBuffersMTL(VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor);
void DestroyTargetBuffersMTL(VuzadDisplaySurfaceMTL& surface);
// The depth-stencil texture (Depth32Float_Stencil8), multisampled as the target, memoryless when
// asked; none with noDepthStencil.
void CreateDepthBufferMTL(VuzadDisplaySurfaceMTL& surface);
void DestroyDepthBufferMTL(VuzadDisplaySurfaceMTL& surface);
// The sample count a texture gets: the requested one, or 4 when the device does not support it.
uint32_t SupportedSampleCountMTL(MTLDevice* device, int32_t requested);

// A frame starts on the first proxy.
void StartFrameRenderingMTL(VuzadDisplaySurfaceMTL& surface);
// The drawable's texture, taken on the first call of a frame; nil when the layer has none (the
// engine keeps rendering into the proxy).
MTLTexture* AcquireDrawableMTL(VuzadDisplaySurfaceMTL* surface);
// Presents the frame's drawable on the command buffer (paced to the frame rate from OS 10.3);
// nothing without a drawable.
void PresentMTL(VuzadDisplaySurfaceMTL& surface, MTLCommandBuffer* commandBuffer, int32_t osVersion, int32_t targetFrameRate);
// A further display presents on its own command buffer, committed at the frame's end.
void PresentFurtherDisplayMTL(VuzadDisplaySurfaceMTL& surface);
void EndFrameRenderingMTL(VuzadDisplaySurfaceMTL& surface);

/*
 * Wraps a display's Metal textures in the render surfaces the engine draws to, and keeps the
 * pointers to them in the display's record. Creation reads the textures from that record, so they
 * must exist first, and it tears down the previous set before building a new one. At the start of
 * a frame the surfaces that stand for the back buffer are pointed at the record's current system
 * colour texture without being rebuilt. Teardown goes through the graphics device, which therefore
 * has to outlive the surfaces.
 */
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesMetal.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

namespace
{
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

DisplaySurfaceDesc Describe(uint32_t width, uint32_t height, int32_t samples, bool backBuffer)
{
    DisplaySurfaceDesc desc;
    desc.width = int32_t(width);
    desc.height = int32_t(height);
    desc.samples = samples;
    desc.backBuffer = backBuffer;
    return desc;
}

// Points a colour surface at a texture (and its resolve texture), linked to the display or not.
void Point(RenderSurfaceMetal& s, MTLTexture* texture, MTLTexture* resolve, VuzadDisplaySurfaceMTL* display)
{
    MTLAssign(s.texture, texture);
    MTLAssign(s.resolveTexture, resolve);
    s.displaySurface = display;
}

RenderSurfaceMetal* ColorSurface(GfxDevice& device, const DisplaySurfaceDesc& desc, uint32_t format, MTLTexture* texture, MTLTexture* resolve,
                                 VuzadDisplaySurfaceMTL* display)
{
    RenderSurfaceMetal* s = SetupDisplaySurface(device, nullptr, true, 2, TextureID(), 0, desc);
    if (s == nullptr)
        return nullptr;
    // The format is written here because SetupDisplaySurface is not given one.
    s->surfaceFormat = format;
    Point(*s, texture, resolve, display);
    return s;
}

RenderSurfaceMetal* DepthSurface(GfxDevice& device, const DisplaySurfaceDesc& desc, MTLTexture* depth, MTLTexture* stencil)
{
    // Without a depth texture the surface is still made, flagged as having no textures of its own,
    // so a pass can name a depth surface beside the colour one.
    RenderSurfaceMetal* s = SetupDisplaySurface(device, nullptr, false, 2, TextureID(), depth != nullptr ? 0 : kMetalSurfaceNoOwnTextures, desc);
    if (s == nullptr || depth == nullptr)
        return s;
    MTLAssign(s->texture, depth);
    MTLAssign(s->stencilTexture, stencil);
    return s;
}

void Destroy(GfxDevice& device, RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    // Back-buffer surfaces are not destroyed through the device layer: their records go here.
    device.DestroyRenderSurfacePlatform(surface);
    device.DeallocRenderSurface(surface);
    // The parameter refers to the record's own field, so clearing it turns a second destroy into a
    // no-op.
    surface = nullptr;
}
}

void CreateEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface, GfxDevice& device)
{
    DestroyEngineSurfacesMTL(surface, device);
    const DisplaySurfaceDesc target = Describe(surface.targetWidth, surface.targetHeight, surface.surfaceSamples, false);
    const DisplaySurfaceDesc system = Describe(surface.systemWidth, surface.systemHeight, 1, true);
    surface.systemColorRB = surface.drawableProxyRT[0];
    // With a multisampled texture the engine draws into it and resolves into the target texture;
    // with a target texture alone it draws there directly. With neither it draws into the back
    // buffer, described by the system size and one sample whatever surfaceSamples says.
    if (surface.targetAAColorRT != nullptr)
        surface.engineColorSurface = ColorSurface(device, target, surface.colorFormat, surface.targetAAColorRT, surface.targetColorRT, nullptr);
    else if (surface.targetColorRT != nullptr)
        surface.engineColorSurface = ColorSurface(device, target, surface.colorFormat, surface.targetColorRT, nullptr, nullptr);
    else
        surface.engineColorSurface = ColorSurface(device, system, surface.colorFormat, surface.systemColorRB, nullptr, &surface);
    surface.engineDepthSurface = DepthSurface(device, target, surface.depthRB, surface.stencilRB);
    surface.systemColorBuffer = ColorSurface(device, system, surface.colorFormat, surface.systemColorRB, nullptr, &surface);
    surface.systemDepthBuffer = DepthSurface(device, system, nullptr, nullptr);
}

void DestroyEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface, GfxDevice& device)
{
    Destroy(device, surface.engineColorSurface);
    Destroy(device, surface.engineDepthSurface);
    Destroy(device, surface.systemColorBuffer);
    Destroy(device, surface.systemDepthBuffer);
}

void RepointEngineSurfacesMTL(VuzadDisplaySurfaceMTL& surface)
{
    if (surface.systemColorBuffer != nullptr)
        Point(*AsMetal(surface.systemColorBuffer), surface.systemColorRB, nullptr, &surface);
    // A display with its own target texture keeps its colour surface as it is, since that surface
    // does not stand for the back buffer.
    if (surface.targetColorRT == nullptr && surface.engineColorSurface != nullptr)
    {
        if (surface.targetAAColorRT != nullptr)
            Point(*AsMetal(surface.engineColorSurface), surface.targetAAColorRT, surface.systemColorRB, &surface);
        else
            Point(*AsMetal(surface.engineColorSurface), surface.systemColorRB, nullptr, &surface);
    }
}

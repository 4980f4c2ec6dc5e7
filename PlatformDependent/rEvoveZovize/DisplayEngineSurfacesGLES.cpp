/*
 * Wraps the GL names held in a display's record as engine render surfaces and binds a pair of them
 * as the device's back buffer. BindMainDisplayBackBufferGLES runs the whole path: it rebuilds the
 * main display's surfaces, gets the back-buffer ID and hands both to EngineSetBackBufferGLES.
 * Storage is shared through reference counts, so the back buffer has to let go of a surface's
 * storage before that surface is destroyed. Functions that take context ownership do so before
 * switching to the main graphics context, and the scopes undo this in reverse order.
 */
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesGLES.h"
#include <GLES3/gl3.h>
#include <algorithm>
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"

namespace
{
GfxDeviceGLES* s_Device = nullptr;
// The device that made s_BackBufferID. It is only compared, never dereferenced, and tells whether
// the stored ID is still valid for the device in hand.
GfxDeviceGLES* s_BackBufferIDDevice = nullptr;
uint32_t s_BackBufferID = 0;

RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// The display keeps a reference on storage it owns: the device's release then only drops its own.
RenderSurfaceBase* KeepDisplayReference(RenderSurfaceGLES* surface)
{
    // A surface without a shared count has nothing to hold, so it passes through unchanged, as
    // does null.
    if (surface != nullptr && surface->sharedCount != nullptr)
        surface->sharedCount->fetch_add(1);
    return surface;
}

RenderSurfaceBase* ColorSurface(GfxDeviceGLES& device, GLuint texture, GLuint renderbuffer, uint32_t width, uint32_t height, int32_t samples)
{
    // Callers pass either a texture or a renderbuffer and zero for the other. Only a texture needs
    // an engine ID, and texture ID 0 marks a surface backed by a renderbuffer.
    const uint32_t textureID = texture != 0 ? RegisterExternalSurfaceTexture(device, nullptr, texture) : 0;
    return KeepDisplayReference(CreateExternalSurfaceGLES(
        device, nullptr, true, 2, textureID, renderbuffer, kColorFormatRGBA8, 0, int32_t(width), int32_t(height), 1, samples, false));
}

RenderSurfaceBase* DepthSurface(GfxDeviceGLES& device, GLuint renderbuffer, uint32_t format, uint32_t width, uint32_t height, int32_t samples)
{
    // No display reference is taken on a placeholder. DestroySurface relies on this when it leaves
    // a placeholder's count alone.
    if (renderbuffer == 0)
        return CreatePlaceholderSurfaceGLES(device, false, int32_t(width), int32_t(height), false);
    return KeepDisplayReference(
        CreateExternalSurfaceGLES(device, nullptr, false, 2, 0, renderbuffer, format, 0, int32_t(width), int32_t(height), 1, samples, false));
}

bool SharesStorage(const RenderSurfaceGLES* record, const RenderSurfaceBase* surface)
{
    // Surfaces are matched by the address of their count, since the back buffer's records are
    // copies and their own addresses differ. Missing counts never match, so two surfaces without
    // one are not taken for the same storage. The const_cast only serves AsGLES; nothing is
    // written.
    return record != nullptr && surface != nullptr && record->sharedCount != nullptr &&
           record->sharedCount == AsGLES(const_cast<RenderSurfaceBase*>(surface))->sharedCount;
}

void DestroySurface(GfxDeviceGLES& device, RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceGLES* gles = AsGLES(surface);
    // A placeholder's storage is the device's; for the others the display's reference is the last.
    std::atomic<int32_t>* kept = IsPlaceholderSurface(gles) ? nullptr : gles->sharedCount;
    // The count's address was read beforehand because the surface is gone after this call. The
    // count itself is freed only afterwards, as the device's release still has to decrement it.
    RenderSurfaceHandle handle{surface};
    device.DestroyRenderSurface(handle);
    if (kept != nullptr)
        VZ_DELETE(kept, kMemGfxDevice);
    // The caller's pointer is cleared through the reference, which makes a second destroy of the
    // same record do nothing.
    surface = nullptr;
}

void RegisterBackBuffer(uint32_t backBufferID, const RenderSurfaceGLES& color)
{
    // An ID above kMaxID skips the lookup and goes to Adopt, where the range error is reported.
    // With a maximum of 1048575, ID 1048576 leaves no record and the function returns without
    // storing a size.
    GLESTexture* record = backBufferID <= GfxResourceIDMap::kMaxID ? TextureIdMapGLES::Get(backBufferID) : nullptr;
    if (record == nullptr)
        record = TextureIdMapGLES::Adopt(backBufferID, 0, GL_TEXTURE_2D);
    if (record == nullptr)
        return;
    // Written on every call, for found records as well as new ones, so the registered size follows
    // a back buffer that was rebuilt at another size.
    record->graphicsFormat = int32_t(color.graphicsFormat);
    record->width = color.width;
    record->height = color.height;
    record->depth = 1;
    record->mipCount = 1;
}

// Takes no context ownership itself: DestroyEngineSurfacesGLES takes it before calling, while
// ReleaseDisplayEngineSurfacesGLES calls straight in.
void DestroyEngineSurfaces(VuzadDisplaySurfaceGLES& surface, GfxDeviceGLES& device)
{
    ContextSwitchGuardGLES guard(GetMainGraphicsContext());
    if (FrameBufferGLES* frameBuffer = device.GetFrameBuffer())
    {
        // One match is enough, whether on the back buffer's colour or its depth, because
        // ReleaseBackBuffer lets go of both. This must come before the destroys below, which free
        // the counts those records point to.
        for (RenderSurfaceBase* own : {surface.engineColorSurface, surface.engineDepthSurface, surface.systemColorBuffer})
            if (SharesStorage(frameBuffer->GetBackBufferColor(), own) || SharesStorage(frameBuffer->GetBackBufferDepth(), own))
            {
                // The back buffer's records hold references of their own on this storage.
                frameBuffer->ReleaseBackBuffer(device);
                break;
            }
    }
    DestroySurface(device, surface.engineColorSurface);
    DestroySurface(device, surface.systemColorBuffer);
    DestroySurface(device, surface.engineDepthSurface);
    DestroySurface(device, surface.systemDepthBuffer);
    DestroySurface(device, surface.resolvedColorSurface);
}
}

void SetShellGLESDevice(GfxDeviceGLES* device)
{
    s_Device = device;
}

GfxDeviceGLES* CurrentGLESDevice()
{
    return s_Device;
}

void CreateEngineSurfacesGLES(VuzadDisplaySurfaceGLES& surface, GfxDeviceGLES& device)
{
    // The pointers are overwritten below, so surfaces left from an earlier call would be lost if
    // they were not destroyed first.
    DestroyEngineSurfacesGLES(surface, device);
    const ScopedContextOwnership ownership;
    ContextSwitchGuardGLES guard(GetMainGraphicsContext());
    const uint32_t width = surface.targetWidth, height = surface.targetHeight;
    // At least 1 even if the record holds 0. Without a multisampled framebuffer the record's
    // sample count is ignored.
    const int32_t samples = surface.msaaFramebuffer != 0 ? std::max(1, surface.surfaceSamples) : 1;
    // With both extra framebuffers present, the engine draws into the multisampled renderbuffer,
    // resolvedColorSurface wraps the target texture and systemColorBuffer wraps the displayed
    // renderbuffer. With neither, the engine draws straight into the displayed renderbuffer and
    // the other three pointers stay null.
    if (surface.msaaFramebuffer != 0)
        surface.engineColorSurface = ColorSurface(device, 0, surface.msaaRenderbuffer, width, height, samples);
    else if (surface.targetFramebuffer != 0)
        surface.engineColorSurface = ColorSurface(device, surface.targetTexture, 0, width, height, 1);
    else
        surface.engineColorSurface = ColorSurface(device, 0, surface.systemColorRenderbuffer, width, height, 1);
    // Depth takes the colour surface's size and sample count, since GL requires the attachments of
    // one framebuffer to agree on samples.
    surface.engineDepthSurface = DepthSurface(device, surface.depthRenderbuffer, surface.depthFormat, width, height, samples);
    if (surface.msaaFramebuffer != 0 || surface.targetFramebuffer != 0)
    {
        surface.systemColorBuffer = ColorSurface(device, 0, surface.systemColorRenderbuffer, surface.systemWidth, surface.systemHeight, 1);
        // Renderbuffer 0 selects a placeholder, so the system colour buffer has a depth partner
        // when the pair is set as a render target.
        surface.systemDepthBuffer = DepthSurface(device, 0, 0, surface.systemWidth, surface.systemHeight, 1);
    }
    if (surface.msaaFramebuffer != 0 && surface.targetFramebuffer != 0)
        surface.resolvedColorSurface = ColorSurface(device, surface.targetTexture, 0, width, height, 1);
}

void DestroyEngineSurfacesGLES(VuzadDisplaySurfaceGLES& surface, GfxDeviceGLES& device)
{
    const ScopedContextOwnership ownership;
    DestroyEngineSurfaces(surface, device);
}

void EngineSetBackBufferGLES(GfxDeviceGLES& device, RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t backBufferID)
{
    // If the frame buffer or either surface is missing, the call returns before any state changes
    // and the previous back buffer stays bound.
    FrameBufferGLES* frameBuffer = device.GetFrameBuffer();
    if (frameBuffer == nullptr || color == nullptr || depth == nullptr)
        return;
    const ScopedContextOwnership ownership;
    ContextSwitchGuardGLES guard(GetMainGraphicsContext());
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhone())
        screen->SetBackBufferSize(color->width, color->height);
    RegisterBackBuffer(backBufferID, *AsGLES(color));
    // The back buffer's records are copies, each with its own reference on the storage. Bound
    // again, they keep theirs: releasing them would free the texture record the surface still uses.
    if (!SharesStorage(frameBuffer->GetBackBufferColor(), color) || !SharesStorage(frameBuffer->GetBackBufferDepth(), depth))
    {
        // A single differing surface leads here, so a kept colour surface with a new depth surface
        // still releases and replaces the pair.
        frameBuffer->ReleaseBackBuffer(device);
        AliasRenderSurfaceGLES(*AsGLES(color), 0);
        AliasRenderSurfaceGLES(*AsGLES(depth), 0);
    }
    // Runs for an unchanged pair too, so binding the same surfaces again still makes them the
    // active target.
    device.SetBackBufferColorDepthSurface(color, depth);
    frameBuffer->SetBackBufferPending(false);
}

uint32_t ShellBackBufferID(GfxDeviceGLES& device)
{
    // The ID is made once per device and then reused, so repeated binds update one record.
    if (s_BackBufferIDDevice != &device)
    {
        // The ID and its record go with the device that made it.
        s_BackBufferID = device.CreateTextureID().m_ID;
        device.RememberExternalTextureID(s_BackBufferID);
        s_BackBufferIDDevice = &device;
    }
    return s_BackBufferID;
}

bool BindMainDisplayBackBufferGLES(GfxDeviceGLES& device)
{
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    // The record is read as an OpenGL ES one only after its api is known not to be Metal.
    VuzadDisplaySurfaceGLES* surface =
        main != nullptr && main->GetSurface() != nullptr && main->GetSurface()->api != apiMetal ? main->GetSurfaceGLES() : nullptr;
    if (surface == nullptr || surface->systemFramebuffer == 0)
        return false;
    CreateEngineSurfacesGLES(*surface, device);
    EngineSetBackBufferGLES(device, surface->engineColorSurface, surface->engineDepthSurface, ShellBackBufferID(device));
    return true;
}

void ReleaseDisplayEngineSurfacesGLES(GfxDeviceGLES& device)
{
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EnumerateDisplays([&](DisplayConnection& connection) {
            if (connection.GetSurface()->api != apiMetal)
                DestroyEngineSurfaces(*connection.GetSurfaceGLES(), device);
        });
    // Forgetting the device matters because a later one could be allocated at the same address and
    // would otherwise inherit an ID it never made. The old number may stay, as it is replaced
    // before its next use.
    if (s_BackBufferIDDevice == &device)
        s_BackBufferIDDevice = nullptr;
}

void CaptureBackBufferGLES(ICaptureScreenshot& capture)
{
    // Held until the capture returns, so the module's reads also run in the main graphics context.
    // The frame may have ended on another target, which is why the back buffer is made current
    // before the capture. Without a device the capture is still performed.
    ContextSwitchGuardGLES guard(GetMainGraphicsContext());
    if (GfxDeviceGLES* device = CurrentGLESDevice())
        if (FrameBufferGLES* frameBuffer = device->GetFrameBuffer())
            frameBuffer->SetBackBufferPending(false);
    capture.PerformPendingCapture();
}

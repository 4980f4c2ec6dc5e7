#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include <atomic>
#include "Platform/AVFoundation/CoreMedia.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/CVTextureCache.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesMetal.h"

namespace
{
constexpr uint32_t kBGRA8Unorm = 80, kBGRA8UnormSRGB = 81, kBGR10XR = 554, kBGR10XRSRGB = 555, kDepth32FloatStencil8 = 260;
constexpr uint32_t kUsageShaderReadRenderTarget = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;

MTLTexture* NewTexture(MTLDevice* device, uint32_t format, uint32_t width, uint32_t height, uint32_t samples, uint32_t storage, const char* label)
{
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(format, width, height, false);
    descriptor->usage = kUsageShaderReadRenderTarget;
    descriptor->sampleCount = samples;
    descriptor->textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
    descriptor->storageMode = storage;
    MTLTexture* texture = device != nullptr ? device->newTextureWithDescriptor(descriptor) : nullptr;
    descriptor->release();
    if (texture != nullptr && label != nullptr)
        texture->setLabel(label);
    return texture;
}

std::atomic<bool> s_MultisamplingSupported{false};

void Drop(MTLTexture*& texture)
{
    MTLRelease(texture);
    texture = nullptr;
}
}

void InitRenderingMTL()
{
    s_MultisamplingSupported.store(true);
}

bool IsMultisamplingSupportedMTL()
{
    return s_MultisamplingSupported.load();
}

void ResetRenderingMTL()
{
    s_MultisamplingSupported.store(false);
}

bool ShellDeviceHasWideColorMTL()
{
    return GetGraphicsCaps().hasWideColor && DeviceInformation::HasWideColorDisplay();
}

uint32_t ColorFormatForSurfaceMTL(const VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor)
{
    if (surface.wideGamut != 0 && deviceHasWideColor)
        return surface.isSRGB != 0 ? kBGR10XRSRGB : kBGR10XR;
    return surface.isSRGB != 0 ? kBGRA8UnormSRGB : kBGRA8Unorm;
}

uint32_t SupportedSampleCountMTL(MTLDevice* device, int32_t requested)
{
    const uint32_t count = requested > 1 ? uint32_t(requested) : 1;
    return device != nullptr && device->supportsTextureSampleCount(count) ? count : 4;
}

void CreateSystemBuffersMTL(VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor)
{
    const uint32_t format = ColorFormatForSurfaceMTL(surface, deviceHasWideColor);
    if (surface.layer != nullptr)
    {
        surface.layer->setDevice(surface.device);
        surface.layer->setPixelFormat(format);
        surface.layer->setFramebufferOnly(surface.framebufferOnly != 0);
        surface.layer->setDrawableSize(surface.systemWidth, surface.systemHeight);
    }
    surface.colorFormat = format;
    for (MTLTexture*& proxy : surface.drawableProxyRT)
    {
        Drop(proxy);
        proxy = NewTexture(surface.device, format, surface.systemWidth, surface.systemHeight, 1, MTLStorageModeShared, "DrawableProxy");
    }
}

void DestroySystemBuffersMTL(VuzadDisplaySurfaceMTL& surface)
{
    for (MTLTexture*& proxy : surface.drawableProxyRT)
        Drop(proxy);
}

void CreateTargetBuffersMTL(VuzadDisplaySurfaceMTL& surface, bool deviceHasWideColor)
{
    DestroyTargetBuffersMTL(surface);
    const uint32_t format = ColorFormatForSurfaceMTL(surface, deviceHasWideColor);
    if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight || surface.usesVideoTextureCache != 0)
    {
        // A target the CPU can read: a pixel buffer's texture through the texture cache.
        if (surface.usesVideoTextureCache != 0)
            surface.cvTextureCache = CreateCVTextureCache();
        if (avf::Object* cache = static_cast<avf::Object*>(surface.cvTextureCache))
        {
            avf::PixelBuffer* buffer = nullptr;
            avf::Object* texture = CreateTargetTextureFromCVTextureCache(cache, int32_t(surface.targetWidth), int32_t(surface.targetHeight), &buffer);
            surface.cvTextureCacheTexture = texture;
            surface.cvPixelBuffer = buffer;
            surface.targetColorRT = MTLRetain(reinterpret_cast<MTLTexture*>(uintptr_t(TextureHandleFromCVTexture(texture))));
            if (surface.targetColorRT != nullptr)
                surface.targetColorRT->setLabel("targetColorRT");
        }
        if (surface.targetColorRT == nullptr)
            surface.targetColorRT =
                NewTexture(surface.device, format, surface.targetWidth, surface.targetHeight, 1, MTLStorageModeShared, "targetColorRT");
    }
    if (surface.surfaceSamples > 1)
    {
        surface.targetAAColorRT = NewTexture(surface.device,
                                             format,
                                             surface.targetWidth,
                                             surface.targetHeight,
                                             SupportedSampleCountMTL(surface.device, surface.surfaceSamples),
                                             MTLStorageModeShared,
                                             "targetAAColorRT");
        // The resolve texture.
        if (surface.targetColorRT == nullptr)
            surface.targetColorRT = NewTexture(surface.device, format, surface.targetWidth, surface.targetHeight, 1, MTLStorageModeShared, nullptr);
    }
}

void DestroyTargetBuffersMTL(VuzadDisplaySurfaceMTL& surface)
{
    Drop(surface.targetColorRT);
    Drop(surface.targetAAColorRT);
    avf::Release(static_cast<avf::Object*>(surface.cvTextureCacheTexture));
    avf::Release(static_cast<avf::PixelBuffer*>(surface.cvPixelBuffer));
    avf::Release(static_cast<avf::Object*>(surface.cvTextureCache));
    surface.cvTextureCacheTexture = nullptr;
    surface.cvPixelBuffer = nullptr;
    surface.cvTextureCache = nullptr;
}

void CreateDepthBufferMTL(VuzadDisplaySurfaceMTL& surface)
{
    DestroyDepthBufferMTL(surface);
    if (surface.noDepthStencil != 0)
        return;
    const uint32_t samples = surface.surfaceSamples > 1 ? SupportedSampleCountMTL(surface.device, surface.surfaceSamples) : 1;
    surface.depthRB = NewTexture(surface.device,
                                 kDepth32FloatStencil8,
                                 surface.targetWidth,
                                 surface.targetHeight,
                                 samples,
                                 surface.depthMemoryless != 0 ? MTLStorageModeMemoryless : MTLStorageModeShared,
                                 nullptr);
    surface.stencilRB = MTLRetain(surface.depthRB);
}

void DestroyDepthBufferMTL(VuzadDisplaySurfaceMTL& surface)
{
    Drop(surface.depthRB);
    Drop(surface.stencilRB);
}

void StartFrameRenderingMTL(VuzadDisplaySurfaceMTL& surface)
{
    MTLRelease(surface.drawable);
    surface.drawable = nullptr;
    surface.systemColorRB = surface.drawableProxyRT[0];
    RepointEngineSurfacesMTL(surface);
}

MTLTexture* AcquireDrawableMTL(VuzadDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->drawable == nullptr && surface->layer != nullptr)
        surface->drawable = surface->layer->nextDrawable();
    if (surface->drawable == nullptr)
        return nullptr;
    surface->systemColorRB = surface->drawable->texture();
    return surface->systemColorRB;
}

void PresentMTL(VuzadDisplaySurfaceMTL& surface, MTLCommandBuffer* commandBuffer, int32_t osVersion, int32_t targetFrameRate)
{
    if (surface.drawable == nullptr || commandBuffer == nullptr)
        return;
    if (osVersion >= 100300)
    {
        const int32_t rate = targetFrameRate > 0 ? targetFrameRate : 30;
        commandBuffer->presentDrawableAfterMinimumDuration(surface.drawable, 1.0 / rate);
    }
    else
        commandBuffer->presentDrawable(surface.drawable);
}

void PresentFurtherDisplayMTL(VuzadDisplaySurfaceMTL& surface)
{
    if (surface.drawable == nullptr || surface.drawableCommandQueue == nullptr)
        return;
    MTLRelease(surface.presentCommandBuffer);
    surface.presentCommandBuffer = surface.drawableCommandQueue->commandBuffer();
    surface.presentCommandBuffer->presentDrawable(surface.drawable);
}

void EndFrameRenderingMTL(VuzadDisplaySurfaceMTL& surface)
{
    if (surface.presentCommandBuffer != nullptr)
    {
        surface.presentCommandBuffer->enqueue();
        surface.presentCommandBuffer->commit();
        surface.presentCommandBuffer->release();
        surface.presentCommandBuffer = nullptr;
    }
    surface.systemColorRB = nullptr;
    MTLRelease(surface.drawable);
    surface.drawable = nullptr;
}

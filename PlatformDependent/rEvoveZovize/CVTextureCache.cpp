/*
 * Turns pixel buffers into GPU textures through either a Metal or a GLES texture cache. Control
 * passes from CMVideoSampling_SampleBuffer to a colour or half-float creator, then to the shared
 * CreateTexture, and the result is read back as a 64-bit handle. The API is asked for again on
 * each call and decides which type an avf::Object is cast to, so the selection must stay the same
 * for as long as a cache or one of its textures lives. CMVideoSampling owns one reference each to
 * its cache, texture and image, and needs Initialize before sampling and Uninitialize after it.
 */
#include "PlatformDependent/rEvoveZovize/CVTextureCache.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include "Platform/AVFoundation/CoreMedia.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kApiMetal = 4;
constexpr int kApiOpenGLES2 = 2;
constexpr uint32_t kGLTexture2D = 0x0DE1;
constexpr int32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLBGRA = 0x80E1;
constexpr uint32_t kGLUnsignedByte = 0x1401;
constexpr int32_t kGLR16F = 0x822D;
constexpr uint32_t kGLRed = 0x1903;
constexpr uint32_t kGLHalfFloat = 0x140B;
constexpr uint32_t kGLHalfFloatOES = 0x8D61;
constexpr uint32_t kMetalR16Float = 25;
constexpr uint32_t kMetalBGRA8Unorm = 80;

bool IsMetal()
{
    return VuzadSelectedRenderingAPI() == kApiMetal;
}

// The main display surface's colour format; BGRA8Unorm (the Metal layer's default) before the
// main display has a Metal surface with a format.
uint32_t MainDisplayColorFormat()
{
    // Each link may be missing, so the lookup falls through to the default. The api test has to
    // come before the cast, since only a Metal surface has colorFormat, and a format of 0 counts
    // as not yet set.
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    VuzadDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    if (surface != nullptr && surface->api == kApiMetal && static_cast<VuzadDisplaySurfaceMTL*>(surface)->colorFormat != 0)
        return static_cast<VuzadDisplaySurfaceMTL*>(surface)->colorFormat;
    return kMetalBGRA8Unorm;
}

// Takes the formats of both APIs and uses one set: metalFormat on Metal, the three GL values
// otherwise. A null cache or image gives null without a message. The caller owns the texture
// returned.
avf::Object* CreateTexture(avf::Object* cache, avf::PixelBuffer* image, int32_t width, int32_t height, uint32_t metalFormat, int32_t glInternal,
                           uint32_t glFormat, uint32_t glType)
{
    if (cache == nullptr || image == nullptr)
        return nullptr;
    int32_t status = avf::kReturnSuccess;
    avf::Object* texture = nullptr;
    if (IsMetal())
    {
        // The create call writes through a pointer to the concrete type, so a typed local receives
        // the texture before it is converted to the base pointer.
        avf::MetalTexture* metal = nullptr;
        status =
            avf::MetalTextureCacheCreateTextureFromImage(static_cast<avf::MetalTextureCache*>(cache), image, metalFormat, width, height, 0, &metal);
        texture = metal;
    }
    else
    {
        avf::GLESTexture* gles = nullptr;
        status = avf::GLESTextureCacheCreateTextureFromImage(
            static_cast<avf::GLESTextureCache*>(cache), image, kGLTexture2D, glInternal, width, height, glFormat, glType, 0, &gles);
        texture = gles;
    }
    if (status != avf::kReturnSuccess)
    {
        PrintConsoleMessage("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    return texture;
}
}

avf::Object* CreateCVTextureCache()
{
    int32_t status = avf::kReturnSuccess;
    avf::Object* cache = nullptr;
    if (IsMetal())
    {
        avf::MetalTextureCache* metal = nullptr;
        status = avf::MetalTextureCacheCreate(GetShellMetalDevice(), &metal);
        cache = metal;
    }
    else
    {
        avf::GLESTextureCache* gles = nullptr;
        status = avf::GLESTextureCacheCreate(VuzadMainScreenContextGLES(), &gles);
        cache = gles;
    }
    // Both branches report here, so a Metal failure prints the same text as a GLES one.
    if (status != avf::kReturnSuccess)
    {
        PrintConsoleMessage("Error at CVOpenGLESTextureCacheCreate: %d", status);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(avf::Object* cache)
{
    if (cache == nullptr)
        return;
    if (IsMetal())
        avf::MetalTextureCacheFlush(static_cast<avf::MetalTextureCache*>(cache), 0);
    else
        avf::GLESTextureCacheFlush(static_cast<avf::GLESTextureCache*>(cache), 0);
}

avf::Object* CreateColorTextureFromCVImage(avf::Object* cache, avf::PixelBuffer* image, int32_t width, int32_t height)
{
    // The Metal format follows the main display's surface. On GLES that argument is not read, so 0
    // is passed and the display lookup is skipped.
    return CreateTexture(cache, image, width, height, IsMetal() ? MainDisplayColorFormat() : 0, kGLRGBA, kGLBGRA, kGLUnsignedByte);
}

avf::Object* CreateHalfFloatTextureFromCVImage(avf::Object* cache, avf::PixelBuffer* image, int32_t width, int32_t height)
{
    // OpenGL ES 2 takes an unsized internal format and the OES half-float token, while later
    // versions take the sized R16F with the core token. On Metal both choices are ignored in
    // favour of kMetalR16Float.
    const bool es2 = VuzadSelectedRenderingAPI() == kApiOpenGLES2;
    return CreateTexture(cache, image, width, height, kMetalR16Float, es2 ? int32_t(kGLRed) : kGLR16F, kGLRed, es2 ? kGLHalfFloatOES : kGLHalfFloat);
}

uint64_t TextureHandleFromCVTexture(avf::Object* texture)
{
    if (texture == nullptr)
        return 0;
    if (IsMetal())
        return uint64_t(reinterpret_cast<uintptr_t>(avf::MetalTextureGetTexture(static_cast<avf::MetalTexture*>(texture))));
    return avf::GLESTextureGetName(static_cast<avf::GLESTexture*>(texture));
}

avf::PixelBuffer* CreateBGRAPixelBuffer(int32_t width, int32_t height)
{
    return new avf::PixelBuffer(width, height, avf::kPixelFormat32BGRA);
}

avf::Object* CreateTargetTextureFromCVTextureCache(avf::Object* cache, int32_t width, int32_t height, avf::PixelBuffer** pixelBuffer)
{
    avf::PixelBuffer* buffer = CreateBGRAPixelBuffer(width, height);
    // The buffer is handed out before the texture is attempted, so the caller has a reference to
    // release even when the returned texture is null.
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    return CreateColorTextureFromCVImage(cache, buffer, width, height);
}

// The record must hold nothing yet, because its fields are overwritten without being released. If
// no cache can be created the field stays null, and sampling then yields handle 0.
void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    sampling->cvTextureCache = CreateCVTextureCache();
}

void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    avf::Release(sampling->cvImageBuffer);
    avf::Release(sampling->cvTextureCacheTexture);
    avf::Release(sampling->cvTextureCache);
    *sampling = CMVideoSampling();
}

uint64_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, avf::PixelBuffer* image, int32_t* width, int32_t* height)
{
    avf::Release(sampling->cvImageBuffer);
    sampling->cvImageBuffer = image;
    // A null image ends here: the previous frame has been released, while width, height and the
    // last texture are left as they were.
    if (image == nullptr)
        return 0;
    // The record takes its own reference, so the caller may release the frame right after the
    // call.
    image->Retain();
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        // The old texture is released before the flush, because a cache can recycle only textures
        // that are no longer held. Clearing the field makes an unexpected format below return 0
        // instead of a stale handle.
        avf::Release(sampling->cvTextureCacheTexture);
        FlushCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCacheTexture = nullptr;
    }
    const uint32_t format = image->GetPixelFormat();
    if (format == avf::kPixelFormatDepthFloat16)
        sampling->cvTextureCacheTexture = CreateHalfFloatTextureFromCVImage(sampling->cvTextureCache, image, w, h);
    else if (format == avf::kPixelFormat32BGRA)
        sampling->cvTextureCacheTexture = CreateColorTextureFromCVImage(sampling->cvTextureCache, image, w, h);
    else
    {
        // The format is a four-character code with its first character in the top byte: 0x34323076
        // gives '4', '2', '0', 'v'. The fifth element ends the string.
        const char code[5] = {char(format >> 24), char(format >> 16), char(format >> 8), char(format), '\0'};
        PrintConsoleMessage("CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n", code);
    }
    return TextureHandleFromCVTexture(sampling->cvTextureCacheTexture);
}

uint64_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling)
{
    return TextureHandleFromCVTexture(sampling->cvTextureCacheTexture);
}

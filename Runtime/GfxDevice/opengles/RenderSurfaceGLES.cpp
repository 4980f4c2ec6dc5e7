/*
 * Creates, shares and frees the GL objects behind render surfaces. A surface with a texture ID and
 * no renderbuffer keeps its pixels in a GL texture described by a record in the texture ID map;
 * otherwise it uses a renderbuffer, with a second one for stencil on some devices. Creation starts
 * a heap-allocated count at 1, aliasing raises it and release lowers it, so the GL objects go with
 * the last holder. Placeholders carry a count but get no storage. Other entry points wrap GL names
 * made elsewhere in the same surface struct.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"

namespace
{
constexpr uint32_t kStencilOnlyFormat = 95;
constexpr uint32_t kDepthStencilFormat = 92;

// An array surface (dimension 5) counts as multisampled from its sample count alone, while a plain
// 2D one needs the flag. With 4 samples and no flag, dimension 5 gives
// GL_TEXTURE_2D_MULTISAMPLE_ARRAY but dimension 2 gives GL_TEXTURE_2D.
GLenum TargetForSurface(const RenderSurfaceGLES& surface)
{
    const bool multisample = (surface.flags & kSurfaceFlagSampleMultisampled) != 0 || (surface.dimension == 5 && surface.samples >= 2);
    switch (surface.dimension)
    {
        case 3: return GL_TEXTURE_3D;
        case 4: return GL_TEXTURE_CUBE_MAP;
        case 5: return multisample ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
        case 6: return GL_TEXTURE_CUBE_MAP_ARRAY;
        default: return multisample ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    }
}

// The texture record of a texture-backed surface, made with a GL name when missing.
GLESTexture* SurfaceTextureRecord(ApiGLES& api, const RenderSurfaceGLES& surface)
{
    // A renderbuffer wins over a texture ID: a surface that has both yields null here, which sends
    // storage creation down its renderbuffer path.
    if (surface.textureID.m_ID == 0 || surface.renderbuffer != 0)
        return nullptr;
    return TextureIdMapGLES::GetOrCreate(api, TargetForSurface(surface), surface.textureID.m_ID);
}

// A surface without storage of the given size.
void MakePlaceholderSurface(RenderSurfaceGLES& surface, int32_t width, int32_t height, bool backBuffer)
{
    // Sizes are held in 16 bits, so width and height must not exceed 65535.
    surface.width = surface.currentWidth = uint16_t(width);
    surface.height = surface.currentHeight = uint16_t(height);
    surface.backBuffer = backBuffer;
    surface.flags = kSurfaceFlagPlaceholder;
    surface.dimension = 2;
    surface.sharedCount = VZ_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
}

int32_t MipCountFor(const RenderSurfaceGLES& surface)
{
    // The device layer counted the chain at creation, limited where the caps allow it.
    if ((surface.flags & kSurfaceFlagMipmaps) == 0)
        return 1;
    // A stored count of 0 still asks for one level, the base image.
    return std::max<int32_t>(surface.mipCount, 1);
}

}

// The device is looked up once and kept, so the destructor releases exactly what was acquired. On
// the real device thread, or with no device, the pointer stays null and both ends do nothing.
ScopedContextOwnership::ScopedContextOwnership()
    : m_Device(!IsRealGfxDeviceThread() && HasGfxDevice() ? GetGfxDevice() : nullptr)
{
    if (m_Device != nullptr)
        m_Device->AcquireThreadOwnership();
}

ScopedContextOwnership::~ScopedContextOwnership()
{
    if (m_Device != nullptr)
        m_Device->ReleaseThreadOwnership();
}

// Works in a fixed order: settle whether the surface is a texture, clamp the samples, find the
// record, then allocate. The texture path returns early, so the renderbuffers below are made only
// for surfaces without a record.
bool CreateRenderSurfaceStorageGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface, uint32_t graphicsFormat)
{
    ApiGLES& api = device.GetApi();
    const GraphicsCaps::GLES& gles = api.GetCaps().gles;
    // A multisampled layered surface is a texture: it is resolved layer by layer.
    if (surface.textureID.m_ID == 0 && surface.depth >= 2 && surface.samples >= 2 && !IsPlaceholderSurface(&surface))
        surface.textureID = device.CreateTextureID();
    surface.graphicsFormat = graphicsFormat;
    surface.sharedCount = VZ_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs a range that is not
    // inverted. With a device maximum of 4, a request for 8 becomes 4 and a request for 0 becomes
    // 1.
    surface.samples = uint16_t(std::clamp<int32_t>(surface.samples, 1, std::max(1, gles.maxSamples)));
    // Must follow the clamp, because the target depends on the sample count: an unflagged array
    // surface asking for 4 samples on a device limited to 1 ends up as GL_TEXTURE_2D_ARRAY.
    GLESTexture* texture = SurfaceTextureRecord(api, surface);
    if (texture != nullptr)
        texture->graphicsFormat = int32_t(graphicsFormat);
    // A placeholder succeeds here with its format and count set and nothing allocated.
    if (IsPlaceholderSurface(&surface))
        return true;

    if (texture != nullptr)
    {
        api.BindTexture(0, texture->name, texture->target);
        const int32_t mips = api.CreateTexture(
            texture->name, texture->target, graphicsFormat, MipCountFor(surface), surface.samples, surface.width, surface.height, surface.depth);
        texture->width = surface.width;
        texture->height = surface.height;
        // A cube map is recorded with its six faces as depth, whatever depth the surface carries.
        texture->depth = surface.dimension == 4 ? 6 : surface.depth;
        // The record keeps the level count that CreateTexture returned, not the one requested.
        texture->mipCount = mips;
        // Multisample textures have no sampler state in GL, and the other targets are left as
        // CreateTexture set them up.
        if (texture->target == GL_TEXTURE_2D)
        {
            const GLSamplerSettings settings{1, 1, 1, 1, 1, 0.0f, false, 2};
            api.SetTextureSamplerState(texture->target, graphicsFormat, settings, 0);
        }
        return true;
    }
    // A renderbuffer the surface already holds is kept, so only a missing one is made.
    if (surface.renderbuffer == 0)
        surface.renderbuffer = api.CreateRenderbuffer(surface.samples, graphicsFormat, surface.width, surface.height);
    // Either flag is enough, so a depth-only format also gets the separate stencil buffer when
    // packed depth-stencil is absent. A colour format never does.
    const bool depthOrStencil = (GetGraphicsFormatDesc(graphicsFormat).flags & (kFormatFlagDepth | kFormatFlagStencil)) != 0;
    if (surface.stencilRenderbuffer == 0 && !gles.isAdreno2xxES2 && !gles.hasPackedDepthStencil && depthOrStencil)
        surface.stencilRenderbuffer = api.CreateRenderbuffer(surface.samples, kStencilOnlyFormat, surface.width, surface.height);
    return surface.renderbuffer != 0;
}

void ReleaseRenderSurfaceStorageGLES(GfxDeviceGLES& device, RenderSurfaceGLES& surface)
{
    ApiGLES& api = device.GetApi();
    // fetch_sub returns the value from before the subtraction. With two holders the first release
    // sees 2 and leaves early, and the second sees 1 and goes on to delete. A surface with a null
    // count is treated as the sole holder.
    if (surface.sharedCount != nullptr && surface.sharedCount->fetch_sub(1) > 1)
    {
        // Other aliases keep the GL objects; only this alias's ID goes.
        if (surface.textureID.m_ID != 0)
            TextureIdMapGLES::Free(surface.textureID.m_ID);
        return;
    }
    VZ_DELETE(surface.sharedCount, kMemGfxDevice);
    surface.sharedCount = nullptr;
    if (surface.textureID.m_ID != 0)
        device.DeleteTexture(surface.textureID);
    api.DeleteRenderbuffer(surface.renderbuffer);
    api.DeleteRenderbuffer(surface.stencilRenderbuffer);
}

// The reference is taken first and stays taken even when no record is copied, so each call has to
// be matched by one release.
void AliasRenderSurfaceGLES(RenderSurfaceGLES& surface, uint32_t textureID)
{
    if (surface.sharedCount != nullptr)
        surface.sharedCount->fetch_add(1);
    if (textureID == 0 || textureID > GfxResourceIDMap::kMaxID)
        return;
    const GLESTexture* source = TextureIdMapGLES::Get(surface.textureID.m_ID);
    if (source == nullptr)
        return;
    TextureIdMapGLES::Free(textureID);
    // The copied record carries the same GL texture name, so both IDs reach one texture. It is a
    // snapshot: fields changed later in one record do not show in the other.
    TextureIdMap.SetResource(textureID, VZ_NEW(GLESTexture, kMemGfxDevice)(*source));
}

RenderSurfaceGLES* CreatePlaceholderSurfaceGLES(GfxDeviceGLES& device, bool color, int32_t width, int32_t height, bool backBuffer)
{
    // The cast is unchecked and relies on the device allocating its surfaces as RenderSurfaceGLES.
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(color));
    if (surface != nullptr)
        MakePlaceholderSurface(*surface, width, height, backBuffer);
    return surface;
}

uint32_t RegisterExternalSurfaceTexture(GfxDeviceGLES& device, RenderSurfaceGLES* surface, GLuint texture)
{
    // Leaving before an ID is made means that a zero name uses none up.
    if (texture == 0)
        return 0;
    uint32_t id = surface != nullptr ? surface->textureID.m_ID : 0;
    if (id == 0)
    {
        id = device.CreateTextureID().m_ID;
        // Only an ID made here is remembered for the device to free. It is not written back to the
        // surface, so the caller learns it from the return value alone.
        device.RememberExternalTextureID(id);
    }
    GLESTexture* record = TextureIdMapGLES::Adopt(id, texture, GL_TEXTURE_2D);
    if (record == nullptr)
        return 0;
    record->graphicsFormat = surface != nullptr ? int32_t(surface->graphicsFormat) : int32_t(kFormatRGBA8_UNorm);
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return id;
}

// Searches the translation table upwards from 1, so the lowest format wins when several share an
// internal format. The switch is reached only when the table has no match.
uint32_t GraphicsFormatForInternalFormatGLES(const ApiGLES& api, GLenum internalFormat)
{
    for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
        if (api.GetTranslate().GetFormat(format).internalFormat == internalFormat)
            return format;
    switch (internalFormat)
    {
        case 0x8C42: // GL_SRGB_ALPHA_EXT
            return 4;
        case 0x8D64: // GL_ETC1_RGB8_OES
            return 120;
        case 0x93A1: return 59;
        default: return 8;
    }
}

RenderSurfaceGLES* CreateExternalSurfaceGLES(GfxDeviceGLES& device, RenderSurfaceGLES* surface, bool color, int32_t dimension, uint32_t textureID,
                                             GLuint renderbuffer, GLenum internalFormat, uint32_t flags, int32_t width, int32_t height, int32_t depth,
                                             int32_t samples, bool backBuffer)
{
    ApiGLES& api = device.GetApi();
    const uint32_t format = GraphicsFormatForInternalFormatGLES(api, internalFormat);
    // Held until the function returns, since the record lookup further down may have to create a
    // GL name and needs the context current.
    const ScopedContextOwnership ownership;
    const bool given = surface != nullptr;
    if (!given)
        surface = static_cast<RenderSurfaceGLES*>(device.AllocRenderSurface(color));
    if (surface == nullptr)
        return nullptr;
    // A placeholder leaves before the texture ID, renderbuffer and format are stored, so those
    // arguments are ignored for it.
    if ((flags & kSurfaceFlagPlaceholder) != 0)
    {
        MakePlaceholderSurface(*surface, width, height, backBuffer);
        return surface;
    }
    surface->textureID = TextureID(textureID);
    surface->width = surface->currentWidth = uint16_t(width);
    surface->height = surface->currentHeight = uint16_t(height);
    surface->depth = uint16_t(std::max(1, depth));
    surface->flags = flags;
    surface->dimension = dimension;
    surface->backBuffer = backBuffer;
    surface->colorSurface = color;
    if ((flags & kSurfaceFlagMemoryless) != 0)
        surface->memorylessValue = 770;
    if ((flags & kSurfaceFlagMipmaps) != 0)
    {
        // The full chain; where the caps limit mips, never more than the surface had.
        const int32_t chainDepth = dimension == kSurfaceDimension3D ? int32_t(surface->depth) : 1;
        // Only a 3D texture shrinks in depth from level to level, so array layers do not lengthen
        // the chain. A 256 x 64 surface has a full chain of 9 levels; under a mip limit, a surface
        // that had 5 keeps 5.
        int32_t mips = ComputeMipCount(width, height, chainDepth, kFormatNone);
        if (api.GetCaps().hasMipLevelLimit && surface->mipCount > 0)
            mips = std::min<int32_t>(mips, surface->mipCount);
        surface->mipCount = uint8_t(mips);
    }
    surface->sharedCount = VZ_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    surface->samples = uint16_t(std::clamp<int32_t>(samples, 1, std::max(1, api.GetCaps().gles.maxSamples)));
    surface->renderbuffer = renderbuffer;
    surface->graphicsFormat = format;
    surface->format = format;
    surface->stencilRenderbuffer = 0;
    if (textureID != 0)
        if (GLESTexture* texture = TextureIdMapGLES::GetOrCreate(api, GL_TEXTURE_2D, textureID))
        {
            // The record takes the size of a surface the shell passed, 1 x 1 for one made here.
            texture->graphicsFormat = int32_t(format);
            texture->width = given ? surface->width : 1;
            texture->height = given ? surface->height : 1;
            texture->depth = 1;
            texture->mipCount = 1;
        }
    return surface;
}

bool CreateHeadlessBackBufferGLES(GfxDeviceGLES& device, int32_t width, int32_t height)
{
    FrameBufferGLES* frameBuffer = device.GetFrameBuffer();
    // Checked before any GL object is made, so a refused call leaves nothing to free.
    if (frameBuffer == nullptr || width <= 0 || height <= 0)
        return false;
    ApiGLES& api = device.GetApi();
    const GLuint color = api.CreateRenderbuffer(1, kFormatRGBA8_UNorm, width, height);
    const GLuint depth = api.CreateRenderbuffer(1, kDepthStencilFormat, width, height);
    RenderSurfaceGLES colorSurface, depthSurface;
    // The surface is passed in, so none is allocated from the device, and texture ID 0 means no
    // texture record is made. The internal format from the table is mapped back to a graphics
    // format inside the call.
    CreateExternalSurfaceGLES(
        device, &colorSurface, true, 2, 0, color, api.GetTranslate().GetFormat(kFormatRGBA8_UNorm).internalFormat, 0, width, height, 1, 1, true);
    CreateExternalSurfaceGLES(
        device, &depthSurface, false, 2, 0, depth, api.GetTranslate().GetFormat(kDepthStencilFormat).internalFormat, 0, width, height, 1, 1, true);
    frameBuffer->SetBackBuffer(&colorSurface, &depthSurface);
    frameBuffer->SetBackBufferPending(false);
    // By this point the surfaces are registered with the framebuffer state, even when a name is 0
    // and the result is false.
    return color != 0 && depth != 0;
}

void ReleaseHeadlessBackBufferGLES(GfxDeviceGLES& device)
{
    if (FrameBufferGLES* frameBuffer = device.GetFrameBuffer())
        frameBuffer->ReleaseBackBuffer(device);
}

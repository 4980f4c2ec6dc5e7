/*
 * Builds, labels and releases the Metal textures behind colour and depth surfaces, and fills in
 * the records of display surfaces. Unless a surface is flagged as having no textures of its own,
 * creation drops the old ones, describes the new ones in one TextureDescMetal, and makes from it
 * the main texture and, from two samples up, a single-sample resolve texture. The surface holds a
 * reference to each, and both are also entered in the texture table when it has a texture ID.
 * Sample counts are used as they stand, so ValidateSurfaceSampleCount has to run before creation.
 */
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include <algorithm>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDataSize.h"

namespace
{
constexpr int32_t kDimension2D = 2, kDimension3D = 3;
// Resource options: memoryless and private storage.
constexpr uint64_t kOptionsMemoryless = uint64_t(MTLStorageModeMemoryless) << kMTLResourceStorageModeShift;
constexpr uint64_t kOptionsPrivate = uint64_t(MTLStorageModePrivate) << kMTLResourceStorageModeShift;

// Takes the pointer by reference so that the caller's own field becomes null: a second Drop cannot
// release the same reference again, and CreateMainTexture sees that no texture is left.
void Drop(MTLTexture*& texture)
{
    MTLRelease(texture);
    texture = nullptr;
}

// Reads two different flag words. Bit 2 of metalFlags means memoryless, but bit 2 of flags means
// keep sRGB; the creation flag for memoryless is bit 13 of flags. A constant tested against the
// other word still compiles and asks a different question.
TextureDescMetal DescribeSurface(const RenderSurfaceMetal& s, uint32_t pixelFormat, int32_t width, int32_t height)
{
    TextureDescMetal desc;
    // The size is settled first because the mip count is worked out from it, so a scaled size gets
    // the mip chain of that size.
    desc.width = width != 0 ? width : s.width;
    desc.height = height != 0 ? height : s.height;
    desc.depth = s.depth;
    desc.mipCount =
        (s.flags & kSurfaceFlagMipmaps) != 0 ? CalculateMipMapCount3D(desc.width, desc.height, s.dimension == kDimension3D ? desc.depth : 1) : 1;
    // Only the texture becomes single-sampled here; s.samples keeps its count, so
    // CreateColorSurfaceTextures still adds a resolve texture.
    desc.sampleCount = (s.metalFlags & kMetalSurfaceFlagMemoryless) != 0 ? 1 : s.samples;
    desc.dimension = s.dimension;
    desc.pixelFormat = pixelFormat;
    desc.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget |
                 ((s.flags & kMetalSurfaceRandomWrite) != 0 ? uint32_t(MTLTextureUsageShaderWrite) : 0u);
    desc.resourceOptions = GetGraphicsCaps().metal.hasHeapsAndFences && (s.flags & kMetalSurfaceMemoryless) != 0 ? kOptionsMemoryless : 0;
    return desc;
}

// The caller owns the returned texture and must expect null when creation fails. The descriptor
// serves this one call and is released here.
MTLTexture* MakeTexture(MTLDevice* device, const TextureDescMetal& desc)
{
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    FillTextureDescriptor(device, descriptor, desc);
    MTLTexture* texture = NewMetalTexture(device, descriptor, false);
    descriptor->release();
    return texture;
}

// When creation fails, s.texture ends up null and the table entry is not touched.
void CreateMainTexture(MTLDevice* device, RenderSurfaceMetal& s, const TextureDescMetal& desc)
{
    if (s.texture != nullptr && (s.flags & kMetalSurfaceDynamicallyScalable) == 0)
        return;
    Drop(s.texture);
    MTLTexture* texture = MakeTexture(device, desc);
    if (texture != nullptr && s.textureID.m_ID != 0)
        StoreTextureEntry(s.textureID.m_ID, texture);
    s.texture = texture;
}

MTLTexture* CreateResolveTexture(MTLDevice* device, RenderSurfaceMetal& s, const TextureDescMetal& main)
{
    TextureDescMetal desc = main;
    desc.sampleCount = 1;
    desc.dimension = kDimension2D;
    // Memoryless contents do not outlive the render pass, whereas a resolve texture is there to be
    // read later, so it gets private storage instead.
    if (GetGraphicsCaps().metal.hasHeapsAndFences && MTLStorageModeOfOptions(desc.resourceOptions) == MTLStorageModeMemoryless)
        desc.resourceOptions = kOptionsPrivate;
    MTLTexture* texture = MakeTexture(device, desc);
    if (texture == nullptr)
        return nullptr;
    // A main texture without a label is passed over; the result would be a bare " resolved".
    if (s.texture != nullptr && !s.texture->label().empty())
        texture->setLabel(s.texture->label() + " resolved");
    if (s.textureID.m_ID != 0)
        SetEntryResolveTexture(s.textureID.m_ID, texture);
    return texture;
}

uint32_t DepthPixelFormat(uint32_t depthFormat)
{
    return GetDepthStencilMetalPixelFormat(int32_t(depthFormat), GetGraphicsCaps());
}

// The stencil fields hold references of their own even when they point at the depth texture, so
// they are dropped separately.
void ReleaseAll(RenderSurfaceMetal& s)
{
    Drop(s.texture);
    Drop(s.resolveTexture);
    if (!s.colorSurface)
    {
        Drop(s.stencilTexture);
        Drop(s.stencilResolveTexture);
    }
}
}

void ValidateSurfaceSampleCount(MTLDevice* device, RenderSurfaceMetal& surface)
{
    surface.samples = uint16_t(ClampSampleCount(device, surface.samples));
}

void CreateColorSurfaceTextures(MTLDevice* device, RenderSurfaceMetal& s, uint32_t format, int32_t width, int32_t height)
{
    // Converted before it is stored, so surfaceFormat and the Metal format agree: sRGB RGBA8
    // without the flag is both recorded and created as linear RGBA8.
    if ((s.flags & kMetalSurfaceKeepSRGB) == 0 && IsSRGBFormat(format))
        format = GetLinearFormat(format);
    s.surfaceFormat = format;
    const uint32_t pixelFormat = GetMetalPixelFormat(format).metalFormat;
    if ((s.flags & kMetalSurfaceNoOwnTextures) != 0)
        return;
    // CreateMainTexture keeps an existing texture unless the surface is dynamically scalable, so
    // without this drop a new size or format would have no effect.
    Drop(s.texture);
    Drop(s.resolveTexture);
    const TextureDescMetal desc = DescribeSurface(s, pixelFormat, width, height);
    CreateMainTexture(device, s, desc);
    if (s.samples >= 2)
        s.resolveTexture = CreateResolveTexture(device, s, desc);
}

void CreateDepthSurfaceTextures(MTLDevice* device, RenderSurfaceMetal& s, uint32_t depthFormat, int32_t width, int32_t height)
{
    s.surfaceFormat = depthFormat;
    s.depthPixelFormat = DepthPixelFormat(depthFormat);
    // Metal has no 3D depth textures. The change is written back to the surface, and
    // DescribeSurface reads it from there.
    if (s.dimension == kDimension3D)
        s.dimension = kDimension2D;
    const bool resolves = (s.flags & kMetalSurfaceNoResolveTarget) == 0 && GetGraphicsCaps().metal.hasFeatureSet4Resolve;
    if ((s.flags & kMetalSurfaceNoOwnTextures) == 0)
    {
        ReleaseAll(s);
        const TextureDescMetal desc = DescribeSurface(s, s.depthPixelFormat, width, height);
        CreateMainTexture(device, s, desc);
        if (s.samples >= 2 && resolves)
            s.resolveTexture = CreateResolveTexture(device, s, desc);
        // Has to follow both creations, since it shares their results; without a resolve texture
        // the stencil one becomes null too.
        if (IsStencilMetalFormat(s.depthPixelFormat))
        {
            // One texture carries depth and stencil.
            MTLAssign(s.stencilTexture, s.texture);
            MTLAssign(s.stencilResolveTexture, s.resolveTexture);
        }
    }
    // On a device without this resolve support, a surface marked memoryless in metalFlags ends
    // with its backing texture alone, because the call releases the main texture made above. For
    // an unmarked surface the call returns early and the main texture stays.
    if ((s.flags & kMetalSurfaceNoResolveTarget) == 0 && !GetGraphicsCaps().metal.hasFeatureSet4Resolve)
        CreateDepthBackingTexture(device, s, depthFormat);
}

void CreateDepthBackingTexture(MTLDevice* device, RenderSurfaceMetal& s, uint32_t depthFormat)
{
    s.surfaceFormat = depthFormat;
    s.depthPixelFormat = DepthPixelFormat(depthFormat);
    if (s.dimension == kDimension3D)
        s.dimension = kDimension2D;
    if ((s.metalFlags & kMetalSurfaceFlagMemoryless) == 0 || (s.flags & kMetalSurfaceNoOwnTextures) != 0)
        return;
    ReleaseAll(s);
    TextureDescMetal desc = DescribeSurface(s, s.depthPixelFormat, s.width, s.height);
    // Overrides a memoryless storage mode from DescribeSurface, as this texture has to keep the
    // depth content. The sample count is already 1, because the guard above lets only surfaces
    // marked in metalFlags through.
    desc.resourceOptions = 0;
    // Stored as the resolve texture while s.texture stays null, so GetSurfacePixelFormat returns 0
    // for such a surface.
    s.resolveTexture = MakeTexture(device, desc);
    if (IsStencilMetalFormat(s.depthPixelFormat))
        MTLAssign(s.stencilResolveTexture, s.resolveTexture);
}

void ReleaseSurfaceTextures(RenderSurfaceMetal& s)
{
    ReleaseAll(s);
}

void DestroySurfaceTextures(GfxDevice& device, RenderSurfaceMetal& s)
{
    if (s.textureID.m_ID != 0)
    {
        device.DeleteTexture(s.textureID);
        DeleteTextureMetal(s.textureID.m_ID);
    }
    ReleaseSurfaceTextures(s);
}

// Null gives false, so a caller about to dereference the surface needs its own null test, as
// GetSurfacePixelFormat has.
bool HasNoOwnTextures(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kMetalSurfaceNoOwnTextures) != 0;
}

uint32_t GetSurfacePixelFormat(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || HasNoOwnTextures(surface))
        return 0;
    const MTLTexture* texture = static_cast<const RenderSurfaceMetal*>(surface)->texture;
    return texture != nullptr ? texture->pixelFormat() : 0;
}

// Targets are compared slot by slot: going from a, b to b, a resets both, although both stay in
// use. The whole metalFlags word is cleared, not just the memoryless bit, and single-sampled
// surfaces are left alone.
void ResetMemorylessFlags(const GfxRenderTargetSetup& current, const GfxRenderTargetSetup& next, bool force)
{
    for (int32_t i = 0; i < current.colorCount && i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
    {
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(current.color[i]);
        if (surface != nullptr && surface->samples >= 2 && (force || surface != next.color[i]))
            surface->metalFlags = 0;
    }
    RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(current.depth);
    if (depth != nullptr && depth->samples >= 2 && (force || depth != next.depth))
        depth->metalFlags = 0;
}

void LabelSurfaceTexture(MTLTexture* texture, MTLTexture* resolveTexture, const char* name)
{
    if (texture == nullptr || name == nullptr)
        return;
    texture->setLabel(std::string(name) + (texture->sampleCount() > 1 ? " MSAA" : ""));
    if (resolveTexture != nullptr)
        resolveTexture->setLabel(texture->label() + " resolved");
}

// A null texture never causes a new ID, but under an ID the surface already has it is still
// stored, replacing the entry's texture. With neither texture nor ID the result is the zero ID.
TextureID RegisterSurfaceTexture(GfxDevice& device, RenderSurfaceMetal* surface, MTLTexture* texture)
{
    TextureID id = surface != nullptr ? surface->textureID : TextureID();
    if (texture != nullptr && id.m_ID == 0)
    {
        id = device.CreateTextureID();
        if (surface != nullptr)
            surface->textureID = id;
    }
    if (id.m_ID != 0)
        StoreTextureEntry(id.m_ID, texture);
    return id;
}

RenderSurfaceMetal* SetupDisplaySurface(GfxDevice& device, RenderSurfaceMetal* s, bool isColor, int32_t dimension, TextureID texture, uint32_t flags,
                                        const DisplaySurfaceDesc& desc)
{
    if (s == nullptr)
    {
        s = static_cast<RenderSurfaceMetal*>(device.AllocRenderSurface(isColor));
        device.AcquireThreadOwnership();
        device.ReleaseThreadOwnership();
        if (s == nullptr)
            return nullptr;
    }
    else if ((flags & kMetalSurfaceNoOwnTextures) != 0)
        ReleaseAll(s[0]);
    s->width = s->currentWidth = uint16_t(desc.width);
    s->height = s->currentHeight = uint16_t(desc.height);
    s->backBuffer = desc.backBuffer;
    s->dimension = dimension;
    // Returns early with all other flags replaced; texture ID, depth and sample count keep what
    // they held before.
    if ((flags & kMetalSurfaceNoOwnTextures) != 0)
    {
        s->flags = kMetalSurfaceNoOwnTextures;
        return s;
    }
    s->flags = flags;
    s->textureID = texture;
    s->depth = uint16_t(std::max(1, desc.depth));
    s->samples = uint16_t(std::max(1, desc.samples));
    if ((flags & kMetalSurfaceMemoryless) != 0)
    {
        s->loadAction = kGfxLoadActionDontCare;
        s->storeAction = kGfxStoreActionDontCare;
    }
    if ((flags & kSurfaceFlagMipmaps) != 0)
    {
        const int32_t mips = CalculateMipMapCount3D(desc.width, desc.height, dimension == kDimension3D ? s->depth : 1);
        // The surface's earlier mipCount acts as a cap only when the device has a mip limit and
        // the value is not 0: a chain of 4 with an earlier count of 2 gives 2, with 0 it gives 4.
        s->mipCount = uint8_t(GetGraphicsCaps().hasMipLevelLimit && s->mipCount > 0 ? std::min<int32_t>(mips, s->mipCount) : mips);
    }
    // Must come after samples is assigned from the description, which may ask for more than the
    // device takes.
    ValidateSurfaceSampleCount(static_cast<MTLDevice*>(device.GetNativeGfxDevice()), *s);
    return s;
}

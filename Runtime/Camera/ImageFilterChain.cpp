/*
 * Runs a camera's image effects as a chain of passes over its image. DoRenderAfterOpaque and
 * DoRenderFinal choose the source and destination from the current camera stack, or from the
 * camera itself when there is no stack, and hand them to RenderEffectList. There the intermediate
 * effects write pooled temporaries, which go back to the pool once the next effect has read them,
 * and the last effect writes the destination. An empty list becomes a plain copy. A null texture
 * stands for the back buffer, so the helpers have to accept it.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Profiler/ProfilerCategory.h"

namespace
{
constexpr int32_t kDimension2DArray = 5;
constexpr uint32_t kMultisampledSurfaceFlag = 4;

ProfilerMarker s_ImageEffectsMarker(kProfilerCategoryRender, "Camera.ImageEffects");

bool Is2DArray(const RenderTexture* texture)
{
    return texture != nullptr && texture->GetDimension() == kDimension2DArray;
}

bool IsHDRSource(const RenderTexture* source)
{
    // A null source gives false, so a chain that starts from the back buffer begins with LDR
    // temporaries.
    return source != nullptr && IsIEEEFloatFormat(source->GetUsableColorFormat());
}

// Names a pooled temporary as the chain's and makes its texel height positive.
RenderTexture* TakeTemporary(RenderTextureDesc& desc)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    RenderTexture* texture = manager != nullptr ? manager->GetTextures().GetTempBuffer(desc) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    texture->CorrectTexelHeightSign(true);
    return texture;
}

void ReleaseTemporary(RenderTexture* texture)
{
    // Null is accepted because the chain hands over whatever it read last, and that can be the
    // back buffer.
    if (texture == nullptr)
        return;
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->GetTextures().ReleaseTempBuffer(texture);
}

void Copy(ShaderPassContext& passContext, RenderTexture* source, RenderTexture* destination, uint32_t flags)
{
    ImageFilterBlit::Blit(passContext, source, destination, -1, Is2DArray(destination) ? -1 : 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), flags);
}

// The source straight into the destination, the last camera of a stack keeping its pixel rect.
void CopyWithoutEffects(ShaderPassContext& passContext, RenderTexture* source, RenderTexture* destination)
{
    // The image is already in place, which includes null for both. An in-place chain with an empty
    // list therefore issues no blit.
    if (source == destination)
        return;
    SetMultisampledSurfaceFlags(destination, true);
    DiscardTargetContents(destination);
    GfxDevice& device = *GetGfxDevice();
    // The blit or the stack's pixel rect below may change the viewport, so the caller's is put
    // back at the end.
    const RectInt savedViewport = device.GetViewport();
    uint32_t flags = kBlitSetRenderTarget;
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    // kBlitKeepViewport goes together with the rect set here: without it the blit would be free to
    // replace the viewport, and the last camera could draw outside its part of the target. A null
    // destination takes the plain path.
    if (stack != nullptr && stack->IsLastCamera() && destination != nullptr)
    {
        device.SetViewport(stack->GetCurrentCamera()->GetRoundedPixelRect());
        flags = kBlitSetRenderTarget | kBlitKeepViewport;
    }
    Copy(passContext, source, destination, flags);
    device.SetViewport(savedViewport);
}

RenderTextureDesc WithoutDynamicScale(RenderTextureDesc desc, bool clear)
{
    // The descriptor is a by-value copy, so clearing the flag does not touch the one the caller
    // read from its texture.
    if (clear)
        desc.flags &= ~kRTFlagUseDynamicScale;
    return desc;
}
}

void SetMultisampledSurfaceFlags(RenderTexture* texture, bool request)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle().object;
        depth = texture->GetDepthSurfaceHandle().object;
    }
    else
    {
        color = device->GetBackBufferColorSurface().object;
        depth = device->GetBackBufferDepthSurface().object;
    }
    // The colour surface's sample count decides for both surfaces. With fewer than two samples
    // nothing is changed, so flags set earlier on such a surface stay as they are.
    if (color == nullptr || color->samples < 2)
        return;
    const uint32_t flags = request ? kMultisampledSurfaceFlag : 0u;
    device->SetRenderSurfaceFlags(color, flags);
    if (depth != nullptr)
        device->SetRenderSurfaceFlags(depth, flags);
}

void DiscardTargetContents(RenderTexture* texture)
{
    // The back buffer keeps its contents; a texture's colour is discarded through the device, which
    // makes its next load a don't-care.
    if (texture == nullptr || RenderTexture::EnsureCreated(texture) == nullptr)
        return;
    // The handle is read after EnsureCreated, because a texture has no surface to inspect before
    // it is created. A texture can also wrap the back buffer's surface, and that one keeps its
    // contents like the null case.
    const RenderSurfaceBase* color = texture->GetColorSurfaceHandle().object;
    if (color != nullptr && !color->backBuffer)
        texture->DiscardContents(true, false);
}

RenderTexture* GetImageEffectTemp(bool hdr, bool array)
{
    RenderTextureDesc desc;
    // A zero size is the current camera's pixel size.
    desc.width = desc.height = 0;
    desc.antiAliasing = 1;
    desc.depthFormat = 0;
    desc.colorFormat = Camera::GetDefaultTargetColorFormat(hdr, false, true);
    desc.dimension = array ? kDimension2DArray : 2;
    desc.volumeDepth = array ? 2 : 1;
    return TakeTemporary(desc);
}

RenderTexture* GetImageEffectTempFromDesc(const RenderTextureDesc& source, bool hdr)
{
    // Size, dimension and flags carry over from the given descriptor; the three fields set below
    // are replaced, so a multi-sampled source with depth still yields a single-sampled colour
    // temporary.
    RenderTextureDesc desc = source;
    desc.antiAliasing = 1;
    desc.depthFormat = 0;
    desc.colorFormat = Camera::GetDefaultTargetColorFormat(hdr, false, true);
    return TakeTemporary(desc);
}

void ImageFilters::InvokeImageFilter(RenderTexture* source, RenderTexture* destination, const ImageFilter& filter)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_ImageEffectsMarker);
    RenderTexture::EnsureCreated(destination);
    if (filter.render != nullptr)
        filter.render(filter.behaviour, source, destination);
}

void ImageFilters::RenderEffectList(ShaderPassContext& passContext, RenderTexture* source, RenderTexture* destination,
                                    const dynamic_array<ImageFilter>& list)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_ImageEffectsMarker);
    if (list.empty())
    {
        CopyWithoutEffects(passContext, source, destination);
        return;
    }
    // The HDR state starts with the source and can only go from true to false along the chain.
    bool hdr = IsHDRSource(source);
    RenderTexture* current = source;
    // After-scale effects work at the camera's pixel size, so when the list begins with one, the
    // source is first copied to a temporary of that size. A single in-place effect skips the copy,
    // as its output goes through a temporary further down anyway.
    if (list[0].stage == ImageFilter::kStageAfterScale && !(source == destination && list.size() == 1))
    {
        RenderTexture* scaled = GetImageEffectTemp(hdr, Is2DArray(source));
        DiscardTargetContents(scaled);
        ImageFilterBlit::Blit(passContext, source, scaled, -1, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetRenderTarget);
        current = scaled;
    }
    const bool linear = GetQueriedActiveColorSpace() == kLinearColorSpace;
    // Effects A, B and C from S to D run as S to T1, T1 to T2, then T2 to D after the loop.
    // Comparing i + 1 with the size makes a list of one skip the loop.
    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        // With an HDR source and the second of four effects converting to LDR, the first temporary
        // is HDR and the second and third are LDR.
        hdr = hdr && !filter.transformsToLDR;
        RenderTexture* output = nullptr;
        if (current != nullptr)
        {
            // The temporary takes its shape from the texture being read, not from the destination.
            // It gives up dynamic scaling when the effect that will read it belongs to the
            // after-scale stage.
            RenderTextureDesc desc = WithoutDynamicScale(current->GetRenderTextureDesc(), list[i + 1].stage == ImageFilter::kStageAfterScale);
            if (linear)
                desc.flags |= kRTFlagSRGB;
            output = GetImageEffectTempFromDesc(desc, hdr);
        }
        else
            output = GetImageEffectTemp(hdr, false);
        DiscardTargetContents(output);
        InvokeImageFilter(current, output, filter);
        // The source belongs to the caller and must not enter the pool. A temporary is returned as
        // soon as its reader has run, so a long chain holds no more than two at a time.
        if (current != source)
            ReleaseTemporary(current);
        current = output;
    }

    // The last effect writes the destination, unless it would read it too: then a temporary
    // takes its output, copied back afterwards.
    const ImageFilter& last = list[list.size() - 1];
    // With two or more effects the last one normally reads a temporary, even if source and
    // destination are the same texture. In place is thus mainly the case of a single effect, and
    // null for both counts as well.
    const bool inPlace = current == destination;
    RenderTexture* output = destination;
    if (inPlace)
    {
        if (destination != nullptr)
            output = GetImageEffectTempFromDesc(WithoutDynamicScale(destination->GetRenderTextureDesc(), last.stage == ImageFilter::kStageAfterScale),
                                                hdr);
        else
            output = GetImageEffectTemp(hdr, false);
    }
    SetMultisampledSurfaceFlags(output, true);
    DiscardTargetContents(output);
    InvokeImageFilter(current, output, last);
    if (current != source)
        ReleaseTemporary(current);
    if (inPlace)
    {
        SetMultisampledSurfaceFlags(output, true);
        DiscardTargetContents(destination);
        // The temporary is released after the copy, since the pool may hand it out again from then
        // on.
        Copy(passContext, output, destination, kBlitSetRenderTarget);
        ReleaseTemporary(output);
    }
}

RenderTexture* ImageFilters::DoRenderAfterOpaque(Camera& camera, ShaderPassContext& passContext) const
{
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    RenderTexture* target = stack != nullptr ? stack->GetTarget(true) : camera.GetCurrentTargetTexture();
    // Passing the target twice makes a single effect go through a temporary and an empty list do
    // nothing.
    RenderEffectList(passContext, target, target, m_AfterOpaque);
    return stack != nullptr ? stack->PrepareTarget() : target;
}

RenderTexture* ImageFilters::DoRenderFinal(Camera& camera, ShaderPassContext& passContext) const
{
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    RenderTexture* source = stack != nullptr ? stack->GetTarget(true) : camera.GetCurrentTargetTexture();
    RenderTexture* destination = stack != nullptr ? stack->GetTarget(false) : camera.GetTargetTexture();
    // The source's orientation mark moves to the destination before the effects run, so that
    // effects that look at the destination already find it. The back buffer has no such mark to
    // set.
    if (destination != nullptr && source != nullptr)
        destination->SetContentsNotFlipped(source->GetContentsNotFlipped());
    // Called for an empty list too: the image still has to get from the intermediate target to the
    // destination.
    RenderEffectList(passContext, source, destination, m_Final);
    if (stack == nullptr)
        return destination;
    return stack->IsLastCamera() ? stack->GetFinalTarget() : stack->PrepareTarget();
}

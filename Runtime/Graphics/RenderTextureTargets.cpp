// The active render target (binding a render texture or the back buffer with its viewport and
// projection flip), and the operations on a created render texture's surfaces.
#include <algorithm>
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTargetActions.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// ClearRenderTexture passes depth slice -1 instead of 0 for textures of this dimension.
constexpr int32_t kDimension2DArray = 5;
// Null until SetScreenSizeQuery is called. While it is null, QueryScreenSize returns false and
// ViewportFor uses the size of the back buffer's colour surface.
ScreenSizeQuery s_ScreenSizeQuery = nullptr;
ProfilerMarker s_ResolveMarker(kProfilerCategoryRender, "RenderTexture.ResolveAA");

// Binding flags from caller flags.
uint32_t BindingFlags(uint32_t flags)
{
    // The first three caller flags are translated to bits 0x1, 0x2 and 0x8, while the last two
    // keep their own bit positions. Other caller flags, such as kRTActivateNoViewport, are dropped
    // here; ActivateBinding reads them from the caller's flags instead.
    return ((flags & kRTActivateDontLoadColor) != 0 ? 0x1u : 0u) | ((flags & kRTActivateDontLoadDepth) != 0 ? 0x2u : 0u) |
           ((flags & kRTActivateResolveStaying) != 0 ? 0x8u : 0u) | (flags & (kRTActivatePassOn10 | kRTActivateNoResolve));
}

// Takes the surface's pending actions into the binding; they are one-shot unless memoryless.
void TakeActions(RenderSurfaceBase& surface, bool dontLoad, uint8_t& load, uint8_t& store)
{
    // dontLoad overrides only the load action; a pending store action is still taken. Resetting
    // both to 0 means that building a binding changes its surfaces, so building the same one twice
    // can give different actions.
    load = dontLoad ? uint8_t(kGfxLoadActionDontCare) : surface.loadAction;
    store = surface.storeAction;
    if ((surface.flags & kSurfaceFlagMemoryless) == 0)
        surface.loadAction = surface.storeAction = 0;
}

// Missing or invalid handles are replaced by the back buffer's colour or depth surface, so every
// used colour slot and the depth slot are filled from a real handle or from the back buffer.
GfxRenderTargetSetup BuildBindingFromSurfaces(GfxDevice& device, int32_t colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                              int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    GfxRenderTargetSetup setup;
    // A count of 0 becomes 1, so color[0] is filled and ActivateBinding can dereference it. When
    // colors is not null, it must hold at least as many entries as the clamped count.
    setup.colorCount = std::clamp(colorCount, 1, int32_t(GfxRenderTargetSetup::kMaxColorTargets));
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors != nullptr && colors[i].IsValid() ? colors[i].object : device.GetBackBufferColorSurface().object;
        setup.color[i] = surface;
        TakeActions(*surface, (flags & kRTActivateDontLoadColor) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth.IsValid() ? depth.object : device.GetBackBufferDepthSurface().object;
    TakeActions(*setup.depth, (flags & kRTActivateDontLoadDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    const RenderSurfaceBase& first = *setup.color[0];
    // The level is limited by the size of the first colour surface: 64x64 has seven levels, so a
    // request for 12 becomes 6. The back buffer takes level 0 whatever was asked.
    setup.mipLevel = first.backBuffer ? 0 : std::clamp(mipLevel, 0, CalculateMipMapCount3D(first.width, first.height, 1) - 1);
    setup.flags = BindingFlags(flags);
    ValidateMemorylessActions(setup);
    return setup;
}

// Picks the viewport in order: the whole target for a texture without stereo, then the rendering
// camera's rectangle, then the destination's size under stereo, and last the screen size.
RectInt ViewportFor(GfxDevice& device, const RenderSurfaceBase& first, RenderTexture* destination, int32_t targetWidth, int32_t targetHeight)
{
    const RenderBufferManager* manager = GetRenderBufferManagerPtr();
    const int32_t stereo = manager != nullptr ? manager->GetTextures().GetCameraStereoMode() : 0;
    if (!first.backBuffer && stereo == 0)
        return RectInt{0, 0, targetWidth, targetHeight};
    CurrentCameraState camera;
    if (GetRenderingCamera(camera))
    {
        if (first.backBuffer || stereo == 0)
            return RoundToPixelRect(camera.pixelRect);
        // Only a texture under stereo gets this far, so the camera's normalized viewport is scaled
        // to the target. On a target 1024 wide, x 0.5 and width 0.5 give x 512 and width 512.
        const Rectf& v = camera.normalizedViewport;
        return RoundToPixelRect(
            Rectf(v.x * float(targetWidth), v.y * float(targetHeight), v.width * float(targetWidth), v.height * float(targetHeight)));
    }
    if (stereo != 0)
    {
        // Without a destination texture the target's own size serves.
        return destination != nullptr ? RectInt{0, 0, destination->GetGLWidth(), destination->GetGLHeight()}
                                      : RectInt{0, 0, targetWidth, targetHeight};
    }
    // The surface size is put in first and stands unless the query writes over it.
    int32_t width = device.GetBackBufferColorSurface().object->width, height = device.GetBackBufferColorSurface().object->height;
    if (s_ScreenSizeQuery != nullptr)
        s_ScreenSizeQuery(width, height);
    return RoundToPixelRect(Rectf(0.0f, 0.0f, float(width), float(height)));
}
}

void SetScreenSizeQuery(ScreenSizeQuery query)
{
    s_ScreenSizeQuery = query;
}

bool QueryScreenSize(int32_t& width, int32_t& height)
{
    return s_ScreenSizeQuery != nullptr && s_ScreenSizeQuery(width, height);
}

// Without a device there is nothing to bind and the call still reports success. A null texture
// selects the back buffer.
bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    if (GetGfxDevice() == nullptr)
        return true;
    RenderTexture* created = EnsureCreated(texture);
    return ActivateBinding(BuildBinding(texture, mipLevel, cubeFace, depthSlice, flags), created, flags);
}

// Dereferences the device unchecked, so one must be set. The surfaces' pending load and store
// actions are consumed here, so the result is meant to be handed to the device rather than built
// just for inspection.
GfxRenderTargetSetup RenderTexture::BuildBinding(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    GfxDevice& device = *GetGfxDevice();
    RenderSurfaceHandle color, depth;
    if (RenderTexture* created = EnsureCreated(texture))
    {
        color = created->m_ColorHandle;
        depth = created->m_DepthHandle;
        // A texture without mip maps is held at level 0 here, because the later clamp looks only
        // at the surface size and would let a higher level through.
        mipLevel = created->HasMipMap() ? std::clamp(mipLevel, 0, created->GetMipmapCount() - 1) : 0;
    }
    else
        mipLevel = 0;
    return BuildBindingFromSurfaces(device, 1, &color, depth, mipLevel, cubeFace, depthSlice, flags);
}

// The surfaces in colors must already exist, since nothing is created here. textures runs parallel
// to colors, and only textures[0] is used, for the viewport and the projection flip; with a null
// array the projection is not inverted.
bool RenderTexture::SetActiveMultiple(int32_t colorCount, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                                      int32_t mipLevel, int32_t cubeFace, int32_t depthSlice, uint32_t flags)
{
    if (GetGfxDevice() == nullptr)
        return true;
    const GfxRenderTargetSetup binding = BuildBindingFromSurfaces(*GetGfxDevice(), colorCount, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    return ActivateBinding(binding, textures != nullptr ? textures[0] : nullptr, flags);
}

// The order matters: GetActive and the active surfaces are read from the device, so textures being
// left must be resolved before SetRenderTargets replaces them.
bool RenderTexture::ActivateBinding(const GfxRenderTargetSetup& binding, RenderTexture* destination, uint32_t flags)
{
    GfxDevice& device = *GetGfxDevice();
    // Multisampled textures being left are resolved.
    if ((flags & kRTActivateNoResolve) == 0)
    {
        const int32_t activeCount = device.GetActiveRenderTargetCount();
        for (int32_t i = 0; i < activeCount; ++i)
        {
            RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i).object;
            // A surface that is also in the new binding is not being left, so activating the same
            // multisampled texture twice does not resolve it unless kRTActivateResolveStaying asks
            // for that.
            const bool stays = std::find(binding.color, binding.color + binding.colorCount, active) != binding.color + binding.colorCount;
            if (stays && (flags & kRTActivateResolveStaying) == 0)
                continue;
            RenderTexture* left = GetActive(i);
            // Single-sampled textures, textures flagged as having no resolved surface and textures
            // bound as multisampled are skipped.
            if (left != nullptr && left->m_Desc.antiAliasing > 1 && !left->HasFlag(kRTFlagNoResolvedSurface) && !left->HasFlag(kRTFlagBindMS))
                left->ResolveAntiAliasedSurface();
        }
    }
    device.SetRenderTargets(binding);

    const RenderSurfaceBase& first = *binding.color[0];
    // The shift can reach zero on the short side of a non-square texture: at level 6, 64 gives 1
    // but 32 gives 0, which is raised to 1.
    const int32_t width = std::max(1, int32_t(first.width) >> binding.mipLevel);
    const int32_t height = std::max(1, int32_t(first.height) >> binding.mipLevel);
    if ((flags & kRTActivateNoViewport) == 0)
        device.SetViewport(ViewportFor(device, first, destination, width, height));

    // The back buffer is never inverted. The outcome is also kept on the destination, so that code
    // reading the texture later can tell which way up its contents are.
    const bool invert = destination != nullptr && !first.backBuffer && InvertsProjection(destination);
    device.SetInvertProjectionMatrix(invert);
    if (destination != nullptr)
        destination->m_ContentsNotFlipped = !invert;
    return true;
}

RenderTexture* RenderTexture::GetActive(int32_t index)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    // An index past the active count, or an empty colour slot, falls back to the depth surface, so
    // a texture can be found through its depth alone. The back buffer gives null when no render
    // texture is registered for its surface.
    RenderSurfaceBase* surface = index < device->GetActiveRenderTargetCount() ? device->GetActiveRenderColorSurface(index).object : nullptr;
    if (surface == nullptr)
        surface = device->GetActiveRenderDepthSurface().object;
    return surface != nullptr ? QueryRenderTextureMap(surface) : nullptr;
}

bool RenderTexture::InvertsProjection(const RenderTexture* texture)
{
    return texture != nullptr && texture->HasFlag(kRTFlagAllowVerticalFlip) && !GetGraphicsCaps().usesBottomUpTextureCoords;
}

void RenderTexture::ClearRenderTexture(RenderTexture* texture)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || texture == nullptr)
        return;
    // The current targets are copied out before anything is rebound. The texture behind each one
    // is looked up too, because SetActiveMultiple needs the first to restore the projection flip.
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorTargets];
    RenderSurfaceHandle depth;
    const int32_t count = device->GetActiveRenderTargets(colors, depth);
    RenderTexture* bound[GfxRenderTargetSetup::kMaxColorTargets] = {};
    bool isBound = false;
    for (int32_t i = 0; i < count; ++i)
    {
        bound[i] = QueryRenderTextureMap(colors[i].object);
        isBound = isBound || bound[i] == texture;
    }
    const bool isArray = texture->m_Desc.dimension == kDimension2DArray;
    const ColorRGBAf clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    if (isBound)
    {
        device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, isArray ? -1 : 0);
        return;
    }
    // Face and viewport have to be read before SetActive changes them. Rebinding the old targets
    // sets a fresh viewport, so the saved one goes back last. Flags of 0 leave resolving on, so
    // multisampled textures are resolved as either switch leaves them.
    const int32_t face = device->GetRenderPassState().cubeFace;
    const RectInt viewport = device->GetViewport();
    SetActive(texture, 0, -1, isArray ? -1 : 0, 0);
    device->Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);
    const bool firstIsArray = bound[0] != nullptr && bound[0]->m_Desc.dimension == kDimension2DArray;
    SetActiveMultiple(count, colors, depth, bound, 0, face, firstIsArray ? -1 : 0, 0);
    device->SetViewport(viewport);
    ++texture->m_UpdateCount;
}

// Surface operations.

void RenderTexture::DiscardContents(bool discardColor, bool discardDepth)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !IsCreated())
        return;
    if (discardColor)
    {
        device->DiscardContents(m_ColorHandle);
        // A multisampled texture can hold a second colour surface with the resolved image, which
        // has to be discarded along with the first.
        if (m_ResolvedColorHandle.IsValid())
            device->DiscardContents(m_ResolvedColorHandle);
    }
    if (discardDepth)
        device->DiscardContents(m_DepthHandle);
}

void RenderTexture::DiscardBackBufferContents()
{
    if (GfxDevice* device = GetGfxDevice())
    {
        RenderSurfaceHandle color = device->GetBackBufferColorSurface(), depth = device->GetBackBufferDepthSurface();
        device->DiscardContents(color);
        device->DiscardContents(depth);
    }
}

// The checks form a chain, so only the first reason is logged. Mips are generated by hand only
// when the texture has a mip chain and automatic generation is off; a missing device ends the call
// silently.
void RenderTexture::GenerateMips()
{
    const InstanceID id = GetInstanceID();
    if (!m_ColorHandle.IsValid())
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.", id);
    else if (!HasFlag(kRTFlagMipMap))
        ErrorStringObject("RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).", id);
    else if (HasFlag(kRTFlagGenerateMips))
        ErrorStringObject("RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set autoGenerateMips "
                          "to false to disable that behavior).",
                          id);
    else if (GfxDevice* device = GetGfxDevice())
        device->GenerateMips(m_ColorHandle.object);
}

// A negative origin moves to 0 and the size shrinks by the same amount, then each side is capped
// at the texture's full side. On a 64x64 texture, (-10, 5, 100, 100) goes through width 90 to (0,
// 5, 64, 64).
void RenderTexture::ClampGrabRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Desc.width);
    height = std::min(height, m_Desc.height);
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || (!IsCreated() && !Create(false)))
        return;
    // A multisampled texture receives the grab in its resolved surface. The texture is created on
    // demand above, so the handles are chosen only after that.
    const RenderSurfaceHandle target = m_Desc.antiAliasing < 2 ? m_ColorHandle : m_ResolvedColorHandle;
    if (!target.IsValid())
        return;
    ClampGrabRect(x, y, width, height);
    if ((target.object->flags & kSurfaceFlagMemoryless) != 0)
    {
        ErrorStringObject("Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.", GetInstanceID());
        return;
    }
    device->GrabIntoRenderTexture(device->GetActiveRenderColorSurface(0), target, x, y, width, height);
    device->CountRenderTextureGrab();
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    GfxDevice* device = GetGfxDevice();
    // Both early returns come before BeginSample, so the profiler sample and the debug group stay
    // paired.
    if (device == nullptr || !m_ResolvedColorHandle.IsValid())
        return;
    s_ResolveMarker.BeginSample();
    device->PushDebugGroup(s_ResolveMarker);
    device->ResolveColorSurface(m_ColorHandle, m_ResolvedColorHandle);
    device->PopDebugGroup();
    s_ResolveMarker.EndSample();
}

void RenderTexture::ResolveAntiAliasedSurfaceTo(RenderTexture& destination)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !destination.m_ColorHandle.IsValid())
        return;
    s_ResolveMarker.BeginSample();
    device->PushDebugGroup(s_ResolveMarker);
    if (m_ColorHandle.IsValid())
        device->ResolveColorSurface(m_ColorHandle, destination.m_ColorHandle);
    // The copied pixels keep their orientation, so the destination takes over the source's flip
    // state.
    destination.m_ContentsNotFlipped = m_ContentsNotFlipped;
    device->PopDebugGroup();
    s_ResolveMarker.EndSample();
}

void RenderTexture::CorrectTexelHeightSign(bool positive)
{
    if (GetGraphicsCaps().usesBottomUpTextureCoords)
        return;
    // Starting from the magnitude makes repeated calls harmless: -0.25 with positive false stays
    // -0.25 instead of toggling.
    const float magnitude = m_TexelSize.y < 0.0f ? -m_TexelSize.y : m_TexelSize.y;
    m_TexelSize.y = positive ? magnitude : -magnitude;
}

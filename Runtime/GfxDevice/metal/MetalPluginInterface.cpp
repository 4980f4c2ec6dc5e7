/*
 * Answers native plug-ins' requests for Metal objects by looking up the real graphics device on
 * each call that needs it and forwarding to the device, its command context or a surface record.
 * Plug-ins reach the functions through two tables of pointers, which registration fills before
 * handing out their addresses. Apart from those tables the one piece of shared state is the lent
 * render pass descriptor, which each new request replaces. Nothing here takes a lock.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// The renderer is compared before the cast because static_cast checks nothing at run time.
GfxDeviceMetalBase* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetalBase*>(device) : nullptr;
}

// The descriptor copy lent to the plug-in, released at the next request.
MTLRenderPassDescriptor* s_LentDescriptor = nullptr;

// The copy shares the textures but has its own settings, so a plug-in can change it without
// touching the open pass. A field not copied here keeps the value of a new descriptor, so
// additions to the descriptor need a line here too.
MTLRenderPassDescriptor* CopyDescriptor(const MTLRenderPassDescriptor& from)
{
    MTLRenderPassDescriptor* copy = MTLRenderPassDescriptor::renderPassDescriptor();
    auto copyAttachment = [](MTLRenderPassAttachmentDescriptor& to, const MTLRenderPassAttachmentDescriptor& source) {
        to.setTexture(source.texture());
        to.setResolveTexture(source.resolveTexture());
        to.level = source.level;
        to.slice = source.slice;
        to.depthPlane = source.depthPlane;
        to.resolveLevel = source.resolveLevel;
        to.resolveSlice = source.resolveSlice;
        to.resolveDepthPlane = source.resolveDepthPlane;
        to.loadAction = source.loadAction;
        to.storeAction = source.storeAction;
    };
    for (int i = 0; i < MTLRenderPassDescriptor::kColorAttachmentCount; ++i)
    {
        copyAttachment(*copy->colorAttachments[i], *from.colorAttachments[i]);
        // The clear value has its own name and type for colour, depth and stencil, so it is copied
        // outside the shared lambda.
        copy->colorAttachments[i]->clearColor = from.colorAttachments[i]->clearColor;
    }
    copyAttachment(*copy->depthAttachment, *from.depthAttachment);
    copy->depthAttachment->clearDepth = from.depthAttachment->clearDepth;
    copyAttachment(*copy->stencilAttachment, *from.stencilAttachment);
    copy->stencilAttachment->clearStencil = from.stencilAttachment->clearStencil;
    copy->renderTargetArrayLength = from.renderTargetArrayLength;
    return copy;
}

void* MetalBundle()
{
    return GetMetalBundle();
}

MTLDevice* MetalDevice()
{
    GfxDeviceMetalBase* device = RealMetalDevice();
    return device != nullptr ? static_cast<MTLDevice*>(device->GetNativeGfxDevice()) : nullptr;
}

MTLCommandBuffer* CurrentCommandBuffer()
{
    GfxDeviceMetalBase* device = RealMetalDevice();
    // Passing true has a buffer made when there is none, so this request can change the context's
    // state, unlike the one for the encoder.
    return device != nullptr ? device->GetCommandContext().GetCommandBuffer(true) : nullptr;
}

MTLRenderCommandEncoder* CurrentCommandEncoder()
{
    GfxDeviceMetalBase* device = RealMetalDevice();
    return device != nullptr ? device->GetCommandContext().GetRenderEncoder() : nullptr;
}

// Metal allows one open encoder per command buffer, so a plug-in calls this before opening its
// own. If it wants the pass's descriptor it asks for that first, while the pass is open.
void EndCurrentCommandEncoder()
{
    if (GfxDeviceMetalBase* device = RealMetalDevice())
        device->EndRenderPass(false);
}

MTLRenderPassDescriptor* CurrentRenderPassDescriptor()
{
    GfxDeviceMetalBase* device = RealMetalDevice();
    const MTLRenderPassDescriptor* open = device != nullptr ? device->GetCommandContext().GetRenderPassDescriptor() : nullptr;
    // The previous copy is released even when no pass is open. Every request therefore ends the
    // life of the pointer returned before, and the result is null unless a new copy is made.
    ReleaseMetalPluginInterfaceObjects();
    if (open != nullptr)
        s_LentDescriptor = CopyDescriptor(*open);
    return s_LentDescriptor;
}

RenderSurfaceBase* RenderBufferFromHandle(void* renderBuffer)
{
    // Render buffers are handed out as their surface records.
    return static_cast<RenderSurfaceBase*>(renderBuffer);
}

MTLTexture* TextureFromRenderBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    // The texture is read after this call, because taking the drawable can change what the record
    // holds.
    if (surface->colorSurface)
        if (GfxDeviceMetalBase* device = RealMetalDevice())
            device->ResolveDrawableTexture(*metal);
    return metal->texture;
}

MTLTexture* AAResolvedTextureFromRenderBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr || !surface->colorSurface)
        return nullptr;
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    if (GfxDeviceMetalBase* device = RealMetalDevice())
        device->ResolveDrawableTexture(*metal);
    return metal->resolveTexture;
}

// Depth surfaces take no drawable, so the record is read directly.
MTLTexture* StencilTextureFromRenderBuffer(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface)
        return nullptr;
    return static_cast<RenderSurfaceMetal*>(surface)->stencilTexture;
}

// Static storage keeps the published addresses valid for the life of the program. Until
// registration every pointer in it is null.
IVuzadGraphicsMetal s_Tables[2];

// A function added to the interface must be assigned here as well, or plug-ins find a null
// pointer.
void FillTable(IVuzadGraphicsMetal& table)
{
    table.MetalBundle = &MetalBundle;
    table.MetalDevice = &MetalDevice;
    table.CurrentCommandBuffer = &CurrentCommandBuffer;
    table.CurrentCommandEncoder = &CurrentCommandEncoder;
    table.EndCurrentCommandEncoder = &EndCurrentCommandEncoder;
    table.CurrentRenderPassDescriptor = &CurrentRenderPassDescriptor;
    table.RenderBufferFromHandle = &RenderBufferFromHandle;
    table.TextureFromRenderBuffer = &TextureFromRenderBuffer;
    table.AAResolvedTextureFromRenderBuffer = &AAResolvedTextureFromRenderBuffer;
    table.StencilTextureFromRenderBuffer = &StencilTextureFromRenderBuffer;
}
}

const IVuzadGraphicsMetal& GetMetalPluginInterface(int identifier)
{
    // Every identifier other than 1 selects the first table, so 0 and 7 give the same answer.
    return s_Tables[identifier == 1 ? 1 : 0];
}

void RegisterMetalPluginInterface(void (*addInterface)(uint64_t first, uint64_t second, void* table))
{
    for (int i = 0; i < 2; ++i)
    {
        // Filled before it is added, so the registry never receives an empty table. A null
        // addInterface still leaves both tables ready for GetMetalPluginInterface.
        FillTable(s_Tables[i]);
        if (addInterface != nullptr)
            addInterface(kMetalPluginInterfaceGUIDs[i][0], kMetalPluginInterfaceGUIDs[i][1], &s_Tables[i]);
    }
}

void ReleaseMetalPluginInterfaceObjects()
{
    MTLRelease(s_LentDescriptor);
    // Cleared so that a second call, or the next descriptor request, does not release the same
    // copy twice.
    s_LentDescriptor = nullptr;
}

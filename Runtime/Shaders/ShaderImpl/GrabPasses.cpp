/*
 * Takes temporary render textures from the pool, copies the picture drawn so far into them and
 * puts them into property sheets for later passes to sample. GetGrabTexture does the taking for
 * both routes: GrabPass::ApplyImmediate copies at once, while GrabPasses::Add only prepares a
 * record and GrabPasses::Apply copies when the pass is reached. The textures in use are held by
 * the statics here, not by the records, so ReleaseGrabTextures has to run at the end of the
 * camera's loop to hand them back.
 */
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"

#include <cmath>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CurrentCamera.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

RenderTexture* s_DefaultGrab = nullptr;
dynamic_array<NamedGrab>& NamedGrabs()
{
    static dynamic_array<NamedGrab> s_Named(kMemDynamicArray);
    return s_Named;
}

int32_t GrabTextureName()
{
    static const int32_t s_Name = FastPropertyName("_GrabTexture").index;
    return s_Name;
}

// The active render texture's size and format, else the camera's whole-pixel size and the
// device's default colour format for the camera's HDR setting (dynamically scaled when the camera
// allows it and the device can); no depth buffer, mips generated, vertical flip allowed, sRGB off
// the default format.
RenderTextureDesc GrabDescription(const CurrentCameraState& camera, RenderTexture* active, RectInt& outSource)
{
    RenderTextureDesc desc;
    const GraphicsCaps& caps = GetGraphicsCaps();
    desc.flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip;
    if (active != nullptr)
    {
        const RenderTextureDesc& source = active->GetRenderTextureDesc();
        desc.width = source.width;
        desc.height = source.height;
        desc.volumeDepth = source.volumeDepth;
        desc.dimension = source.dimension;
        desc.colorFormat = active->GetUsableColorFormat();
        if (active->IsDynamicallyScaled())
            desc.flags |= kRTFlagUseDynamicScale;
        outSource = RectInt{0, 0, source.width, source.height};
    }
    else
    {
        // The edges are rounded, not the size: a rectangle starting at 0.4 with width 10.2 ends at
        // 10.6, which becomes 11, so the width is 11 and not 10.
        outSource = RoundToPixelRect(camera.pixelRect);
        desc.width = outSource.width;
        desc.height = outSource.height;
        desc.colorFormat = caps.GetDefaultFormat(camera.hdr ? kDefaultFormatHDR : kDefaultFormatLDR);
        if (camera.allowDynamicResolution && caps.hasDynamicResolution)
            desc.flags |= kRTFlagUseDynamicScale;
    }
    desc.depthFormat = 0;
    // The comparison is with the LDR default in both branches, so an HDR camera's format gets the
    // flag whenever it differs from that one.
    if (desc.colorFormat != caps.GetDefaultFormat(kDefaultFormatLDR))
        desc.flags |= kRTFlagSRGB;
    return desc;
}

RenderTexture* TakeTemporary(RenderTextureDesc& desc)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    RenderTexture* texture = manager != nullptr ? manager->GetTextures().GetTempBuffer(desc) : nullptr;
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void ReturnTemporary(RenderTexture* texture)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (texture != nullptr && manager != nullptr)
        manager->GetTextures().ReleaseTempBuffer(texture);
}

// The texture under the name with scale (1, 1) and offset (0, 0).
void SetGrabTextureProperty(ShaderPropertySheet& sheet, int32_t name, const RenderTexture& texture)
{
    const RenderTextureDesc& desc = texture.GetRenderTextureDesc();
    ShaderTextureBindingInfo info;
    info.textureID = texture.GetTextureID();
    info.dimension = desc.dimension;
    // A multisampled texture counts as such for sampling only when it carries the flag for being
    // bound that way.
    info.multisampled = desc.antiAliasing > 1 && texture.HasFlag(kRTFlagBindMS);
    const Vector2f texel = texture.GetTexelSize();
    info.texelSize = Vector4f(texel.x, texel.y, float(desc.width), float(desc.height));
    const TexturePropertyNames names(name);
    sheet.SetTextureFromInfo(names, &info);
    sheet.SetTextureScaleOffset(names, 1.0f, 1.0f, 0.0f, 0.0f);
}
}

RenderTexture* GetGrabTexture(const CurrentCameraState& camera, int32_t grabName, bool isDefaultName, bool copyNow, bool& outReused)
{
    outReused = false;
    RectInt source;
    RenderTextureDesc desc = GrabDescription(camera, RenderTexture::GetActive(0), source);
    RenderTexture* texture = nullptr;
    if (isDefaultName)
    {
        // The old texture goes back before the new one is taken, so a grab of equal description
        // can get the same texture again instead of a second one. The assignment also covers a
        // refusal: the pointer becomes null and the old texture is not returned twice.
        ReturnTemporary(s_DefaultGrab);
        s_DefaultGrab = texture = TakeTemporary(desc);
    }
    else
    {
        for (const NamedGrab& grab : NamedGrabs())
            if (grab.name == grabName)
            {
                // The first grab of a name decides its size and content; the description worked
                // out above goes unused here, even if the target has changed since.
                outReused = true;
                return grab.texture;
            }
        texture = TakeTemporary(desc);
        if (texture != nullptr)
            NamedGrabs().push_back({grabName, texture});
    }
    if (texture == nullptr)
        return nullptr;
    texture->Create();
    texture->CorrectTexelHeightSign(true);
    if (copyNow)
        texture->GrabPixels(source.x, source.y, source.width, source.height);
    texture->SetFilterMode(1);
    return texture;
}

void GrabPass::ApplyImmediate(int32_t grabName, ShaderPassContext& context)
{
    CurrentCameraState camera;
    if (!GetRenderingCamera(camera))
        return;
    // -1 and an explicit _GrabTexture come out as the same identifier, so both are treated as the
    // unnamed grab.
    const int32_t name = grabName == -1 ? GrabTextureName() : grabName;
    bool reused;
    RenderTexture* texture = GetGrabTexture(camera, name, name == GrabTextureName(), true, reused);
    // A reused named texture is stored too: its pixels are not copied again, but this context may
    // not have it yet.
    if (texture != nullptr)
        SetGrabTextureProperty(context.properties, name, *texture);
}

void ReleaseGrabTextures()
{
    ReturnTemporary(s_DefaultGrab);
    // Reset like the list below, so a second call finds nothing to return.
    s_DefaultGrab = nullptr;
    for (const NamedGrab& grab : NamedGrabs())
        ReturnTemporary(grab.texture);
    NamedGrabs().clear();
}

GrabPasses::~GrabPasses()
{
    // Only the records are deleted; their textures stay with the statics until
    // ReleaseGrabTextures.
    for (const auto& entry : m_Records)
        VZ_DELETE(entry.second, m_Label);
}

bool GrabPasses::Add(const ShaderPass& pass, const CurrentCameraState& camera)
{
    const int32_t name = pass.m_GrabTextureName == -1 ? GrabTextureName() : pass.m_GrabTextureName;
    const auto found = m_Records.find(name);
    if (found != m_Records.end())
    {
        RectInt unused;
        // A further pass of the same name shares the record and takes no texture. It can add the
        // sRGB flag, but does not change the size or the source rectangle.
        if ((GrabDescription(camera, RenderTexture::GetActive(0), unused).flags & kRTFlagSRGB) != 0)
            found->second->desc.flags |= kRTFlagSRGB;
        return true;
    }
    bool reused;
    const bool isDefault = name == GrabTextureName();
    RenderTexture* texture = GetGrabTexture(camera, name, isDefault, false, reused);
    // A texture refused here for its surface is already held by the statics, so it goes back to
    // the pool with the others.
    if (texture == nullptr || !texture->GetColorSurfaceHandle().IsValid())
        return false;
    Record* record = VZ_NEW(Record, m_Label)(m_Label);
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    record->surface = desc.antiAliasing > 1 ? texture->GetResolvedColorSurfaceHandle() : texture->GetColorSurfaceHandle();
    if (camera.xrEyeTextureWidth > 0 || camera.xrEyeTextureHeight > 0)
        record->source = RectInt{0, 0, camera.xrEyeTextureWidth, camera.xrEyeTextureHeight};
    else
        record->source = RoundToPixelRect(camera.pixelRect);
    texture->ClampGrabRect(record->source.x, record->source.y, record->source.width, record->source.height);
    SetGrabTextureProperty(record->sheet, name, *texture);
    record->isDefaultName = isDefault;
    // Only a named grab can come back as reused. Its texture then counts as filled, and Apply will
    // not copy over it.
    record->grabbed = reused;
    record->desc = desc;
    m_Records.emplace(name, record);
    if (HasGlobalPassContext())
        GetGlobalPassContext().properties.CopyTextureProperty(TexturePropertyNames(name), record->sheet);
    return true;
}

void GrabPasses::Apply(int32_t grabName, ShaderPassContext& context)
{
    const int32_t name = grabName == -1 ? GrabTextureName() : grabName;
    const auto found = m_Records.find(name);
    if (found == m_Records.end())
        return;
    Record& record = *found->second;
    GfxDevice* device = GetGfxDevice();
    // The unnamed grab copies at each call, into the one texture its record holds, while a named
    // one copies once. Two rounds over one of each make 1 + 2 = 3 copies. Without a device nothing
    // is copied and the record stays ungrabbed.
    if (device != nullptr && !(record.grabbed && !record.isDefaultName))
    {
        device->GrabIntoRenderTexture(
            device->GetActiveRenderColorSurface(0), record.surface, record.source.x, record.source.y, record.source.width, record.source.height);
        device->CountRenderTextureGrab();
        record.grabbed = true;
    }
    // Reached even when the copy was skipped, so each context passed in gets the texture.
    context.properties.CopyTextureProperty(TexturePropertyNames(name), record.sheet);
}

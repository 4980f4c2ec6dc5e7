// The script-callable render-texture calls, each forwarded to the render texture, the active
// render target or the temporary pool.
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBindings.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"

// The height is the one in the stored description, not a dynamically scaled size, and it can be
// read before the texture has surfaces. It is 0 when self gives no native texture.
int32_t RenderTexture_get_height(ScriptingObjectPtr self)
{
    RenderTexture* texture = SelfOrRaise<RenderTexture>(self);
    return texture != nullptr ? texture->GetGLHeight() : 0;
}

int32_t RenderTexture_get_width(ScriptingObjectPtr self)
{
    RenderTexture* texture = SelfOrRaise<RenderTexture>(self);
    return texture != nullptr ? texture->GetGLWidth() : 0;
}

void RenderTexture_GetDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc* ret)
{
    // When self gives no native texture, ret stays untouched.
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        *ret = texture->GetRenderTextureDesc();
}

void RenderTexture_Internal_Create(ScriptingObjectPtr rt)
{
    // NewRenderTexture returns the object registered, reset and awoken with the default
    // description. No surfaces exist yet, so the script can still set size and formats before
    // creation.
    RenderTexture* texture = RenderTexture::NewRenderTexture();
    texture->SetFlag(kRTFlagFromScript, true);
    AttachScriptingWrapper(texture, rt);
}

void RenderTexture_ReleaseTemporary(ScriptingObjectPtr temp)
{
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->GetTextures().ReleaseTempBuffer(ObjectArgumentMarshal<RenderTexture>(temp).GetNative());
}

void RenderTexture_SetActive(ScriptingObjectPtr rt)
{
    RenderTexture::SetActive(ObjectArgumentMarshal<RenderTexture>(rt).GetNative(), 0, -1, 0, 0);
}

void RenderTexture_SetRenderTextureDescriptor_Injected(ScriptingObjectPtr self, RenderTextureDesc* desc)
{
    // The descriptor is read in place, which relies on both sides sharing the 48-byte layout. A
    // texture that already has surfaces logs an error and keeps its old description.
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetRenderTextureDescFromScript(*desc);
}

void RenderTexture_SetSRGBReadWrite(ScriptingObjectPtr self, bool srgb)
{
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetSRGBReadWrite(srgb);
}

void RenderTexture_set_depth(ScriptingObjectPtr self, int32_t value)
{
    // Turns depth bits into a depth kind: 0 or less gives 0, 1 to 16 gives 1, and anything above
    // gives 2, so 24 and 32 both end as kind 2.
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetDepthFormat(value <= 0 ? 0 : value <= 16 ? 1 : 2);
}

void RenderTexture_set_graphicsFormat(ScriptingObjectPtr self, int32_t value)
{
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetColorFormat(uint32_t(value));
}

void RenderTexture_set_height(ScriptingObjectPtr self, int32_t value)
{
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetHeight(value);
}

void RenderTexture_set_width(ScriptingObjectPtr self, int32_t value)
{
    if (RenderTexture* texture = SelfOrRaise<RenderTexture>(self))
        texture->SetWidth(value);
}

int32_t RenderTexture_get_graphicsFormat(ScriptingObjectPtr self)
{
    RenderTexture* texture = SelfOrRaise<RenderTexture>(self);
    // Answers the format the device renders in, which can differ from the value stored by the
    // setter.
    return texture != nullptr ? int32_t(texture->GetUsableColorFormat()) : 0;
}

ScriptingObjectPtr RenderTexture_GetActive()
{
    return ScriptingWrapperFor(RenderTexture::GetActive(0));
}

ScriptingObjectPtr RenderTexture_GetTemporary_Internal_Injected(RenderTextureDesc* desc)
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The pool works on a local copy, so nothing it changes there reaches the caller's descriptor.
    RenderTextureDesc copy = *desc;
    return ScriptingWrapperFor(manager->GetTextures().GetTempBuffer(copy));
}

#include "Runtime/Graphics/TextureBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/Scripting/Scripting.h"

bool Texture_get_isReadable(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr && texture->IsReadable();
}

int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

void Texture_get_texelSize_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (Texture* texture = SelfOrRaise<Texture>(self))
        *ret = texture->GetTexelSize();
}

void Texture_set_filterMode(ScriptingObjectPtr self, int32_t value)
{
    if (Texture* texture = SelfOrRaise<Texture>(self))
        texture->SetFilterMode(value);
}

int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    Texture* texture = SelfOrRaise<Texture>(self);
    return texture != nullptr ? texture->GetSettings().m_WrapU : 0;
}

bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t w, int32_t h, int32_t mipCount, int32_t format, int32_t flags, void* nativeTex)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    if (!texture->InitTextureFromGraphicsFormat(w, h, static_cast<uint32_t>(format), static_cast<uint32_t>(flags), mipCount, nativeTex))
    {
        DestroySingleObject(texture);
        return false;
    }
    AttachScriptingWrapper(texture, mono);
    return true;
}

bool Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr &&
           texture->Resize(width, height, texture->GetStoredTextureFormat(), (texture->GetCreationFlags() & Texture2D::kMipChain) != 0);
}

bool Texture2D_get_isReadable(ScriptingObjectPtr self)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr && texture->IsReadable();
}

void Texture2D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    if (Texture2D* texture = SelfOrRaise<Texture2D>(self))
        texture->Apply(updateMipmaps, makeNoLongerReadable);
}

int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    Texture2D* texture = SelfOrRaise<Texture2D>(self);
    return texture != nullptr ? texture->GetStoredTextureFormat() : 0;
}

// Script creation and readability of cubemaps, volume textures and texture arrays.
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"

namespace
{
// Allocates and resets a texture and runs its initialisation. On success the texture is bound to
// the script object and awakened as created; on failure it is destroyed, so that no texture stays
// registered without a managed object.
template<typename T, typename Initialise>
bool CreateScriptTexture(ScriptingObjectPtr mono, Initialise initialise)
{
    // The label is used twice, once for the allocation and once as the constructor's only
    // argument.
    T* texture = VZ_NEW(T, kMemBaseObject)(kMemBaseObject);
    // Registration precedes the initialisation, so a message logged by a failing InitTexture can
    // already carry the texture's instance ID.
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    if (!initialise(*texture))
    {
        // Nothing has been attached to mono yet, so the failed texture can be destroyed without
        // undoing a binding.
        DestroySingleObject(texture);
        return false;
    }
    // The wrapper is attached before the awakening, so the texture already has its managed object
    // when AwakeFromLoad runs.
    AttachScriptingWrapper(texture, mono);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
    return true;
}

template<typename T>
bool IsReadable(ScriptingObjectPtr self)
{
    // A null result from SelfOrRaise is answered with false and is not dereferenced.
    T* texture = SelfOrRaise<T>(self);
    return texture != nullptr && texture->IsReadable();
}
}

bool Cubemap_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t ext, int32_t mipCount, int32_t format, int32_t flags, void* nativeTex)
{
    // The edge serves as width and height, so the faces are square. The lambda may capture by
    // reference because it runs before this call returns.
    return CreateScriptTexture<Cubemap>(
        mono, [&](Cubemap& texture) { return texture.InitTexture(ext, ext, uint32_t(format), uint32_t(flags), mipCount, nativeTex); });
}

bool Cubemap_get_isReadable(ScriptingObjectPtr self)
{
    return IsReadable<Cubemap>(self);
}

bool CubemapArray_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t ext, int32_t count, int32_t mipCount, int32_t format, int32_t flags)
{
    // The count is in cubemaps, not faces: 2 makes 12 elements.
    return CreateScriptTexture<CubemapArray>(
        mono, [&](CubemapArray& texture) { return texture.InitTexture(ext, ext, count, uint32_t(format), uint32_t(flags), mipCount); });
}

bool CubemapArray_get_isReadable(ScriptingObjectPtr self)
{
    return IsReadable<CubemapArray>(self);
}

bool Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t w, int32_t h, int32_t d, int32_t mipCount, int32_t format, int32_t flags)
{
    // The script side passes the mip count before the format; InitTexture takes it last.
    return CreateScriptTexture<Texture2DArray>(
        mono, [&](Texture2DArray& texture) { return texture.InitTexture(w, h, d, uint32_t(format), uint32_t(flags), mipCount); });
}

bool Texture2DArray_get_isReadable(ScriptingObjectPtr self)
{
    return IsReadable<Texture2DArray>(self);
}

bool Texture3D_Internal_CreateImpl(ScriptingObjectPtr mono, int32_t w, int32_t h, int32_t d, int32_t mipCount, int32_t format, int32_t flags)
{
    // Here d is the volume's third side, which counts for the mip chain, unlike an array's slice
    // count.
    return CreateScriptTexture<Texture3D>(
        mono, [&](Texture3D& texture) { return texture.InitTexture(w, h, d, uint32_t(format), uint32_t(flags), mipCount); });
}

bool Texture3D_get_isReadable(ScriptingObjectPtr self)
{
    return IsReadable<Texture3D>(self);
}

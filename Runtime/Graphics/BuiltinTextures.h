#pragma once
// The small textures the engine builds in code when graphics start (solid colours, a flat normal
// map, grey ramps, a halo, the light attenuation lookup, a specular lookup, random rotations,
// dither masks and a default texture per dimension), the default texture records per texture
// dimension, and the binding of the built-in texture property names ("white", "bump", ...) to them
// on the device. A device without volume textures or texture arrays has no default of that kind.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class Cubemap;
class Texture2D;

// Called for every texel of a built-in texture in row order: the texture, the texel's bytes, its
// position and the texture's size.
typedef void (*BuiltinTexelCallback)(Texture2D& texture, uint8_t* texel, int32_t x, int32_t y, int32_t width, int32_t height);

// A hidden (hide flags 125) 2D texture in the graphics format, named, with a mip chain when asked,
// filled texel by texel (stepping by the format's texel size) and uploaded.
Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, uint32_t graphicsFormat, BuiltinTexelCallback callback,
                                bool withMipChain);

class BuiltinTextures
{
public:
    // Builds every texture (releasing an existing set first) and binds the built-in texture
    // property names in the built-in texture slots.
    static void Create();
    // Forgets the textures (the objects stay with the registry) and empties the default records.
    static void Release();
    static bool Exist();

    static Texture2D* GetWhiteTexture();
    static Texture2D* GetBlackTexture();
    static Texture2D* GetAttenuationTexture();
    static Texture2D* GetHaloTexture();
    static Cubemap* GetBlackCubeTexture();
    static TextureID GetBlackTextureID();
    static TextureID GetBlackCubeTextureID();
    // The dimension's default texture, 0 when there is none (dimension 1 answers the 2D default).
    static TextureID GetDefaultTextureID(int32_t dimension);
    // The dimension's default record; the second variant is the extra 2D-array record for
    // dimension 5 and the extra 2D record otherwise.
    static const ShaderTextureProperty& GetDefaultTextureForDimension(int32_t dimension, bool secondVariant);
};

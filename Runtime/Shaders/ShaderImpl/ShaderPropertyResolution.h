#pragma once
// The property value resolution every consumer of shader properties uses (material sheet, then the
// global sheet, then the device's built-in values, then a default), and the binding of texture
// records with the multisample check. The default textures come from a query the built-in
// textures install when they are made; without one there are none.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct GfxTextureBinding;

// Where a resolved value came from.
enum ShaderPropertySource : int32_t
{
    kShaderPropertyFromMaterial = 0,
    kShaderPropertyFromGlobal = 1,
    kShaderPropertyFromBuiltin = 2,
    kShaderPropertyNone = 3,
    kShaderPropertyFromDefault = 4,
};

struct ShaderPropertyResolution
{
    const void* value = nullptr;
    // The value's byte offset in its sheet, or the built-in index; -1 for no property.
    int32_t index = -1;
    int32_t count = 1;
    ShaderPropertySource source = kShaderPropertyNone;
};

struct ShaderTextureResolution
{
    ShaderTextureProperty texture;
    ShaderPropertySource source = kShaderPropertyFromDefault;
};

// The default texture of a texture dimension (0 for none) and its record (the second variant: the
// extra 2D-array record for dimension 5, the extra 2D record otherwise).
struct DefaultTextureQueries
{
    TextureID (*id)(int32_t dimension) = nullptr;
    const ShaderTextureProperty& (*record)(int32_t dimension, bool secondVariant) = nullptr;
};
void SetDefaultTextureQueries(const DefaultTextureQueries& queries);

// Either sheet may be null. Defaults: float 0, vector 0, identity matrix, zeroed buffer records.
ShaderPropertyResolution ResolveShaderFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id);
ShaderPropertyResolution ResolveShaderVector(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id);
ShaderPropertyResolution ResolveShaderMatrix(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id);
ShaderPropertyResolution ResolveShaderConstantBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id);
ShaderPropertyResolution ResolveShaderBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id);
// A set texture of the dimension (1 accepts any), else the built-in texture its record names as
// default, else the dimension's built-in default texture.
ShaderTextureResolution ResolveShaderTextureWithDimension(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id,
                                                          int32_t dimension, bool secondVariant);

// The device's built-in texture for a built-in texture id when it holds a texture of the dimension
// (1 accepts any); false otherwise.
bool GetBuiltinTexture(int32_t id, int32_t dimension, ShaderTextureProperty& out);
// The sheet's texture record, replaced by the built-in default texture its property names when
// the sheet's texture is missing or of another dimension.
ShaderTextureProperty GetTextureWithDefault(const ShaderPropertySheet& sheet, int32_t id, int32_t dimension);
// Fills the binding; a multisample mismatch between texture and sampler is logged and binds the
// dimension's default texture. Answers the texture ID bound.
TextureID BindTextureChecked(const ShaderTextureProperty& texture, int32_t bindIndex, int32_t samplerIndex, bool samplerMultisampled,
                             GfxTextureBinding& out);

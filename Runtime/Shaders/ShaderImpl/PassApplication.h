#pragma once
// Applying a shader pass for drawing: its program variants bound with the material's and the
// global property values, and its blend, depth, raster and stencil states set on the device. Also
// the property value resolution every consumer of shader properties uses (material sheet, then the
// global sheet, then the device's built-in values, then a default), the binding of texture records
// with the multisample check, the built-in time values and the start-up of the shader utilities.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Shader;
class ShaderPass;
class ShaderPassContext;
class ShaderSubProgram;
struct GfxTextureBinding;
struct ShaderDefaultTextureDescription;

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
// A texture record for a shader's declared default: no texture, the declared dimension, not
// multisampled, the default texture's name.
void InitTexturePropertyRecord(ShaderTextureProperty& record, const ShaderDefaultTextureDescription& description);

// The times the built-in time values are made of: the time since the scene loaded, the delta time
// and the smoothed delta time. The player installs the source; without one all are 0.
struct ShaderTimeValues
{
    float sinceSceneLoad = 0.0f;
    float delta = 0.0f;
    float smoothDelta = 0.0f;
};
typedef ShaderTimeValues (*ShaderTimeSource)();
void SetShaderTimeSource(ShaderTimeSource source);
// Writes "_Time", "_LastTime", "_SinTime", "_CosTime", "_PiTime" and "vuzad_DeltaTime" on the
// built-in vectors; a negative time takes the time since the scene loaded.
void SetShaderTimeParams(float time);

// Replaces a pass's device states: bit 0 blend, bit 1 raster, bit 2 depth, bit 3 stencil (with the
// reference).
struct ShaderStateOverride
{
    uint32_t flags = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
};

// The pass applier materials call (Material::SetPass): the shader's pass of the subshader with the
// material's state key and sheet; -1 for an index outside the shader. Installed at start-up.
int32_t ApplyMaterialShaderPass(Shader& shader, int32_t subShaderIndex, int32_t passIndex, uint32_t stateKey, const ShaderPropertySheet& material,
                                ShaderPassContext& context, int32_t flags);

#pragma once
// Applying a shader pass for drawing: its program variants bound with the material's and the
// global property values, and its blend, depth, raster and stencil states set on the device. Also
// the property value resolution of the device layer (ShaderPropertyResolution.h), the built-in
// time values and the start-up of the shader utilities.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPropertyResolution.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class Shader;
class ShaderPass;
class ShaderPassContext;
class ShaderSubProgram;
struct ShaderDefaultTextureDescription;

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

#pragma once
// A pass's render state turned into the device's four state records: each stored value is a
// constant or the current float of a material (else global) property, truncated and clamped to
// what the device takes. The device objects are cached per material state key, except for passes
// whose state reads properties the shader does not declare, which are evaluated at each use.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ShaderPropertySheet;
struct ShaderPassState;
struct ShaderStateValue;

struct ShaderStateDescs
{
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
};

struct ShaderDeviceStates
{
    uint32_t key = 0;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depth = nullptr;
    DeviceRasterState* raster = nullptr;
    DeviceStencilState* stencil = nullptr;
};

// The value: its constant, else the property's float in the material sheet, the global sheet, or 0.
float EvaluateShaderStateValue(const ShaderStateValue& value, const ShaderPropertySheet& material, const ShaderPropertySheet& global);
// The four device records of the state for the sheets' current values.
void EvaluateShaderState(const ShaderPassState& state, const ShaderPropertySheet& material, const ShaderPropertySheet& global, ShaderStateDescs& out);
ShaderDeviceStates CreateShaderDeviceStates(GfxDevice& device, const ShaderPassState& state, const ShaderPropertySheet& material,
                                            const ShaderPropertySheet& global);

// The material state key: 0 without names, else the xxHash of the first 32 bits of each named
// property's current value (material sheet, else global sheet, else 0). Equal values, equal keys.
uint32_t ComputeRenderStateKey(const std::vector<int32_t>& names, const ShaderPropertySheet& material, const ShaderPropertySheet& global);

// The regular property ids the state's values name (the stencil reference excluded), each once;
// usesGlobals is set when one of them is not declared in the default sheet. Each id is also merged
// into the shader-wide list.
void CollectShaderStatePropertyNames(const ShaderPassState& state, const ShaderPropertySheet& defaults, std::vector<int32_t>& names,
                                     bool& usesGlobals, std::vector<int32_t>& shaderWide);

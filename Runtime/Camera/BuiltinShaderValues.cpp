/*
 * Writes a vector or matrix by interned name into a pass context's property sheet, and repeats the
 * write in the built-in state when the name is a built-in one.
 */
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

void SetShaderVector(ShaderPassContext& context, const FastPropertyName& name, const Vector4f& value)
{
    context.properties.SetVector(name.index, value, 0);
    if (name.IsBuiltinVector())
        SetBuiltinVector(int32_t(name.BuiltinIndex()), value);
}

void SetShaderMatrix(ShaderPassContext& context, const FastPropertyName& name, const Matrix4x4f& value)
{
    context.properties.SetMatrix(name.index, value, 0);
    GfxDevice* device = GetGfxDevice();
    // Without a device, or with an index past its matrix slots, only the sheet is written.
    if (name.IsBuiltinMatrix() && device != nullptr && name.BuiltinIndex() < uint32_t(GfxDeviceState::kBuiltinMatrixCount))
        device->SetBuiltinMatrix(GfxBuiltinMatrix(name.BuiltinIndex()), value);
}

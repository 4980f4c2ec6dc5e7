#include "Runtime/GfxDevice/GfxDeviceLibrary.h"
#include "Runtime/Graphics/GraphicsFormatBindings.h"
#include "Runtime/Shaders/ShaderBindings.h"

void RegisterGfxDeviceLibrary()
{
    AddGraphicsFormatBindings();
    AddShaderPropertyBindings();
}
